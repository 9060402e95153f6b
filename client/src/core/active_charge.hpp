#pragma once
// The charge that holds the player in place while a charged skill fills its
// bar; the world events end it when the server's transform takes over.

#include <cstdint>
#include <optional>

#include "yeln_protocol/client_message.hpp"

namespace yeln_client::charge {

using yeln_protocol::client_to_server::SkillTargetRequest;

inline constexpr std::uint32_t LOOPED_CHARGE_SKILL = 23113;

// Whether a charged skill holds the player in place; the local movement
// does not move the player while it is set. Absent counts as unlocked.
struct MovementLocked {
    bool locked = false;
    bool operator==(const MovementLocked&) const = default;
};

struct ActiveCharge {
    std::optional<double> release_started_at;
    std::optional<SkillTargetRequest> target;
    double started_at = 0.0;
    std::uint32_t skill_id = 0;  // 0 when none
    float charge_seconds = 0.0f;  // a charge runs while this is above 0
    bool release_feedback_sent = false;

    bool running() const { return charge_seconds > 0.0f; }
    void reset() {
        const std::uint32_t skill = skill_id;
        *this = ActiveCharge{};
        skill_id = skill;
    }
    void clear() { *this = ActiveCharge{}; }
    bool operator==(const ActiveCharge&) const = default;
};

}  // namespace yeln_client::charge
