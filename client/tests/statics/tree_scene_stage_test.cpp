// The tree stages around the background task: the skip switch, a task over
// synthetic archives, and the cache handed to the catalog.

#include <gtest/gtest.h>

#include <cstdlib>

#include <yeln_fixture/game_dir.hpp>
#include <yeln_fixture/sce.hpp>

#include "statics/tree_scene_stage.hpp"
#include "tree_fixtures.hpp"

namespace {

using namespace yeln_client;

TEST(TreeSceneStage, TaskFillsANewCacheThatReplacesTheCatalogs) {
    const auto dir =
        yeln_fixture::GameDirBuilder()
            .file("durizirir.bhl", "DURIZIRIR\\DATA\\TREEMODELS\\ELM.SPT", tree_fixtures::tree_file(3.0f))
            .build();
    auto archives = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "test");
    ASSERT_TRUE(archives);
    scene_state::DurizIrirCatalog catalog;
    catalog.archives = std::make_shared<const yeln_archive::catalog::LpqCatalog>(std::move(*archives));

    yeln_fixture::SceWriter w;
    w.zeros(9);
    tree_fixtures::tree_block(w, "elm", {{1, 100, 0, 0, 0, 1}, {2, 200, 0, 0, 0, 1}});
    auto output = tree_scene_stage::run_tree_task(catalog.archives, w.take(), {100.0f, 0.0f, 0.0f});
    EXPECT_TRUE(catalog.tree_cache.empty());
    const auto instances = tree_scene_stage::install_tree_task_output(catalog, std::move(output));
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_FLOAT_EQ(instances[1].placement.position[0], -2.0f);
    ASSERT_NE(catalog.tree_cache.get("ELM"), nullptr);

    // The next scene's tree stage starts from an empty cache, also when skipped.
    ::setenv("YELN_SKIP_DURIZIRIRS", "1", 1);
    EXPECT_FALSE(tree_scene_stage::begin_tree_stage(catalog));
    EXPECT_TRUE(catalog.tree_cache.empty());
    ::setenv("YELN_SKIP_DURIZIRIRS", "TRUE", 1);  // lower case only
    EXPECT_TRUE(tree_scene_stage::begin_tree_stage(catalog));
    ::unsetenv("YELN_SKIP_DURIZIRIRS");
    EXPECT_TRUE(tree_scene_stage::begin_tree_stage(catalog));
}

}  // namespace
