#pragma once
// The system-message panel: the sink's kept lines in a 173 x 300 column at
// the window's bottom right, scrolled to the newest, with the legacy
// scrollbar beside it. Plain UI nodes, not a form; shown only in the world.
// It is rebuilt once per change of the lines (or of the interface fonts).

#include <optional>
#include <string_view>

#include "core/client_state.hpp"
#include "engine/app/app.hpp"
#include "core/dfm_system_message.hpp"
#include "engine/app/state.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/node.hpp"
#include "form_controllers/ui_fonts.hpp"
#include "inventory/load_backoff.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"

namespace yeln_client::dfm_system_message_ui {

inline constexpr std::string_view SCROLLBAR_SKIN_PATH = "INTERFACE\\GCGENERAL\\GCSBV.DDS";
inline constexpr float PANEL_WIDTH = 173.0f, PANEL_HEIGHT = 300.0f, PANEL_BOTTOM = 94.0f;
inline constexpr float LINE_WIDTH = 150.0f, LINE_FONT_SIZE = 13.0f, SCROLLBAR_LEFT = 154.0f;
inline constexpr engine::gpu::Color LINE_BACKING{0.02, 0.02, 0.03, 0.72};

struct SystemMessageRoot {};
struct SystemMessageContent {};
struct SystemMessageLine {};

// The height one line takes in the panel, its 2-pixel gap included.
float message_block_height(std::string_view text);

struct SystemMessagePanelQueries {
    engine::Query<engine::Entity, engine::With<SystemMessageLine>> lines;
    engine::Query<engine::Mut<engine::Node>, engine::With<SystemMessageContent>> content;
    engine::Query<engine::Mut<engine::Visibility>, engine::With<SystemMessageRoot>> roots;
    engine::Query<engine::Mut<engine::ScrollPosition>> scrolls;
    engine::Query<engine::Entity, engine::With<MainCamera>> cameras;
};

void tick_system_message_ui(engine::Commands commands, engine::ResMut<DfmSystemMessageState> messages,
                            engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                            engine::ResMutOpt<engine::Assets<engine::Image>> images,
                            engine::ResOpt<engine::State<client_state::ClientState>> state,
                            engine::ResOpt<ui_fonts::GameUiFonts> fonts, SystemMessagePanelQueries q,
                            engine::Local<inventory_load_backoff::LoadBackoff> backoff);

// After the interface fonts follow the saved language, so a language change
// redraws the panel in the same frame.
void plugin(engine::App& app);

}  // namespace yeln_client::dfm_system_message_ui
