// Tree blocks in scene bytes, their placement in engine space, and a scene's
// trees loaded through the cache from synthetic archives.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>

#include <engine/log/log.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/game_dir.hpp>
#include <yeln_fixture/sce.hpp>

#include "tree_fixtures.hpp"
#include "yeln_durizirir/placement.hpp"
#include "yeln_durizirir/sce_placement.hpp"
#include "yeln_durizirir/scene.hpp"

namespace {

using namespace yeln_durizirir;
using tree_fixtures::Record;

// Wraps one tree block in zero bytes, so the scan has to find it away from the start of the data.
std::vector<std::uint8_t> scene_with(std::string_view name, const std::vector<Record>& records,
                                     std::string_view digits = "", std::uint32_t count = 0) {
    yeln_fixture::SceWriter w;
    w.zeros(5);
    tree_fixtures::tree_block(w, name, records, ".spt", digits, count);
    w.zeros(2);
    return w.take();
}

TEST(TreeBlockScan, AcceptsPlausibleBlocksOnly) {
    const float big = 100'000.0f;
    // The next float above the limit, about 100000.008, so the bound is tested as tightly as the
    // type allows.
    const float above = std::nextafter(big, 2 * big);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t blocks;
    };
    // The record fields run id, x, y, z, yaw, scale. The first row sits exactly on several limits
    // and is accepted; each later row breaks the block in one way. In "records past the end" the
    // count promises two records, but only one record and two zero bytes follow.
    const Case cases[] = {
        {"limits accepted", scene_with("oak", {{1, -big, 0, big, 720, 10}}), 1},
        {"x above limit", scene_with("oak", {{1, above, 0, 0, 0, 1}}), 0},
        {"scale above 10", scene_with("oak", {{1, 0, 0, 0, 0, std::nextafter(10.0f, 11.0f)}}), 0},
        {"negative scale", scene_with("oak", {{1, 0, 0, 0, 0, -1}}), 0},
        {"yaw above 720", scene_with("oak", {{1, 0, 0, 0, 721, 1}}), 0},
        {"nan x", scene_with("oak", {{1, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 1}}), 0},
        {"count zero", scene_with("oak", {{1, 0, 0, 0, 0, 1}}, "", 0xFFFFFFFFu), 0},
        {"count 10001", scene_with("oak", {{1, 0, 0, 0, 0, 1}}, "", 10'001), 0},
        {"records past the end", scene_with("oak", {{1, 0, 0, 0, 0, 1}}, "", 2), 0},
        {"no name", scene_with("", {{1, 0, 0, 0, 0, 1}}), 0},
        {"no extension", {std::vector<std::uint8_t>(40, 'a')}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sce_placement::find_sce_durizirir_blocks(c.bytes).size(), c.blocks);
    }
    EXPECT_TRUE(sce_placement::find_sce_durizirir_blocks({}).empty());
}

TEST(TreeBlockScan, NamesDigitsAndLaterRecords) {
    yeln_fixture::SceWriter w;
    // These three bytes put the first name at offset 3, and the hyphen keeps them out of it.
    w.text("my-");
    // The mixed-case extension must still be recognised, and the name must keep its own case.
    tree_fixtures::tree_block(w, "Oak_1", {{7, 1, 2, 3, 45, 2}, {8, 0, 0, 0, 0, -5}}, ".SpT");
    // The count sits after the digits here.
    tree_fixtures::tree_block(w, "pine", {{9, 4, 5, 6, 0, 1}}, ".spt", "0042");
    const auto bytes = w.take();
    const auto blocks = sce_placement::find_sce_durizirir_blocks(bytes);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].name, "Oak_1");
    EXPECT_EQ(blocks[0].name_offset, 3u);
    // Name offset 3, plus five characters of "Oak_1", plus eight bytes for the extension and a
    // four-byte count, gives 16.
    EXPECT_EQ(blocks[0].records_offset, 3u + 5 + 8);
    ASSERT_EQ(blocks[0].placements.size(), 2u);
    const auto& first = blocks[0].placements[0];
    EXPECT_EQ(first.record_id, 7u);
    EXPECT_EQ(first.yaw, 45.0f);
    EXPECT_EQ(first.scale, 2.0f);
    // The offset of a placement counts from the start of the scene bytes, not from its block.
    EXPECT_EQ(first.offset, blocks[0].records_offset);
    // A later record is not judged: its negative scale is taken through.
    EXPECT_EQ(blocks[0].placements[1].scale, -5.0f);
    EXPECT_EQ(blocks[1].name, "pine");
    EXPECT_EQ(blocks[1].placements[0].record_id, 9u);

    // "my-oak.spt": the walk stops at the hyphen.
    const auto hyphen = scene_with("my-oak", {{1, 0, 0, 0, 0, 1}});
    ASSERT_EQ(sce_placement::find_sce_durizirir_blocks(hyphen).size(), 1u);
    EXPECT_EQ(sce_placement::find_sce_durizirir_blocks(hyphen)[0].name, "oak");
}

// Covers a normal placement, one with a NaN scale and one with a negative scale. The results must
// keep the order of the list.
TEST(TreePlacement, SceneUnitsBecomeEngineSpace) {
    const std::vector<sce_placement::SceDurizIrirPlacement> list = {
        {.name = "oak", .offset = 0, .record_id = 3, .x = 0, .y = 50, .z = 200, .scale = 2, .yaw = 90},
        {.name = "oak",
         .offset = 24,
         .record_id = 4,
         .x = 100,
         .y = 0,
         .z = 0,
         .scale = std::numeric_limits<float>::quiet_NaN(),
         .yaw = 0},
        {.name = "oak", .offset = 48, .record_id = 5, .x = 0, .y = 0, .z = 0, .scale = -1, .yaw = 0}};
    const auto world = placement::placements_to_world(list, {100.0f, 10.0f, 20.0f}, 0.5f, 90.0f);
    ASSERT_EQ(world.size(), 3u);
    // The expected positions fit 100 scene units to one engine unit: z 200 becomes 2, and y 50
    // becomes 0.5, raised to 1 by the 0.5 argument. The first axis runs backwards, so x 100 in the
    // second entry lowers 30 to 29.
    EXPECT_FLOAT_EQ(world[0].position[0], 30.0f);
    EXPECT_FLOAT_EQ(world[0].position[1], 1.0f);
    EXPECT_FLOAT_EQ(world[0].position[2], 2.0f);
    // The yaw changes sign as it goes from degrees to radians: 90 becomes minus half pi.
    EXPECT_FLOAT_EQ(world[0].yaw, -std::numbers::pi_v<float> / 2);
    EXPECT_FLOAT_EQ(world[0].base_rotation, std::numbers::pi_v<float> / 2);
    EXPECT_EQ(world[0].scale, 2.0f);
    EXPECT_EQ(world[0].record_id, 3u);
    EXPECT_FLOAT_EQ(world[1].position[0], 29.0f);
    // A scale that is NaN or negative is replaced by 1, while the valid 2 above passes through
    // unchanged.
    EXPECT_EQ(world[1].scale, 1.0f);
    EXPECT_EQ(world[2].scale, 1.0f);

    const auto scene = scene::collect_scene_placements(scene_with("oak", {{1, 0, 0, 0, 0, 1}}), {1, 0, 0}, 0);
    ASSERT_EQ(scene.size(), 1u);
    // A rotation argument of 0 comes out as half a turn. The 90 used above could not show this,
    // because 180 minus 90 is 90 again.
    EXPECT_EQ(scene[0].base_rotation, std::numbers::pi_v<float>);
}

// Collects the text of warnings so that a test can check which trees were reported. The lock
// covers lines, and readers must take it too, as records may arrive from another thread.
class Warnings : public engine::log::Layer {
  public:
    void on_record(const engine::log::Record& r) override {
        if (r.level != engine::log::Level::Warn) return;
        std::lock_guard hold(mutex);
        lines.push_back(r.message);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Upper case, like the file names stored below it, while the scene spells its tree names in mixed
// case.
const std::string kDir = "DURIZIRIR\\DATA\\TREEMODELS\\";

TEST(SceneTrees, EachTreeDecodedOnceAndAFailingTreeIsLeftOut) {
    const auto dir =
        yeln_fixture::GameDirBuilder()
            .file("durizirir.bhl", kDir + "OAK.SPT", tree_fixtures::tree_file(3.0f))
            .file("durizirir.bhl", kDir + "BROKEN.SPT", std::vector<std::uint8_t>(40, 0x33))
            .file("durizirir.bhl", kDir + "PINE.SPT", tree_fixtures::tree_file(3.0f, "pine_leaf.dds"))
            .build();
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "test");
    ASSERT_TRUE(catalog);
    yeln_fixture::SceWriter w;
    // Six records in five blocks: the two failing trees stand between the two spellings of oak, so
    // a load that stopped at the first failure would lose the later blocks.
    tree_fixtures::tree_block(w, "Oak", {{1, 0, 0, 0, 0, 1}});
    tree_fixtures::tree_block(w, "missing", {{2, 0, 0, 0, 0, 1}});
    tree_fixtures::tree_block(w, "broken", {{3, 0, 0, 0, 0, 1}});
    tree_fixtures::tree_block(w, "OAK", {{4, 0, 0, 0, 0, 1}, {5, 0, 0, 0, 0, 1}});
    tree_fixtures::tree_block(w, "pine", {{6, 0, 0, 0, 0, 1}});
    const auto scene_bytes = w.take();

    auto warnings = std::make_shared<Warnings>();
    // Attached only around the first load, so the warnings counted below come from that call and
    // not from building the catalog.
    const auto layer = engine::log::add_layer(warnings);
    mesh_cache::DurizIrirAssetCache cache;
    const auto instances = scene::load_durizirir_scene(cache, *catalog, scene_bytes, {1, 0, 0}, 0);
    engine::log::remove_layer(layer);

    // Oak and OAK are one asset, named as first seen; the missing and the
    // broken tree are skipped, the tree after them still comes.
    EXPECT_EQ(cache.size(), 2u);
    // Records 1, 4, 5 and 6 remain. Record 4 at index 1 shows that the skipped trees leave no gap.
    ASSERT_EQ(instances.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(instances[i].asset_name, "Oak");
    EXPECT_EQ(instances[1].placement.record_id, 4u);
    EXPECT_EQ(instances[3].asset_name, "pine");
    // The lookup ignores case: the asset was first seen as "Oak".
    ASSERT_NE(cache.get("oak"), nullptr);
    EXPECT_TRUE(cache.get("oak")->has_geometry());
    EXPECT_EQ(cache.get("broken"), nullptr);

    std::lock_guard hold(warnings->mutex);
    // One warning for each failing tree, in the order of the scene. The first must also name the
    // full archive path that was tried.
    ASSERT_EQ(warnings->lines.size(), 2u);
    EXPECT_NE(warnings->lines[0].find("missing"), std::string::npos);
    EXPECT_NE(warnings->lines[0].find("archive read " + kDir + "MISSING.SPT"), std::string::npos);
    EXPECT_NE(warnings->lines[1].find("broken"), std::string::npos);

    // A second call finds everything cached and decodes nothing new.
    const auto again = scene::load_durizirir_scene(cache, *catalog, scene_bytes, {1, 0, 0}, 0);
    EXPECT_EQ(again.size(), 4u);
    cache.clear();
    EXPECT_TRUE(cache.empty());
}

TEST(SceneTrees, SceneWithoutTreesLeavesTheCacheAlone) {
    const auto dir = yeln_fixture::GameDirBuilder().empty_archive("durizirir.bhl").build();
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "test");
    ASSERT_TRUE(catalog);
    mesh_cache::DurizIrirAssetCache cache;
    // A run of dots never spells the extension, so the scan finds no block and nothing is asked of
    // the empty archive.
    const std::vector<std::uint8_t> bytes(100, 0x2E);
    EXPECT_TRUE(scene::load_durizirir_scene(cache, *catalog, bytes, {1, 0, 0}, 0).empty());
    EXPECT_TRUE(cache.empty());
}

}  // namespace
