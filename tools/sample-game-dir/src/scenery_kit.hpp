#pragma once
// Small builders the sample's scenery files share: the scenes' slope, the
// SCE's own x, one-texture submeshes, still clips and ground placements.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <yeln_fixture/act.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/thing.hpp>

namespace yeln_sample::scenery {

// The scenes' slope (see scenes.cpp): height at world x, and the SCE's own x.
inline float ground_at(float world_x) { return 0.2f * (4.0f + (1.0f - world_x / 256.0f) * 16.0f); }
inline std::int32_t sce_x(float world_x) { return static_cast<std::int32_t>(5.0f * (256.0f - world_x)); }

// A lit box with each face wound one way only. Effects draw both sides of
// every triangle, so the second winding that lit_box_geometry adds for
// culled materials would add an additive face's glow twice.
inline yeln_fixture::MeshGeometry one_winding_box(std::array<float, 3> min, std::array<float, 3> max) {
    yeln_fixture::MeshGeometry g = yeln_fixture::lit_box_geometry(min, max);
    std::vector<std::uint16_t> kept;
    // Each face: its quad's six indices, then the same reversed.
    for (std::size_t i = 0; i + 12 <= g.indices.size(); i += 12) {
        const auto face = g.indices.begin() + static_cast<std::ptrdiff_t>(i);
        kept.insert(kept.end(), face, face + 6);
    }
    g.indices = std::move(kept);
    return g;
}

// A submesh of a model of `version` with one material naming `texture`,
// drawn with the material value `blend`; version 5 footers carry a special
// renderer type and its two parameters.
inline yeln_fixture::ThingSubmesh submesh_of(std::uint32_t version, const yeln_fixture::ThingFooterSpec& footer,
                                             std::string name, yeln_fixture::MeshGeometry geometry,
                                             std::string texture, std::uint32_t blend) {
    yeln_fixture::ThingSubmesh s;
    s.name = std::move(name);
    s.geometry = std::move(geometry);
    const auto prefix = yeln_fixture::thing_footer_prefix(version, footer);
    auto record = yeln_fixture::material_record(std::move(texture));
    record.material_value = blend;
    const auto region = yeln_fixture::material_region({}, {record});
    s.region.assign(prefix.begin(), prefix.end());
    s.region.insert(s.region.end(), region.begin(), region.end());
    return s;
}

// A submesh with one material naming `texture`, drawn with the material value `blend`.
inline yeln_fixture::ThingSubmesh submesh(std::string name, yeln_fixture::MeshGeometry geometry, std::string texture,
                                          std::uint32_t blend = 0) {
    return submesh_of(4, yeln_fixture::ThingFooterSpec{}, std::move(name), std::move(geometry), std::move(texture), blend);
}

// A still clip of one node, so the model counts as animated scenery.
inline std::vector<std::uint8_t> still_clip(const std::string& node) {
    yeln_fixture::ActFile act;
    act.nodes = {yeln_fixture::act_node(node).position_key(0, 0, 0, 0).rotation_key(0, 0, 0, 0, 1)};
    return yeln_fixture::act_file(act);
}

// A placement standing `lift` units above the slope at world (x, z).
inline yeln_fixture::SceObjectPlacementSpec placed(std::uint32_t instance, std::uint32_t definition, float x, float z,
                                                   float lift = 0.0f) {
    yeln_fixture::SceObjectPlacementSpec p;
    p.instance_id = instance;
    p.definition_id = definition;
    p.x = sce_x(x);
    p.y = static_cast<std::int32_t>(5.0f * (ground_at(x) + lift));
    p.z = static_cast<std::int32_t>(5.0f * z);
    return p;
}

}  // namespace yeln_sample::scenery
