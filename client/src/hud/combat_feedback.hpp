#pragma once
// The combat feedback waiting to be drawn: damage numbers queued by the
// server's hit reports and the local casts, the casts' effect scripts, the
// impacts that wait for a projectile, and the stagger that spreads quick
// hits on one target over time. The screens that drain it live elsewhere.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ecs/entity.hpp"
#include "yeln_protocol/combat.hpp"

namespace yeln_client::combat_feedback {

// One floating number: shown at `anchor` (world space) after `delay`.
struct DamageFeedbackEntry {
    std::int32_t amount = 0;  // below 1 shows "0"
    glm::vec3 anchor{0.0f};
    float delay = 0.0f;  // seconds before it shows
    double age = 0.0;
    yeln_protocol::combat::DamageKind kind = yeln_protocol::combat::DamageKind::Physical;
    glm::vec2 screen_offset{0.0f};  // pixels added every frame; producers leave 0
    bool operator==(const DamageFeedbackEntry&) const = default;
};
using PendingDamageText = DamageFeedbackEntry;

// A point that follows an entity: the entity, when known, and an offset
// from its position (the world position when there is none).
struct CombatEffectAnchor {
    std::optional<engine::Entity> entity;
    glm::vec3 offset{0.0f};
    bool operator==(const CombatEffectAnchor&) const = default;
};

// One skill presentation for the combat screens to draw: the effect ids of
// its phase, the sing loop, and where it goes from and to.
struct CombatSkillCastFeedbackSpawn {
    std::uint32_t skill_id = 0;
    std::vector<std::uint32_t> cast_effects, loop_effects, fire_effects, fly_effects, hit_effects;
    bool sing_loop = false;
    float sing_loop_seconds = 0.0f;
    std::optional<std::uint32_t> fly_speed;
    glm::vec3 caster_position{0.0f};
    std::optional<engine::Entity> caster;
    glm::vec3 target_position{0.0f};
    std::optional<engine::Entity> target;
    std::uint8_t presentation_kind = 2;  // 0 and 1 for the transform's two phases
    // Cast effects that stay for the hold time instead of playing once.
    std::vector<std::uint32_t> held_cast_effects;
    std::optional<float> hold_seconds;
    CombatEffectAnchor caster_anchor, target_anchor;
    float delay = 0.0f;  // seconds before the script plays
    std::uint8_t sound_policy = 0;
    bool operator==(const CombatSkillCastFeedbackSpawn&) const = default;
};

// An impact effect waiting for its projectile.
struct DelayedImpactEffect {
    CombatEffectAnchor target_anchor;
    std::uint32_t effect_id = 0;
    glm::vec3 position{0.0f};
    float remaining = 0.0f;  // seconds
    std::uint8_t sound_policy = 0;
    std::uint8_t flags = 0;  // bit 0: play once
    bool operator==(const DelayedImpactEffect&) const = default;
};

// The generic orb flying from one point to another, and the generic pulse
// of a buff with no effect of its own; the world-event arms ask for them.
struct GenericProjectileRequest {
    glm::vec3 from{0.0f}, to{0.0f};
    float flight_seconds = 0.0f;
    bool operator==(const GenericProjectileRequest&) const = default;
};
struct BuffPulseRequest {
    glm::vec3 position{0.0f};
    bool operator==(const BuffPulseRequest&) const = default;
};

struct PendingCombatFeedback {
    std::vector<DamageFeedbackEntry> damage;
    std::vector<CombatSkillCastFeedbackSpawn> skill_casts;
    std::vector<DelayedImpactEffect> delayed_impacts;
    std::vector<GenericProjectileRequest> generic_projectiles;
    std::vector<BuffPulseRequest> buff_pulses;
    bool operator==(const PendingCombatFeedback&) const = default;
};

// Hits on one key within the window are shown one after another.
struct ComboStaggerTracker {
    static constexpr float WINDOW_SECONDS = 0.45f;
    static constexpr float STEP_SECONDS = 0.1f;
    struct Entry {
        float last = 0.0f;
        std::uint32_t count = 0;
        bool operator==(const Entry&) const = default;
    };
    std::unordered_map<std::string, Entry> by_key;

    // The stagger of this hit in seconds.
    float note_hit(const std::string& key, float now) {
        Entry& e = by_key[key];
        if (e.count > 0 && now - e.last > WINDOW_SECONDS) e.count = 0;
        const float stagger = STEP_SECONDS * static_cast<float>(e.count);
        e.last = now;
        if (e.count < UINT32_MAX) ++e.count;
        return stagger;
    }
    // Forgets the keys whose last hit is older than the window.
    void prune(float now) {
        std::erase_if(by_key, [&](const auto& entry) { return now - entry.second.last > WINDOW_SECONDS; });
    }
    bool operator==(const ComboStaggerTracker&) const = default;
};

// When each locally cast projectile reaches its target, first in first out
// by hit key ("mob:" + mob id or "player:" + character id), so the server's
// hit shows on arrival.
struct PendingLocalProjectileImpacts {
    std::unordered_map<std::string, std::deque<double>> arrives_at;  // frame-clock seconds

    void record(const std::string& key, double now, double flight_seconds) {
        if (!(flight_seconds > 0.0)) return;
        prune_target(key, now);
        arrives_at[key].push_back(now + flight_seconds);
    }
    double peek_delay_seconds(const std::string& key, double now) {
        prune_target(key, now);
        const auto it = arrives_at.find(key);
        return it == arrives_at.end() ? 0.0 : std::max(it->second.front() - now, 0.0);
    }
    // The wait of the oldest projectile still in flight, which the hit takes;
    // 0 when none is.
    double claim_delay_seconds(const std::string& key, double now) {
        prune_target(key, now);
        const auto it = arrives_at.find(key);
        if (it == arrives_at.end()) return 0.0;
        const double delay = std::max(it->second.front() - now, 0.0);
        it->second.pop_front();
        if (it->second.empty()) arrives_at.erase(it);
        return delay;
    }
    // Drops the impacts that have already landed.
    void prune_target(const std::string& key, double now) {
        const auto it = arrives_at.find(key);
        if (it == arrives_at.end()) return;
        auto& times = it->second;
        while (!times.empty() && times.front() <= now) times.pop_front();
        if (times.empty()) arrives_at.erase(it);
    }
    bool operator==(const PendingLocalProjectileImpacts&) const = default;
};

// A local MP check failed; the notice screen shows it.
struct InsufficientMpNotice {};
// A hit on the local player was ignored under immunity.
struct ImmuneNotice {};

}  // namespace yeln_client::combat_feedback
