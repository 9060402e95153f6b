#pragma once
// The quest runtime: the server's quest state, notices and NPC dialogues
// become `QuestUiState`; dialogues that authorise a guild or legion function
// start that screen instead of showing. The dialogue window, the quest log,
// its details and the quest markers are the other files of this folder.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/dfm_system_message.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "form_controllers/ui_fonts.hpp"
#include "inventory/load_backoff.hpp"
#include "quests/quest_ui.hpp"
#include "scene/scene_state.hpp"
#include "social/dfm_guild_ui.hpp"
#include "social/dfm_legion_blueprint_ui.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/quest.hpp"

namespace yeln_client::quest_runtime {

using quest_ui::QuestUiState;

inline constexpr std::string_view SCROLLBAR_SKIN_PATH = "INTERFACE\\GCGENERAL\\GCSBV.DDS";
inline constexpr std::string_view PANEL_SKIN_PATH = "INTERFACE\\GCGENERAL\\GCINPUT.DDS";

// Components of the screens (one place, so every file agrees).
struct QuestDialogueRoot {};
struct QuestDialogueButton {
    std::optional<std::string> quest_id;
    bool accepts = false;
};
struct QuestDialogueButtonLabel {};
struct QuestLogDynamic {};
struct QuestLogEntry {
    std::string quest_id;
};
struct QuestLogNavigate {
    std::string npc_placement_id;
};
struct QuestMarkerEffect {
    std::string npc_placement_id;
    engine::Entity npc;
    yeln_protocol::quest::QuestNpcMarkerKind kind = yeln_protocol::quest::QuestNpcMarkerKind::Announce;
};

// What an authorising dialogue asks for; an ordinary dialogue is shown.
struct ShowDialogue {};
struct BeginGuild {
    std::string rest;
};
struct BeginLegion {
    std::string rest;
};
struct BeginBlueprintShop {
    std::string rest;
};
struct BeginPlacement {
    std::string authorization_key, template_id;
};
struct OpenLegionNpcForm {
    std::string_view form;
};
struct RejectLegionNpcForm {
    std::string payload;
};
struct IgnoreDialogue {};
using DialogueRoute = std::variant<ShowDialogue, BeginGuild, BeginLegion, BeginBlueprintShop, BeginPlacement,
                                   OpenLegionNpcForm, RejectLegionNpcForm, IgnoreDialogue>;

// By the start of the dialogue's quest id, byte for byte.
DialogueRoute route_dialogue(const std::optional<std::string>& quest_id);

// Tahoma, or the CJK face the text needs; the engine's default without fonts.
std::optional<engine::Handle<engine::text::Font>> quest_font(const ui_fonts::GameUiFonts* fonts, std::string_view text);

// The decoded skins of the quest screens, read once per run: the scrollbar
// sheet, the panel sheet and one composed panel image per size. A missing
// file is tried again with back-off, not every frame.
struct QuestSkinCache {
    std::optional<engine::Handle<engine::Image>> scrollbar;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> panel_source_size;
    std::vector<std::uint8_t> panel_source;
    std::map<std::pair<std::uint32_t, std::uint32_t>, engine::Handle<engine::Image>> panels;
    inventory_load_backoff::LoadBackoff backoff;
};

// The scrollbar skin texture (GCSBV.DDS); nothing when it is missing or undecodable.
std::optional<engine::Handle<engine::Image>> load_original_ui_texture(QuestSkinCache& cache,
                                                                       const scene_state::DurizIrirCatalog* catalog,
                                                                       engine::Assets<engine::Image>* images);
// The GCINPUT panel composed at W × H, made once per size.
std::optional<engine::Handle<engine::Image>> dialogue_panel_image(QuestSkinCache& cache,
                                                                   const scene_state::DurizIrirCatalog* catalog,
                                                                   engine::Assets<engine::Image>* images,
                                                                   std::uint32_t width, std::uint32_t height);

void receive_quest_events(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                          engine::ResMut<QuestUiState> state,
                          engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages,
                          engine::ResMut<dfm_guild_ui::GuildCreationDialogState> guild_creation,
                          engine::ResMut<dfm_legion_blueprint_ui::LegionBlueprintShopState> shop,
                          engine::ResMut<dfm_legion_blueprint_ui::LegionBlueprintPlacementState> placement,
                          engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles);

// The quests, markers and an open dialogue belong to one world session.
void end_quest_session(engine::Commands commands, engine::MessageReader<yeln_net_client::WorldDisconnected> ended,
                       engine::ResMut<QuestUiState> state,
                       engine::Query<engine::Entity, engine::With<QuestMarkerEffect>> markers);
void clear_quests_on_leaving(engine::Commands commands, engine::ResMut<QuestUiState> state,
                             engine::Query<engine::Entity, engine::With<QuestMarkerEffect>> markers);

void plugin(engine::App& app);

}  // namespace yeln_client::quest_runtime
