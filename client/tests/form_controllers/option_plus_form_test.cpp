// The options form: presets, check buttons and tab pages applied and saved
// at once; slider drags saved once on release; Cancel putting back what the
// window opened with; controls of other forms with the same ids left alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../forms/screen_test_kit.hpp"
#include "engine/ui/text.hpp"
#include "yeln_dfm_client/controller/option_plus_form.hpp"

namespace {

using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;
namespace op = yeln_dfm_client::controller::option_plus;
namespace interaction = yeln_dfm_client::widget::interaction;
using yeln_dfm_client::widget::DfmButton;
using yeln_dfm_client::widget::DfmComboBox;
using yeln_dfm_client::widget::DfmTrackBar;

// The height is always 20, and the default width of 30 leaves a gap of 10 between buttons placed
// 40 apart, so a click at the centre of one reaches no neighbour.
DfmObject at(DfmObject o, double left, double top, double id, double tag, double width = 30) {
    return o.num("Left", left).num("Top", top).num("Width", width).num("Height", 20).num("ComponentId", id).num("Tag", tag);
}

class OptionsForm : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name in the path keeps the tests of this fixture from reading each other's
        // settings file. Anything left from an earlier run is removed first, because several tests
        // check that no file exists.
        dir = std::filesystem::temp_directory_path() /
              ("yeln-options-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Id and tag together decide what a control does. Low, High and Save share id 700 and
        // differ by the tags 0, 1 and 3; the two tabs share id 100; Cloak, with id 500 and tag 2,
        // stands for display_toggles[2].
        app.add_form(DfmObject("FormOptionPlus", "TFORM").num("Width", 500).num("Height", 200)
                         .child(at(DfmObject("Tab0", "GUIBUTTON"), 10, 10, 100, 0))
                         .child(at(DfmObject("Tab1", "GUIBUTTON"), 50, 10, 100, 1))
                         .child(at(DfmObject("Cloak", "GUIBUTTON").num("GroupIndex", 2).boolean("AllowAllUp", true), 90, 10, 500, 2))
                         .child(at(DfmObject("Low", "GUIBUTTON"), 130, 10, 700, 0))
                         .child(at(DfmObject("Save", "GUIBUTTON"), 170, 10, 700, 3))
                         .child(at(DfmObject("ComboBox0", "GUIBUTTON"), 210, 10, 1, 0))
                         .child(at(DfmObject("Cancel", "GUIBUTTON"), 250, 10, 710, 0))
                         .child(at(DfmObject("High", "GUIBUTTON"), 290, 10, 700, 1))
                         .child(at(DfmObject("FpsCap", "GUICOMBOBOX"), 10, 150, 9051, 0, 100))
                         .child(at(DfmObject("View", "GUITRACKBAR").num("Min", 0).num("Max", 100), 200, 100, 1000, 0, 200)),
                     "FORMOPTIONPLUS.DFM");
        // Title carries id 500 and tag 0, the same pair as the window-mode option, but belongs to
        // another form. The options controller must therefore look at the form as well as the
        // numbers.
        app.add_form(DfmObject("FormEquip", "TFORM").num("Width", 300).num("Height", 200)
                         .child(at(DfmObject("Title", "GUIBUTTON").boolean("Down", true), 10, 10, 500, 0))
                         .child(at(DfmObject("Pick", "GUICOMBOBOX"), 10, 100, 2000, 0, 100)),
                     "FORMEQUIP.DFM");
        app.start();
        op::DfmOptionPlusState live;
        live.settings.display_toggles[0] = true;  // play in a window
        live.settings.fps_cap_index = 9;           // past the list, from an older file
        app.world().insert_resource(std::move(live));
        // The path is set before the form opens and before any click, so the saves go to the
        // temporary folder and not to the user's real settings.
        app.world().get_resource_mut<op::DfmOptionPlusFormState>()->settings_path = file();
        app.open("FORMOPTIONPLUS.DFM");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path file() const { return dir / "settings.json"; }
    // A missing file and one that does not parse both give nullopt. Comparing the result with a
    // settings value therefore also proves that a readable file was written.
    std::optional<op::DfmOptionPlusSettings> saved() const {
        std::ifstream in(file(), std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream bytes;
        bytes << in.rdbuf();
        auto parsed = op::parse_settings(bytes.str());
        return parsed ? std::optional(*parsed) : std::nullopt;
    }
    // Returns a reference into the world, so a reference kept to its settings follows later
    // clicks. A test that needs the old values has to copy them.
    const op::DfmOptionPlusState& live() { return *app.world().get_resource<op::DfmOptionPlusState>(); }
    const op::DfmOptionPlusFormState& form() { return *app.world().get_resource<op::DfmOptionPlusFormState>(); }
    engine::Entity control(std::string_view form_key, std::string_view name) { return *app.control(form_key, name); }
    engine::Entity option(std::string_view name) { return control("FORMOPTIONPLUS.DFM", name); }
    void click(std::string_view name) {
        app.click(option(name));
        app.frame();
    }
    bool down(engine::Entity e) { return app.world().get<DfmButton>(e)->down; }

    std::filesystem::path dir;
    ScreenApp app;
};

TEST_F(OptionsForm, PresetsChecksAndPagesApplyAndSaveAtOnce) {
    EXPECT_TRUE(down(option("Cloak")));  // shows the live value
    EXPECT_EQ(app.world().get<engine::Node>(option("ComboBox0"))->display, engine::Display::None);
    const auto* cap = app.world().get<DfmComboBox>(option("FpsCap"));
    // The stored index 9 lies past the seven entries, so the box shows the last one, index 6.
    // Opening the form must not write that back: the live value stays 9.
    ASSERT_EQ(cap->items.size(), 7u);
    EXPECT_EQ(cap->selected, 6u);  // "Uncapped"
    EXPECT_EQ(live().settings.fps_cap_index, 9);
    // The visible text sits in a child node of the combo box, so it is checked separately from the
    // selected index.
    std::string shown;
    for (auto child : app.world().children(option("FpsCap")))
        if (app.world().get<yeln_dfm_client::widget::DfmComboBoxText>(child))
            shown = app.world().get<engine::Text>(child)->text;
    EXPECT_EQ(shown, "Uncapped");

    click("Low");
    const auto& s = live().settings;
    // Gathering the six values in arrays compares the whole preset in one step, with view distance
    // first and animation distance last.
    EXPECT_EQ((std::array<int, 6>{s.view_distance, s.character_range, s.reflectivity, s.durizirir_detail, s.gamma,
                                  s.animation_distance}),
              (std::array<int, 6>{35, 45, 20, 20, 50, 35}));
    EXPECT_TRUE(s.display_toggles[0]);  // the window mode stays
    EXPECT_FALSE(s.display_toggles[2]);
    // The preset changes several options but counts as one change, so the counter goes from 0 to
    // 1.
    EXPECT_EQ(live().change_counter, 1u);
    EXPECT_EQ(saved(), s);
    EXPECT_EQ(form().applied, s);
    EXPECT_FALSE(down(option("Cloak")));  // the preset shows on the form
    EXPECT_FALSE(form().show_own_cloak);

    click("Cloak");
    EXPECT_TRUE(live().settings.display_toggles[2]);
    EXPECT_TRUE(form().show_own_cloak);
    EXPECT_EQ(live().change_counter, 2u);
    EXPECT_EQ(saved(), live().settings);

    // With the file gone, the comparison after the click can hold only if Save really wrote a new
    // one.
    std::filesystem::remove(file());
    click("Save");  // saves what is there, changes nothing
    // Save raises the counter from 2 to 3 although no value differs, so the counter does not stand
    // for changed values alone.
    EXPECT_EQ(live().change_counter, 3u);
    EXPECT_EQ(saved(), live().settings);

    click("Tab1");
    EXPECT_EQ(form().page, 1u);
    EXPECT_EQ(live().change_counter, 3u);  // a page is not an option
    // The tabs have no GroupIndex in the form, yet one must be down and the other up, in line with
    // the current page.
    EXPECT_TRUE(down(option("Tab1")));
    EXPECT_FALSE(down(option("Tab0")));
}

// Cancel puts back the values of the window's last opening, saves them and
// closes the window; with nothing changed it only closes.
TEST_F(OptionsForm, CancelPutsBackWhatTheWindowOpenedWithAndClosesIt) {
    const auto shown = [&] {
        return app.world().get<engine::Node>(*app.instance("FORMOPTIONPLUS.DFM"))->display != engine::Display::None;
    };
    // Changing the settings before the second opening makes the two openings differ. Cancel must
    // return to these values and not to those of the first opening.
    click("Low");
    // Plain auto makes a copy. A reference would change along with the clicks below, and the
    // comparison after Cancel would prove nothing.
    const auto opened_with = live().settings;
    app.toggle("FORMOPTIONPLUS.DFM");  // closed as Escape closes it: the values stay
    app.frames(2);
    ASSERT_FALSE(shown());
    app.open("FORMOPTIONPLUS.DFM");
    click("Cloak");
    click("High");
    ASSERT_NE(live().settings, opened_with);
    // Read after both edits, so the + 1 expected below belongs to Cancel alone.
    const auto counter = live().change_counter;
    click("Cancel");
    EXPECT_EQ(live().settings, opened_with);
    EXPECT_EQ(saved(), opened_with);
    EXPECT_EQ(live().change_counter, counter + 1);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(form().show_own_cloak);

    app.open("FORMOPTIONPLUS.DFM");
    EXPECT_FALSE(down(option("Cloak")));  // shows what was put back
    // The file is removed so that an unneeded write by the second Cancel would be seen.
    std::filesystem::remove(file());
    click("Cancel");
    EXPECT_FALSE(shown());
    EXPECT_EQ(live().change_counter, counter + 1);
    EXPECT_FALSE(std::filesystem::exists(file())) << "nothing to put back, nothing written";
}

TEST_F(OptionsForm, OtherFormsKeepTheirControlsAndOpenLists) {
    app.open("FORMEQUIP.DFM");
    const auto title = control("FORMEQUIP.DFM", "Title");
    const auto pick = control("FORMEQUIP.DFM", "Pick");
    app.world().get_mut<DfmComboBox>(pick).write().items = {"a", "b"};
    app.frames(2);
    app.click(pick);
    const auto dropdowns = [&] {
        std::vector<engine::Entity> found;
        for (auto [e, d] : engine::query<engine::Entity, const interaction::DfmComboBoxDropdown&>(app.world()))
            found.push_back(e);
        return found;
    };
    // The entities themselves are kept, not just their number. A list that was closed and rebuilt
    // would still count as one but would normally have a new entity.
    const auto open_list = dropdowns();
    ASSERT_EQ(open_list.size(), 1u);
    app.frames(3);
    EXPECT_EQ(dropdowns(), open_list);  // not rebuilt
    EXPECT_TRUE(down(title));
    // Turn the window-mode option, which shares the id and tag, the other way.
    app.world().get_resource_mut<op::DfmOptionPlusState>()->settings.display_toggles[0] = false;
    // Title starts down while the window-mode option is on, so the check above cannot tell an
    // untouched button from one that copies the option. With the option off, Title stays down only
    // if the options controller leaves it alone.
    app.frames(2);
    EXPECT_TRUE(down(title));
    EXPECT_EQ(app.world().get<DfmComboBox>(pick)->selected, std::nullopt);
}

// The bar is 200 pixels wide for a range of 0 to 100, so one pixel is half a unit. The centre
// stands for 50, and 40 pixels to its right add 20, which gives 70.
TEST_F(OptionsForm, ASliderDragSavesOnceOnRelease) {
    const auto view = option("View");
    const glm::vec2 centre = app.centre_of(view);
    app.hover(view);
    app.press();
    app.frame();
    // Two moves with a frame after each make the value change more than once during the drag. A
    // save for each change would leave a file and a raised counter before the release.
    app.move_cursor(centre + glm::vec2{50, 0});
    app.frame();
    app.move_cursor(centre + glm::vec2{40, 0});
    app.frame();
    // Follows the pointer along the 200-pixel bar at once (the window stays put).
    const auto dragged = live().settings.view_distance;
    EXPECT_EQ(dragged, 70);
    EXPECT_DOUBLE_EQ(app.world().get<DfmTrackBar>(view)->position, dragged);
    EXPECT_EQ(live().change_counter, 0u);
    EXPECT_FALSE(std::filesystem::exists(file()));
    app.release();
    app.frames(2);
    EXPECT_EQ(live().change_counter, 1u);
    // Must be fatal, because the next line dereferences the result.
    ASSERT_TRUE(saved());
    EXPECT_EQ(saved()->view_distance, dragged);
    EXPECT_EQ(form().applied, live().settings);
}

// The stem matches in any case when it stands alone, but an extension has to be the upper-case
// one, so "formoptionplus.dfm" fails. The whole name is compared: one letter more or a shorter
// stem does not match, nor does an empty name.
TEST(OptionsFormName, StemInAnyCaseWithTheUpperCaseExtension) {
    for (const auto& [name, match] : std::initializer_list<std::pair<std::string_view, bool>>{
             {"FORMOPTIONPLUS.DFM", true}, {"FormOptionPlus", true}, {"formoptionplus.dfm", false},
             {"FORMOPTIONPLUSX", false}, {"FORMOPTION", false}, {"", false}})
        EXPECT_EQ(op::is_option_plus_form(name), match) << name;
}

}  // namespace
