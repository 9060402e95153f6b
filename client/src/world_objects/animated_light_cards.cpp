/*
 * Finds the light markers among an animated model's submeshes and has the static scenery's spawner
 * put a card at each one. A marker passes from the name test to the centre calculation, then
 * through the placement's matrix into the root's space. The template check is a separate step with
 * its own environment flag; the spawn function does not repeat it, so its caller has to combine
 * the two.
 */
#include "world_objects/animated_light_cards.hpp"

#include <limits>

#include <fmt/format.h>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <yeln_sce/scene_light.hpp>

#include "world_objects/animated_thing_spawner.hpp"

namespace yeln_client::animated_thing_spawner {

bool animated_light_template_present(const yeln_archive::catalog::LpqCatalog& catalog) {
    if (!env_flag("YELN_MESH_ATTACHED_LIGHTS")) return false;
    // The paths are tried in order. A file that is missing or fails to decode is logged and the
    // next one is tried; the first that decodes ends the search.
    for (const std::string_view path : {std::string_view("LIGHTS\\LIGHT01.LIO"), std::string_view("LIGHTS\\LIGHT17.LIO")}) {
        auto bytes = catalog.read_file_by_path(path);
        if (!bytes) {
            engine::log::println(fmt::format(
                "[LIGHTING] Mesh-attached light asset {} not found in catalog for animated thing spawner: {}", path,
                bytes.error().message()));
            continue;
        }
        auto light = yeln_sce::scene_light::decode_lio_light(*bytes);
        if (!light) {
            engine::log::println(
                fmt::format("[LIGHTING] Failed to decode mesh-attached light asset {} in animated thing spawner: {}",
                            path, light.error().message()));
            continue;
        }
        engine::log::println(fmt::format("[LIGHTING] Found mesh-attached light asset in animated thing spawner: {}", path));
        return true;
    }
    return false;
}

bool is_light_marker_name(std::string_view name) {
    // The length is tested first, so the prefix is complete: "M_Light01" matches, "m_ligh" does
    // not.
    return name.size() >= 7 && engine::text::ascii_lower(name.substr(0, 7)) == "m_light";
}

std::optional<glm::vec3> light_marker_centre(const yeln_thing::types::DecodedThingSubmesh& sub) {
    // Each vertex takes three floats, so 4 vertices need at least 12. The product is formed in 64
    // bits so that a large vertex count cannot wrap and pass the test.
    if (sub.vertex_count == 0 || sub.positions.size() < std::uint64_t{3} * sub.vertex_count) return std::nullopt;
    // The bounds start inverted, so the first vertex sets both of them.
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (std::uint32_t v = 0; v < sub.vertex_count; ++v) {
        const glm::vec3 p(sub.positions[3 * std::size_t{v}], sub.positions[3 * std::size_t{v} + 1],
                          sub.positions[3 * std::size_t{v} + 2]);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Negating the middle of x equals mirroring every vertex first: x from 2 to 4 gives -3.
    return glm::vec3(-(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f, (lo.z + hi.z) / 2.0f);
}

std::uint64_t spawn_animated_light_cards(engine::Commands& commands, const yeln_archive::catalog::LpqCatalog& catalog,
                                         static_thing_spawner::LightCardStores stores,
                                         const yeln_thing::types::DecodedThingMesh& mesh,
                                         const LightCardPlacement& placement) {
    if (static_thing_spawner::is_mesh_attached_light_excluded_mesh(placement.mesh_path)) return 0;
    std::uint64_t spawned = 0;
    for (const auto& sub : mesh.submeshes) {
        if (!is_light_marker_name(sub.name)) continue;
        engine::log::println(
            fmt::format("[LIGHTING] Found m_light submesh {} in animated mesh {}", sub.name, placement.model_name));
        const auto centre = light_marker_centre(sub);
        if (!centre) continue;
        // The fourth component is 1 so that the matrix's translation applies to the point.
        const glm::vec3 at = glm::vec3(placement.light_matrix * glm::vec4(*centre, 1.0f));
        engine::log::println(fmt::format(
            "[LIGHTING] Spawning animated mesh-attached light billboard for {} at position ({}, {}, {})",
            placement.model_name, at.x, at.y, at.z));
        // Tested after the log lines, so marker positions are printed even when cards are switched
        // off; the count then stays at zero.
        if (!env_flag("YELN_MESH_ATTACHED_LIGHT_CARDS")) continue;
        if (static_thing_spawner::spawn_mesh_attached_light_card(commands, catalog, stores, sub, placement.mesh_path, at,
                                                                 placement.texture_context, placement.root))
            ++spawned;
    }
    return spawned;
}

}  // namespace yeln_client::animated_thing_spawner
