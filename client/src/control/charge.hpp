#pragma once
// Charged skills: the player stands still for the skill's `SEQTime` seconds
// while a bar fills, the release action plays towards the end, and the cast
// is sent only when the charge completes.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/active_charge.hpp"
#include "engine/assets/assets.hpp"
#include "engine/render/image.hpp"
#include "yeln_protocol/client_message.hpp"

namespace yeln_client::charge {

using yeln_protocol::client_to_server::SkillTargetRequest;

inline constexpr std::string_view CHARGE_BAR_IMAGE = "INTERFACE\\GCGENERAL\\GCPBH.DDS";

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
