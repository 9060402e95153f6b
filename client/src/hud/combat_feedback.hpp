#pragma once
// The combat feedback waiting to be drawn: damage numbers queued by the
// server's hit reports, and the stagger that spreads quick hits on one
// target over time. Only the queue lives here so far; the floating numbers
// that drain it come with the combat screens.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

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

struct PendingCombatFeedback {
    std::vector<DamageFeedbackEntry> damage;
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

}  // namespace yeln_client::combat_feedback
