// The predicted local actions on an injected monotonic clock: names compared
// normalized, echoes matched within 5 s, scenes filtering stale echoes, and
// the transform prediction's confirmations.

#include <gtest/gtest.h>

#include <limits>

#include "core/predicted_actions.hpp"

using namespace yeln_client::net::predicted_actions;
using namespace std::chrono_literals;

namespace {

// The clock's epoch. Each test passes its times in as offsets from it, so nothing waits or depends
// on the real clock.
const Clock::time_point T0{};

yeln_protocol::presence::PlayerActionEvent echo(std::string name, std::uint32_t scene = 10300) {
    return {std::move(name), "me", scene, "MAP\\10300.SCE"};
}

}  // namespace

TEST(PredictedActions, NamesAreNormalized) {
    EXPECT_EQ(normalize_action_name("  attack.ACT "), "ATTACK");
    // A run of ".act" goes whole, and so does a single ".ACT". The ending is cut before the name
    // is put in capitals; the other way round, "cast.ACT.act" would lose both.
    EXPECT_EQ(normalize_action_name("Attack.act.act"), "ATTACK");
    EXPECT_EQ(normalize_action_name("cast.ACT.act"), "CAST.ACT") << "\".ACT\" before \".act\" stays";
}

TEST(PredictedActions, EchoesMatchWithinFiveSecondsOnce) {
    struct Case {
        std::chrono::milliseconds after;
        ActionReconcile outcome;
    } cases[] = {{0ms, ActionReconcile::Matched}, {5000ms, ActionReconcile::Matched},
                 {5001ms, ActionReconcile::NotPredicted}};
    // The limit includes 5000 ms and ends at 5001 ms. Record and echo are spelled differently here
    // and meet only through the normalized name.
    for (const auto& c : cases) {
        PredictedLocalPlayerActions p;
        p.record_legacy(" Attack.ACT", T0);
        EXPECT_EQ(p.reconcile_local_player_action(echo("attack.act"), T0 + c.after), c.outcome) << c.after.count();
        EXPECT_TRUE(p.legacy_actions.empty()) << "an old entry is removed all the same";
    }

    PredictedLocalPlayerActions twice;
    twice.record_legacy("ATTACK", T0);
    twice.record_legacy("attack", T0 + 3s);
    // Both spellings share one entry, and the second record renews its time. The echo at 7 s is
    // then 4 s old, where the first record alone would have expired.
    EXPECT_EQ(twice.legacy_actions.size(), 1u);
    EXPECT_EQ(twice.reconcile_local_player_action(echo("ATTACK"), T0 + 7s), ActionReconcile::Matched)
        << "the later record counts";
    // A match uses the entry up, so a repeated echo finds nothing.
    EXPECT_EQ(twice.reconcile_local_player_action(echo("ATTACK"), T0 + 7s), ActionReconcile::NotPredicted);

    PredictedLocalPlayerActions pruned;
    pruned.record_legacy("OLD", T0);
    pruned.record_legacy("NEW", T0 + 6s);
    EXPECT_FALSE(pruned.legacy_actions.contains("OLD")) << "recording drops entries older than 5 s";
}

TEST(PredictedActions, ScenesFilterAndResetTheRecords) {
    PredictedLocalPlayerActions p;
    p.reset_for_scene(10300);
    p.record_legacy("ATTACK", T0);
    // The scene is checked before the records are touched, so an echo from another scene cannot
    // use up a prediction.
    EXPECT_EQ(p.reconcile_local_player_action(echo("ATTACK", 100), T0), ActionReconcile::Stale);
    EXPECT_TRUE(p.legacy_actions.contains("ATTACK")) << "a stale echo changes nothing";

    p.begin_scene_transition(200);
    EXPECT_TRUE(p.legacy_actions.empty());
    EXPECT_EQ(p.authoritative_scene_id, 200u);
    p.clear_connection();
    EXPECT_FALSE(p.authoritative_scene_id);
    // With no scene known the filter is off: the same scene 100 that was stale above is now merely
    // unpredicted.
    EXPECT_EQ(p.reconcile_local_player_action(echo("ATTACK", 100), T0), ActionReconcile::NotPredicted);
}

TEST(PredictedActions, TransformPredictionIsConfirmedOnlyAfterTheRequestLeft) {
    using T = yeln_protocol::client_to_server::SkillTargetRequest;
    PredictedLocalPlayerActions p;
    // A mob target starts no prediction and gives sequence 0. Real sequences start at 1, so 0 can
    // stand for none.
    EXPECT_EQ(p.begin_transform(T{T::Mob{"m"}}, "TRANSFORM"), std::pair(false, std::uint64_t{0}));
    EXPECT_EQ(p.begin_transform(T{T::Player{"them"}}, "transform.act"), std::pair(true, std::uint64_t{1}));
    p.record_legacy("TRANSFORM", T0);
    EXPECT_EQ(p.reconcile_local_player_action(echo("TRANSFORM"), T0), ActionReconcile::Matched)
        << "before the request left, the legacy entry answers";
    EXPECT_FALSE(p.pending_transform->action_confirmed);

    p.pending_transform->request_sent = true;
    // The legacy entry was used up by the echo before, so this match comes from the pending
    // transform.
    EXPECT_EQ(p.reconcile_local_player_action(echo("TRANSFORM"), T0), ActionReconcile::Matched);
    EXPECT_TRUE(p.pending_transform->action_confirmed);
    yeln_protocol::combat::BuffAppliedEvent buff;
    buff.skill_id = 209;
    buff.duration_seconds = 30.0f;
    buff.target_character_id = "someone else";
    buff.action_name = "Transform";
    // The buff has to name the player the transform was aimed at; one on someone else confirms
    // nothing.
    EXPECT_FALSE(p.reconcile_local_transform_buff(buff));
    buff.target_character_id = "them";
    EXPECT_TRUE(p.reconcile_local_transform_buff(buff));
    p.record_legacy("ATTACK", T0);
    EXPECT_FALSE(p.pending_transform) << "both confirmations in: dropped at the next record";

    // Counting on from the largest value would give 0, the number for no prediction, so the
    // sequence goes on at 1.
    p.next_sequence = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(p.begin_transform(T{T::Player{"them"}}, "X").second, 1u) << "wraps past 0";
    // Rejecting returns the sequence of the prediction it drops; a second call has nothing left to
    // drop.
    EXPECT_EQ(p.reject_transform(), 1u);
    EXPECT_FALSE(p.reject_transform());
}
