/*
 * Takes the player back to character select when a scene cannot be loaded. The work is spread over
 * three calls through SceneFailureMemory: the first judges the failed load and stores leave_for,
 * the next starts the leave and sends LeaveWorld, and the last asks for the disconnect. The blocks
 * stand in reverse order, so a step prepared in one call runs no earlier than the next.
 */
#include "session/scene_unavailable.hpp"

#include <fmt/format.h>

#include "core/game_keys.hpp"
#include "engine/app/schedule.hpp"
#include "engine/log/log.hpp"
#include "scene/loading_screen.hpp"
#include "world_events/intake.hpp"

namespace yeln_client::scene_unavailable {

using client_state::ClientState;

bool scene_is_unusable(bool in_game_data, std::uint32_t failed_loads) {
    // A scene missing from the game data is given up at the first failure, as more attempts cannot
    // find it; others get LOAD_ATTEMPTS tries.
    return !in_game_data || failed_loads >= LOAD_ATTEMPTS;
}

std::string unusable_scene_error(std::string_view scene, bool in_game_data, std::uint32_t failed_loads) {
    if (!in_game_data)
        return fmt::format("Scene {} is not in the game data; leaving the world for character select", scene);
    return fmt::format("Scene {} failed to load {} times; leaving the world for character select", scene,
                       failed_loads);
}

std::string unusable_scene_notice(std::string_view scene, bool in_game_data) {
    return in_game_data ? fmt::format("Could not enter {}: the scene could not be loaded.", scene)
                        : fmt::format("Could not enter {}: the scene is not in the game data.", scene);
}

void leave_world_on_unusable_scene(engine::Commands commands, SceneFailureInputs inputs, SceneFailureOutputs outputs,
                                   gameplay_leave::GameplayLeaveStart leave, engine::Local<SceneFailureMemory> memory) {
    SceneFailureMemory& mem = *memory;
    // The leave's last step: the socket goes a frame after "leaveWorld", so
    // that the message is on its way before the close frame.
    if (mem.close_next_frame) {
        mem.close_next_frame = false;
        outputs.disconnect.write(yeln_net_client::WorldDisconnectRequested{});
    }
    if (mem.leave_for) {
        // Moved out and reset at once, so the leave is started a single time.
        const std::string scene = std::move(*mem.leave_for);
        mem.leave_for.reset();
        const std::string notice = unusable_scene_notice(
            loading_screen::scene_display_name(scene, inputs.resources ? &*inputs.resources : nullptr), mem.in_game_data);
        // Skipped if an entry was still loading when the scene failed; the notice for the select
        // screen is set either way.
        if (!mem.entry_was_up && outputs.messages) outputs.messages.write().push(notice);
        // The world's panels go with the world; the screen the player lands on keeps it.
        if (outputs.select) {
            auto select = *outputs.select;
            select.notice = notice;
            outputs.select.set_if_neq(std::move(select));
        }
        gameplay_leave::start_gameplay_leave(commands, leave, gameplay_leave::GameplayLeaveDestination::CharacterSelect);
        // LeaveWorld is sent only on a connection that is in the game, while the disconnect is
        // requested in each case.
        if (inputs.connection && *inputs.connection == yeln_net_client::NetConnectionState::InGame)
            outputs.send.write(yeln_net_client::SendWorldMessage{
                yeln_protocol::client_to_server::ClientToServer{yeln_protocol::client_to_server::LeaveWorld{}}});
        mem.close_next_frame = true;
        return;
    }

    const auto* progress = inputs.progress ? &inputs.progress.get() : nullptr;
    const bool failed = progress && progress->outcome == scene_loader::SceneLoadOutcome::Failed && progress->outcome_path;
    if (!failed) {
        mem.failure_counted = false;
        return;
    }
    // The loader's outcome can stay Failed for many frames. Without this flag one failure would be
    // counted on each of them and use up the attempts; it is cleared once the outcome is no longer
    // a failure.
    if (mem.failure_counted) return;
    // Set before the filter below, so a failure passed over there is not picked up later when the
    // state changes.
    mem.failure_counted = true;
    const bool in_game = inputs.state && inputs.state->get() == ClientState::InGame;
    const std::string& scene = *progress->outcome_path;
    // Passes over failures outside the game, the login scene, scenes already given up and those
    // met during a running leave.
    if (!in_game || scene_state::scene_paths_match(scene, game_keys::LOGIN_SCENE_PATH) ||
        outputs.unavailable->contains(scene) || leave.transition->phase != gameplay_leave::LeavePhase::Idle) {
        return;
    }
    // Without a catalog nothing says the key is missing: the load counts as broken.
    const bool in_game_data =
        !(inputs.catalog && inputs.catalog->archives) || inputs.catalog->archives->has_file_by_path(scene);
    // Counted under the normalized path, so different spellings of one scene share a count. A
    // successful load in between does not lower it.
    const std::uint32_t failures = ++mem.failed_loads[net::server_event_apply::normalize_scene_path(scene)];
    if (!scene_is_unusable(in_game_data, failures)) {
        engine::log::warn(LOG_TARGET, "Scene {} failed to load ({} of {} attempts)", scene, failures, LOAD_ATTEMPTS);
        return;
    }
    engine::log::error(LOG_TARGET, "{}", unusable_scene_error(scene, in_game_data, failures));
    // The contains check above reads this list, which keeps the scene from being judged again.
    outputs.unavailable.write().paths.push_back(net::server_event_apply::normalize_scene_path(scene));
    // A request for it that waits behind the failed load would only fail again.
    if (outputs.pending && outputs.pending->path && scene_state::scene_paths_match(*outputs.pending->path, scene))
        outputs.pending.write().path.reset();
    // Drops the counts of all scenes, so each one starts with full attempts afterwards.
    mem.failed_loads.clear();
    mem.leave_for = scene;
    // Recorded now because the notice is built one call later, when the entry may have changed.
    mem.entry_was_up = leave.entry->target.has_value();
    mem.in_game_data = in_game_data;
}

}  // namespace yeln_client::scene_unavailable
