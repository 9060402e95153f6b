// The server's skill hits, player hits and buffs through the intake: which
// cast presentation a hit asks for, where its numbers go and when, the
// immunity notice, the extra elemental numbers and what a buff settles.

#include <gtest/gtest.h>

#include "../support/message_log.hpp"
#include "../support/server_event_fixture.hpp"
#include "world_events/arms/skill_hits.hpp"

using namespace yeln_client;
using namespace yeln_client::net::server_event_apply;
using yeln_protocol::combat::DamageKind;
using yeln_protocol::combat::SkillHitEvent;
using yeln_protocol::combat::SkillHitTarget;
using yeln_protocol::server_to_client::ServerToClient;

namespace {

// The id the fixture gives the app as its own character. A hit or buff that names it counts as the
// local player's, and "other" stands for everyone else.
constexpr const char* LOCAL_ID = "0a1b2c3d-0000-4000-8000-000000000069";
constexpr const char* SCENE = "SCENE\\TEST";

// A fresh app for one case: the local player at the origin, a remote player "other" at z = 10, and
// hits landing at z = 20. The three places differ, so a presentation that starts from the wrong
// body shows up in its coordinates.
struct HitApp {
    engine::App app;
    engine::Entity player, other;
    HitApp() {
        server_event_fixture::build_app(app, client_state::ClientState::InGame, SCENE,
                                        yeln_types::CharacterId::parse(LOCAL_ID));
        app.init_resource<dfm_buff_status_ui::DfmBuffStatusState>();
        app.init_resource<combat_feedback::PendingLocalProjectileImpacts>();
        app.init_resource<charge::ActiveCharge>();
        yeln_dfm_client::skill_data::DfmSkillDataBundle data;
        // Three kinds of skill: 700 has cast and hit cues, 999 has none, and 2205 has cast, fly
        // and hit cues, which a hit on a summon is expected to replace.
        data.definitions[700] = {.target = "Enemy", .x_cast = 6u, .x_hit = 9u};
        data.definitions[999] = {.target = "Enemy"};
        data.definitions[2205] = {.target = "Enemy", .x_cast = 6u, .x_fly = 8u, .x_hit = 9u};
        app.insert_resource(std::move(data));
        app.init_resource<test_support::Seen<combat_feedback::ImmuneNotice>>();
        // Recorded at the end of the frame, so a notice raised while the events are applied is
        // already counted when send returns.
        app.add_systems(engine::Last, test_support::record<combat_feedback::ImmuneNotice>);
        player = app.world().spawn(PlayerCharacter{}, engine::Transform::from_xyz(0, 0, 0));
        RemotePlayer remote;
        remote.character_id = "other";
        other = app.world().spawn(remote, engine::Transform::from_xyz(0, 0, 10));
    }
    engine::World& world() { return app.world(); }
    // Gives the live queues, not a copy. Nothing in this app drains them between sends, so entries
    // pile up: a test that sends twice either clears a queue by hand or counts on the old total.
    combat_feedback::PendingCombatFeedback& feedback() {
        return *world().get_resource_mut<combat_feedback::PendingCombatFeedback>();
    }
    std::size_t immune() { return world().get_resource<test_support::Seen<combat_feedback::ImmuneNotice>>()->all.size(); }
    // Runs the events through the whole intake. The assertion needs a void function and leaves
    // only this helper when it fails, so the test goes on to its own checks.
    void send(std::vector<ServerToClient> events) {
        ASSERT_TRUE(server_event_fixture::send_world_events(app, std::move(events)));
    }
    // Writes the status straight into the buff state instead of sending a buff event, so the cases
    // depend only on how a hit reads it.
    void immunity(double seconds) {
        world().get_resource_mut<dfm_buff_status_ui::DfmBuffStatusState>()->apply_status(IMMUNITY_SKILL, seconds, 0.0,
                                                                                      false, 0, 0);
    }
};

// The health (40 of 100) and the position (z = 20) are the same for each hit, and the tests below
// compare against these numbers. The caster, skill, target, damage and kind are what a case
// varies.
ServerToClient hit(std::string caster, std::uint32_t skill, SkillHitTarget target, std::int32_t damage,
                   DamageKind kind = DamageKind::Physical) {
    SkillHitEvent e;
    e.caster_character_id = std::move(caster);
    e.skill_id = skill;
    e.target = std::move(target);
    e.damage = damage;
    e.current_hp = 40;
    e.max_hp = 100;
    e.position = {0, 0, 20};
    e.damage_kind = kind;
    return ServerToClient{e};
}
// The id is passed on as given, so a case makes its target a summon just by writing "summon:wolf".
// In the flight and stagger keys the same target "m" appears as "mob:m".
SkillHitTarget mob(std::string id) { return {SkillHitTarget::Mob{std::move(id)}}; }
SkillHitTarget player(std::string id) { return {SkillHitTarget::Player{std::move(id)}}; }

}  // namespace

// The choice runs in steps: the local caster and combo numbers show nothing, a skill with cues
// queues one cast record, and a skill without them queues one plain projectile. Both queues are
// counted in each row, so a cast shown in two ways fails as surely as one not shown at all.
TEST(SkillHits, TheCastIsShownByItsCuesOrAPlainProjectileButNeverTwice) {
    struct Case {
        const char* what;
        std::string caster;
        std::uint32_t skill;
        SkillHitTarget target;
        DamageKind kind;
        std::size_t records, projectiles;
    } cases[] = {
        {"a remote cast with cues", "other", 700, mob("m"), DamageKind::Physical, 1, 0},
        {"a remote cast without cues", "other", 999, mob("m"), DamageKind::Physical, 0, 1},
        {"a combo number shows nothing of the cast", "other", 999, mob("m"), DamageKind::ComboNumeric, 0, 0},
        {"a combo number with cues neither", "other", 700, mob("m"), DamageKind::ComboNumeric, 0, 0},
        {"the local caster predicted its own", LOCAL_ID, 700, mob("m"), DamageKind::Physical, 0, 0},
        {"a hit on a summon takes the summon's cues", "other", 2205, mob("summon:wolf"), DamageKind::Physical, 1, 0},
    };
    for (const auto& c : cases) {
        // The queues accumulate, so each row needs its own app for its counts to start from zero.
        HitApp t;
        t.send({hit(c.caster, c.skill, c.target, 12, c.kind)});
        const auto& f = t.feedback();
        EXPECT_EQ(f.skill_casts.size(), c.records) << c.what;
        EXPECT_EQ(f.generic_projectiles.size(), c.projectiles) << c.what;
    }
    {
        HitApp t;
        t.send({hit("other", 999, mob("m"), 12)});
        const auto& orb = t.feedback().generic_projectiles.at(0);
        // The caster stands at (0, 0, 10) and the orb leaves 1.25 above it. The local player at
        // the origin would give z = 0, so this also proves that the caster was looked up by its
        // id.
        EXPECT_EQ(orb.from, glm::vec3(0, 1.25f, 10)) << "from above the caster";
        EXPECT_EQ(orb.to, glm::vec3(0, 1.0f, 20)) << "to above the hit";
        // The orb flies at 24 units a second along the straight line between its ends: the length
        // is hypot(10, 0.25), about 10.003, so the flight takes about 0.417 s.
        EXPECT_NEAR(orb.flight_seconds, std::hypot(10.0f, 0.25f) / 24.0f, 1e-5);
    }
    {
        HitApp t;
        t.send({hit("other", 2205, mob("summon:wolf"), 12)});
        const auto& record = t.feedback().skill_casts.at(0);
        // The table gives 2205 the cues 6, 8 and 9, yet none of them may appear: on a summon the
        // cast cue is dropped and the fly and hit cues become 58 and 31.
        EXPECT_TRUE(record.cast_effects.empty());
        EXPECT_EQ(record.fly_effects, std::vector<std::uint32_t>{58});
        EXPECT_EQ(record.hit_effects, std::vector<std::uint32_t>{31});
        EXPECT_EQ(record.caster, t.other);
        EXPECT_EQ(record.presentation_kind, 2);
    }
}

// A skill hit on a player does two jobs: it sets the health of whoever was hit, on the remote
// component or on the hero HUD, and it queues the numbers. A number's delay is the sum of its
// place in the stagger and the remaining flight of the local cast.
TEST(SkillHits, HitsOnPlayersSetTheirBarsAndQueueNumbersWithTheStaggerAndTheFlight) {
    HitApp t;
    // The local cast's projectile lands in 0.5 s: its number waits for it.
    t.world().get_resource_mut<combat_feedback::PendingLocalProjectileImpacts>()->record("player:other", 0.0, 0.5);
    auto e = hit(LOCAL_ID, 700, player("other"), 30);
    // The extra components become numbers of their own beside the main one: 30 stays 30, and the 7
    // and the 5 are not taken out of it.
    std::get<SkillHitEvent>(e.payload).extra_damage_components = {{7, DamageKind::ElementFire},
                                                                   {5, DamageKind::GodWar}};
    t.send({e});
    const auto* remote = t.world().get<RemotePlayer>(t.other);
    EXPECT_EQ(remote->current_hp, 40);
    EXPECT_EQ(remote->max_hp, 100);
    const auto& damage = t.feedback().damage;
    // Stops the test here if a number is absent, since the lines below index the vector unchecked.
    ASSERT_EQ(damage.size(), 3u);
    // Three numbers over the cast-action second: 0, 1/3 and 2/3, each after the flight.
    EXPECT_EQ(damage[0].amount, 30);
    EXPECT_NEAR(damage[0].delay, 0.5, 1e-5);
    EXPECT_EQ(damage[1].kind, DamageKind::ElementFire);
    // The second of three numbers: 0.5 s of flight plus one third of a second, about 0.833. The
    // third comes at about 1.167.
    EXPECT_NEAR(damage[1].delay, 0.5 + 1.0 / 3, 1e-5);
    EXPECT_EQ(damage[2].kind, DamageKind::GodWar);
    EXPECT_NEAR(damage[2].delay, 0.5 + 2.0 / 3, 1e-5);
    // The hit removes the landing it used. A landing left behind would also delay the next hit on
    // the same player.
    EXPECT_TRUE(t.world().get_resource<combat_feedback::PendingLocalProjectileImpacts>()->arrives_at.empty())
        << "the flight is claimed once";

    // Without this the three numbers above would still be in the queue and the count below would
    // be 4.
    t.feedback().damage.clear();
    t.send({hit("other", 700, player(LOCAL_ID), 25)});
    const auto& hud = *t.world().get_resource<yeln_dfm_client::controller::hud::DfmHeroHudState>();
    // The local player has no RemotePlayer component, so its health goes to the HUD: the same 40
    // of 100 that hit() puts in each event.
    EXPECT_EQ(hud.hp, 40.0);
    EXPECT_EQ(hud.max_hp, 100.0);
    ASSERT_EQ(t.feedback().damage.size(), 1u);
    EXPECT_EQ(t.feedback().damage[0].delay, 0.0f) << "another's cast waits for no flight";
}

// A local cast on a monster produces two events, a monster hit and then a skill hit, and both need
// the same landing time. The first may therefore only read it, and the second removes it.
TEST(SkillHits, TheLocalPlayersMonsterHitWaitsForItsFlightWhichTheSkillHitThenClaims) {
    HitApp t;
    auto& impacts = *t.world().get_resource_mut<combat_feedback::PendingLocalProjectileImpacts>();
    impacts.record("mob:m", 0.0, 0.5);
    yeln_protocol::combat::MobHitEvent own;
    own.mob_id = "m";
    own.damage = 20;
    own.current_hp = 40;
    own.max_hp = 100;
    // This optional field names the player who dealt the hit. Only when it is present and holds
    // the local id does the number wait for the flight.
    own.self_player = yeln_protocol::world::WorldPlayerDto{};
    own.self_player->character.id = LOCAL_ID;
    // Copied once the event is filled in, so the three hits differ in nothing but the player they
    // name.
    yeln_protocol::combat::MobHitEvent others = own;
    others.self_player->character.id = "other";
    yeln_protocol::combat::MobHitEvent bare = own;
    bare.self_player.reset();
    // The order sets the stagger on "mob:m": 0, 0.1 and 0.2 s. The local player's hit comes last,
    // so its delay shows both parts, 0.2 + 0.5 = 0.7, while the two before it show that the
    // recorded flight is not added for others.
    t.send({ServerToClient{others}, ServerToClient{bare}, ServerToClient{own}});
    const auto& damage = t.feedback().damage;
    ASSERT_EQ(damage.size(), 3u);
    // Each hit on the same key is staggered; only the local player's own waits for the landing.
    EXPECT_NEAR(damage[0].delay, 0.0, 1e-5) << "another player's hit";
    EXPECT_NEAR(damage[1].delay, 0.1, 1e-5) << "a hit that names nobody";
    EXPECT_NEAR(damage[2].delay, 0.2 + 0.5, 1e-5) << "the local player's hit after the flight";
    ASSERT_EQ(t.world().get_resource<combat_feedback::PendingLocalProjectileImpacts>()->arrives_at.count("mob:m"), 1u)
        << "the monster hit only looks at the landing";

    t.send({hit(LOCAL_ID, 700, mob("m"), 20)});
    EXPECT_TRUE(t.world().get_resource<combat_feedback::PendingLocalProjectileImpacts>()->arrives_at.empty())
        << "the skill hit that follows claims it";
}

// A notice needs three things at once: the immunity status, a damage of exactly zero and a kind
// other than a heal. The rows break these conditions in turn, and the count of numbers shows that
// a notice replaces the number instead of joining it.
TEST(SkillHits, ImmunityShowsOnlyForAZeroHitOnTheLocalPlayerUnderItsStatus) {
    struct Case {
        const char* what;
        bool immune;
        bool skill_hit;
        std::int32_t damage;
        DamageKind kind;
        std::size_t notices, numbers;
    } cases[] = {
        {"a zero skill hit under immunity", true, true, 0, DamageKind::Physical, 1, 0},
        {"a zero heal is no immunity", true, true, 0, DamageKind::Heal, 0, 1},
        {"a real skill hit under immunity", true, true, 9, DamageKind::Physical, 0, 1},
        {"a zero monster hit under immunity", true, false, 0, DamageKind::Physical, 1, 0},
        {"a zero monster hit without it", false, false, 0, DamageKind::Physical, 0, 0},
        {"a negative monster hit", true, false, -3, DamageKind::Physical, 0, 0},
        {"a monster hit", false, false, 9, DamageKind::Physical, 0, 1},
    };
    for (const auto& c : cases) {
        HitApp t;
        // The status must be in place before the hit is sent, because the hit is judged against
        // the statuses of that moment.
        if (c.immune) t.immunity(60.0);
        if (c.skill_hit) {
            t.send({hit("other", 700, player(LOCAL_ID), c.damage, c.kind)});
        } else {
            // This event carries no target id: it is a monster's hit on the local player, so it
            // goes to the HUD and can raise the notice without an id check.
            yeln_protocol::combat::PlayerHitEvent e;
            e.mob_name = "Boar";
            e.damage = c.damage;
            e.current_hp = 33;
            e.max_hp = 90;
            t.send({ServerToClient{e}});
            // Health is taken from the event whatever the damage is, so the rows with zero and
            // negative damage must reach 33 as well, though they queue no number.
            EXPECT_EQ(t.world().get_resource<yeln_dfm_client::controller::hud::DfmHeroHudState>()->hp, 33.0) << c.what;
        }
        EXPECT_EQ(t.immune(), c.notices) << c.what;
        EXPECT_EQ(t.feedback().damage.size(), c.numbers) << c.what;
    }
}

// The description is searched first and can give several kinds; the name counts only when the
// description gives none. So "water element" with the name "Fire Element Blast" yields water
// alone. Letter case does not matter, but the spacing inside a phrase does, and "Dark Strike"
// without the word element yields nothing.
TEST(SkillHits, ExtraNumbersFromTheDescriptionElseTheName) {
    struct Case {
        const char* tip;
        const char* name;
        std::vector<DamageKind> kinds;
    } cases[] = {
        {"Deals Fire Element damage blessed by the light god", "", {DamageKind::ElementFire, DamageKind::GodLight}},
        {"fire  element with two spaces", "", {}},
        {"nothing special", "Dark Element Strike", {DamageKind::ElementDark}},
        {"nothing special", "Dark Strike", {}},
        {"water element", "Fire Element Blast", {DamageKind::ElementWater}},
        {"", "Element of light and fire", {DamageKind::ElementFire}},  // the word list's order
    };
    for (const auto& c : cases) EXPECT_EQ(extra_damage_kinds(c.tip, c.name), c.kinds) << c.tip << " / " << c.name;

    yeln_dfm::DfmResourceBundle texts;
    // One tracker serves all the calls below, so the delays depend on their order and on the time
    // each call passes in.
    combat_feedback::ComboStaggerTracker stagger;
    std::vector<combat_feedback::DamageFeedbackEntry> entries;
    // The call is made at 5.0 s with a base delay of 0.25 s. It pushes nothing, and it must not
    // use up a stagger step either, or the first entry below would not start at exactly 0.25.
    push_extra_skill_damage_feedback(entries, 700, 12, {1, 2, 3}, "mob:m", stagger, 5.0f, 0.25f, &texts);
    EXPECT_TRUE(entries.empty()) << "no description and the fallback name: no extra numbers";
    // Skill 700 finds its description in section SK_TIP7 under entry 0. Two phrases match, so each
    // later call pushes two entries, both with the full amount of 12.
    texts.sections["SK_TIP7"][0] = "Fire element and light god";
    push_extra_skill_damage_feedback(entries, 700, 12, {1, 2, 3}, "mob:m", stagger, 5.0f, 0.25f, &texts);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, DamageKind::ElementFire);
    EXPECT_EQ(entries[1].kind, DamageKind::GodLight);
    EXPECT_EQ(entries[0].amount, 12);
    EXPECT_FLOAT_EQ(entries[0].delay, 0.25f);
    EXPECT_FLOAT_EQ(entries[1].delay, 0.35f) << "0.1 s later on the same key";
    // Pushes entries 2 and 3 at 5.1 s with no base delay. Two numbers already went out on this
    // key, so entry 2 waits 2 × 0.1 = 0.2 s.
    push_extra_skill_damage_feedback(entries, 700, 12, {1, 2, 3}, "mob:m", stagger, 5.1f, 0.0f, &texts);
    EXPECT_FLOAT_EQ(entries[2].delay, 0.2f) << "the third within the window";
    // Pushes entries 4 and 5, 3.9 s after the call before. That gap is longer than the window, so
    // the count for the key starts from zero.
    push_extra_skill_damage_feedback(entries, 700, 12, {1, 2, 3}, "mob:m", stagger, 9.0f, 0.0f, &texts);
    EXPECT_FLOAT_EQ(entries[4].delay, 0.0f) << "after the window the stagger starts again";
}

// One buff event has several effects: it ends the local player's matching charge, writes the
// status and shows cues or, without cues, a pulse. An ending status must reach only the status
// list.
TEST(SkillHits, ABuffSettlesTheChargeAndShowsItsCuesOrAPulse) {
    HitApp t;
    auto* charge_state = t.world().get_resource_mut<charge::ActiveCharge>();
    // The charge and the buff below carry the same skill, and the local player is both the caster
    // and the target of that buff.
    charge_state->skill_id = 209;
    charge_state->charge_seconds = 3.0f;
    yeln_protocol::combat::BuffAppliedEvent transform;
    transform.caster_character_id = LOCAL_ID;
    transform.target_character_id = LOCAL_ID;
    transform.skill_id = 209;
    transform.duration_seconds = 30.0f;
    yeln_protocol::combat::BuffAppliedEvent plain;
    plain.caster_character_id = "other";
    plain.target_character_id = "other";
    plain.skill_id = 999;
    plain.duration_seconds = 0.0f;
    plain.persistent = true;  // a persistent status of no duration is applied, not ended
    plain.position = {0, 0, 10};
    t.send({ServerToClient{transform}, ServerToClient{plain}});
    EXPECT_FALSE(t.world().get_resource<charge::ActiveCharge>()->running()) << "the server's transform ends the charge";
    const auto& pulses = t.feedback().buff_pulses;
    // Neither skill has cues here: each applied buff pulses above its position.
    ASSERT_EQ(pulses.size(), 2u);
    // The pulse sits 0.8 above the event's position, (0, 0, 10). Entry 0 belongs to the transform,
    // as the pulses keep the order of the events.
    EXPECT_EQ(pulses[1].position, glm::vec3(0, 0.8f, 10));
    // Asked at 100 s, far beyond a duration of zero, so only a status stored as persistent can
    // still be active.
    EXPECT_TRUE(t.world().get_resource<dfm_buff_status_ui::DfmBuffStatusState>()->target_has_active_skill("other", 999,
                                                                                                        100.0));
    // The same event with just this flag turned off: zero duration without persistence means the
    // end of the status. The pulse count therefore stays at 2.
    plain.persistent = false;
    t.send({ServerToClient{plain}});
    EXPECT_EQ(t.feedback().buff_pulses.size(), 2u) << "an ended status shows nothing";
    EXPECT_FALSE(t.world().get_resource<dfm_buff_status_ui::DfmBuffStatusState>()->target_has_active_skill("other", 999,
                                                                                                         100.0));
}
