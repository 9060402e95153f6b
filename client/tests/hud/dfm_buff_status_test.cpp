// The status record's rules (refreshing, the always-buff skill, timing by
// kind, expiry, the speed sum, other characters' lists) and the icon panels'
// texts and order.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../forms/screen_test_kit.hpp"
#include "hud/dfm_buff_status_ui.hpp"

namespace {

namespace buffs = yeln_client::dfm_buff_status_ui;
using buffs::DfmBuffStatusState;

// After the skill id come the duration, the current time, the debuff flag, the kind, the speed
// change and the texts. The list is re-sorted on each change: skill 10 first expires at 130,
// behind 105 for skill 11, and moves to the front when its refresh brings that down to 102.
TEST(StatusRecord, ApplyRefreshesSortsAndCountsRevisions) {
    DfmBuffStatusState s;
    s.apply_status(10, 30.0, 100.0, false, 0, 20, {"Haste", "Faster", std::nullopt});
    s.apply_status(11, 5.0, 100.0, false, 0, 0);
    ASSERT_EQ(s.own_buffs.size(), 2u);
    EXPECT_EQ(s.own_buffs[0].skill_id, 11u) << "sorted by expiry";
    const auto revision = s.revision;
    s.apply_status(10, 2.0, 100.0, false, 0, 35, {"Haste II", std::nullopt, std::nullopt});
    ASSERT_EQ(s.own_buffs.size(), 2u) << "the same skill keeps one entry";
    EXPECT_EQ(s.own_buffs[0].skill_id, 10u) << "re-sorted after the refresh";
    EXPECT_EQ(s.own_buffs[0].movement_speed_modifier, 35);
    EXPECT_EQ(s.own_buffs[0].item_name, "Haste II");
    // A refresh replaces all the texts, so a missing description clears the old one instead of
    // keeping it.
    EXPECT_EQ(s.own_buffs[0].item_description, std::nullopt);
    EXPECT_EQ(s.revision, revision + 1);

    s.apply_status(buffs::ALWAYS_BUFF_SKILL, 10.0, 100.0, true, 0, 0);
    EXPECT_TRUE(s.own_debuffs.empty()) << "skill 2290 is always a buff";
    // The entry sits in the buff list but keeps its debuff flag. Removal with that same flag must
    // therefore look in the buff list too, or the status could not be taken away again.
    EXPECT_TRUE(s.own_buffs.back().debuff);
    s.remove_status(buffs::ALWAYS_BUFF_SKILL, true);
    EXPECT_EQ(s.own_buffs.size(), 2u);
    const auto before = s.revision;
    // Raising the revision here would tell anyone who compares it that the record changed when it
    // did not.
    s.remove_status(999, false);
    EXPECT_EQ(s.revision, before) << "removing nothing changes nothing";
}

TEST(StatusRecord, TimingByKindAndDuration) {
    struct Case {
        double duration;
        std::uint8_t kind;
        double expiry, stored;
        bool permanent;
    };
    // Durations under one second, and NaN, are raised to 1 s, so with the time at 10 they expire
    // at 11. Kind 3 has no end: its expiry is infinite, its stored duration is 0 and the given 5 s
    // are ignored.
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& c : {Case{0.3, 0, 11.0, 1.0, false}, Case{std::nan(""), 0, 11.0, 1.0, false},
                          Case{5.0, 0, 15.0, 5.0, false}, Case{5.0, 3, inf, 0.0, true}}) {
        DfmBuffStatusState s;
        s.apply_status(1, c.duration, 10.0, false, c.kind, 0);
        const auto& e = s.own_buffs.front();
        EXPECT_EQ(e.expires_at, c.expiry) << c.duration;
        EXPECT_EQ(e.duration, c.stored) << c.duration;
        EXPECT_EQ(e.permanent, c.permanent) << c.duration;
    }
    // The key is whole milliseconds, cut and not rounded: 1234.5 becomes 1234. Infinity must map
    // to the largest value, so that permanent statuses sort last, and negative times stop at 0
    // before the unsigned conversion.
    EXPECT_EQ(buffs::expiry_sort_key(inf), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(buffs::expiry_sort_key(-4.0), 0u);
    EXPECT_EQ(buffs::expiry_sort_key(1.2345), 1234u);
}

TEST(StatusRecord, SpeedSumSkipsExpiredAndExpiryDropsThem) {
    DfmBuffStatusState s;
    s.apply_status(1, 60.0, 0.0, false, 0, 20);
    s.apply_status(2, 60.0, 0.0, true, 0, -10);
    s.apply_status(3, 5.0, 0.0, false, 0, 50);
    // Skill 3 ran out at 5.0 but is still in the list, so the queries have to compare times
    // themselves: 20 - 10 = 10, without its 50. Debuffs count in the sum as well.
    EXPECT_EQ(s.active_movement_speed_modifier(10.0), 10);
    EXPECT_TRUE(s.has_active_skill(2, 10.0));
    EXPECT_FALSE(s.has_active_skill(3, 10.0));
    s.expire(10.0);
    // Skill 1 is what remains here; skill 2 is in the debuff list.
    EXPECT_EQ(s.own_buffs.size(), 1u);
    s.clear();
    EXPECT_TRUE(s.own_buffs.empty() && s.own_debuffs.empty());
}

TEST(StatusRecord, OtherCharactersKeepListsUntilTheLastStatusGoes) {
    DfmBuffStatusState s;
    s.apply_target_status("ann", 5, 10.0, 0.0, false, 0);
    s.apply_target_status("ann", 5, 10.0, 0.0, true, 0);
    // Refreshes the buff entry alone, moving it to 20.0. At 15.0 the buff is still active while
    // the debuff, due at 10.0, has run out.
    s.apply_target_status("ann", 5, 20.0, 0.0, false, 0);
    ASSERT_EQ(s.target_statuses.at("ann").size(), 2u) << "a buff and a debuff of one skill are two entries";
    EXPECT_EQ(s.active_target_statuses("ann", false, 15.0).size(), 1u);
    EXPECT_TRUE(s.target_has_active_skill("ann", 5, 15.0));
    s.remove_target_status("ann", 5, false);
    s.remove_target_status("ann", 5, true);
    // Removing the last entry has to erase the character as well, or the map would grow with each
    // one met.
    EXPECT_FALSE(s.target_statuses.contains("ann"));
    EXPECT_TRUE(s.active_target_statuses("ann", true, 0.0).empty());
    s.remove_target_status("bob", 5, true);
    EXPECT_FALSE(s.target_statuses.contains("bob")) << "removal never creates a list";
}

// Below a minute the seconds are rounded up, so 59.2 reads "60" and 0.4 still reads "1". From 60 s
// on it shows minutes, and these are not rounded up: 61 s is "1m".
TEST(StatusPanels, TimerTextsAndTargetOrder) {
    for (const auto& [remaining, text] : std::vector<std::pair<double, std::string>>{
             {61.0, "1m"}, {60.0, "1m"}, {59.2, "60"}, {0.4, "1"}, {0.0, "0"}, {3600.0, "60m"}})
        EXPECT_EQ(buffs::timer_text(remaining), text) << remaining;

    std::vector<buffs::DfmBuffStatusEntry> statuses;
    for (std::uint32_t i = 0; i < 10; ++i)
        statuses.push_back({.skill_id = i, .expires_at = 100.0 - i, .debuff = i % 3 == 0});
    const auto order = buffs::target_slot_order(statuses);
    ASSERT_EQ(order.size(), buffs::TARGET_ICON_LIMIT);
    std::vector<std::uint32_t> ids;
    for (const auto* e : order) ids.push_back(e->skill_id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{9, 6, 3, 0, 8, 7, 5, 4})) << "debuffs first, then soonest";
    // Five icons to a row, 30 px apart: index 4 ends the first row and index 5 starts the second.
    EXPECT_EQ(buffs::target_slot_position(4), glm::vec2(120, 0));
    EXPECT_EQ(buffs::target_slot_position(5), glm::vec2(0, 30));

    yeln_client::net::combat_sync::SelectedTarget selected;
    selected.npc_id = "npc";
    EXPECT_EQ(buffs::target_key(&selected), std::nullopt) << "NPCs show no statuses";
    // The earlier ids are left set on purpose: a mob counts although the NPC id is there, and a
    // player comes before both.
    selected.mob_id = "beast";
    EXPECT_EQ(buffs::target_key(&selected), "beast");
    selected.player_id = "ann";
    EXPECT_EQ(buffs::target_key(&selected), "ann");
}

}  // namespace

namespace {

using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;

struct Panels : ::testing::Test {
    ScreenApp app;
    // The forms, the record and the selected target are in place before the plugin starts. The
    // clock is set to 100, which the tests use as the time their statuses begin.
    void SetUp() override {
        const auto panel = [](const char* name, int top) {
            return DfmObject(name, "GUIPANEL").num("Left", 70).num("Top", top).num("Width", 160).num("Height", 32);
        };
        // The debuff panel stands inside a group: the search goes through it.
        app.add_form(DfmObject("FormHero", "TFORM").num("Width", 240).num("Height", 112)
                         .child(panel("PanelBuffIcon", 0))
                         .child(DfmObject("Group", "GUIPANEL").num("Top", 40).num("Width", 240).num("Height", 40)
                                    .child(panel("PanelDeBuffIcon", 0))),
                     "FORMHERO.DFM");
        app.add_form(DfmObject("FormTarget", "TFORM").num("Left", 300).num("Width", 240).num("Height", 80)
                         .child(panel("PanelIcon", 0)),
                     "FORMTARGET.DFM");
        auto& a = app.app();
        a.init_resource<DfmBuffStatusState>();
        a.init_resource<yeln_client::net::combat_sync::SelectedTarget>();
        a.add_plugins(buffs::plugin);
        app.start();
        app.set_time(100.0);
        app.frames(2);
    }
    DfmBuffStatusState& state() { return *app.world().get_resource_mut<DfmBuffStatusState>(); }
    // Counts icons that are direct children of the named control. The control is dereferenced
    // unchecked, so the form and panel names must exist.
    std::vector<engine::Entity> slots_in(const char* form, const char* panel) {
        std::vector<engine::Entity> out;
        const auto parent = *app.control(form, panel);
        for (auto [e, icon, child_of] :
             engine::query<engine::Entity, const buffs::DfmBuffStatusIcon&, const engine::ChildOf&>(app.world()))
            if (child_of.parent == parent) out.push_back(e);
        return out;
    }
    // Gathers the timer texts of all panels together and sorts them, so a comparison does not
    // depend on the query's order.
    std::vector<std::string> timers() {
        std::vector<std::string> out;
        for (auto [text, visual] : engine::query<const engine::Text&, const buffs::DfmBuffStatusVisual&>(app.world()))
            out.push_back(text.text);
        std::ranges::sort(out);
        return out;
    }
};

TEST_F(Panels, OwnAndTargetStatusesAreDrawnAndCountDownOnceASecond) {
    // These expire at 161, 105 and, for the persistent one, without a countdown. That leaves two
    // timer texts for three icons.
    state().apply_status(1, 61.0, 100.0, false, 0, 0);
    state().apply_status(2, 5.0, 100.0, true, 0, 0);
    state().apply_status(3, 5.0, 100.0, false, 1, 0);  // persistent: no timer
    for (std::uint32_t i = 0; i < 10; ++i) state().apply_target_status("beast", i, 30.0, 100.0, i < 2, 0);
    app.frames(2);
    EXPECT_EQ(slots_in("FORMHERO.DFM", "PanelBuffIcon").size(), 2u);
    EXPECT_EQ(slots_in("FORMHERO.DFM", "PanelDeBuffIcon").size(), 1u);
    EXPECT_TRUE(slots_in("FORMTARGET.DFM", "PanelIcon").empty()) << "no target selected";
    EXPECT_EQ(timers(), (std::vector<std::string>{"1m", "5"}));

    app.world().get_resource_mut<yeln_client::net::combat_sync::SelectedTarget>()->mob_id = "beast";
    app.frames(2);
    // Ten statuses are recorded for the beast, but the panel stops at eight icons.
    EXPECT_EQ(slots_in("FORMTARGET.DFM", "PanelIcon").size(), 8u);

    // Within one second nothing is respawned; the next second redraws.
    const auto before = slots_in("FORMHERO.DFM", "PanelBuffIcon");
    // 0.4 s later no displayed second has changed, so the very same entities must still be there.
    app.set_time(100.4);
    app.frames(2);
    EXPECT_EQ(slots_in("FORMHERO.DFM", "PanelBuffIcon"), before);
    app.set_time(102.0);
    app.frames(2);
    // Redrawing despawns the icons and creates new ones, so a different list of entities is the
    // sign that it took place.
    EXPECT_NE(slots_in("FORMHERO.DFM", "PanelBuffIcon"), before);
    // Two own timers as before, plus one for each of the eight target icons.
    EXPECT_EQ(timers().size(), 2u + 8u);

    // Past its expiry the debuff is gone from the record and the panel.
    app.set_time(105.5);
    app.frames(2);
    EXPECT_TRUE(state().own_debuffs.empty());
    EXPECT_TRUE(slots_in("FORMHERO.DFM", "PanelDeBuffIcon").empty());
}

}  // namespace
