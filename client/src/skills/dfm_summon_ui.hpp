#pragma once
// The summon control panel "FORMSPCTRL.DFM": open while the local character
// owns a summon, with up to five portraits and health bars and the five
// command buttons (the current mode held down and framed in green); a click
// sends the command to the summon shown first.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/remote_mob.hpp"
#include "core/selected_target.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ecs/world.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/client_message.hpp"

namespace yeln_client::dfm_summon_ui {

inline constexpr std::string_view SUMMON_FORM = "FORMSPCTRL.DFM";
inline constexpr std::size_t MAX_SHOWN_SUMMONS = 5;

enum class PendingVisibility : std::uint8_t { None, Show, Hide };

// A portrait or command icon that failed to load: tried again once
// `frames_left` runs out, each miss doubling the wait.
struct IconRetry {
    std::uint32_t frames_left = 0;
    std::uint32_t wait = 1;
    bool operator==(const IconRetry&) const = default;
};

struct SummonControlUiState {
    std::optional<std::string> character_key;
    bool initialized = false;
    bool had_summon = false;
    PendingVisibility pending_visibility = PendingVisibility::None;
    std::map<std::uint32_t, IconRetry> portrait_retry;  // by portrait skill
    IconRetry command_retry;
    bool operator==(const SummonControlUiState&) const = default;
};

struct SummonPortraitIcon {
    std::string summon_id;
    std::uint32_t skill_id = 0;
    std::uint32_t slot = 0;
    bool operator==(const SummonPortraitIcon&) const = default;
};
struct SummonCommandButton {};
struct SummonCommandActiveBorder {};

std::optional<std::uint32_t> summon_portrait_skill_id(std::string_view body_stem);
// The command word of a button tag, none past 4.
std::optional<std::string_view> summon_command_word(std::uint32_t tag);
std::optional<yeln_protocol::client_to_server::SummonCommand> summon_command_of(std::uint32_t tag);
// "ICONS\SKILLS\DPACT4.DDS" for follow (tag 0).
std::string summon_command_icon_path(std::uint32_t tag);
// A bar's fill in percent: 0 without health or a summon, at most 100.
double summon_health_percent(std::int32_t current_hp, std::int32_t max_hp);

using Mob = net::server_event_apply::RemoteMob;

// The character's summons, sorted by id and cut to five.
std::vector<const Mob*> shown_summons(const std::optional<std::string>& character_key,
                                      const std::vector<const Mob*>& mobs);

std::optional<std::string> local_character_key(const yeln_net_client::SelectedCharacterSession* session);

void sync_summon_control_visibility(
    engine::ResOpt<yeln_net_client::SelectedCharacterSession> session, engine::ResMut<SummonControlUiState> ui,
    engine::Query<const Mob&> mobs,
    engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&, const engine::Node&> roots,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles);

void sync_summon_control_form(engine::World& world);

void send_summon_control_commands(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
    engine::ResOpt<net::combat_sync::SelectedTarget> target, engine::Query<const Mob&> mobs,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send);

void add_systems(engine::App& app);

}  // namespace yeln_client::dfm_summon_ui
