// Clicks on the shared input and message boxes, the backpack's buttons and
// the messenger's page buttons, as the screens reading them see them.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"

namespace {

using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;
namespace dialog = yeln_dfm_client::controller::dialog;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;

// Cell k starts at x = 10 + 40k and is 30 wide, so cell 3 covers 130 to 160 and a gap of 10 keeps
// a click on one button off its neighbour. An id or tag that isn't passed is left out of the
// object altogether, not written as zero.
DfmObject button(std::string name, int cell, std::optional<double> id = {}, std::optional<double> tag = {}) {
    DfmObject b(std::move(name), "GUIBUTTON");
    b.num("Left", 10 + 40 * cell).num("Top", 10).num("Width", 30).num("Height", 20);
    if (id) b.num("ComponentId", *id);
    if (tag) b.num("Tag", *tag);
    return b;
}

TEST(DialogControllers, AnswersMoneyArrangeAndMessengerPages) {
    ScreenApp app;
    app.add_form(DfmObject("FormInput", "TFORM").num("Width", 200).num("Height", 40)
                     .child(button("BtnOK", 0)).child(button("BtnCANCEL", 1)),
                 "FORMINPUT.DFM");
    app.add_form(DfmObject("FormMessageBox", "TFORM").num("Width", 200).num("Height", 40)
                     .child(button("button1", 0)).child(button("button2", 1)),
                 "FORMMESSAGEBOX.DFM");
    app.add_form(DfmObject("FormBackpack", "TFORM").num("Width", 200).num("Height", 40)
                     .child(button("BtnChangeMoney", 0)).child(button("BtnItemArrange", 1))
                     .child(button("BtnArrangeRule", 2)),
                 "FORMBACKPACK.DFM");
    app.add_form(DfmObject("FormMsn", "TFORM").num("Width", 300).num("Height", 40)
                     .child(button("TabGuild", 0, 10, 3)).child(button("TabWild", 1, 10, 9))
                     .child(button("BtnBlock", 2)).child(button("BtnNothing", 3)),
                 "FORMMSN.DFM");
    // The backpack part reads these recorded toggles back to learn which window a click asked for.
    app.record<DfmFormToggled>();
    app.start();
    // The extra frame lets the click take effect before a resource is read. The control lookup is
    // dereferenced unchecked, so the form must be open and hold that name.
    auto click = [&](std::string_view form, std::string_view control) {
        app.click(*app.control(form, control));
        app.frame();
    };
    auto& w = app.world();

    app.open("FORMINPUT.DFM");
    click("FORMINPUT.DFM", "BtnOK");
    // OK with nothing typed answers with an empty string, while Cancel leaves no answer at all; a
    // screen reading this must tell the two apart.
    EXPECT_EQ(w.get_resource<dialog::DfmDialogState>()->input_answer, std::string());
    click("FORMINPUT.DFM", "BtnCANCEL");
    EXPECT_EQ(w.get_resource<dialog::DfmDialogState>()->input_answer, std::nullopt);
    app.toggle("FORMINPUT.DFM");

    app.open("FORMMESSAGEBOX.DFM");
    click("FORMMESSAGEBOX.DFM", "button2");
    EXPECT_EQ(w.get_resource<dialog::DfmDialogState>()->confirm_answer, false);
    click("FORMMESSAGEBOX.DFM", "button1");
    EXPECT_EQ(w.get_resource<dialog::DfmDialogState>()->confirm_answer, true);
    app.toggle("FORMMESSAGEBOX.DFM");

    app.open("FORMBACKPACK.DFM");
    click("FORMBACKPACK.DFM", "BtnChangeMoney");
    EXPECT_FALSE(w.get_resource<dialog::DfmBackpackState>()->money_toggle);
    // Arrange and Arrangement Rule both open the item-arrange window.
    for (const std::string_view button : {"BtnItemArrange", "BtnArrangeRule"}) {
        // Without this, the toggle recorded for the first button would also satisfy the check for
        // the second.
        app.clear_recorded<DfmFormToggled>();
        click("FORMBACKPACK.DFM", button);
        bool arrange = false;
        for (const auto& t : app.recorded<DfmFormToggled>()) arrange |= t.form_name == "FORMITEMARRANGE.DFM";
        EXPECT_TRUE(arrange) << button;
    }
    app.toggle("FORMBACKPACK.DFM");

    app.open("FORMMSN.DFM");
    click("FORMMSN.DFM", "TabGuild");
    // Both tabs carry ComponentId 10, so the Tag picks the page: 3 is taken, 9 is ignored and the
    // page stays.
    EXPECT_EQ(w.get_resource<dialog::DfmMsnState>()->page, 3u);
    click("FORMMSN.DFM", "TabWild");  // a tag past the pages
    EXPECT_EQ(w.get_resource<dialog::DfmMsnState>()->page, 3u);
    click("FORMMSN.DFM", "BtnBlock");
    // BtnBlock has neither id nor tag, and neither has BtnNothing, yet only BtnBlock moves to page
    // 2; what sets them apart is the name.
    EXPECT_EQ(w.get_resource<dialog::DfmMsnState>()->page, 2u);
    click("FORMMSN.DFM", "BtnNothing");
    EXPECT_EQ(w.get_resource<dialog::DfmMsnState>()->page, 2u);
}

}  // namespace
