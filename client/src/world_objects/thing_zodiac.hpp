#pragma once
// Zodiac rings: a decal under a thing, laid on the walkable platforms below
// its square when there are any under its centre, else on the terrain grid,
// and rebuilt only when the ring or the thing that owns it moves.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include <engine/ecs/world.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_sce/heightmap.hpp>

namespace yeln_client::thing_zodiac {

struct ThingZodiacBinding {
    bool has_owner_transform = false;
    glm::mat4 owner_transform{1.0f};
    bool has_ring_transform = false;
    glm::mat4 ring_transform{1.0f};
    engine::Entity owner{};
    // In the owner's space: radius = half |b - a|, centre = the middle of b and c.
    glm::vec3 point_a{0.0f}, point_b{0.0f}, point_c{0.0f};
};

// An empty triangle list with positions, uvs, colours and 32-bit indices.
engine::Mesh create_zodiac_mesh();

// The alpha mode of a ring drawn in `mode`, whatever its material: light that
// would add lightens instead, so the rings of quick strikes lying over one
// spot never show more than the brightest of them.
engine::AlphaMode ring_alpha_mode(engine::AlphaMode mode);

struct ZodiacGeometry {
    std::vector<glm::vec3> positions;  // the ring's local space
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
    std::vector<std::uint32_t> indices;
};

struct ZodiacTerrain {
    const yeln_sce::heightmap::SceHeightmap* heightmap = nullptr;
    std::size_t side = 0;  // vertices a side
    float height_offset = 0.0f;
    float origin = 0.0f;
    float side_length = 0.0f;
};

using PlatformTriangle = std::array<glm::vec3, 3>;

// Whether some platform triangle lies under (x, z).
bool platform_under(std::span<const PlatformTriangle> platforms, float x, float z);

// The ring's new geometry for owner transform O and ring transform G; none
// when its radius is zero or not finite (it keeps its last geometry).
std::optional<ZodiacGeometry> build_zodiac_geometry(const glm::mat4& O, const glm::mat4& G,
                                                    const ThingZodiacBinding& ring, const ZodiacTerrain& terrain,
                                                    std::span<const PlatformTriangle> platforms);

// Every ring whose owner or own transform changed since its last build.
void tick_thing_zodiacs(engine::World& world);

}  // namespace yeln_client::thing_zodiac
