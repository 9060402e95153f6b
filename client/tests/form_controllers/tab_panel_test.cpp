// Tabs made of plain controls: the mail form's two pages, tagged root
// panels, component pages with the equipment page, and the pet form's own
// panels.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "yeln_dfm_client/controller/equipment.hpp"
#include "yeln_dfm_client/controller/tab_panel.hpp"

namespace {

using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;
using yeln_dfm_client::widget::DfmButton;

// Each control in a cell of its own, so a click reaches only it.
DfmObject tagged(std::string name, std::string cls, double id, double tag) {
    // The counter is static, so it runs on through every form and test of the process. It deals
    // out 12 cells: n = 0 gives Left 10 and n = 11 gives Left 340, whose right edge of 360 still
    // fits a form 400 wide. A form may hold at most 12 of these controls before two of them share
    // a cell and a click becomes ambiguous.
    static int cell = 0;
    const int n = cell++ % 12;
    return DfmObject(std::move(name), std::move(cls))
        .num("ComponentId", id)
        .num("Tag", tag)
        .num("Left", 10 + 30 * n)
        .num("Top", 10)
        .num("Width", 20)
        .num("Height", 20);
}

// Each test gets a new app with all four forms, added before the app starts. The tests then open
// the form they need by its file name and look at controls by name.
struct Tabs : ::testing::Test {
    ScreenApp app;
    void SetUp() override {
        app.add_form(DfmObject("FormMail", "TFORM").num("Width", 400).num("Height", 100)
                         .child(tagged("TabIn", "GUIBUTTON", 1, 0))
                         .child(tagged("TabOut", "GUIBUTTON", 1, 1))
                         .child(tagged("InList", "GUIPANEL", 21, 0).child(tagged("InItem", "GUILABEL", 21, 0).num("Left", 0)))
                         .child(tagged("OutList", "GUIPANEL", 41, 0)),
                     "FORMMAIL.DFM");
        // Both forms get identical controls, so a different outcome between them comes from the
        // form itself. Ids 20 and 30 pair page buttons with bodies by Tag, while the panels with
        // id 0 pair with the id 10 buttons.
        for (const auto& name : {"FormEquip", "FormShop"}) {
            // Making one side a std::string compares the text; two plain char pointers would
            // compare addresses.
            std::string file = name == std::string("FormEquip") ? "FORMEQUIP.DFM" : "FORMSHOP.DFM";
            app.add_form(DfmObject(name, "TFORM").num("Width", 400).num("Height", 100)
                             .child(tagged("Page1", "GUIBUTTON", 20, 1))
                             .child(tagged("Page2", "GUIBUTTON", 20, 2))
                             .child(tagged("Body1", "GUIPANEL", 30, 1))
                             .child(tagged("Body2", "GUIPANEL", 30, 2))
                             .child(tagged("PanelA", "GUIPANEL", 0, 4))
                             .child(tagged("PanelB", "GUIPANEL", 0, 5))
                             .child(tagged("SwitchB", "GUIBUTTON", 10, 5))
                             .child(tagged("SwitchNone", "GUIBUTTON", 10, 9)),
                         file);
        }
        // Tags 2 and 4 both have a panel and a button here, so a button that leaves the panels
        // alone does so by a rule of this form and not for want of a match.
        app.add_form(DfmObject("FormPet", "TFORM").num("Width", 400).num("Height", 100)
                         .child(tagged("P2", "GUIPANEL", 0, 2))
                         .child(tagged("P4", "GUIPANEL", 0, 4))
                         .child(tagged("Go2", "GUIBUTTON", 10, 2))
                         .child(tagged("Go4", "GUIBUTTON", 10, 4)),
                     "FORMPET.DFM");
        app.start();
    }
    // This reads the display of the named control alone, not that of its parents. The form must be
    // open and the control must exist, because the lookup result is dereferenced unchecked.
    bool shown(std::string_view form, std::string_view control) {
        return app.node(*app.control(form, control)).display != engine::Display::None;
    }
    bool down(std::string_view form, std::string_view control) {
        return app.world().get<DfmButton>(*app.control(form, control))->down;
    }
    // The extra frame after the click lets systems that react to it finish before the test looks
    // at the panels.
    void press(std::string_view form, std::string_view control) {
        app.click(*app.control(form, control));
        app.frame();
    }
    // The page is one resource for the whole world rather than a value per form, which is why a
    // press on another form could disturb it.
    std::uint32_t equip_page() {
        return app.world().get_resource<yeln_dfm_client::controller::equipment::DfmEquipState>()->page;
    }
};

TEST_F(Tabs, MailOpensOnItsFirstPageAndSwitches) {
    app.open("FORMMAIL.DFM");
    // Nothing has been pressed yet, so these four checks cover the state that opening alone must
    // set up.
    EXPECT_TRUE(shown("FORMMAIL.DFM", "InList"));
    EXPECT_TRUE(shown("FORMMAIL.DFM", "InItem"));
    EXPECT_FALSE(shown("FORMMAIL.DFM", "OutList"));
    EXPECT_TRUE(down("FORMMAIL.DFM", "TabIn"));
    press("FORMMAIL.DFM", "TabOut");
    EXPECT_FALSE(shown("FORMMAIL.DFM", "InList"));
    // InItem carries the same id and tag as the list around it, and its own display must go off
    // too, not just its parent's.
    EXPECT_FALSE(shown("FORMMAIL.DFM", "InItem"));
    EXPECT_TRUE(shown("FORMMAIL.DFM", "OutList"));
    EXPECT_TRUE(down("FORMMAIL.DFM", "TabOut"));
    EXPECT_FALSE(down("FORMMAIL.DFM", "TabIn"));
}

TEST_F(Tabs, ComponentPagesAndTheEquipmentPage) {
    app.open("FORMEQUIP.DFM");
    press("FORMEQUIP.DFM", "Page2");
    EXPECT_FALSE(shown("FORMEQUIP.DFM", "Body1"));
    EXPECT_TRUE(shown("FORMEQUIP.DFM", "Body2"));
    EXPECT_TRUE(down("FORMEQUIP.DFM", "Page2"));
    EXPECT_FALSE(down("FORMEQUIP.DFM", "Page1"));
    // The equipment page takes the Tag of the pressed button, here 2.
    EXPECT_EQ(equip_page(), 2u);

    app.open("FORMSHOP.DFM");
    press("FORMSHOP.DFM", "Page1");
    EXPECT_TRUE(shown("FORMSHOP.DFM", "Body1"));
    EXPECT_FALSE(shown("FORMSHOP.DFM", "Body2"));
    // Page1 has Tag 1, so a shop press that leaked into the equipment state would turn this 2 into
    // 1.
    EXPECT_EQ(equip_page(), 2u);
}

TEST_F(Tabs, TaggedRootPanelsSwitchOnlyOnAMatch) {
    app.open("FORMSHOP.DFM");
    press("FORMSHOP.DFM", "SwitchB");
    EXPECT_FALSE(shown("FORMSHOP.DFM", "PanelA"));
    EXPECT_TRUE(shown("FORMSHOP.DFM", "PanelB"));
    // Body1 and Body2 are tagged panels as well.
    EXPECT_FALSE(shown("FORMSHOP.DFM", "Body1"));
    // Tag 9 belongs to no panel. The press must then leave the panels as they were; hiding all
    // that differ from 9 would blank the form.
    press("FORMSHOP.DFM", "SwitchNone");
    EXPECT_TRUE(shown("FORMSHOP.DFM", "PanelB"));
}

TEST_F(Tabs, PetFormKeepsItsFirstPanelsToItself) {
    app.open("FORMPET.DFM");
    press("FORMPET.DFM", "Go2");
    // Go2 does match P2, and on the shop form such a match hides the other tagged panels. Here P4
    // has to stay visible, and only the press on Go4 below switches between the two.
    EXPECT_TRUE(shown("FORMPET.DFM", "P4"));
    press("FORMPET.DFM", "Go4");
    EXPECT_FALSE(shown("FORMPET.DFM", "P2"));
    EXPECT_TRUE(shown("FORMPET.DFM", "P4"));
}

}  // namespace
