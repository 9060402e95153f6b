/*
 * Shows or hides the batched tree parts by their distance from the main camera. The Update system
 * passes over the runs its counter refuses, then takes the eye position and both distances once
 * and applies them to four queries, one for each kind of part. tree_part_hidden makes the decision
 * for a single part.
 */
#include "scene/vegetation.hpp"

#include "core/system_probe.hpp"

namespace yeln_client::vegetation {

float durizirir_draw_distance() {
    static const float d = scene_visibility::draw_distance(scene_visibility::process_env(), "YELN_DURIZIRIR_DRAW_DISTANCE", 500.0f);
    return d;
}

float durizirir_detail_distance() {
    static const float d =
        scene_visibility::draw_distance(scene_visibility::process_env(), "YELN_DURIZIRIR_DETAIL_DISTANCE", 200.0f);
    return d;
}

// Squared lengths are compared, which spares a square root, and a part exactly at its limit stays
// visible. With limits of 500 and 200, a frond 201 away gives 40401 > 40000 and is hidden, while a
// branch there is kept.
bool tree_part_hidden(TreePart part, glm::vec3 position, glm::vec3 camera, float draw_distance, float detail_distance) {
    const float limit = part == TreePart::Branch || part == TreePart::CardLeaf ? draw_distance : detail_distance;
    const glm::vec3 v = position - camera;
    return glm::dot(v, v) > limit * limit;
}

void distance_cull_trees(engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
                         TreePartQuery<DurizIrirBranchInstance> branches, TreePartQuery<DurizIrirFrondInstance> fronds,
                         TreePartQuery<DurizIrirMeshLeafInstance> mesh_leaves,
                         TreePartQuery<DurizIrirCardLeafInstance> card_leaves,
                         engine::Local<scene_visibility::CullFrameCounter> counter) {
    if (!scene_visibility::fourth_run(counter->runs)) return;
    system_probe::profile("durizirir_distance_cull", [&] {
        const auto camera = cameras.single();
        // With no camera to measure from, the parts keep the visibility they had.
        if (!camera) return;
        const engine::GlobalTransform& camera_transform = **camera;
        const glm::vec3 eye = camera_transform.translation();
        const float draw = durizirir_draw_distance(), detail = durizirir_detail_distance();
        const auto cull = [&](auto& query, TreePart part) {
            // A part whose visibility already matches is not written, so it is not marked as
            // changed.
            for (auto [transform, visibility] : query)
                visibility.set_if_neq(tree_part_hidden(part, transform.translation(), eye, draw, detail)
                                          ? engine::Visibility::Hidden
                                          : engine::Visibility::Inherited);
        };
        cull(branches, TreePart::Branch);
        cull(fronds, TreePart::Frond);
        cull(mesh_leaves, TreePart::MeshLeaf);
        cull(card_leaves, TreePart::CardLeaf);
    });
}

void plugin(engine::App& app) { app.add_systems(engine::Update, distance_cull_trees); }

}  // namespace yeln_client::vegetation
