#pragma once
// Effects that come with a mount as soon as it is spawned (glows, trails),
// from two tables of the game data: mount and colour variant → born-effect
// number, born-effect number → model effects. The tables are read once; each
// new mount root is handled once.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include <engine/app/app.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_archive/catalog.hpp>

#include "scene/legacy_effect_material.hpp"
#include "scene/scene_state.hpp"
#include "world_objects/single_thing_spawner.hpp"

namespace yeln_client::mount_effects {

// On a mount root: which mount and colour it is.
struct MountBornEffectSource {
    std::string model_stem;    // upper case, such as MOUNT_BODY500
    std::string texture_stem;  // upper case, such as MOUNT_BODY50001
    static MountBornEffectSource make(std::string_view model_stem, std::string_view texture_stem);
};

// A source that has this is never looked at again.
struct MountBornEffectsResolved {};

struct BornEffectEntry {
    std::uint32_t effect = 0;
    std::int8_t value = 0;
    bool operator==(const BornEffectEntry&) const = default;
};

using MountEffectTable = std::map<std::pair<std::uint32_t, std::uint8_t>, std::uint32_t>;
using BornEffectTable = std::map<std::uint32_t, std::vector<BornEffectEntry>>;

struct MountBornEffectCatalog {
    bool loaded = false;
    MountEffectTable mounts;
    BornEffectTable born_effects;
};

// One model effect to spawn at a mount and keep attached to it.
struct MountBornEffectSpawn {
    std::uint32_t effect = 0;
    std::int8_t value = 0;
    engine::Entity target;
    glm::vec3 position{0.0f};
    std::string model_stem;  // for the model's effect scale
};

// The combat-feedback effect spawner, reached through this seam: it spawns
// the effect, attaches it to the target and returns it, or none. Empty until
// that spawner is installed; an empty seam spawns nothing and warns of nothing.
struct MountBornEffectSpawner {
    std::function<std::optional<engine::Entity>(engine::Commands&, animated_thing_spawner::SingleThingStores,
                                                const yeln_archive::catalog::LpqCatalog&, const MountBornEffectSpawn&)>
        spawn;
};

// The stores the effects are made in.
struct MountBornEffectStores {
    engine::ResMutOpt<engine::Assets<engine::Mesh>> meshes;
    engine::ResMutOpt<engine::Assets<engine::StandardMaterial>> standard_materials;
    engine::ResMutOpt<engine::Assets<legacy_effect_material::LegacyEffectMaterial>> legacy_effect_materials;
    engine::ResMutOpt<engine::Assets<engine::Image>> images;
};

// Table text: a byte-order mark picks UTF-8 or UTF-16 (either order), else Big5.
std::string decode_table_text(std::span<const std::uint8_t> bytes);
// The first path that reads, decoded; none when neither does.
std::optional<std::string> read_big5_table(const yeln_archive::catalog::LpqCatalog& catalog, std::string_view first,
                                           std::string_view second);

MountEffectTable parse_mount_born_effect_table(std::string_view text);
BornEffectTable parse_born_effect_table(std::string_view text);

// The entries a mount of this model and texture carries; empty when the names
// are not a numbered mount and variant or the tables hold no such pair.
std::vector<BornEffectEntry> born_effect_entries(const MountBornEffectCatalog& tables,
                                                 const MountBornEffectSource& source);

void spawn_pending_mount_born_effects(
    engine::Commands commands, engine::Res<scene_state::DurizIrirCatalog> catalog,
    engine::ResMut<MountBornEffectCatalog> tables, engine::ResOpt<MountBornEffectSpawner> spawner,
    MountBornEffectStores stores,
    engine::Query<engine::Entity, const MountBornEffectSource&, const engine::GlobalTransform&,
                  engine::Without<MountBornEffectsResolved>>
        sources);

void plugin(engine::App& app);

}  // namespace yeln_client::mount_effects
