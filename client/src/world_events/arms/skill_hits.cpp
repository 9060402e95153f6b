/*
 * Turns three combat events into what the player sees: hit points, cast effects or plain
 * projectiles, floating numbers and immunity notices. A skill hit first resolves its two actors
 * and the skill's cues, then queues a cast or projectile, and last updates the target's hit points
 * and its numbers. Those numbers are timed from the stagger, plus the flight time of the local
 * player's own projectile where one applies. A buff event first settles predictions, charge and
 * body changes, and goes on to effects only while the status is still running. The visuals are
 * records pushed into the shared feedback resource, not drawn here.
 */
#include "world_events/arms/skill_hits.hpp"

#include <array>
#include <string_view>
#include <utility>
#include <variant>

#include "core/skill_effect_cues.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "world_events/stealth_visual.hpp"
#include "world_events/transform_bodies.hpp"

namespace yeln_client::net::server_event_apply {

namespace {

namespace combat = yeln_protocol::combat;
namespace cs = combat_sync;
using combat::DamageKind;

// The text must be lower case, because it is searched for in strings that were lowered first.
struct Phrase {
    std::string_view text;
    DamageKind kind;
};
// Each entry is tested, so one tip can yield several kinds, in table order rather than the tip's
// order. Matching whole phrases keeps "light god" from also counting as the light element.
constexpr std::array<Phrase, 13> TIP_PHRASES{{
    {"fire element", DamageKind::ElementFire},
    {"electric element", DamageKind::ElementElectric},
    {"heart element", DamageKind::ElementHeart},
    {"light element", DamageKind::ElementLight},
    {"water element", DamageKind::ElementWater},
    {"dark element", DamageKind::ElementDark},
    {"light god", DamageKind::GodLight},
    {"water god", DamageKind::GodWater},
    {"fire god", DamageKind::GodFire},
    {"earth god", DamageKind::GodEarth},
    {"insane god", DamageKind::GodInsane},
    {"war god", DamageKind::GodWar},
    {"nameless god", DamageKind::GodNameless},
}};
// Order matters here, since the first match wins: a name holding both "dark" and "fire" yields
// fire.
constexpr std::array<Phrase, 6> NAME_WORDS{{
    {"fire", DamageKind::ElementFire},
    {"electric", DamageKind::ElementElectric},
    {"heart", DamageKind::ElementHeart},
    {"light", DamageKind::ElementLight},
    {"water", DamageKind::ElementWater},
    {"dark", DamageKind::ElementDark},
}};

constexpr std::string_view SUMMON_PREFIX = "summon:";

glm::vec3 vec(const yeln_types::WorldPosition& p) { return {p.x, p.y, p.z}; }

// With no local id yet, nothing counts as the local player. Letter case is ignored for ASCII.
bool same_id(const std::optional<std::string>& local, std::string_view id) {
    return local && engine::text::ascii_iequals(*local, id);
}

// The prefix keeps a player and a monster with equal ids apart in the stagger and impact records.
// A target that is not a player must hold a Mob, or std::get throws.
std::string hit_key_of(const combat::SkillHitTarget& target) {
    if (const auto* p = std::get_if<combat::SkillHitTarget::Player>(&target.value)) return "player:" + p->character_id;
    return "mob:" + std::get<combat::SkillHitTarget::Mob>(target.value).mob_id;
}

// Returns a reference into the event's target, so it must not outlive the event.
const std::string& target_id_of(const combat::SkillHitTarget& target) {
    if (const auto* p = std::get_if<combat::SkillHitTarget::Player>(&target.value)) return p->character_id;
    return std::get<combat::SkillHitTarget::Mob>(target.value).mob_id;
}

bool local_player_immune(const SkillHitArmContext& ctx) {
    return ctx.statuses && ctx.statuses->has_active_skill(IMMUNITY_SKILL, ctx.monsters.intake.now);
}

// The local player's entity and where its numbers appear.
std::optional<std::pair<engine::Entity, glm::vec3>> local_damage_anchor(const SkillHitArmContext& ctx) {
    // Returns on the first row, so the loop is a way to take the one local root. A root without a
    // transform is anchored as if it had a default one.
    for (auto [entity, transform, visual, taxi, recipe, name] : ctx.monsters.local_roots) {
        const engine::Transform t = transform ? *transform : engine::Transform{};
        return std::pair{entity, damage_anchor_position(entity, t, ctx.monsters.anchors)};
    }
    return std::nullopt;
}

void set_hero_hp(const SkillHitArmContext& ctx, std::int32_t current, std::int32_t max) {
    auto& hud = ctx.monsters.screens.hero_hud;
    // Compared through read access first, so a hit that changes nothing never asks for write
    // access to the HUD.
    if (hud->hp == current && hud->max_hp == max) return;
    auto& next = hud.write();
    next.hp = current;
    next.max_hp = max;
}

// The fly speed does not count: cues that carry a speed but no effect are still empty.
bool all_empty(const cs::SkillEffectCues& c) {
    return c.cast_effects.empty() && c.fire_effects.empty() && c.fly_effects.empty() && c.hit_effects.empty();
}

// A cast for the combat screens to play from its cue lists.
combat_feedback::CombatSkillCastFeedbackSpawn cast_record(std::uint32_t skill, const cs::SkillEffectCues& cues) {
    // Positions, entities and the presentation kind are left for the caller to fill in.
    combat_feedback::CombatSkillCastFeedbackSpawn spawn;
    spawn.skill_id = skill;
    spawn.cast_effects = cues.cast_effects;
    spawn.fire_effects = cues.fire_effects;
    spawn.fly_effects = cues.fly_effects;
    spawn.hit_effects = cues.hit_effects;
    spawn.fly_speed = cues.fly_speed;
    return spawn;
}

void push_damage(const SkillHitArmContext& ctx, std::int32_t amount, glm::vec3 anchor, float delay, DamageKind kind) {
    ctx.monsters.feedback.write().damage.push_back(
        combat_feedback::DamageFeedbackEntry{amount, anchor, delay, 0.0, kind});
}

// The hit's own number (when asked), then its extra numbers.
void push_hit_numbers(const combat::SkillHitEvent& e, const SkillHitArmContext& ctx, glm::vec3 anchor,
                      const std::string& key, HitStagger stagger, float impact, bool main_number) {
    if (main_number) push_damage(ctx, e.damage, anchor, stagger.start + impact, e.damage_kind);
    // Without listed components the extra kinds come from the skill's texts, and each such number
    // repeats the full damage. A ComboNumeric hit skips this and keeps just its own number.
    if (e.extra_damage_components.empty()) {
        if (e.damage_kind != DamageKind::ComboNumeric)
            push_extra_skill_damage_feedback(ctx.monsters.feedback.write().damage, e.skill_id, e.damage, anchor, key,
                                             ctx.monsters.stagger.write(), static_cast<float>(ctx.monsters.intake.now),
                                             stagger.start + impact, ctx.texts);
        return;
    }
    for (std::size_t i = 0; i < e.extra_damage_components.size(); ++i) {
        const auto& extra = e.extra_damage_components[i];
        // With start 0.2, step 0.1 and impact 0.3, the main number comes at 0.5 and the extras at
        // 0.6 and 0.7. Under the default stagger they all come at the impact time together.
        const float delay = stagger.start + stagger.step * static_cast<float>(i + 1) + impact;
        push_damage(ctx, extra.damage, anchor, delay, extra.damage_kind);
    }
}

}  // namespace

// A tip with "Fire Element" and "War God" gives ElementFire and GodWar, and the name is not read.
// With an empty tip, the name "Fire Element Strike" gives ElementFire, while "Fire Strike" gives
// nothing. A phrase repeated in the tip counts once.
std::vector<DamageKind> extra_damage_kinds(std::string_view tip, std::string_view name) {
    std::vector<DamageKind> kinds;
    const std::string text = engine::text::ascii_lower(tip);
    for (const auto& phrase : TIP_PHRASES)
        if (text.find(phrase.text) != std::string::npos) kinds.push_back(phrase.kind);
    if (!kinds.empty()) return kinds;
    const std::string lowered = engine::text::ascii_lower(name);
    // The name table holds bare words, so without this test a name such as "Firewall" would earn a
    // fire number.
    if (lowered.find("element") == std::string::npos) return kinds;
    for (const auto& word : NAME_WORDS)
        if (lowered.find(word.text) != std::string::npos) {
            kinds.push_back(word.kind);
            break;
        }
    return kinds;
}

void push_extra_skill_damage_feedback(std::vector<combat_feedback::DamageFeedbackEntry>& entries,
                                      std::uint32_t skill, std::int32_t amount, glm::vec3 anchor,
                                      const std::string& key, combat_feedback::ComboStaggerTracker& stagger,
                                      float now, float base_delay, const yeln_dfm::DfmResourceBundle* texts) {
    // The kinds are read from the skill's texts, so without the bundle there are no extra numbers.
    if (!texts) return;
    const auto kinds = extra_damage_kinds(yeln_dfm_client::skill_data::resolve_skill_tip(*texts, skill),
                                          yeln_dfm_client::skill_data::resolve_skill_name(*texts, skill));
    for (const DamageKind kind : kinds) {
        // Called once for each number, with the target's key, so that the numbers are spread
        // rather than stacked. The base delay is added on top and is not passed to the tracker.
        const float offset = stagger.note_hit(key, now);
        entries.push_back(combat_feedback::DamageFeedbackEntry{amount, anchor, offset + base_delay, 0.0, kind});
    }
}

std::optional<combat_feedback::CombatEffectAnchor> character_effect_anchor(
    const LocalPlayerRootQuery& local, const RemotePlayerQuery& players, const RemoteMobQuery& mobs,
    const std::optional<std::string>& local_character_id, std::string_view id, glm::vec3 world_position) {
    const auto found = actor_entity_position_by_character_id(local, players, mobs, local_character_id, id);
    if (!found) return std::nullopt;
    // The offset is the wanted position minus the character's own. For a character at (10, 0, 5)
    // and an effect at (10, 1, 5) it is (0, 1, 0).
    return combat_feedback::CombatEffectAnchor{found->first, world_position - found->second};
}

// Hit points are written whether or not a visual is shown. A missing actor, skill data or text
// bundle reduces the visuals but does not stop the hit.
void apply_skill_hit(const combat::SkillHitEvent& e, const SkillHitArmContext& ctx,
                     std::optional<HitStagger> stagger_override) {
    const auto& m = ctx.monsters;
    const auto& in = m.intake;
    engine::log::info(LOG_TARGET, "Authoritative SkillHit: skill {} damaged target by {}. HP: {}/{}", e.skill_id,
                      e.damage, e.current_hp, e.max_hp);
    const std::string key = hit_key_of(e.target);
    const std::string& target_id = target_id_of(e.target);
    const float now = static_cast<float>(in.now);
    // Done before any number of this hit is noted, so that old entries are dropped by the same
    // clock the new ones use.
    m.stagger.write().prune(now);

    const glm::vec3 hit_position = vec(e.position);
    const auto target = actor_entity_position_by_character_id(m.local_roots, ctx.remote_players, in.mobs,
                                                              m.local_character_id, target_id);
    const auto caster = actor_entity_position_by_character_id(m.local_roots, ctx.remote_players, in.mobs,
                                                              m.local_character_id, e.caster_character_id);
    // An unknown caster is placed at the hit itself. A plain projectile then covers just the
    // difference of the two lifts, 0.25 units, in about 0.01 seconds.
    const glm::vec3 caster_position = caster ? caster->second : hit_position;

    cs::SkillEffectCues cues;
    // Without skill data the cues stay empty, which sends another player's hit down the plain
    // projectile path below.
    if (ctx.skill_data) cues = cs::local_skill_effect_cues(e.skill_id, *ctx.skill_data, cs::SkillCuePhase::InstantCast);
    const bool summon_target = target_id.starts_with(SUMMON_PREFIX);
    if (summon_target) {
        // A summoned target drops the skill's usual cues and keeps the fly speed. Two skills get
        // fixed cues instead; the braces fill the fields by position, so their order must match
        // the struct. For other skills the lists stay empty, and another caster's hit becomes a
        // plain projectile.
        const auto fly = cues.fly_speed;
        cues = cs::SkillEffectCues{};
        cues.fly_speed = fly;
        if (e.skill_id == 2205) cues = {{}, {}, {}, {58}, {31}, fly};
        if (e.skill_id == 2209) cues = {{}, {}, {}, {59}, {32}, fly};
    }
    const bool local_caster = same_id(m.local_character_id, e.caster_character_id);
    float impact = 0.0f;
    // Holds the numbers back until the local player's own projectile lands. Heals and hits by
    // others keep an impact of 0. The key must be built as it was when the impact was recorded, or
    // no delay can be matched to it.
    if (local_caster && e.damage_kind != DamageKind::Heal && ctx.impacts)
        impact = static_cast<float>(ctx.impacts.write().claim_delay_seconds(key, in.now));

    // A ComboNumeric hit adds numbers and hit points only, with no cast or projectile of its own.
    if (e.damage_kind != DamageKind::ComboNumeric) {
        if (local_caster || all_empty(cues)) {
            // A local cast showed its own projectile when it was predicted.
            if (!local_caster) {
                const glm::vec3 from = caster_position + glm::vec3(0, CASTER_LIFT, 0);
                const glm::vec3 to = hit_position + glm::vec3(0, HIT_LIFT, 0);
                // The third value is the flight time: 12 units at 24 units per second take 0.5
                // seconds.
                m.feedback.write().generic_projectiles.push_back(
                    {from, to, glm::distance(from, to) / PROJECTILE_SPEED});
            }
        } else {
            auto spawn = cast_record(e.skill_id, cues);
            spawn.caster_position = caster_position;
            // An actor that was not found leaves its entity unset, and the cast then has just the
            // positions to go by.
            if (caster) spawn.caster = caster->first;
            spawn.target_position = hit_position;
            if (target) spawn.target = target->first;
            spawn.presentation_kind = 2;
            m.feedback.write().skill_casts.push_back(std::move(spawn));
        }
    }

    const HitStagger stagger = stagger_override.value_or(HitStagger{});
    if (std::holds_alternative<combat::SkillHitTarget::Player>(e.target.value)) {
        // The event's position is the fallback; it is replaced when the local player or a listed
        // remote player is the target.
        glm::vec3 anchor = hit_position;
        const bool local_target = same_id(m.local_character_id, target_id);
        if (local_target) {
            set_hero_hp(ctx, e.current_hp, e.max_hp);
            if (const auto local = local_damage_anchor(ctx)) anchor = local->second;
        }
        // A pending visual swap holds its own copy of the player record. The hit points go there
        // too, otherwise that copy would keep the values from before the hit. The entry is known
        // to exist, so at() cannot throw.
        if (auto swap = ctx.swaps->by_character.find(target_id); swap != ctx.swaps->by_character.end()) {
            auto& pending = ctx.swaps.write().by_character.at(target_id).player;
            pending.current_hp = e.current_hp;
            pending.max_hp = e.max_hp;
        }
        for (auto [entity, player, interpolation, transform, recipe] : ctx.remote_players) {
            if (player->character_id != target_id) continue;
            anchor = damage_anchor_position(entity, transform ? *transform : engine::Transform{}, m.anchors);
            if (player->current_hp != e.current_hp || player->max_hp != e.max_hp) {
                auto& next = player.write();
                next.current_hp = e.current_hp;
                next.max_hp = e.max_hp;
            }
            break;
        }
        // The notice stands in for the number of a zero hit, after the hit points were set above.
        // A zero hit without the immunity status still shows its 0, and a zero heal is never taken
        // for immunity.
        if (local_target && e.damage_kind != DamageKind::Heal && e.damage == 0 && local_player_immune(ctx)) {
            ctx.immune.write(combat_feedback::ImmuneNotice{});
            return;
        }
        push_hit_numbers(e, ctx, anchor, key, stagger, impact, true);
        return;
    }

    // A monster: its bar follows the server; a dead one goes.
    glm::vec3 anchor = hit_position;
    // Stays false when the monster is not registered, and then no numbers are shown for it here.
    bool dummy = false;
    if (auto fetched = registered_mob(in, target_id)) {
        auto& [entity, transform, mob, instance] = *fetched;
        anchor = damage_anchor_position(entity, *transform, m.anchors);
        dummy = mob->display_name == "PvP Test Dummy";
        if (mob->current_hp != e.current_hp || mob->max_hp != e.max_hp) {
            auto& next = mob.write();
            next.current_hp = e.current_hp;
            next.max_hp = e.max_hp;
        }
        // Comes last because the anchor and the dummy flag must be read while the monster is still
        // there. Zero and negative hit points both count as dead.
        if (e.current_hp < 1) despawn_remote_mob(in.commands, in.children, in.registry, target_id);
    }
    // Monsters' numbers come with their own hit report; only the test dummy
    // shows the skill's extra numbers here.
    if (dummy && !summon_target) push_hit_numbers(e, ctx, anchor, key, stagger, impact, false);
}

// The event is taken to concern the local player, so no target is looked up. Hit points are set
// before the early returns: a hit of 0 can give an immunity notice, a negative one shows nothing,
// and a positive one shows a physical number without delay.
void apply_player_hit(const combat::PlayerHitEvent& e, const SkillHitArmContext& ctx) {
    engine::log::info(LOG_TARGET, "Authoritative PlayerHit: mob {} damaged the local player by {}. HP: {}/{}",
                      e.mob_name, e.damage, e.current_hp, e.max_hp);
    set_hero_hp(ctx, e.current_hp, e.max_hp);
    if (e.damage == 0) {
        if (local_player_immune(ctx)) ctx.immune.write(combat_feedback::ImmuneNotice{});
        return;
    }
    if (e.damage < 0) return;
    glm::vec3 anchor = vec(e.position);
    if (const auto local = local_damage_anchor(ctx)) anchor = local->second;
    push_damage(ctx, e.damage, anchor, 0.0f, DamageKind::Physical);
}

// The steps before the duration check also run for an ended status, because predictions, the
// transform record and the hidden look have to follow the end as well. What comes after is effects
// alone.
void apply_buff_presentation(const combat::BuffAppliedEvent& e, const SkillHitArmContext& ctx) {
    const auto& m = ctx.monsters;
    const bool local_target = same_id(m.local_character_id, e.target_character_id);
    bool own_cast = same_id(m.local_character_id, e.caster_character_id);
    if (own_cast && ctx.predicted) ctx.predicted.write().reconcile_local_transform_buff(e);
    // Only a transform that starts on the local player ends a charge. The comparison with an empty
    // charge avoids a write when there is nothing to clear.
    if (e.skill_id == cs::TRANSFORM_SKILL && local_target && e.duration_seconds > 0.0f && ctx.active_charge &&
        *ctx.active_charge != charge::ActiveCharge{})
        ctx.active_charge.write().clear();
    // Queued for the world, because the resource may not exist yet and is created there on demand.
    // The buff is captured by value, so the command does not depend on the event still being alive
    // when it runs.
    if (e.skill_id == cs::TRANSFORM_SKILL)
        m.intake.commands.queue([buff = PendingTransformBuffs::Buff{e.target_character_id, e.duration_seconds,
                                                                    m.intake.now}](engine::World& world) {
            world.init_resource<PendingTransformBuffs>().buffs.push_back(buff);
        });
    // The persistent flag serves as the hidden state, so an event without it passes false. Nothing
    // is queued when the body is not found.
    if (e.skill_id == HIDDEN_ASSASSIN_SKILL)
        if (const auto body = actor_entity_position_by_character_id(m.local_roots, ctx.remote_players, m.intake.mobs,
                                                                    m.local_character_id, e.target_character_id))
            m.intake.commands.queue([root = body->first, hidden = e.persistent](engine::World& world) {
                update_assassin_hidden_visual(world, root, hidden);
            });
    // An ended status is the status arm's alone.
    if (!(e.duration_seconds > 0.0f) && !e.persistent) return;

    const glm::vec3 position = vec(e.position);
    auto anchor = character_effect_anchor(m.local_roots, ctx.remote_players, m.intake.mobs, m.local_character_id,
                                          e.target_character_id, position);
    glm::vec3 caster_position = position;
    std::optional<engine::Entity> caster_entity;
    // Only the transform skill looks up its caster. Other buffs play from the target's position
    // and, when found, the target's entity.
    if (e.skill_id == cs::TRANSFORM_SKILL)
        if (const auto caster = actor_entity_position_by_character_id(m.local_roots, ctx.remote_players,
                                                                      m.intake.mobs, m.local_character_id,
                                                                      e.caster_character_id)) {
            caster_entity = caster->first;
            caster_position = caster->second;
        }
    if (cs::is_permanent_combat_summon_skill(e.skill_id) || e.skill_id == NO_BUFF_CUES_SKILL || !ctx.skill_data)
        return;
    const bool charged_release = charge::authoritative_buff_owns_charged_release(e.skill_id, *ctx.skill_data);
    // A skill without a charged release plays its instant cues. Otherwise the caster's own client
    // plays the completed release and the other clients play the remote one.
    const auto phase = !charged_release ? cs::SkillCuePhase::InstantCast
                       : own_cast       ? cs::SkillCuePhase::ChargedReleaseCompleted
                                        : cs::SkillCuePhase::RemoteChargedRelease;
    const auto cues = cs::local_skill_effect_cues(e.skill_id, *ctx.skill_data, phase);
    // A buff without effects of its own still gets a plain pulse, slightly above the event's
    // position.
    if (all_empty(cues)) {
        m.feedback.write().buff_pulses.push_back({position + glm::vec3(0, BUFF_PULSE_LIFT, 0)});
        return;
    }
    auto spawn = cast_record(e.skill_id, cues);
    spawn.caster_position = caster_entity ? caster_position : position;
    spawn.caster = caster_entity ? caster_entity : (anchor ? anchor->entity : std::nullopt);
    spawn.target_position = position;
    if (anchor) {
        spawn.target = anchor->entity;
        spawn.target_anchor = *anchor;
    }
    // The condition groups as (transform and not own cast), so 1 marks a transform cast by someone
    // else and 2 covers the rest.
    spawn.presentation_kind = e.skill_id == cs::TRANSFORM_SKILL && !own_cast ? 1 : 2;
    m.feedback.write().skill_casts.push_back(std::move(spawn));
}

}  // namespace yeln_client::net::server_event_apply
