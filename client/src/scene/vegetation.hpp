#pragma once
// Distance culling of the batched tree parts: branches and card leaves by the
// tree draw distance, fronds and mesh leaves by the shorter detail distance.

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>
#include <engine/transform/transform.hpp>
#include <glm/vec3.hpp>

#include "scene/scene_markers.hpp"
#include "scene/scene_roots.hpp"
#include "scene/scene_visibility.hpp"

namespace yeln_client::vegetation {

// Read from the environment once per process.
float durizirir_draw_distance();
float durizirir_detail_distance();

enum class TreePart : std::uint8_t { Branch, Frond, MeshLeaf, CardLeaf };
bool tree_part_hidden(TreePart part, glm::vec3 position, glm::vec3 camera, float draw_distance, float detail_distance);

template <class Marker>
using TreePartQuery =
    engine::Query<const engine::GlobalTransform&, engine::Mut<engine::Visibility>, engine::With<Marker>>;

void distance_cull_trees(engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
                         TreePartQuery<DurizIrirBranchInstance> branches, TreePartQuery<DurizIrirFrondInstance> fronds,
                         TreePartQuery<DurizIrirMeshLeafInstance> mesh_leaves,
                         TreePartQuery<DurizIrirCardLeafInstance> card_leaves,
                         engine::Local<scene_visibility::CullFrameCounter> counter);

void plugin(engine::App& app);

}  // namespace yeln_client::vegetation
