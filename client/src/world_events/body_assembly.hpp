#pragma once
// Every player body, the local player's and the others', is assembled here
// from the visual inputs its caller chose: a recipe-only body when nothing
// is worn, else a composite of parts on the player skeleton.

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <glm/glm.hpp>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/system_param.hpp>
#include <engine/render/image.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_archive/catalog.hpp>

#include "characters/character_appearance.hpp"
#include "characters/npc_spawner/body_asset_cache.hpp"
#include "characters/npc_spawner/player_bodies.hpp"
#include "core/runtime_thing_asset.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_mesh_material.hpp"
#include "yeln_protocol/items.hpp"

namespace yeln_client::net::server_event_apply {

using character_appearance::CharacterAppearanceRecipe;

// A stem and its texture stem; either may be absent.
struct SlotVisual {
    std::optional<std::string> stem;
    std::optional<std::string> texture_stem;
    bool operator==(const SlotVisual&) const = default;
};

// A slot's look as a record gives it: a stem or texture that names nothing
// (an empty one) is absent. Every look taken from a record is made here.
SlotVisual slot_visual(const std::optional<std::string>& stem,
                       const std::optional<std::string>& texture_stem);
SlotVisual slot_visual(const std::string& stem, const std::string& texture_stem);
// A mount's look from its record's body and texture; nothing when the
// record names no body (a texture alone names no mount).
SlotVisual mount_visual(const std::string& body_stem, const std::string& body_texture_stem);
// The look of a ridden mount; nothing without a mount or when its record
// names no body, so such a rider stands on foot.
SlotVisual mount_visual(const std::optional<yeln_protocol::items::CharacterMountDto>& mount);

// The extra equipment a body may show beside its main slots.
struct AdditionalEquipmentVisuals {
    SlotVisual boots;
    SlotVisual belt;
    SlotVisual cape;
    SlotVisual shoulders;
    std::optional<std::string> shield_stem;  // shields have no texture of their own
    bool operator==(const AdditionalEquipmentVisuals&) const = default;
};

// What a body is built from besides its recipe.
struct CharacterBodyVisuals {
    SlotVisual mount;
    SlotVisual body;
    bool body_costume = false;  // a full-body costume covers the ordinary parts
    SlotVisual head;
    SlotVisual weapon;
    bool weapon_from_weapon_slot = false;  // the costume weapon came from "weapon", not "right_hand"
    SlotVisual back;
    SlotVisual gloves;
    AdditionalEquipmentVisuals extras;
    bool hides_hair = false;
    std::optional<std::string> taxi_prefix;  // "PM101TAXI_" or "PM201TAXI_"
    bool operator==(const CharacterBodyVisuals&) const = default;
};

// The recipe-only body: nothing is worn, so the recipe alone is drawn.
struct RecipeOnlyBody {
    CharacterAppearanceRecipe recipe;
    glm::vec3 position{0.0f};
    float scale = 0.23f;
};
using CharacterBodyPlan = std::variant<RecipeOnlyBody, npc_spawner::PlayerBodyRequest>;

// Which body the inputs make, and with which parts.
CharacterBodyPlan plan_character_body(const CharacterBodyVisuals& visuals,
                                      const CharacterAppearanceRecipe& recipe, glm::vec3 position);

// The skeleton's frame prefix a weapon or a taxi seat asks for; none leaves
// the spawner's own choice.
std::optional<std::string> body_frame_prefix(const CharacterBodyVisuals& visuals,
                                             const CharacterAppearanceRecipe& recipe);

// The stores the spawners fill.
using CharacterBodyStores = npc_spawner::PlayerBodyStores;

// The two builders a body comes from. A world may hold other ones (tests
// record what was asked for); without them the character spawners are used.
struct CharacterBodySpawners {
    std::function<std::optional<engine::Entity>(engine::Commands&, const CharacterBodyStores&,
                                                const yeln_archive::catalog::LpqCatalog&,
                                                const RecipeOnlyBody&)>
        recipe_body;
    std::function<std::optional<engine::Entity>(engine::Commands&, const CharacterBodyStores&,
                                                const yeln_archive::catalog::LpqCatalog&,
                                                const npc_spawner::PlayerBodyRequest&)>
        part_body;
};
const CharacterBodySpawners& standard_body_spawners();

// The asset stores of a body build. The stores are borrowed for writing only
// when a body is actually spawned.
struct BodyAssets {
    engine::ResMut<engine::Assets<engine::Mesh>> meshes;
    engine::ResMut<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>> materials;
    engine::ResMut<engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>> clips;
    engine::ResMut<engine::Assets<engine::Image>> images;
    engine::ResMut<engine::Assets<scene_mesh_material::SceneMeshMaterial>> equipment_materials;
    engine::ResOpt<CharacterBodySpawners> spawners;
    // Where monsters of one model share their assets; none: each builds its own.
    engine::ResMutOpt<npc_spawner::BodyAssetCache> shared_bodies;

    const CharacterBodySpawners& spawners_in_use() const;
};

// The root of the new body, or none when the spawner built none (nothing of
// it is then left in the world). Callers add their own components.
std::optional<engine::Entity> spawn_composite_or_base_character(
    engine::Commands& commands, const BodyAssets& assets, const yeln_archive::catalog::LpqCatalog& catalog,
    glm::vec3 position, const CharacterBodyVisuals& visuals, const CharacterAppearanceRecipe& recipe);

}  // namespace yeln_client::net::server_event_apply
