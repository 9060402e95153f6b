#pragma once
// The hero form's list of PvP modes: nine entries with their names and
// icons, the current mode highlighted; a pressed entry closes the list and
// asks the server for that mode.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/gpu/types.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/interaction.hpp"
#include "maps_pvp/dfm_pvp_ui.hpp"
#include "maps_pvp/map_data.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm/resource.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_pvp_ui {

using ImageHandle = dfm_gameplay_map_ui::ImageHandle;
using ImageStore = dfm_gameplay_map_ui::ImageStore;

// The mode icons, found or not, for the whole run.
struct PvpUiTextureCache {
    std::map<std::uint8_t, ImageHandle> loaded;
    std::set<std::uint8_t> missing;
};

struct PvpSelectorEntriesRoot {};
struct PvpModeButton {
    PvpMode mode = PvpMode::Peace;
    bool operator==(const PvpModeButton&) const = default;
};
struct PvpModeCaption {};

// Icon `number` (1 to 9) from INTERFACE(UPDATE)\GCGENERAL\PKTYPEnn.DDS, then
// INTERFACE(UPDATE)\PKTYPEnn.DDS; a miss warns once and is never looked for again.
std::optional<ImageHandle> load_pvp_mode_icon(std::uint8_t number, const dfm_gameplay_map_ui::MapTextureSource& source,
                                              ImageStore& images, PvpUiTextureCache& cache);

// The entry's text: the bundle's "uihero" entry of the mode's index, else its English label.
std::string mode_entry_label(const yeln_dfm::DfmResourceBundle& bundle, std::size_t index);
// 12 for labels of at most 12 characters, else 10.
float mode_entry_font_size(std::string_view label);

enum class EntryLook : std::uint8_t { Pressed, Hovered, Current, Other };
EntryLook entry_look(engine::Interaction interaction, bool current);
engine::gpu::Color entry_background(EntryLook look);
std::uint32_t entry_caption_color(EntryLook look);

struct ModeListImages {
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<engine::Assets<engine::Image>> images;
    engine::ResMut<PvpUiTextureCache> cache;
};

void sync_pvp_selector(engine::Commands commands, engine::Res<PvpSelectorState> state, Profile profile,
                       engine::Res<yeln_dfm_client::form::DfmSharedResources> shared, ModeListImages icons,
                       Registry registry, HeroControls controls,
                       engine::Query<engine::Mut<engine::Node>, engine::Opt<engine::Mut<engine::BackgroundColor>>> nodes,
                       ChildLists children, engine::Query<engine::Entity, engine::With<PvpSelectorEntriesRoot>> roots);

void sync_pvp_mode_button_visuals(
    Profile profile,
    engine::Query<const engine::Interaction&, const PvpModeButton&, engine::Opt<const engine::Children&>,
                  engine::Mut<engine::BackgroundColor>,
                  engine::Or<engine::Changed<engine::Interaction>, engine::Changed<PvpModeButton>>>
        buttons,
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmCaption>, engine::With<PvpModeCaption>> captions);

void handle_pvp_mode_buttons(
    engine::Query<const engine::Interaction&, const PvpModeButton&, engine::Changed<engine::Interaction>> buttons,
    engine::ResMut<PvpSelectorState> state, Profile profile,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send);

}  // namespace yeln_client::dfm_pvp_ui
