#pragma once
// Ridden mounts: a skinned animal body (and its armour) on a skeleton of its
// own, with idle and run clips, built under a caller's parent entity; and the
// seat that keeps a rider on the mount's "link_ride01" node every frame.

#include <cstddef>
#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/render/image.hpp>
#include <engine/render/mesh.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_archive/catalog.hpp>

#include "scene/gpu_animated_thing_material.hpp"
#include "core/runtime_thing_asset.hpp"

namespace yeln_client::npc_spawner {

struct MountAnimationSet {
    runtime_thing_asset::RuntimeAssetHandle idle;
    std::optional<runtime_thing_asset::RuntimeAssetHandle> run;
    bool running = false;  // owned by the movement systems
};

// On a seated rider.
struct MountSeat {
    engine::Entity mount;
    std::size_t seat_node = 0;
    float model_scale = 1.0f;
};

// On the entity that carries a rider and its mount.
struct MountedPlayer {
    engine::Entity mount;
    engine::Entity rider;
};

struct MountStores {
    engine::Assets<engine::Mesh>& meshes;
    engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>& materials;
    engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>& clips;
    engine::Assets<engine::Image>& images;
};

struct SpawnedMount {
    std::optional<glm::mat4> seat_pose;  // the seat node at the start of the idle clip
    engine::Entity root;
    std::optional<std::size_t> seat_node;
};

// 2 for the two large mounts, else 1.
float mount_body_model_scale(std::string_view body_stem);

// The rider's transform on a seat matrix, mirrored in X like an unmounted body.
// A zero-length column keeps its unit axis instead of dividing by zero.
engine::Transform mount_seat_transform(const glm::mat4& seat, float model_scale);

// The armour stem a mount wears: the given one (its "MOUNT" words made
// "MOUNT_ARMOR"), else the one derived from the body; none when neither.
std::optional<std::string> mount_armor_stem(std::string_view body_stem, std::optional<std::string_view> armor_stem);

// The first file a mount's model needs and the archives lack: its skeleton,
// then its body mesh; none when both are there.
std::optional<std::string> missing_mount_file(const yeln_archive::catalog::LpqCatalog& catalog,
                                              std::string_view body_stem);

// None when the skeleton is missing or neither body nor armour loads.
std::optional<SpawnedMount> spawn_mount(engine::Commands& commands, const MountStores& stores,
                                        const yeln_archive::catalog::LpqCatalog& catalog, std::string_view body_stem,
                                        std::optional<std::string_view> body_texture_stem,
                                        std::optional<std::string_view> armor_stem, engine::Entity parent);

// Keeps every seated rider on its mount's current seat pose.
void tick_mount_seats(engine::Query<const runtime_thing_asset::AnimatedThingPose&> poses,
                      engine::Query<engine::Mut<engine::Transform>, const MountSeat&> riders);

}  // namespace yeln_client::npc_spawner
