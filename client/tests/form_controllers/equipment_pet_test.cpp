// The equipment and pet forms as the player clicks them: attribute points,
// titles and outfits; pet tabs, switches and the pages of three mounts.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "yeln_dfm_client/controller/equipment.hpp"
#include "yeln_dfm_client/controller/pet.hpp"

namespace {

using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;
namespace equipment = yeln_dfm_client::controller::equipment;
namespace pet = yeln_dfm_client::controller::pet;
using yeln_dfm_client::controller::player_profile::DfmPlayerProfile;

// Eight buttons fill a row, then the next row starts 30 lower: cell 8 lands at x = 10, y = 40 and
// ends at y = 60, still inside a form 80 high. The id is required here because the controllers
// under test use it together with the tag.
DfmObject button(std::string name, int cell, double id, std::optional<double> tag = {}) {
    DfmObject b(std::move(name), "GUIBUTTON");
    b.num("Left", 10 + 40 * (cell % 8)).num("Top", 10 + 30 * (cell / 8)).num("Width", 30).num("Height", 20);
    b.num("ComponentId", id);
    if (tag) b.num("Tag", *tag);
    return b;
}

TEST(EquipController, AttributePointsTitlesAndOutfits) {
    ScreenApp app;
    app.add_form(DfmObject("FormEquip", "TFORM").num("Width", 340).num("Height", 80)
                     .child(button("BtnStr", 0, 1212, 1)).child(button("BtnLuck", 1, 1212, 6))
                     .child(button("BtnTitle", 2, 500, 0)).child(button("TabHonor", 3, 2050, 1))
                     .child(button("Title2", 4, 2000, 2)).child(button("Title9", 5, 2000, 9))
                     .child(button("BtnNoTitle", 6, 2050, 10)).child(button("BtnOutfit", 7, 3201))
                     .child(button("BtnName", 8, 3204, 0)),
                 "FORMEQUIP.DFM");
    app.start();
    app.open("FORMEQUIP.DFM");
    auto& w = app.world();
    auto* state = w.get_resource_mut<equipment::DfmEquipState>();
    // A single point lets the first attribute click succeed and makes the second one fail for lack
    // of points.
    state->remaining_points = 1;
    // Gives the fifth outfit a name other than its default, so that the reset by BtnName further
    // down can be seen.
    state->outfits[4] = "Renamed";
    auto click = [&](std::string_view control) {
        app.click(*app.control("FORMEQUIP.DFM", control));
        app.frame();
    };
    // Returns a copy, not a reference, so the values kept in "before" don't move when later clicks
    // change the resource.
    auto equip = [&] { return *w.get_resource<equipment::DfmEquipState>(); };
    const auto before = equip();

    click("BtnStr");
    click("BtnLuck");  // no points left
    EXPECT_EQ(equip().strength, before.strength + 1);
    EXPECT_EQ(equip().luck, before.luck);
    EXPECT_EQ(equip().remaining_points, 0u);

    click("BtnTitle");
    EXPECT_TRUE(equip().title_shown);
    EXPECT_EQ(equip().title, "Realm King");
    click("TabHonor");
    EXPECT_EQ(equip().title_category, 1u);
    EXPECT_EQ(equip().title, "Realm King");  // a category change keeps the text
    // The tag is an index into the current category's titles, so TabHonor has to come first: index
    // 2 of category 1 is "Battle Sage". Index 9 is past the end and leaves the title alone.
    click("Title2");
    EXPECT_EQ(equip().title, "Battle Sage");
    EXPECT_EQ(equip().selected_title, 2u);
    click("Title9");  // past the category's titles
    EXPECT_EQ(equip().title, "Battle Sage");
    // Shares ComponentId 2050 with TabHonor; tag 1 switches the category, while tag 10 clears the
    // title.
    click("BtnNoTitle");
    EXPECT_EQ(equip().title, "");

    // Four clicks lead from index 0 to 4, the last of five outfits, and a fifth click further down
    // wraps to 0. BtnName has to be clicked in between, as it renames the outfit selected at that
    // moment: index 4 becomes "Outfit 5".
    for (int i = 0; i < 4; ++i) click("BtnOutfit");
    EXPECT_EQ(equip().outfit_index, 4u);
    click("BtnName");
    EXPECT_EQ(equip().outfits[4], "Outfit 5");
    click("BtnOutfit");  // wraps
    EXPECT_EQ(equip().outfit_index, 0u);
}

TEST(EquipState, CombatModeWordAndRefreshKeepsTheChoices) {
    struct Case { bool on; std::uint8_t mode; const char* word; };
    // The switch outranks the mode: mode 3 with PvP off still reads "Peace". With it on, modes 0
    // and 9 fall back to the same word.
    for (const Case& c : {Case{false, 3, "Peace"}, Case{true, 0, "Peace"}, Case{true, 1, "Party"},
                          Case{true, 8, "All"}, Case{true, 9, "Peace"}}) {
        DfmPlayerProfile p;
        p.pvp_enabled = c.on;
        p.pvp_mode = c.mode;
        EXPECT_EQ(equipment::DfmEquipState::from_profile(p).pvp_mode_label, c.word) << int(c.mode);
    }

    DfmPlayerProfile p;
    p.rank.reset();
    p.class_id = 0;
    auto s = equipment::DfmEquipState::from_profile(p);
    // A profile without a rank shows a dash, whereas a state built without any profile carries a
    // sample rank.
    EXPECT_EQ(s.ranking, "-");
    EXPECT_EQ(equipment::DfmEquipState{}.ranking, "#128");
    s.strength += 2;
    s.remaining_points -= 2;
    s.page = 2;
    s.title = "Arena Victor";
    p.name = "Renamed";
    // With false as the last argument, the profile's name is taken over but the player's pending
    // choices survive: strength stays at 86 + 2 = 88 and the points at 5 - 2 = 3. The class id is
    // 0 in both the profile and the fallback, so it is raised to 1.
    s.refresh_from_profile(p, 0, false);
    EXPECT_EQ(s.name, "Renamed");
    EXPECT_EQ(s.strength, 88u);
    EXPECT_EQ(s.remaining_points, 3u);
    EXPECT_EQ(s.page, 2u);
    EXPECT_EQ(s.title, "Arena Victor");
    EXPECT_EQ(s.class_id, 1u);  // the fallback is at least 1
    // With true, the pending points are dropped and the profile's 86 and 5 return. The profile
    // still has no class, so the fallback 7 is used.
    s.refresh_from_profile(p, 7, true);
    EXPECT_EQ(s.strength, 86u);
    EXPECT_EQ(s.remaining_points, 5u);
    EXPECT_EQ(s.class_id, 7u);

    // The groups the server names are the player's own; none, or a blank name, is "-".
    EXPECT_EQ(s.guild_name, "-");
    p.organization.guild_name = "Ironbound";
    p.organization.legion_name = "  ";
    p.organization.kingdom_name = "North";
    s.refresh_from_profile(p, 7, false);
    EXPECT_EQ(s.guild_name, "Ironbound");
    EXPECT_EQ(s.legion_name, "-");
    EXPECT_EQ(s.kingdom_name, "North");
    // A name that goes away must overwrite the old one even in a refresh that keeps the choices.
    p.organization.guild_name.reset();
    s.refresh_from_profile(p, 7, false);
    EXPECT_EQ(s.guild_name, "-") << "left the guild";
}

// Opens a pet form for each test whose buttons share ComponentId 10 and differ by tag. WrongId
// repeats the tag of Slot0 under id 11, so a handler looking at the tag alone would mistake it for
// a slot.
class PetController : public ::testing::Test {
protected:
    void SetUp() override {
        DfmObject form("FormPet", "TFORM");
        form.num("Width", 340).num("Height", 80);
        const std::pair<const char*, int> buttons[] = {{"Tab3", 3},   {"Tip", 17},   {"Flag2", 21},
                                                       {"Next", 40},  {"Prev", 41},  {"Slot0", 47},
                                                       {"Slot2", 49}, {"Other", 99}};
        int cell = 0;
        for (const auto& [name, tag] : buttons) form.child(button(name, cell++, 10, tag));
        form.child(button("WrongId", cell, 11, 47));
        app.add_form(std::move(form), "FORMPET.DFM");
        app.start();
        app.open("FORMPET.DFM");
    }
    // Writes the list directly instead of calling replace_mounts, so the selection and page start
    // are not adjusted; the tests call it before their first click. Ids count from zero, "m-0"
    // being the first mount.
    void set_mounts(std::size_t count) {
        std::vector<pet::DfmPetMountEntry> mounts(count);
        for (std::size_t i = 0; i < count; ++i) mounts[i].instance_id = "m-" + std::to_string(i);
        app.world().get_resource_mut<pet::DfmPetState>()->mounts = std::move(mounts);
    }
    void click(std::string_view control) {
        app.click(*app.control("FORMPET.DFM", control));
        app.frame();
    }
    const pet::DfmPetState& pets() { return *app.world().get_resource<pet::DfmPetState>(); }
    ScreenApp app;
};

// Seven mounts make pages starting at 0, 3 and 6. Turning a page also selects its first mount, and
// both directions wrap: Next from 6 gives 0, Prev from 0 gives 6.
TEST_F(PetController, SevenMountsPageInThreesAndWrap) {
    set_mounts(7);
    click("Next");
    EXPECT_EQ(pets().page_start, 3u);
    EXPECT_EQ(pets().selected, 3u);
    click("Next");
    EXPECT_EQ(pets().page_start, 6u);
    // A slot selects page start plus slot number. Here that is 6 + 2 = 8, beyond the last index 6,
    // so the selection stays.
    click("Slot2");  // no eighth mount
    EXPECT_EQ(pets().selected, 6u);
    click("Next");
    EXPECT_EQ(pets().page_start, 0u);
    EXPECT_EQ(pets().selected, 0u);
    click("Slot2");
    EXPECT_EQ(pets().selected, 2u);
    EXPECT_EQ(pets().selected_mount().instance_id, "m-2");
    click("Prev");
    EXPECT_EQ(pets().page_start, 6u);
    EXPECT_EQ(pets().selected, 6u);
    click("WrongId");
    EXPECT_EQ(pets().selected, 6u);
}

TEST_F(PetController, OnePageDoesNotTurnAndSwitchesToggle) {
    set_mounts(3);
    // Choosing the third mount first shows that Next and Prev on a single page leave the selection
    // alone too, instead of jumping back to the page's first mount.
    click("Slot2");
    click("Next");
    click("Prev");
    EXPECT_EQ(pets().page_start, 0u);
    EXPECT_EQ(pets().selected, 2u);

    click("Tab3");
    click("Tip");
    click("Flag2");
    click("Other");
    // Tab tags count from one and the stored tab from zero, so tag 3 gives 2. The unknown tag 99
    // clicked last must not disturb any of these values.
    EXPECT_EQ(pets().tab, 2u);
    EXPECT_EQ(pets().tip_label, "On");
    EXPECT_FALSE(pets().flags[2]);
    click("Tip");
    EXPECT_EQ(pets().tip_label, "Close");
}

TEST(PetState, RosterClampsTheSelectionAndMountRecordsFillEntries) {
    pet::DfmPetState s;
    s.mounts.resize(7);
    s.selected = 5;
    s.page_start = 3;
    // Index 5 no longer exists in a list of two, so the selection drops to the last entry, 1, and
    // the page start returns to 0. With an empty list the selection is 0 and selected_mount yields
    // a default entry instead of indexing into nothing.
    s.replace_mounts(std::vector<pet::DfmPetMountEntry>(2));
    EXPECT_EQ(s.selected, 1u);
    EXPECT_EQ(s.page_start, 0u);
    s.replace_mounts({});
    EXPECT_EQ(s.selected, 0u);
    EXPECT_EQ(s.selected_mount(), pet::DfmPetMountEntry{});

    // The percentage is cut, not rounded: 49 of 200 gives 24, which counts as low, while exactly
    // 25 does not. A maximum of 0 gives 0 percent yet counts as full, and 300 of 200 is not
    // capped. For the largest 32-bit values the product with 100 sticks at the type's limit, which
    // leaves 1 percent; the entry is still full and not low, so those flags can't be read off the
    // percentage alone.
    struct Case { std::uint32_t hp, max, percent; bool full, low; };
    for (const Case& c : {Case{50, 200, 25, false, false}, Case{49, 200, 24, false, true},
                          Case{10, 0, 0, true, false}, Case{0xFFFFFFFFu, 0xFFFFFFFFu, 1, true, false},
                          Case{300, 200, 150, true, false}}) {
        yeln_protocol::items::CharacterMountDto m;
        m.current_hp = c.hp;
        m.max_hp = c.max;
        m.body_stem = "horse";
        const auto e = pet::DfmPetMountEntry::from_dto(m);
        EXPECT_EQ(e.hp_percent, c.percent) << c.hp << "/" << c.max;
        EXPECT_EQ(e.hp_full, c.full) << c.hp << "/" << c.max;
        EXPECT_EQ(e.hp_low, c.low) << c.hp << "/" << c.max;
        EXPECT_EQ(e.current_body_stem, "horse");
        EXPECT_EQ(e.meter_max, 10u);
    }
}

}  // namespace
