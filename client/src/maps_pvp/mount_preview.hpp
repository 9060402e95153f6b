#pragma once
// The mount preview: one off-screen studio on render layer 4, about 100
// units below the world, whose 256 x 128 picture the pet window's ride page
// and the watch-player window both show. The studio holds the selected
// mount, or the watched player's while that window shows its panel, and is
// rebuilt only when the pair of stems wanted changes.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "core/party_ui_state.hpp"
#include "core/remote_player.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/world.hpp"
#include "engine/render/image.hpp"
#include "yeln_dfm_client/controller/pet.hpp"

namespace yeln_client::dfm_pet_ui {

inline constexpr std::uint32_t MOUNT_PREVIEW_WIDTH = 256, MOUNT_PREVIEW_HEIGHT = 128;
inline constexpr std::string_view WATCH_FORM = "FORMWATCHPLAYER.DFM";

struct MountPreviewRenderTarget {
    engine::Handle<engine::Image> image;
};

struct MountPreviewCamera {};
struct MountPreviewImage {};
struct ObserveMountPreviewImage {};

struct MountPreviewModel {
    std::string body_stem;
    std::string body_texture_stem;
    bool operator==(const MountPreviewModel&) const = default;
};

using StemPair = std::pair<std::string, std::string>;

struct MountPreviewChoice {
    bool shown = false;
    bool pet_preview_ready = false;
    std::optional<StemPair> wanted;
    bool operator==(const MountPreviewChoice&) const = default;
};

// What the studio shows: the watched player's mount while the watch panel is
// shown, else the selected entry's look while the ride page is open.
MountPreviewChoice choose_mount_preview(bool pet_window_shown, bool watch_panel_shown,
                                        const yeln_dfm_client::controller::pet::DfmPetState& pets,
                                        const party_ui::PartyUiState& party,
                                        const std::vector<const net::server_event_apply::RemotePlayer*>& players);

// Lowered by 2.6 for "mount_body070" in any letter case, else by 0.15.
glm::vec3 mount_preview_model_offset(std::string_view body_stem);

// At the end of the start-up that spawns the world and portrait cameras.
void spawn_mount_preview_camera(engine::Commands& commands, engine::Assets<engine::Image>& images);

void tick_mount_preview(engine::World& world);

}  // namespace yeln_client::dfm_pet_ui
