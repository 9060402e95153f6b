#pragma once
// The resurrection dialog: raised in the middle of the window while the hero
// lies dead in the world, one button per way back to life, each press asking
// the server once. The open flag also stops the player's walking and walk
// planning.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "engine/window/window.hpp"
#include "core/client_state.hpp"
#include "core/mount_rename_state.hpp"
#include "form_controllers/ui_fonts.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_resurrection_ui {

struct ResurrectionUiState {
    bool open = false;
    bool operator==(const ResurrectionUiState&) const = default;
};

struct ResurrectionUiRoot {};
struct ResurrectionChoice {
    std::string_view mode;  // "home", "weak" or "healthy"
    bool operator==(const ResurrectionChoice&) const = default;
};
struct ResurrectionChoiceLabel {};

struct Choice {
    std::string_view label;
    std::string_view mode;
};
inline constexpr std::array<Choice, 3> CHOICES{{{"Home Resurrect", "home"},
                                                {"Weak Resurrection", "weak"},
                                                {"Healthy Resurrection", "healthy"}}};
inline constexpr std::string_view TITLE = "Resurrection";
inline constexpr std::string_view BODY =
    "Choose a resurrection method.\n\nHome resurrection returns you to your home rebirth location.\n\nWeak "
    "resurrection costs 12 Soul Crowns and reduces all stats by 40% for 12 seconds.\n\nHealthy resurrection costs "
    "16 Soul Crowns and restores full HP and MP.";
inline constexpr std::string_view BACKDROP_TEXTURE = "INTERFACE\\GCGENERAL\\GCINPUT.DDS";
inline constexpr std::int32_t ROOT_Z = 260;

// In the world, named, and at no hit points.
bool hero_is_dead(client_state::ClientState state, const yeln_dfm_client::controller::hud::DfmHeroHudState& hero);

struct DialogRect {
    float left = 0, top = 0, width = 0, height = 0;
    bool operator==(const DialogRect&) const = default;
};
// Centred in a window of logical size w × h, never off its top-left corner.
DialogRect dialog_rect(float window_width, float window_height);

// A button's background and its label's colour for an interaction.
engine::gpu::Color button_background(engine::Interaction interaction);
engine::gpu::Color label_colour(engine::Interaction interaction);

using ChangedChoices = engine::Query<engine::Entity, const engine::Interaction&, const ResurrectionChoice&,
                                     const engine::Children&, engine::Changed<engine::Interaction>>;

struct ResurrectionLooks {
    engine::Query<engine::Mut<engine::BackgroundColor>, engine::With<ResurrectionChoice>> backgrounds;
    engine::Query<engine::Mut<engine::Text>, engine::With<ResurrectionChoiceLabel>> labels;
    engine::Query<const engine::Window&> windows;
    engine::ResOpt<ui_fonts::GameUiFonts> fonts;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<engine::Assets<engine::Image>> images;
};

void tick_resurrection_ui(engine::Commands commands, engine::Res<yeln_dfm_client::controller::hud::DfmHeroHudState> hero,
                          engine::Res<engine::State<client_state::ClientState>> state,
                          engine::ResMut<ResurrectionUiState> ui,
                          engine::Query<engine::Entity, engine::With<ResurrectionUiRoot>> roots,
                          ChangedChoices changed, engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                          ResurrectionLooks looks);

// A death abandons a pending mount rename, in the frame the dialog opens.
void cancel_mount_rename_on_resurrection(engine::Res<ResurrectionUiState> ui,
                                         engine::ResMutOpt<dfm_pet_ui::MountRenameDialogState> rename,
                                         engine::Local<bool> was_open);

void plugin(engine::App& app);

}  // namespace yeln_client::dfm_resurrection_ui
