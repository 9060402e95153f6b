#pragma once
// Charged skills: the player stands still for the skill's `SEQTime` seconds
// while a bar fills, the release action plays towards the end, and the cast
// is sent only when the charge completes.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/assets/assets.hpp"
#include "engine/render/image.hpp"
#include "yeln_protocol/client_message.hpp"

namespace yeln_client::charge {

using yeln_protocol::client_to_server::SkillTargetRequest;

inline constexpr std::uint32_t LOOPED_CHARGE_SKILL = 23113;
inline constexpr std::string_view CHARGE_BAR_IMAGE = "INTERFACE\\GCGENERAL\\GCPBH.DDS";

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

struct ChargeBarAssets {
    std::optional<engine::Handle<engine::Image>> image_handle;
    bool load_failed = false;
};
struct ChargeBarRoot {};
struct ChargeBarFillClip {};

// How long before the end the release action starts (never negative).
float charge_release_lead_seconds(std::uint32_t skill, float charge_seconds, float cast_action_seconds);
// When, after the start, the release action and the release feedback happen.
double charge_release_action_at(std::uint32_t skill, float charge_seconds, float cast_action_seconds);
double charge_release_feedback_at(float charge_seconds, float cast_action_seconds);
float charge_progress(double elapsed, float charge_seconds);

}  // namespace yeln_client::charge
