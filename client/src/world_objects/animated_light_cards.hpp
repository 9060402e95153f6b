#pragma once
// Glowing cards on the lamp markers ("m_light…" submeshes) of the scene's
// animated models: once per spawn call a check that the game data holds a
// light template, then per placement one additive card per marker, centred
// on the marker and turned to the camera by the static scenery's card system.

#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include <engine/ecs/commands.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_thing/types.hpp>

#include "statics/static_thing_spawner.hpp"

namespace yeln_client::animated_thing_spawner {

// LIGHTS\LIGHT01.LIO, else LIGHTS\LIGHT17.LIO decodes (YELN_MESH_ATTACHED_LIGHTS on); prints what it finds.
bool animated_light_template_present(const yeln_archive::catalog::LpqCatalog& catalog);

// "m_light" and at least seven characters, any case.
bool is_light_marker_name(std::string_view submesh_name);
// The centre of the marker's first vertex-count positions, mirrored; none without them.
std::optional<glm::vec3> light_marker_centre(const yeln_thing::types::DecodedThingSubmesh& sub);

struct LightCardPlacement {
    std::string_view model_name;
    std::string_view mesh_path;
    std::uint32_t texture_context = 0;
    // Model space to the animated-thing root's space (placement × named offset − anchor).
    glm::mat4 light_matrix{1.0f};
    engine::Entity root{};
};

// The cards of one placement; returns how many were spawned.
std::uint64_t spawn_animated_light_cards(engine::Commands& commands, const yeln_archive::catalog::LpqCatalog& catalog,
                                         static_thing_spawner::LightCardStores stores,
                                         const yeln_thing::types::DecodedThingMesh& mesh,
                                         const LightCardPlacement& placement);

}  // namespace yeln_client::animated_thing_spawner
