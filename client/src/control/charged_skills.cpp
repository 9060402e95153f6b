/*
 * Carries a charged skill from the key press to the cast. intercept_charge_skills turns the
 * pending request into an ActiveCharge and locks movement. tick_active_charge then measures the
 * elapsed time against the points given by the charge_release helpers, and ends in a cancel or in
 * the UseSkill message, the cooldown and the unlock. tick_charge_bar_ui only reads ActiveCharge to
 * draw the progress. Both ways out of a charge, cancel_charge and the end of the tick, must
 * release MovementLocked, or the player stays rooted.
 */
#include "control/charged_skills.hpp"

#include <algorithm>
#include <cmath>

#include "control/skill_cast.hpp"
#include "core/skill_readiness.hpp"
#include "control/transform_actions.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "statics/dds_images.hpp"

namespace yeln_client::charge {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::charge";
namespace cs = net::combat_sync;

void send_use_skill(engine::MessageWriter<yeln_net_client::SendWorldMessage>& send, std::uint32_t skill,
                    const SkillTargetRequest& target) {
    send.write(yeln_net_client::SendWorldMessage{yeln_protocol::client_to_server::ClientToServer{
        yeln_protocol::client_to_server::UseSkill{skill, target}}});
}

// Ends a charge without a message or a cooldown. The prediction is cancelled before the clear
// because it needs the skill id. The tick passes its working copy here, so the shared ActiveCharge
// changes only when that copy is written back.
void cancel_charge(ActiveCharge& charge, engine::ResMut<MovementLocked>& locked, cs::LocalSkillActionContext& action) {
    locked.set_if_neq(MovementLocked{false});
    cs::cancel_local_skill_presentation_prediction(charge.skill_id, action);
    charge.clear();
}

engine::Text label_text() {
    engine::Text text;
    text.text = "Using Skill";
    text.font_size = 12.0f;
    return text;
}

}  // namespace

// Measured from the start of the charge: a 3.0 s charge with a 1.0 s cast action gives 2.0 s of
// charging before the release action. A cast action longer than the charge gives 0, which makes
// the interception play the release at once. The looped skill keeps charging for the whole time.
float charge_release_lead_seconds(std::uint32_t skill, float charge_seconds, float cast_action_seconds) {
    const float lead = skill == LOOPED_CHARGE_SKILL ? charge_seconds : charge_seconds - cast_action_seconds;
    return std::max(lead, 0.0f);
}

// Agrees with the lead above, so the tick plays the release action just when the charging action
// runs out.
double charge_release_action_at(std::uint32_t skill, float charge_seconds, float cast_action_seconds) {
    if (skill == LOOPED_CHARGE_SKILL) return charge_seconds;
    return std::max(charge_seconds - cast_action_seconds, 0.0f);
}

// Differs from the action time when the cast action is as long as the charge or longer: a 1.0 s
// charge with a 1.5 s action starts its action at 0 but gives its feedback at 1.0 s. The looped
// skill has no case of its own here.
double charge_release_feedback_at(float charge_seconds, float cast_action_seconds) {
    return cast_action_seconds >= charge_seconds ? charge_seconds : charge_seconds - cast_action_seconds;
}

float charge_progress(double elapsed, float charge_seconds) {
    // Written as a negation so that NaN is caught together with zero and negative lengths. Such a
    // charge counts as full, so it completes on its first tick and nothing is divided by zero.
    if (!(charge_seconds > 0.0f)) return 1.0f;
    const double progress = elapsed / charge_seconds;
    // std::clamp would let NaN through, so it is turned into an empty bar first.
    return std::isnan(progress) ? 0.0f : static_cast<float>(std::clamp(progress, 0.0, 1.0));
}

// Decides whether the tick records the ChargedReleaseCompleted feedback; the request is sent
// either way. Among charged skills, the transform skill never predicts, and a buff-like skill does
// so only if it is a permanent combat summon.
bool local_release_predicts_effects(std::uint32_t skill, const cs::DfmSkillDataBundle& data) {
    if (!cs::skill_uses_authored_charge(skill, data)) return true;
    if (skill == cs::TRANSFORM_SKILL) return false;
    if (!cs::is_buff_like_skill(skill, data)) return true;
    return cs::is_permanent_combat_summon_skill(skill);
}

void intercept_charge_skills(engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState> skills,
                             engine::Res<cs::DfmSkillDataBundle> data, engine::Res<cs::SelectedTarget> selected,
                             engine::ResMut<ActiveCharge> charge, engine::ResMut<MovementLocked> locked,
                             cs::SkillCastGuards guards, cs::LocalSkillActionContext action,
                             cs::SkillCastFeedbackContext feedback) {
    // Only a request made in the game, with no text input holding the keys,
    // is looked at; any other request waits untouched.
    if (!skills->pending_skill ||
        cs::game_keys_blocked(*guards.picker, *guards.keyboard_captured,
                              yeln_dfm_client::focus::text_input_has_focus(*guards.focus, guards.edits),
                              guards.client_state->get() == client_state::ClientState::InGame,
                              guards.chat_focus->focused))
        return;
    // Consumes the request. A plain return instead leaves it pending, so the choice between the
    // two decides whether it can still be handled later.
    const auto drop = [&] { skills.write().pending_skill.reset(); };
    // While a charge runs, any new request is discarded, even one for an instant skill.
    if (feedback.player_is_taxi_passenger() || charge->running()) return drop();
    // Copied out because drop() empties the optional.
    const std::uint32_t s = *skills->pending_skill;
    // Skills that are not charged go to the instant cast as they are.
    if (!cs::skill_uses_authored_charge(s, *data)) return;
    const double now = feedback.now();
    if (cs::possession_skill_is_locally_blocked(*feedback.buff_status, now, s)) return drop();
    if (transform_actions::control_status_blocks_skill(*feedback.buff_status, now, s)) {
        engine::log::info(LOG_TARGET, "Skill {} charge suppressed by an active control status", s);
        return drop();
    }
    if (!cs::has_sufficient_local_mp(s, *data, *skills, feedback)) {
        engine::log::info(LOG_TARGET, "Skill {} charge skipped due to insufficient MP", s);
        return drop();
    }
    const auto target = cs::resolve_skill_target(s, *selected, *data);
    // Without a resolved target the request is left pending, not dropped.
    if (!target) return;
    // Dropped before the range check, so a target out of range is not tried again on the next run.
    drop();
    if (!cs::skill_target_is_in_local_range(s, *target, *data, feedback)) {
        engine::log::info(LOG_TARGET, "Skill {} target is out of range — charge skipped", s);
        return;
    }
    cs::begin_local_skill_presentation_prediction(s, *target, *data, action);
    cs::record_local_skill_cast_feedback(s, *target, *data, feedback, cs::SkillCuePhase::ChargeBegin);
    const auto* def = cs::skill_definition(*data, s);
    // A skill without a definition or a SEQTime gets 0 seconds: its release action plays right
    // here and the next tick completes it.
    const float seconds = static_cast<float>(def && def->seq_time ? *def->seq_time : 0);
    ActiveCharge next;
    next.skill_id = s;
    next.target = target;
    next.started_at = now;
    next.charge_seconds = seconds;
    locked.set_if_neq(MovementLocked{true});
    const float cast_action = cs::cast_action_duration_seconds(s, *data);
    const float lead = charge_release_lead_seconds(s, seconds, cast_action);
    // With time left before the release, the charging action fills just that time, and the tick
    // plays the release and the dash later.
    if (lead > 0.0f) {
        cs::play_local_skill_action(s, *data, action, false, lead);
    } else {
        cs::play_local_skill_action(s, *data, action, true, cast_action);
        // Marks the release as played, so that the tick does not repeat the action and the dash.
        next.release_started_at = now;
        cs::predict_skill_dash(s, *target, *data, feedback);
    }
    charge.write() = std::move(next);
}

void tick_active_charge(engine::ResMut<ActiveCharge> charge, engine::ResMut<MovementLocked> locked,
                        engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                        engine::ResMut<cs::LocalSkillCombatState> combat, engine::Res<cs::DfmSkillDataBundle> data,
                        engine::Res<yeln_dfm_client::controller::skill::DfmSkillState> skills,
                        cs::LocalSkillActionContext action, cs::SkillCastFeedbackContext feedback) {
    if (!charge->running()) return;
    // The steps below change this copy, and each way out after this point goes through finish(),
    // or the changes are lost.
    ActiveCharge next = *charge;
    const std::uint32_t s = next.skill_id;
    const double now = feedback.now();
    // Writes only when something changed, so an uneventful tick leaves the resource untouched.
    const auto finish = [&] {
        if (next != *charge) charge.write() = std::move(next);
    };
    if (feedback.player_is_taxi_passenger()) {
        engine::log::info(LOG_TARGET, "Active charge cancelled because the player became a taxi passenger");
        cancel_charge(next, locked, action);
        return finish();
    }
    if (cs::possession_skill_is_locally_blocked(*feedback.buff_status, now, s)) {
        cancel_charge(next, locked, action);
        return finish();
    }
    if (transform_actions::control_status_blocks_skill(*feedback.buff_status, now, s)) {
        engine::log::info(LOG_TARGET, "Active charge cancelled because Transform became authoritative");
        cancel_charge(next, locked, action);
        return finish();
    }
    const float cast_action = cs::cast_action_duration_seconds(s, *data);
    const double elapsed = now - next.started_at;
    // The three timed steps are separate ifs in order of time, not alternatives, so one long frame
    // can run them all. release_started_at keeps this one from running twice.
    if (!next.release_started_at && elapsed >= charge_release_action_at(s, next.charge_seconds, cast_action)) {
        cs::play_local_skill_action(s, *data, action, true, cast_action);
        if (next.target) cs::predict_skill_dash(s, *next.target, *data, feedback);
        next.release_started_at = now;
    }
    if (!next.release_feedback_sent && elapsed >= charge_release_feedback_at(next.charge_seconds, cast_action)) {
        if (next.target)
            cs::record_local_skill_cast_feedback(s, *next.target, *data, feedback, cs::SkillCuePhase::ChargeRelease);
        // Set even without a target, so the step is over after one pass.
        next.release_feedback_sent = true;
    }
    if (charge_progress(elapsed, next.charge_seconds) < 1.0f) return finish();

    // The target is moved out of the copy and used once, for the request.
    if (auto target = std::exchange(next.target, std::nullopt)) {
        // Checked again because MP can fall during the charge. Cancelling here starts no cooldown.
        if (!cs::has_sufficient_local_mp(s, *data, *skills, feedback)) {
            cancel_charge(next, locked, action);
            engine::log::info(LOG_TARGET, "Skill {} release skipped due to insufficient MP", s);
            return finish();
        }
        if (local_release_predicts_effects(s, *data))
            cs::record_local_skill_cast_feedback(s, *target, *data, feedback,
                                                 cs::SkillCuePhase::ChargedReleaseCompleted);
        cs::mark_local_skill_request_sent(s, action);
        send_use_skill(send, s, *target);
    }
    // The cooldown counts from the release, not from the start of the charge, and lasts at least
    // 0.25 s even if the skill's repeat time is shorter.
    combat.write().start_skill_cooldown(s, now, std::max(cs::local_skill_repeat_seconds(s, *data), 0.25));
    locked.set_if_neq(MovementLocked{false});
    next.clear();
    finish();
}

void tick_charge_bar_ui(engine::Commands commands, engine::Res<engine::Time<>> time,
                        engine::Res<engine::State<client_state::ClientState>> client_state,
                        engine::Res<ActiveCharge> charge, engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                        engine::ResMut<ChargeBarAssets> assets, engine::ResMut<engine::Assets<engine::Image>> images,
                        engine::Query<engine::Entity, engine::With<ChargeBarRoot>> roots,
                        engine::Query<engine::Mut<engine::Node>, engine::With<ChargeBarFillClip>> fills) {
    if (client_state->get() != client_state::ClientState::InGame || !charge->running()) {
        for (const engine::Entity root : roots) commands.entity(root).despawn();
        return;
    }
    if (roots.is_empty()) {
        // The outcome is kept either way, so the image is looked up once; after a failure the bar
        // appears without its frame.
        if (!assets->image_handle && !assets->load_failed) {
            std::optional<engine::Handle<engine::Image>> loaded;
            if (catalog && catalog->archives)
                if (const auto bytes = catalog->archives->read_file_by_path(CHARGE_BAR_IMAGE))
                    loaded = dds_images::dds_to_engine_image(*bytes, images.write());
            if (loaded)
                assets.write().image_handle = loaded;
            else
                assets.write().load_failed = true;
        }
        // The left edge sits at the middle of the screen, and the margin of minus half the 275 px
        // width centres the bar.
        auto root = commands.spawn(
            ChargeBarRoot{},
            engine::Node{.position_type = engine::PositionType::Absolute,
                         .left = engine::percent(50),
                         .bottom = engine::px(144),
                         .width = engine::px(275),
                         .height = engine::px(16),
                         .margin = engine::UiRect{engine::px(-137.5f), engine::px(0), engine::px(0), engine::px(0)}},
            engine::GlobalZIndex{600});
        const auto image = assets->image_handle;
        root.with_children([&](auto& parent) {
            auto frame = parent.spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                                   .left = engine::px(1),
                                                   .top = engine::px(0),
                                                   .width = engine::px(266),
                                                   .height = engine::px(13)});
            if (image) frame.insert(engine::ImageNode(*image));
            parent.spawn(ChargeBarFillClip{},
                         engine::Node{.position_type = engine::PositionType::Absolute,
                                      .left = engine::px(3),
                                      .top = engine::px(2),
                                      .width = engine::px(0),
                                      .height = engine::px(9)},
                         engine::BackgroundColor{{0.95, 0.75, 0.25, 1.0}});
            parent.spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                      .left = engine::px(0),
                                      .top = engine::px(-18)},
                         label_text());
        });
        // The nodes were only just requested through commands, so the fill gets its width on a
        // later run.
        return;
    }
    // 262 px is the full fill: a 3.0 s charge after 1.5 s is 131 px wide. Starting at 3 px, it
    // ends at 265, inside the frame's right edge at 267.
    const float width =
        charge_progress(time->elapsed_secs_f64() - charge->started_at, charge->charge_seconds) * 262.0f;
    for (auto node : fills) {
        if (node->width == engine::px(width)) continue;
        auto next = *node;
        next.width = engine::px(width);
        node.write() = next;
    }
}

// Schedules the two ticks but not the interception, which has to be added separately.
void plugin(engine::App& app) {
    app.init_resource<ActiveCharge>();
    app.init_resource<MovementLocked>();
    app.insert_resource_if_absent(ChargeBarAssets{});
    app.add_systems(engine::Update, tick_active_charge);
    app.add_systems(engine::Update, tick_charge_bar_ui);
}

}  // namespace yeln_client::charge
