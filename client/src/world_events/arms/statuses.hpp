#pragma once
// A status the server applied or ended: on the local player into its own
// lists (with the movement bonus), on anyone else into that character's list.

#include <optional>
#include <string>

#include "engine/ecs/system_param.hpp"
#include "core/buff_status.hpp"
#include "yeln_protocol/combat.hpp"

namespace yeln_client::net::server_event_apply {

struct StatusArmContext {
    const engine::ResMutOpt<dfm_buff_status_ui::DfmBuffStatusState>& statuses;
    const std::optional<std::string>& local_character_id;
    double now;  // engine seconds
};

// The record's part, on the state itself.
void apply_status_event(dfm_buff_status_ui::DfmBuffStatusState& state,
                        const yeln_protocol::combat::BuffAppliedEvent& applied,
                        const std::optional<std::string>& local_character_id, double now);
void apply_buff_applied(const yeln_protocol::combat::BuffAppliedEvent& applied, const StatusArmContext& ctx);

}  // namespace yeln_client::net::server_event_apply
