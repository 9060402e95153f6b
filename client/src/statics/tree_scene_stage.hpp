#pragma once
// The scene loader's tree stages: the start (cache emptied, the skip switch),
// the work of the background task, and handing its cache to the catalog.

#include <cstdint>
#include <memory>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_durizirir/mesh_cache.hpp>
#include <yeln_durizirir/placement.hpp>
#include <yeln_durizirir/scene.hpp>

#include "scene/scene_state.hpp"

namespace yeln_client::tree_scene_stage {

// What the tree task hands back.
struct TreeTaskOutput {
    yeln_durizirir::mesh_cache::DurizIrirAssetCache cache;
    std::vector<yeln_durizirir::scene::DurizIrirSceneInstance> instances;
};

// Empties the catalog's tree cache (only when it holds something) and tells
// whether the tree task should run: false when YELN_SKIP_DURIZIRIRS is on,
// after the probe line on standard error.
bool begin_tree_stage(scene_state::DurizIrirCatalog& catalog);

// The task's work, on any thread: a new cache filled with the scene's trees
// (trees read from the archives only) and the placed trees.
TreeTaskOutput run_tree_task(std::shared_ptr<const yeln_archive::catalog::LpqCatalog> archives,
                             std::vector<std::uint8_t> scene_bytes,
                             yeln_durizirir::placement::PlacementSpace space);

// The task's cache replaces the catalog's; the instances go to the caller.
std::vector<yeln_durizirir::scene::DurizIrirSceneInstance> install_tree_task_output(
    scene_state::DurizIrirCatalog& catalog, TreeTaskOutput output);

}  // namespace yeln_client::tree_scene_stage
