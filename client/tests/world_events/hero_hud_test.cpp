// The record reaches the faceplate, the bar and the profile, which are
// marked changed only when a shown value changes; fields other screens own
// survive.
#include <gtest/gtest.h>

#include <engine/app/app.hpp>

#include "world_events/hero_hud.hpp"

namespace {

using namespace yeln_client::net::server_event_apply;
using yeln_dfm_client::controller::hud::DfmExpState;
using yeln_dfm_client::controller::hud::DfmHeroHudState;
using yeln_dfm_client::controller::player_profile::DfmPlayerProfile;
using yeln_protocol::character::CharacterDto;

// Wraps the character record as a resource, so a test step is one insert that replaces the whole
// record.
struct Record {
    CharacterDto character;
};

// Counts the frames in which each resource was marked changed, not the number of fields written.
struct Changes {
    int hud = 0, exp = 0, profile = 0;
};

// Runs every frame, even with the same record, so an unconditional write would show up as a change
// on each update.
void apply_record(engine::Res<Record> record, engine::ResMut<DfmHeroHudState> hud,
                  engine::ResMut<DfmExpState> exp, engine::ResMut<DfmPlayerProfile> profile) {
    update_hud_from_player(hud, exp, record->character);
    update_profile_from_dto(profile, record->character);
}

void count_changes(engine::Res<DfmHeroHudState> hud, engine::Res<DfmExpState> exp,
                   engine::Res<DfmPlayerProfile> profile, engine::ResMut<Changes> changes) {
    // Works on a copy and writes it back only when a count moved. It must run after apply_record
    // in the chain to see that frame's marks.
    Changes next = *changes;
    next.hud += hud.is_changed();
    next.exp += exp.is_changed();
    next.profile += profile.is_changed();
    changes.set_if_neq(next);
}

// Needed by set_if_neq above as well as by the test's comparisons.
bool operator==(const Changes& a, const Changes& b) {
    return a.hud == b.hud && a.exp == b.exp && a.profile == b.profile;
}

TEST(HeroHud, ARecordWritesOnlyWhatChangedAndKeepsOtherScreensFields) {
    engine::App app;
    CharacterDto c;
    c.name = "Hero";
    c.class_id = 212;
    c.level = 7;
    c.experience = 120;
    c.experience_for_level = 100;
    c.experience_for_next_level = 300;
    c.stats.current_hp = 50;
    c.stats.max_hp = 80;
    c.region_index = 3;
    app.insert_resource(Record{c});
    // Sets up fields the record does not carry, which must survive, and a secondary text, which
    // the update must clear.
    DfmHeroHudState hud;
    hud.rage = 12.0;
    hud.max_rage = 40.0;
    hud.focus = true;
    hud.secondary_text = "stale";
    app.insert_resource(hud);
    app.init_resource<DfmExpState>();
    app.init_resource<DfmPlayerProfile>();
    app.init_resource<Changes>();
    app.add_systems(engine::Update, engine::chain(apply_record, count_changes));
    auto& w = app.world();

    app.update();  // resources are new in the first frame, so count from the second
    w.insert_resource(Changes{});
    app.update();
    EXPECT_EQ(*w.get_resource<Changes>(), (Changes{0, 0, 0}));
    const auto& shown = *w.get_resource<DfmHeroHudState>();
    EXPECT_EQ(shown.name, "Hero");
    EXPECT_EQ(shown.resource_name, "Vigor");
    EXPECT_EQ(shown.level, 7u);
    EXPECT_DOUBLE_EQ(shown.max_hp, 80.0);
    EXPECT_FALSE(shown.secondary_text);
    EXPECT_DOUBLE_EQ(shown.rage, 12.0);
    EXPECT_DOUBLE_EQ(shown.max_rage, 40.0);
    EXPECT_TRUE(shown.focus);
    // The bar counts from the start of the level: 120 - 100 = 20 gained, out of 300 - 100 = 200.
    EXPECT_EQ(*w.get_resource<DfmExpState>(), (DfmExpState{20.0, 200.0}));
    EXPECT_EQ(w.get_resource<DfmPlayerProfile>()->home_region_index, 3);

    // Only the hit points move: the faceplate changes, the bar and the profile do not.
    c.stats.current_hp = 40;
    w.insert_resource(Record{c});
    app.update();
    EXPECT_EQ(*w.get_resource<Changes>(), (Changes{1, 0, 0}));
    // A level-up moves all three, once.
    c.level = 8;
    // The level's start moves along with its end, so the bar now stands at 310 - 300 = 10 out of
    // 300.
    c.experience_for_level = 300;
    c.experience_for_next_level = 600;
    c.experience = 310;
    w.insert_resource(Record{c});
    app.update();
    app.update();
    // The second update has the same record and adds nothing. The faceplate's 2 includes the
    // earlier hit point change.
    EXPECT_EQ(*w.get_resource<Changes>(), (Changes{2, 1, 1}));
    EXPECT_EQ(w.get_resource<DfmPlayerProfile>()->level, 8);
}

}  // namespace
