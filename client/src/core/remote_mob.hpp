#pragma once
// A replicated monster's root component: every monster, summon and mining
// node the server shows. Targeting, the portraits and the bodies read it;
// the world events keep it.

#include <cstdint>
#include <optional>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/pose_sample.hpp"

namespace yeln_client::net::server_event_apply {

struct RemoteMob {
    std::string id;  // the server's mob id; the registry's key
    std::string display_name;
    std::string mob_body_stem;  // as received at spawn; a different stem respawns the mob
    std::string state;          // the last applied state word, exactly as received
    PoseQueue samples;
    std::optional<std::string> mob_body_texture;  // as received, not the stem's default
    std::optional<std::string> summon_owner_character_id;
    std::optional<std::string> summon_mode;
    std::uint32_t level = 0;
    std::int32_t current_hp = 0;
    std::int32_t max_hp = 0;
    std::uint32_t action_serial = 0;  // a new value restarts the current action clip
    glm::vec3 presented_position{0.0f};

    bool is_summon() const { return summon_owner_character_id.has_value(); }

    // Records one pose; a teleport or a jump of more than the teleport
    // distance starts the queue over at the new position.
    void push_sample(double time, glm::vec3 position, glm::quat rotation, bool teleport) {
        if (teleport || (!samples.empty() && glm::distance(samples.back().position, position) > TELEPORT_DISTANCE)) {
            samples.clear();
            presented_position = position;
        }
        samples.push_back(PoseSample{rotation, time, position});
        while (samples.size() > POSE_QUEUE_CAPACITY) samples.pop_front();
    }
    bool operator==(const RemoteMob&) const = default;
};

}  // namespace yeln_client::net::server_event_apply
