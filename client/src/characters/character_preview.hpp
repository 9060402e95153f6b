#pragma once
// The character builder: one appearance recipe becomes a skinned, animated
// player-style character (skeleton, up to nine body parts, their textures,
// three clips, a root with the animation state and one child per mesh
// segment, and on request a helmet). It serves the select and create
// previews, the portraits, the local player and the other characters. Beside
// it the preview systems of the pre-game screens: the rebuild on a change of
// what is shown, the create view's hand-over from the camera path, and its
// mouse orbit and zoom.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include <engine/app/app.hpp>
#include <engine/app/state.hpp>
#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/input/input.hpp>
#include <engine/render/image.hpp>
#include <engine/render/mesh.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_act/act.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_dfm_client/controller/screen_state.hpp>
#include <yeln_net_client/plugin.hpp>
#include <yeln_protocol/character.hpp>
#include <yeln_thing/types.hpp>

#include "characters/character_appearance.hpp"
#include "core/camera.hpp"
#include "core/pregame_screen_state.hpp"
#include "core/equipped_items.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_mesh_material.hpp"
#include "scene/scene_state.hpp"
#include "core/client_state.hpp"
#include "core/runtime_thing_asset.hpp"

namespace yeln_client::scene_loader {
struct SceneTerrain;
}

namespace yeln_client::character_preview {

using character_appearance::AppearanceIndexes;
using character_appearance::CharacterAppearanceRecipe;
using gpu_animated_thing_material::GpuAnimatedThingMaterial;
using runtime_thing_asset::RuntimeAnimatedThingAsset;
using yeln_archive::catalog::LpqCatalog;
using yeln_protocol::character::CharacterDto;
using yeln_protocol::items::EquippedItemDto;

// On the root of every character this builder assembles, whoever asked for it.
struct CharacterPreview {};
// On the select and create screens' preview only: what those screens clear
// and rebuild, so the player and the portraits are never touched.
struct PreGameCharacterPreview {};

// ---- assembly ----------------------------------------------------------------

struct PreviewPart {
    std::string model_path;
    std::string slot;
    std::string texture_stem;
    bool operator==(const PreviewPart&) const = default;
};

// The recipe's body parts in drawing order; a slot other than the body needs
// both its stem and its texture stem.
std::vector<PreviewPart> preview_part_list(const CharacterAppearanceRecipe& recipe);

// The decoded clip "MESH\BEING\PLAYER\FRAME\" + prefix + action + ".ACT".
std::optional<yeln_act::DecodedActAnimation> load_animation(const LpqCatalog& catalog, std::string_view prefix,
                                                            std::string_view action);

// The clip asset of the preview: its first action window, else the whole clip.
RuntimeAnimatedThingAsset build_runtime_asset(std::string_view name, yeln_act::DecodedActAnimation clip,
                                              std::vector<runtime_thing_asset::RuntimePoseNode> pose_nodes,
                                              std::vector<std::optional<std::size_t>> parents,
                                              std::vector<runtime_thing_asset::RuntimeThingMeshGroup> mesh_groups,
                                              std::vector<glm::mat4> inverse_binds);

// Only the hair is cut at 0.05; everything else at 0.3.
float preview_alpha_cutoff(std::string_view slot);

// The segment material: identity pose, the fixed preview lighting, no fog,
// masked at the slot's cutoff.
GpuAnimatedThingMaterial preview_segment_material(std::optional<engine::Handle<engine::Image>> texture,
                                                  std::string_view slot);

// How far the feet sit below the root in the bind pose: the lower of 0 and
// the two foot bones' heights.
float preview_foot_drop(std::span<const glm::mat4> bind_world, const std::vector<std::string>& node_names);

// The root's transform: standing at `position` lifted by the foot drop and
// the offset, turned by yaw + π, mirrored in x.
engine::Transform preview_root_transform(glm::vec3 position, float yaw, float scale, float vertical_offset,
                                         float foot_drop);

struct AssetStores {
    engine::Assets<engine::Mesh>& meshes;
    engine::Assets<GpuAnimatedThingMaterial>& materials;
    engine::Assets<RuntimeAnimatedThingAsset>& clips;
    engine::Assets<engine::Image>& images;
};

struct PreviewPlacement {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float scale = 1.0f;
    float vertical_offset = 0.0f;
};

// The root of the built character, or none with nothing of it left in the
// world. With a scene-material store a helmet is hung on the head.
// The first game file a body of `recipe` cannot be built without that the
// game data lacks (the skeleton, then the idle clip); none when both are there.
std::optional<std::string> missing_body_file(const LpqCatalog& catalog, const CharacterAppearanceRecipe& recipe);

std::optional<engine::Entity> spawn_character_from_recipe_with_equipment(
    engine::Commands& commands, const AssetStores& stores, const LpqCatalog& catalog,
    const CharacterAppearanceRecipe& recipe, const PreviewPlacement& placement,
    engine::Assets<scene_mesh_material::SceneMeshMaterial>* scene_materials);

// The same without a helmet.
std::optional<engine::Entity> spawn_character_from_recipe(engine::Commands& commands, const AssetStores& stores,
                                                          const LpqCatalog& catalog,
                                                          const CharacterAppearanceRecipe& recipe,
                                                          const PreviewPlacement& placement);

// ---- preview screens' rules -------------------------------------------------------

// A record's seven appearance choices, negatives raised to 0.
AppearanceIndexes create_state_from_dto(const CharacterDto& character);

// The live equipped item of a slot when the record is the character in play,
// else the record's own item.
const EquippedItemDto* selected_hero_equipment(std::string_view character_id,
                                               const yeln_net_client::SelectedCharacterSession& session,
                                               const dfm_equip_ui::EquippedItemsState& equipped,
                                               std::string_view slot_key, const EquippedItemDto* fallback);

inline constexpr std::array<std::string_view, 6> PREVIEW_EQUIPMENT_SLOTS{"armor", "gloves", "boots",
                                                                         "belt",  "cape",   "helmet"};
using PreviewEquipment = std::array<const EquippedItemDto*, 6>;

// What a select-screen preview wears, slot by slot.
PreviewEquipment selected_preview_equipment(const CharacterDto& character,
                                            const yeln_net_client::SelectedCharacterSession& session,
                                            const dfm_equip_ui::EquippedItemsState& equipped);

// What is shown, folded into one number: the looks, the slot and the items.
std::uint64_t preview_signature(const AppearanceIndexes& looks, std::uint64_t slot_number,
                                const PreviewEquipment& equipment);

// The recipe of the looks dressed in the equipment.
CharacterAppearanceRecipe dressed_recipe(const AppearanceIndexes& looks, const PreviewEquipment& equipment);

// ---- preview systems ---------------------------------------------------------------

// What the preview shows now.
struct CharacterPreviewState {
    std::optional<std::uint64_t> signature;
    std::optional<glm::vec3> anchor;
    bool force_respawn = false;
    bool initialized = false;
    bool operator==(const CharacterPreviewState&) const = default;
};

inline constexpr float PREVIEW_SCALE = 0.3565f;

struct CharacterPreviewEquipment {
    engine::Res<yeln_net_client::SelectedCharacterSession> selected_session;
    engine::Res<dfm_equip_ui::EquippedItemsState> equipment;
    engine::ResMut<engine::Assets<scene_mesh_material::SceneMeshMaterial>> scene_materials;
};

struct CharacterPreviewScreens {
    engine::Res<engine::State<client_state::ClientState>> client_state;
    engine::Res<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen;
    engine::Res<net::character_flow::CharacterCreateState> create;
    engine::Res<net::character_flow::CharacterSelectUiState> select;
};

struct CharacterPreviewAssets {
    engine::ResMut<engine::Assets<engine::Mesh>> meshes;
    engine::ResMut<engine::Assets<GpuAnimatedThingMaterial>> materials;
    engine::ResMut<engine::Assets<RuntimeAnimatedThingAsset>> clips;
    engine::ResMut<engine::Assets<engine::Image>> images;
};

// Shows the selected or the character being made in front of the login
// camera, rebuilt only when what it shows, the anchor or the screen changes.
void tick_character_preview(
    engine::Commands commands, CharacterPreviewScreens screens, engine::Res<scene_state::DurizIrirCatalog> catalog,
    engine::ResOpt<scene_loader::SceneTerrain> terrain, CharacterPreviewAssets assets,
    engine::Query<const engine::Transform&, engine::With<MainCamera>, engine::With<fly_camera::FlyCamera>> cameras,
    engine::Query<engine::Entity, engine::With<PreGameCharacterPreview>> previews,
    engine::Res<auth_scene::AuthCameraPlayback> playback, engine::ResMut<CharacterPreviewState> state,
    CharacterPreviewEquipment equipment);

// Hands the path's last camera frame to the create view on the create screen
// and resets the view elsewhere.
void sync_create_view_from_camera_playback(engine::Res<engine::State<client_state::ClientState>> client_state,
                                           engine::Res<auth_scene::AuthCameraPlayback> playback,
                                           engine::ResMut<auth_scene::AuthCreateViewState> view);

// Turns the create view with a right-button drag and zooms it with the wheel.
void tick_create_view_mouse_orbit(engine::Res<engine::State<client_state::ClientState>> client_state,
                                  engine::Res<engine::ButtonInput<engine::MouseButton>> buttons,
                                  engine::MessageReader<engine::MouseMotion> motion,
                                  engine::MessageReader<engine::MouseWheel> wheel,
                                  engine::ResMut<auth_scene::AuthCreateViewState> view);

// The orbit's pure steps, for the system and its tests.
void apply_orbit_drag(auth_scene::AuthCreateViewState& view, glm::vec2 delta);
void apply_orbit_wheel(auth_scene::AuthCreateViewState& view, float notches);

}  // namespace yeln_client::character_preview
