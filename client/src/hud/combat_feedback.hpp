#pragma once
// The combat feedback waiting to be drawn: damage numbers queued by the
// server's hit reports, skill casts queued by the local cast code, and the
// impacts that wait for a projectile to land; the stagger that spreads quick
// hits on one target over time. The floating text and the effects that
// drain the queue are in combat_text and combat_projectiles.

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

struct DamageFeedbackEntry {
    std::int32_t amount = 0;
    glm::vec3 anchor{0.0f};
    float delay = 0.0f;  // seconds before it shows
    double age = 0.0;
    yeln_protocol::combat::DamageKind kind = yeln_protocol::combat::DamageKind::Physical;
    bool operator==(const DamageFeedbackEntry&) const = default;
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
    bool operator==(const CombatSkillCastFeedbackSpawn&) const = default;
};

// An optional entity with a local offset that spawned effects follow.
struct EffectAnchor {
    std::optional<engine::Entity> entity;
    glm::vec3 offset{0.0f};
    bool operator==(const EffectAnchor&) const = default;
};

// A table effect that plays at the target once a projectile has landed.
struct DelayedImpactEffect {
    EffectAnchor anchor;
    std::uint32_t effect_id = 0;
    glm::vec3 position{0.0f};
    float delay = 0.0f;
    std::uint8_t sound_policy = 2;
    std::uint8_t flags = 1;  // bit 0: play once
    bool operator==(const DelayedImpactEffect&) const = default;
};

struct PendingCombatFeedback {
    std::vector<DamageFeedbackEntry> damage;
    std::vector<CombatSkillCastFeedbackSpawn> skill_casts;
    std::vector<DelayedImpactEffect> delayed_impacts;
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
    // Forgets the targets whose last hit is older than the window.
    void prune(float now) { std::erase_if(by_key, [&](const auto& kv) { return now - kv.second.last > WINDOW_SECONDS; }); }
    bool operator==(const ComboStaggerTracker&) const = default;
};

// When each locally cast projectile still in flight reaches its target, by
// hit key ("mob:" + mob id or "player:" + character id), first cast first, so
// the server's hit shows on arrival.
struct PendingLocalProjectileImpacts {
    std::unordered_map<std::string, std::deque<double>> arrivals;  // caller's clock, seconds

    void record(const std::string& key, double now, double flight_seconds) {
        if (!(flight_seconds > 0.0)) return;
        prune_target(key, now);
        arrivals[key].push_back(now + flight_seconds);
    }
    double peek_delay_seconds(const std::string& key, double now) {
        prune_target(key, now);
        const auto it = arrivals.find(key);
        return it == arrivals.end() ? 0.0 : std::max(it->second.front() - now, 0.0);
    }
    double claim_delay_seconds(const std::string& key, double now) {
        prune_target(key, now);
        const auto it = arrivals.find(key);
        if (it == arrivals.end()) return 0.0;
        const double delay = std::max(it->second.front() - now, 0.0);
        it->second.pop_front();
        if (it->second.empty()) arrivals.erase(it);
        return delay;
    }
    // Drops the arrivals that have passed; an emptied key goes.
    void prune_target(const std::string& key, double now) {
        const auto it = arrivals.find(key);
        if (it == arrivals.end()) return;
        while (!it->second.empty() && it->second.front() <= now) it->second.pop_front();
        if (it->second.empty()) arrivals.erase(it);
    }
    bool operator==(const PendingLocalProjectileImpacts&) const = default;
};

// A local MP check failed; the notice screen shows it.
struct InsufficientMpNotice {};

}  // namespace yeln_client::combat_feedback
