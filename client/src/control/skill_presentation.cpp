/*
 * Turns one local skill cast into what the player sees at once: an action clip on the player's
 * body, a queued effect spawn, an own buff icon and an expected projectile impact time. The clip
 * and the effects are separate paths, so a skill without an action can still show effects and the
 * other way round. Clips built for a body are kept on it and shared through the runtime asset
 * store. The transform skill adds a pending prediction, which has to be begun before it can be
 * marked as sent or cancelled. Missing data mostly ends a step early, leaving the remaining steps
 * to the caller.
 */
#include "control/skill_presentation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

#include <fmt/format.h>

#include "core/skill_readiness.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "world_objects/player_spawner.hpp"

namespace yeln_client::net::combat_sync {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::net::combat_sync";
// The one charged skill whose sing loop lasts the whole sequence time, with no cast action time
// taken off.
constexpr std::uint32_t LOOPED_CHARGE_SKILL = 23113;
constexpr float DEFAULT_PROJECTILE_SPEED = 24.0f;  // world units per second

// Buff-like casts on oneself whose status the server shows instead.
constexpr std::array<std::uint32_t, 15> NO_LOCAL_OWN_BUFF{2103,  2205,  2209,  3204,  3304,  13103, 13202, 13302,
                                                          22110, 22210, 22303, 23110, 23210, 31204, 31209};

template <std::size_t N>
bool listed(const std::array<std::uint32_t, N>& list, std::uint32_t skill) {
    return std::find(list.begin(), list.end(), skill) != list.end();
}

// A missing definition, a missing action and an action of blanks only all give none, so callers
// need a single test for "nothing to play".
std::optional<std::string> trimmed_action(std::uint32_t skill, const DfmSkillDataBundle& data) {
    const auto* def = skill_definition(data, skill);
    if (!def || !def->action) return std::nullopt;
    const auto text = engine::text::trim(*def->action);
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

std::optional<engine::Entity> single_local_player(const LocalSkillActionContext& ctx) {
    auto player = ctx.players.single();
    if (!player) return std::nullopt;
    return *player;
}

}  // namespace

// Measured between raised points, 1.25 above the caster and 1.0 above the target, so height
// differences lengthen the flight too.
double local_projectile_delay_seconds(const SkillEffectCues& cues, glm::vec3 caster, glm::vec3 target) {
    if (cues.fly_effects.empty()) return 0.0;
    // An authored speed is scaled by 0.2: 100 becomes 20 units per second, and 10 units of
    // distance take 0.5 s. An unset or zero speed uses the default, where 12 units take 0.5 s.
    const float speed = cues.fly_speed && *cues.fly_speed != 0 ? static_cast<float>(*cues.fly_speed) * 0.2f
                                                              : DEFAULT_PROJECTILE_SPEED;
    // Written as a negated comparison so that a NaN speed also ends here, before the division.
    if (!(speed > std::numeric_limits<float>::epsilon())) return 0.0;
    const float distance = glm::distance(caster + glm::vec3(0, 1.25f, 0), target + glm::vec3(0, 1.0f, 0));
    return static_cast<double>(distance / speed);
}

// The loop fills what the cast action leaves of the sequence: 3 s of sequence with a 1.2 s cast
// loops for 1.8 s. A cast longer than the sequence gives 0, which is still a loop and differs from
// none.
std::optional<float> charged_sing_loop_seconds(std::uint32_t skill, const DfmSkillDataBundle& data,
                                               const SkillEffectCues& cues) {
    if (cues.loop_effects.empty() || !skill_uses_authored_charge(skill, data)) return std::nullopt;
    const auto* def = skill_definition(data, skill);
    const float seq = static_cast<float>(def->seq_time.value_or(0));
    const float cast = skill == LOOPED_CHARGE_SKILL ? 0.0f : cast_action_duration_seconds(skill, data);
    return std::max(seq - cast, 0.0f);
}

std::optional<glm::vec3> SkillCastFeedbackContext::player_position() const {
    for (auto [entity, transform] : local_player) return transform->translation;
    return std::nullopt;
}

// Mobs are matched by id on their local transform, remote players by character id on their global
// one. A target that has despawned gives none.
std::optional<glm::vec3> SkillCastFeedbackContext::target_position(const SkillTargetRequest& target) const {
    using T = SkillTargetRequest;
    if (std::holds_alternative<T::SelfTarget>(target.value)) return player_position();
    if (const auto* mob = std::get_if<T::Mob>(&target.value)) {
        for (auto [transform, remote] : mobs)
            if (remote.id == mob->mob_id) return transform.translation;
        return std::nullopt;
    }
    if (const auto* player = std::get_if<T::Player>(&target.value)) {
        for (auto [transform, remote] : remote_players)
            if (remote.character_id == player->character_id) return transform.translation();
    }
    // Reached by NPC targets, which have no lookup here, and by players that matched no entity.
    return std::nullopt;
}

std::string describe_target(const SkillTargetRequest& target) {
    using T = SkillTargetRequest;
    // Doubled braces print as single ones, so a mob with id 7 reads Mob { mob_id: "7" }. The last
    // branch takes whatever is left and needs an npc_id.
    return std::visit(
        [](const auto& kind) -> std::string {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, T::SelfTarget>) return "SelfTarget";
            else if constexpr (std::is_same_v<K, T::Mob>) return fmt::format("Mob {{ mob_id: \"{}\" }}", kind.mob_id);
            else if constexpr (std::is_same_v<K, T::Player>)
                return fmt::format("Player {{ character_id: \"{}\" }}", kind.character_id);
            else return fmt::format("Npc {{ npc_id: \"{}\" }}", kind.npc_id);
        },
        target.value);
}

// Not a pure test: each failing call writes another notice, so call it once per cast attempt
// rather than as a repeated query.
bool has_sufficient_local_mp(std::uint32_t skill, const DfmSkillDataBundle& data,
                             const yeln_dfm_client::controller::skill::DfmSkillState& skills,
                             SkillCastFeedbackContext& ctx) {
    if (local_mp_covers(skill, data, skills, ctx.hero_hud->mp)) return true;
    ctx.insufficient_mp_notices.write(combat_feedback::InsufficientMpNotice{});
    return false;
}

// The animated body may be the player entity itself or sit anywhere below it. The search is depth
// first and takes the last pushed child first, so with several bodies the hierarchy order decides
// which one is found.
std::optional<engine::Entity> find_local_player_action_body(engine::Entity player, const LocalSkillActionContext& ctx) {
    if (ctx.bodies.contains(player)) return player;
    std::vector<engine::Entity> stack;
    if (const auto kids = ctx.children.get(player))
        for (const engine::Entity child : **kids) stack.push_back(child);
    // Bounds the walk to 100000 entities, so it ends even if the child links form a loop.
    std::size_t guard = 0;
    while (!stack.empty() && guard++ < 100000) {
        const engine::Entity e = stack.back();
        stack.pop_back();
        if (ctx.bodies.contains(e)) return e;
        if (const auto kids = ctx.children.get(e))
            for (const engine::Entity child : **kids) stack.push_back(child);
    }
    return std::nullopt;
}

bool local_skill_action_is_playing(const LocalSkillActionContext& ctx) {
    const auto player = single_local_player(ctx);
    if (!player) return false;
    const auto body = find_local_player_action_body(*player, ctx);
    if (!body) return false;
    const auto found = ctx.bodies.get(*body);
    if (!found) return false;
    const auto& set = *std::get<2>(*found);
    // An action of 1.2 s counts as playing at 0.8 s elapsed and no longer at 1.2 s. Actions of
    // 3600 s or more never count, so a held pose does not read as a running cast.
    return set.mode == player_animation::PlayerAnimationMode::Action && set.action_duration < 3600.0f &&
           set.action_duration > set.action_elapsed;
}

// Finds or builds the clip for the skill's action, then restarts the body on it at a speed that
// fits the clip into the duration. Every early return leaves the current animation and the
// predictions untouched.
void play_local_skill_action(std::uint32_t skill, const DfmSkillDataBundle& data, LocalSkillActionContext& ctx,
                             bool record_prediction, float duration) {
    const auto action = trimmed_action(skill, data);
    if (!action) return;
    const auto player = single_local_player(ctx);
    if (!player) return;
    const auto body = find_local_player_action_body(*player, ctx);
    if (!body) {
        engine::log::warn(LOG_TARGET, "Skill {} requested player action '{}' but no animated player body was found",
                          skill, *action);
        return;
    }
    auto found = ctx.bodies.get(*body);
    if (!found || !ctx.catalog || !ctx.catalog->archives) return;
    auto& [entity, instance, set, prefix, clips] = *found;
    auto& store = ctx.runtime_assets.write();
    // The asset the body shows now is the base from which a missing action clip is built, so
    // without it nothing can be loaded.
    const auto* playing = store.get(instance->asset.id());
    if (!playing) return;
    const std::string key_prefix = prefix ? prefix->prefix : std::string();
    // The frame prefix is part of the key because the same action gives a different clip under
    // another prefix. A body without a prefix uses the empty string.
    const std::pair<std::string, std::string> key{key_prefix, *action};
    std::optional<runtime_thing_asset::RuntimeAssetHandle> handle;
    // A remembered handle counts only while the store still holds its asset; otherwise the clip is
    // built again and replaces the old entry.
    if (clips)
        if (const auto it = clips->clips.find(key); it != clips->clips.end() && store.contains(it->second.id()))
            handle = it->second;
    if (!handle) {
        auto built = player_spawner::load_player_action_runtime_asset(
            *ctx.catalog->archives, *playing,
            prefix ? std::optional<std::string_view>(prefix->prefix) : std::nullopt, *action, true);
        // A failed build is not remembered, so the next cast tries again and warns again.
        if (!built) {
            engine::log::warn(LOG_TARGET,
                              "Skill {} requested player action '{}' but no matching ACT clip was found", skill,
                              *action);
            return;
        }
        handle = store.add(std::move(*built));
        // The body keeps its clips so a repeated cast reuses them.
        if (clips) {
            clips.write().clips.insert_or_assign(key, *handle);
        } else {
            server_event_apply::PlayerActionClips memory;
            memory.clips.emplace(key, *handle);
            ctx.commands.entity(entity).insert(std::move(memory));
        }
    }
    const auto* asset = store.get(handle->id());
    if (!asset) return;
    // A clip range of 2 over 0.5 s plays at speed 4. The lower bounds keep an empty clip from
    // giving speed 0 and a zero duration from dividing by zero.
    const float range = std::max(asset->clip_end - asset->clip_start, 0.000001f);
    const float speed = range / std::max(duration, 0.05f);
    // The start is worked out on copies and both components are then written back together, so the
    // instance and the animation set agree on the new action.
    auto next_instance = *instance;
    auto next_set = *set;
    server_event_apply::start_player_action(next_instance, next_set, *handle, duration, speed);
    instance.write() = std::move(next_instance);
    set.write() = std::move(next_set);
    // Recorded only once the clip has really started. The transform skill is left out because it
    // has its own numbered prediction.
    if (record_prediction && skill != TRANSFORM_SKILL) ctx.predicted_actions.write().record_legacy(*action);
}

// Shows the parts of a cast that do not need the body. The buff icon and the projectile impact
// come before the test for visible effects, so they do not depend on a spawn being queued.
void record_local_skill_cast_feedback(std::uint32_t skill, const SkillTargetRequest& target,
                                      const DfmSkillDataBundle& data, SkillCastFeedbackContext& ctx,
                                      SkillCuePhase phase) {
    using T = SkillTargetRequest;
    const bool buff_like = is_buff_like_skill(skill, data);
    // A buff cast on another player shows nothing locally, not even its effects.
    if (buff_like && std::holds_alternative<T::Player>(target.value)) return;
    std::optional<engine::Entity> caster;
    std::optional<glm::vec3> caster_position;
    for (auto [entity, transform] : ctx.local_player) {
        caster = entity;
        caster_position = transform->translation;
        break;
    }
    if (!caster_position) return;
    const auto target_position = ctx.target_position(target);
    if (!target_position) {
        engine::log::warn(LOG_TARGET,
                          "Skill {} feedback skipped because target position could not be resolved for {}", skill,
                          describe_target(target));
        return;
    }
    const double now = ctx.now();
    const bool self = std::holds_alternative<T::SelfTarget>(target.value);
    // The icon waits for the cast to take effect: an instant cast or a charged release sets it,
    // the beginning of a charge does not.
    if (self && (phase == SkillCuePhase::InstantCast || phase == SkillCuePhase::RemoteChargedRelease) && buff_like &&
        !listed(NO_LOCAL_OWN_BUFF, skill))
        ctx.buff_status.write().apply_status(skill, local_skill_duration_seconds(skill, data), now, false, 0, 0);

    const SkillEffectCues cues = local_skill_effect_cues(skill, data, phase);
    // The kind in front keeps a mob and a player with the same id apart. Self and NPC targets get
    // no key and so record no impact.
    std::optional<std::string> key;
    if (const auto* mob = std::get_if<T::Mob>(&target.value)) key = "mob:" + mob->mob_id;
    if (const auto* player = std::get_if<T::Player>(&target.value)) key = "player:" + player->character_id;
    if (key && !cues.fly_effects.empty())
        ctx.local_projectile_impacts.write().record(
            *key, now, local_projectile_delay_seconds(cues, *caster_position, *target_position));

    // Loop effects are not tested, so cues that hold nothing else queue no spawn.
    if (cues.cast_effects.empty() && cues.fire_effects.empty() && cues.fly_effects.empty() && cues.hit_effects.empty())
        return;
    const auto loop = charged_sing_loop_seconds(skill, data, cues);
    // The target is passed as a position taken now, without an entity. The presentation kind is 0
    // for the transform skill's charge begin, 1 for its other phases and 2 for every other skill.
    combat_feedback::CombatSkillCastFeedbackSpawn spawn{
        .skill_id = skill,
        .cast_effects = cues.cast_effects,
        .loop_effects = cues.loop_effects,
        .fire_effects = cues.fire_effects,
        .fly_effects = cues.fly_effects,
        .hit_effects = cues.hit_effects,
        .sing_loop = loop.has_value(),
        .sing_loop_seconds = loop.value_or(0.0f),
        .fly_speed = cues.fly_speed,
        .caster_position = *caster_position,
        .caster = caster,
        .target_position = *target_position,
        .target = std::nullopt,
        .presentation_kind = static_cast<std::uint8_t>(
            skill == TRANSFORM_SKILL ? (phase == SkillCuePhase::ChargeBegin ? 0 : 1) : 2),
    };
    ctx.feedback.write().skill_casts.push_back(std::move(spawn));
}

// Does nothing for other skills or when the transform has no action text. The log line is written
// only when a new prediction was started.
void begin_local_skill_presentation_prediction(std::uint32_t skill, const SkillTargetRequest& target,
                                               const DfmSkillDataBundle& data, LocalSkillActionContext& ctx) {
    if (skill != TRANSFORM_SKILL) return;
    const auto action = trimmed_action(skill, data);
    if (!action) return;
    const auto [started, sequence] = ctx.predicted_actions.write().begin_transform(target, *action);
    if (started)
        engine::log::info(LOG_TARGET, "Transform local presentation prediction started: sequence={} target={}",
                          sequence, describe_target(target));
}

// Drops the pending transform, for a cast that will not go through; silent when there was none to
// reject.
void cancel_local_skill_presentation_prediction(std::uint32_t skill, LocalSkillActionContext& ctx) {
    if (skill != TRANSFORM_SKILL) return;
    if (const auto sequence = ctx.predicted_actions.write().reject_transform())
        engine::log::info(LOG_TARGET, "Transform local presentation prediction cancelled: sequence={}", *sequence);
}

void mark_local_skill_request_sent(std::uint32_t skill, LocalSkillActionContext& ctx) {
    if (skill != TRANSFORM_SKILL) return;
    auto& predicted = ctx.predicted_actions.write();
    // Without a pending prediction there is nothing to mark, so sending before beginning leaves no
    // trace.
    if (!predicted.pending_transform) return;
    predicted.pending_transform->request_sent = true;
    engine::log::info(LOG_TARGET, "Transform request sent: sequence={}", predicted.pending_transform->sequence);
}

}  // namespace yeln_client::net::combat_sync
