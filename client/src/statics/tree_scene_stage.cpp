/*
 * Keeps the background tree load apart from the catalog: one step resets it, one fills an output
 * of its own, and one moves the finished cache in.
 */
#include "statics/tree_scene_stage.hpp"

#include <engine/log/log.hpp>

#include "core/env_switch.hpp"

namespace yeln_client::tree_scene_stage {

bool begin_tree_stage(scene_state::DurizIrirCatalog& catalog) {
    if (!catalog.tree_cache.empty()) catalog.tree_cache.clear();
    if (env_switch::switch_on("YELN_SKIP_DURIZIRIRS")) {
        engine::log::eprintln("[PROBE] durizirirs disabled by YELN_SKIP_DURIZIRIRS=1");
        return false;
    }
    return true;
}

TreeTaskOutput run_tree_task(std::shared_ptr<const yeln_archive::catalog::LpqCatalog> archives,
                             std::vector<std::uint8_t> scene_bytes,
                             yeln_durizirir::placement::PlacementSpace space) {
    TreeTaskOutput out;
    // A missing archive set ends with an empty cache and no instances, which can be installed like
    // a full result.
    if (archives == nullptr) return out;
    out.instances =
        yeln_durizirir::scene::load_durizirir_scene(out.cache, *archives, scene_bytes, space, 0.0f);
    return out;
}

std::vector<yeln_durizirir::scene::DurizIrirSceneInstance> install_tree_task_output(
    scene_state::DurizIrirCatalog& catalog, TreeTaskOutput output) {
    catalog.tree_cache = std::move(output.cache);
    return std::move(output.instances);
}

}  // namespace yeln_client::tree_scene_stage
