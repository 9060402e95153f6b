#pragma once
// Ribbon trails: a strip that streams behind a moving node (a weapon tip, a
// projectile). Each frame the followed node's position is sampled into a
// short history kept in the ribbon's own space, so the trail stays put in the
// world while the ribbon entity moves; samples fade where the node stops and
// the strip is cut to a maximum length.

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include <engine/assets/assets.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/system_param.hpp>
#include <engine/render/mesh.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

namespace yeln_client::thing_ribbon {

inline constexpr std::size_t MAX_RIBBON_SAMPLES = 64;

struct RibbonSample {
    glm::vec3 position{0.0f};  // ribbon space
    glm::vec3 axis{0.0f};      // the anchor's +Y in ribbon space, scale kept
    float length = 0.0f;       // path length to the next older sample
    float life = 1.0f;         // 1 fresh .. 0, the vertex alpha
};

struct ThingRibbonBinding {
    engine::Entity anchor{};
    std::deque<RibbonSample> samples;  // newest first
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
    std::optional<glm::mat4> parent_matrix;
    std::optional<glm::vec3> last_anchor_position;
    float segment_spacing = 1.0f;
    float half_width = 1.0f;
    float max_length = 1.0f;
    bool emitting = true;

    // A fresh trail with its work arrays sized for 64 samples.
    static ThingRibbonBinding make(engine::Entity anchor, float spacing, float half_width, float max_length);
};

// The empty strip a ribbon draws into: positions, uvs and colours, no indices.
engine::Mesh create_ribbon_mesh();

// One frame of one ribbon's samples given both world matrices; `dt` is 0 on
// the binding's first frame. False when the frame is skipped because the
// ribbon's matrix cannot be inverted or a matrix is not finite (the trail
// would turn to NaN): then nothing changes.
bool update_ribbon(ThingRibbonBinding& ribbon, const glm::mat4& ribbon_world, const glm::mat4& anchor_world,
                   float dt);
// Rebuilds the strip from the samples into the work arrays and the mesh.
void write_ribbon_mesh(ThingRibbonBinding& ribbon, engine::Mesh& mesh);

void tick_thing_ribbons(
    engine::Res<engine::Time<>> time, engine::Query<const engine::GlobalTransform&> anchors,
    engine::Query<const engine::GlobalTransform&, const engine::Mesh3d&, engine::Mut<ThingRibbonBinding>> ribbons,
    engine::ResMut<engine::Assets<engine::Mesh>> meshes);

}  // namespace yeln_client::thing_ribbon
