#pragma once
// Monster and NPC bodies stored as finished figures: one skeleton, one mesh
// and usually one clip under "MESH\BEING\MOB" or "MESH\BEING\NPC", built into
// a root entity with its skinned segments, animation and anchors.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include <engine/ecs/commands.hpp>
#include <yeln_archive/catalog.hpp>

#include "characters/npc_spawner/body_asset_cache.hpp"
#include "characters/npc_spawner/mounts.hpp"

namespace yeln_client::npc_spawner {

using ArchetypeStores = MountStores;

struct ArchetypeRequest {
    std::string_view name;  // used unchanged in paths and labels
    std::optional<std::string_view> texture_stem;
    std::span<const std::string> hidden_submesh_names;
    bool hide_equipment_groups = false;
    std::optional<bool> show_weapons;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    std::string_view kind = "MOB";  // "MOB" or "NPC"
    std::optional<std::size_t> action_index;
    bool ghost = false;
    // Where bodies of one model share their assets; none: this body builds its own.
    BodyAssetCache* shared = nullptr;
};

// The root entity, or none when the skeleton or the mesh cannot be read.
std::optional<engine::Entity> spawn_archetype_internal(engine::Commands& commands, const ArchetypeStores& stores,
                                                       const yeln_archive::catalog::LpqCatalog& catalog,
                                                       const ArchetypeRequest& request);

// The first file of a figure the archives lack, its skeleton before its mesh;
// none when both are there (then a file that is there failed to decode).
std::optional<std::string> missing_archetype_file(const yeln_archive::catalog::LpqCatalog& catalog,
                                                  std::string_view kind, std::string_view name);

std::optional<engine::Entity> spawn_mob_archetype(engine::Commands& commands, const ArchetypeStores& stores,
                                                  const yeln_archive::catalog::LpqCatalog& catalog,
                                                  std::string_view model, std::optional<std::string_view> texture_stem,
                                                  glm::vec3 position, float yaw,
                                                  std::optional<std::string_view> action, bool ghost,
                                                  BodyAssetCache* shared = nullptr);

std::optional<engine::Entity> spawn_npc_archetype(engine::Commands& commands, const ArchetypeStores& stores,
                                                  const yeln_archive::catalog::LpqCatalog& catalog,
                                                  std::string_view name, std::optional<std::string_view> texture_stem,
                                                  std::span<const std::string> hidden_submesh_names,
                                                  std::optional<bool> show_weapons, glm::vec3 position, float yaw);

}  // namespace yeln_client::npc_spawner
