#pragma once
// The combat feedback waiting to be drawn: damage numbers queued by the
// server's hit reports, and the stagger that spreads quick hits on one
// target over time. Only the queue lives here so far; the floating numbers
// that drain it come with the combat screens.

#include <algorithm>
#include <cstdint>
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

struct PendingCombatFeedback {
    std::vector<DamageFeedbackEntry> damage;
    std::vector<CombatSkillCastFeedbackSpawn> skill_casts;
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
    bool operator==(const ComboStaggerTracker&) const = default;
};

// When a locally cast projectile reaches its target, by hit key ("mob:" +
// mob id or "player:" + character id), so the server's hit shows on arrival.
struct PendingLocalProjectileImpacts {
    std::unordered_map<std::string, double> arrives_at;  // frame-clock seconds

    void record(const std::string& key, double now, double delay) { arrives_at[key] = now + std::max(delay, 0.0); }
    double peek_delay_seconds(const std::string& key, double now) const {
        const auto it = arrives_at.find(key);
        return it == arrives_at.end() ? 0.0 : std::max(it->second - now, 0.0);
    }
    std::pair<bool, double> claim_delay_seconds(const std::string& key, double now) {
        const auto it = arrives_at.find(key);
        if (it == arrives_at.end()) return {false, 0.0};
        const double delay = std::max(it->second - now, 0.0);
        arrives_at.erase(it);
        return {true, delay};
    }
    bool operator==(const PendingLocalProjectileImpacts&) const = default;
};

// A local MP check failed; the notice screen shows it.
struct InsufficientMpNotice {};

}  // namespace yeln_client::combat_feedback
