#pragma once
// The special-renderer carriers of a single legacy thing: camera-facing
// billboards, zodiac rings and ribbon trails. The model only holds their
// carrier (three vertices, or two numbers); each becomes an entity with an
// empty mesh that its per-frame system rebuilds, a material, and the binding
// that system reads.

#include <cstddef>
#include <span>

#include <engine/render/mesh.hpp>

#include "world_objects/single_thing_context.hpp"

namespace yeln_client::animated_thing_spawner {

// Four vertices at the origin, uvs (0,1) (0,0) (1,1) (1,0), white, two triangles.
engine::Mesh create_billboard_mesh();

struct CarrierLists {
    std::span<const CarrierEntry> billboards;
    std::span<const CarrierEntry> zodiacs;
    std::span<const CarrierEntry> ribbons;
};

// Spawns the carriers in that order; returns how many were spawned.
std::size_t spawn_single_thing_carriers(SingleThingContext& ctx, const CarrierLists& lists);

}  // namespace yeln_client::animated_thing_spawner
