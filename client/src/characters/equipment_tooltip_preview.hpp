#pragma once
// The small 3D model of an equipment item shown in its tooltip: the item's
// model found by stem, centred, fitted to the tooltip's viewing box, turned
// to a presentable angle by item kind and spawned away from the world.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/render/image.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_archive/catalog.hpp>

#include "characters/character_appearance.hpp"
#include "characters/equipment.hpp"

namespace yeln_client::equipment {

// The archive key of the item's model and whether it is a player body part.
struct TooltipModelPath {
    std::string path;
    bool body_part = false;
    bool operator==(const TooltipModelPath&) const = default;
};

// `name`: the model stem trimmed and upper-cased.
TooltipModelPath tooltip_model_path(std::string_view name);

// The presentation turn of an item by its upper-cased stem.
glm::quat tooltip_rotation(std::string_view name, bool body_part);

// The wearer's own part under a body-part item (its body, hands, feet,
// pants, cloak, head or hair), which the world body shows where the item's
// model is missing; none for other items or a part the wearer lacks.
struct TooltipBasePart {
    std::string model_stem;
    std::string texture_stem;
    bool operator==(const TooltipBasePart&) const = default;
};
std::optional<TooltipBasePart> tooltip_base_part(std::string_view model_stem,
                                                 const character_appearance::CharacterAppearanceRecipe& wearer);

// Spawns the preview tree at `translation`; none (nothing spawned) when the
// model is missing, does not decode or has no finite bounds.
std::optional<engine::Entity> spawn_equipment_tooltip_preview(
    engine::Commands& commands, engine::Assets<engine::Mesh>& meshes, engine::Assets<SceneMeshMaterial>& materials,
    engine::Assets<engine::Image>& images, const LpqCatalog& catalog, std::string_view model_stem,
    std::string_view texture_stem, glm::vec3 translation);

// The same from the model file's bytes already read; `name` is the
// upper-cased stem.
std::optional<engine::Entity> spawn_equipment_tooltip_preview_from_model(
    engine::Commands& commands, engine::Assets<engine::Mesh>& meshes, engine::Assets<SceneMeshMaterial>& materials,
    engine::Assets<engine::Image>& images, const LpqCatalog& catalog, std::string_view name, bool body_part,
    std::span<const std::uint8_t> model_bytes, std::string_view texture_stem, glm::vec3 translation);

}  // namespace yeln_client::equipment
