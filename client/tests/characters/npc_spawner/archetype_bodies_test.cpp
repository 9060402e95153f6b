// Monster and NPC bodies from synthetic skeleton, mesh and clip files.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <yeln_fixture/act.hpp>
#include <yeln_fixture/dds.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>

#include "../../catalog_fixture.hpp"
#include "../body_fixture.hpp"
#include "characters/npc_spawner/archetype_bodies.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "core/combat_feedback_anchor.hpp"
#include "core/nameplate_anchor.hpp"

namespace {

using namespace yeln_fixture;
using namespace yeln_client::npc_spawner;
using yeln_client::runtime_thing_asset::AnimatedThingInstance;
using yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset;

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// The head bone is optional so that a test can choose a skeleton with or without it.
std::vector<std::uint8_t> skeleton(bool head) {
    std::vector<TreeNode> children;
    if (head) children.push_back(tree_node("Bip01_Head").with_words(0.0f, 1.0f, 0.0f));
    return atf_node_tree_file({tree_node("Bip01", children)});
}

// Two sections, in this order: a body box from y 0 to 2, then a weapon box. The height of 2 feeds
// the feedback anchor check, and the order gives the pairs of hidden flags their meaning: body
// first, weapon second.
std::vector<std::uint8_t> body() {
    return atm_file(AtmSection{.name = "m_body", .geometry = box_geometry({-1, 0, -1}, {1, 2, 1})},
                    {AtmSection{.name = "m_wea01", .geometry = box_geometry({1, 0, 0}, {2, 1, 1})}});
}

std::vector<std::uint8_t> clip_with_windows() {
    ActFile act;
    act.nodes.push_back(act_node("Bip01").position_key(0, 0, 0, 0).position_key(48000, 0, 0, 0));
    // 4800 ticks come out as 1.0 in clip time, so the first window ends at 1.0 and the windows
    // that start at 9600 begin at 2.0.
    act.windows = std::vector<ActWindow>{{"idle", 0, 4800, 0, 0}, {"walk", 4800, 9600, 0, 0}};
    // Four more windows bring the count to six. Asking for "walk" is expected to play the window
    // at index 4, which is one of these and not the one named "walk" at index 1, so the list must
    // reach that far.
    for (int i = 2; i < 6; ++i) act.windows->push_back({"w", 9600, 14400, 0, 0});
    return act_file(act);
}

// One world with its asset stores and a catalog made from the given files. A test that needs
// untouched stores makes a new Stage.
struct Stage : body_fixture::BodyWorld {
    yeln_client_test::TestCatalog catalog;

    explicit Stage(const Files& files) : catalog(yeln_client_test::catalog_of(files)) {}

    template <class F>
    std::optional<engine::Entity> run(F&& spawn) {
        // Spawning through commands just queues the work. The returned root has no components to
        // read until the queue is applied, so that happens before the id is handed back.
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        auto root = spawn(commands, stores(), catalog.catalog);
        queue.apply(world);
        return root;
    }

    const RuntimeAnimatedThingAsset& asset(engine::Entity root) const {
        // Nothing is checked on the way: the root must be a built body whose clip asset is still
        // in the store.
        return *clips.get(world.get<AnimatedThingInstance>(root)->asset.id());
    }
    // Every drawn segment of the body: its mesh, texture and material.
    struct Drawn {
        engine::AssetId<engine::Mesh> mesh;
        std::optional<engine::AssetId<engine::Image>> texture;
        engine::AssetId<yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial> material;
    };
    std::vector<Drawn> drawn(engine::Entity root) const {
        std::vector<Drawn> out;
        // Entities without both a mesh and an animated material are skipped. The rest keep the
        // order of the descendants, which lets two bodies of one model be compared index by index.
        for (engine::Entity e : world.descendants(root)) {
            const auto* mesh = world.get<engine::Mesh3d>(e);
            const auto* material =
                world.get<engine::MeshMaterial3d<yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial>>(e);
            if (!mesh || !material) continue;
            std::optional<engine::AssetId<engine::Image>> texture;
            // A material that is not in the store, or has no colour texture, leaves the texture
            // empty instead of dropping the segment.
            if (const auto* m = materials.get(material->handle.id()); m && m->color_texture)
                texture = m->color_texture->id();
            out.push_back({mesh->handle.id(), texture, material->handle.id()});
        }
        return out;
    }
    std::vector<bool> segments_hidden(engine::Entity root) const {
        std::vector<bool> out;
        // Goes by the mesh alone and reads the visibility unchecked, so an entity with a mesh must
        // also have a visibility.
        for (engine::Entity e : world.descendants(root))
            if (world.get<engine::Mesh3d>(e)) out.push_back(*world.get<engine::Visibility>(e) == engine::Visibility::Hidden);
        return out;
    }
};

TEST(ArchetypeBodies, AMonsterWithoutAClipStandsInItsRestPoseWithItsAnchors) {
    // There is no ACT file here, so the "run" asked for below has nothing to play and the body
    // must still be built.
    Stage s({{"MESH\\BEING\\MOB\\MOB_02000004.ATF", skeleton(true)}, {"MESH\\BEING\\MOB\\MOB_02000004.ATM", body()}});
    const auto root = s.run([](auto& commands, const auto& stores, const auto& catalog) {
        return spawn_mob_archetype(commands, stores, catalog, "MOB_02000004", "", {1, 2, 3}, 0.5f, "run", false);
    });
    ASSERT_TRUE(root);
    EXPECT_EQ(s.world.get<engine::Name>(*root)->name, "MOB_MOB_02000004");
    const auto* t = s.world.get<engine::Transform>(*root);
    EXPECT_EQ(t->translation, glm::vec3(1, 2, 3));
    EXPECT_EQ(t->scale, glm::vec3(0.23f));
    // The facing of 0.5 is a turn about y in radians, and a quaternion stores the sine of half the
    // angle: sin(0.25), about 0.247.
    EXPECT_NEAR(t->rotation.y, std::sin(0.25f), 1e-6f);
    EXPECT_NE(s.world.get<NpcVisualRoot>(*root), nullptr);

    const auto& asset = s.asset(*root);
    EXPECT_EQ(asset.name, "MOB_MOB_02000004");
    // Without a clip the play range is 0.001 long, so it is short but not empty.
    EXPECT_NEAR(asset.clip_end, 0.001f, 1e-6f);
    ASSERT_EQ(asset.mesh_groups.size(), 2u);
    EXPECT_EQ(asset.mesh_groups[0].texture_name, "MOB_0200000400");  // an empty stem counts as none

    const auto* feedback = s.world.get<yeln_client::combat_feedback::CombatFeedbackAnchor>(*root);
    ASSERT_NE(feedback, nullptr);
    // The anchor sits at 0.62 of the body's height: 0.62 * 2 = 1.24, with the 2 coming from the
    // body box.
    EXPECT_NEAR(feedback->offset.y, 0.62f * 2.0f, 1e-5f);
    const auto* nameplate = s.world.get<yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor>(*root);
    ASSERT_NE(nameplate, nullptr);
    EXPECT_EQ(nameplate->anchor, *root);
    // A monster never shows its own weapon submesh.
    EXPECT_EQ(s.segments_hidden(*root), (std::vector<bool>{false, true}));
}

TEST(ArchetypeBodies, AnNpcPlaysItsClipAndShowsWeaponsOnlyWhenAsked) {
    const Files files{{"MESH\\BEING\\NPC\\GUARD.ATF", skeleton(false)},
                      {"MESH\\BEING\\NPC\\GUARD.ATM", body()},
                      {"MESH\\BEING\\NPC\\GUARD.ACT", clip_with_windows()}};
    // Leaving the choice open must act like false: the weapon segment is hidden unless true is
    // passed. The body segment is visible in all three cases.
    for (const auto& [show, hidden] : std::vector<std::pair<std::optional<bool>, std::vector<bool>>>{
             {std::nullopt, {false, true}}, {false, {false, true}}, {true, {false, false}}}) {
        Stage s(files);
        const auto root = s.run([&](auto& commands, const auto& stores, const auto& catalog) {
            return spawn_npc_archetype(commands, stores, catalog, "GUARD", std::nullopt, {}, show, {}, 0.0f);
        });
        ASSERT_TRUE(root);
        EXPECT_EQ(s.segments_hidden(*root), hidden);
        // Unlike the monster's root above, this one carries no nameplate anchor.
        EXPECT_EQ(s.world.get<yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor>(*root), nullptr);
        EXPECT_NEAR(s.asset(*root).clip_end, 1.0f, 1e-5f);  // the first window
        EXPECT_EQ(s.asset(*root).mesh_groups[0].texture_name, "GUARD00");
    }
}

TEST(ArchetypeBodies, MissingOrBrokenFilesBuildNothing) {
    // In order: no skeleton, no mesh, an unreadable skeleton, an unreadable mesh. In the second
    // and fourth the skeleton itself is good, so a failure after that step is covered too.
    const std::vector<Files> cases{{{"MESH\\BEING\\MOB\\MOB_1.ATM", body()}},
                                   {{"MESH\\BEING\\MOB\\MOB_1.ATF", skeleton(true)}},
                                   {{"MESH\\BEING\\MOB\\MOB_1.ATF", {0, 1}}, {"MESH\\BEING\\MOB\\MOB_1.ATM", body()}},
                                   {{"MESH\\BEING\\MOB\\MOB_1.ATF", skeleton(true)}, {"MESH\\BEING\\MOB\\MOB_1.ATM", {9}}}};
    for (const Files& files : cases) {
        Stage s(files);
        EXPECT_FALSE(s.run([](auto& commands, const auto& stores, const auto& catalog) {
            return spawn_mob_archetype(commands, stores, catalog, "MOB_1", std::nullopt, {}, 0.0f, std::nullopt, false);
        }));
        // A failed build must not leave a clip asset behind, since no entity would ever refer to
        // it.
        EXPECT_TRUE(s.clips.is_empty());
    }
}

std::vector<std::uint8_t> red_texture() {
    // The masks put red in the lowest byte and alpha in the highest, so the bytes 255, 0, 0, 255
    // are one opaque red pixel.
    const auto header = rgb_header(1, 1, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, true);
    return dds_file(header, std::vector<std::uint8_t>{255, 0, 0, 255});
}

TEST(ArchetypeBodies, MonstersOfOneModelShareItsBuiltAssetsButEachHasItsOwnMaterialsAndPose) {
    Stage s({{"MESH\\BEING\\MOB\\MOB_02000004.ATF", skeleton(true)},
             {"MESH\\BEING\\MOB\\MOB_02000004.ATM", body()},
             {"MESH\\BEING\\MOB\\MOB_02000004.ACT", clip_with_windows()},
             {"MESH\\BEING\\TEX\\MOB_0200000400.DDS", red_texture()}});
    // The cache belongs to the caller and is passed by pointer, so it outlives the single spawns
    // that share it.
    BodyAssetCache shared;
    const auto spawn = [&](std::optional<std::string_view> action, BodyAssetCache* cache, glm::vec3 at) {
        return s.run([&](auto& commands, const auto& stores, const auto& catalog) {
            return spawn_mob_archetype(commands, stores, catalog, "MOB_02000004", std::nullopt, at, 0.0f, action,
                                       false, cache);
        });
    };
    const auto first = spawn("idle", &shared, {1, 0, 1});
    const auto second = spawn("idle", &shared, {5, 0, 5});
    ASSERT_TRUE(first && second);
    // The counter goes up when a body is built, not when one is found, so two spawns with one
    // build mean the second came from the cache.
    EXPECT_EQ(shared.builds(), 1u) << "the second monster loads nothing";
    EXPECT_EQ(s.clips.len(), 1u);
    EXPECT_EQ(s.world.get<AnimatedThingInstance>(*first)->asset.id(),
              s.world.get<AnimatedThingInstance>(*second)->asset.id());
    const auto a = s.drawn(*first), b = s.drawn(*second);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].mesh, b[i].mesh);
        // Both textures must exist before their ids are compared, because reading an empty
        // optional is undefined.
        ASSERT_TRUE(a[i].texture && b[i].texture);
        EXPECT_EQ(*a[i].texture, *b[i].texture) << "one decoded texture";
        // A material carries its own body's pose palette.
        EXPECT_NE(a[i].material, b[i].material);
    }
    // Taken after two spawns of one shared body, as the mark that the unshared copy further down
    // has to exceed.
    const std::size_t meshes = s.meshes.len(), images = s.images.len();
    // What each body keeps of its own is as it was: place, pose and anchors.
    EXPECT_EQ(s.world.get<engine::Transform>(*second)->translation, glm::vec3(5, 0, 5));
    EXPECT_NE(s.world.get<yeln_client::runtime_thing_asset::AnimatedThingPose>(*second), nullptr);
    EXPECT_NE(s.world.get<yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor>(*second), nullptr);
    EXPECT_NE(s.world.get<yeln_client::combat_feedback::CombatFeedbackAnchor>(*second), nullptr);
    EXPECT_EQ(s.segments_hidden(*second), (std::vector<bool>{false, true}));

    // Another clip window is another body: its play range is its own.
    const auto walking = spawn("walk", &shared, {});
    ASSERT_TRUE(walking);
    EXPECT_EQ(shared.builds(), 2u);
    // Index 4 starts at tick 9600, so this body starts at 2.0 while the idle one still starts at
    // 0.
    EXPECT_NEAR(s.asset(*walking).clip_start, s.asset(*walking).animation.action_windows[4].start_time, 1e-6f);
    EXPECT_NEAR(s.asset(*first).clip_start, 0.0f, 1e-6f);

    // Without the shared store (the portrait studios relight their own copy) a body builds its own.
    const auto own = spawn("idle", nullptr, {});
    ASSERT_TRUE(own);
    EXPECT_NE(s.world.get<AnimatedThingInstance>(*own)->asset.id(),
              s.world.get<AnimatedThingInstance>(*first)->asset.id());
    EXPECT_GT(s.meshes.len(), meshes);
    EXPECT_GT(s.images.len(), images);

    // A model the archives lack is not kept: nothing to share, and it is tried as asked.
    EXPECT_FALSE(s.run([&](auto& commands, const auto& stores, const auto& catalog) {
        return spawn_mob_archetype(commands, stores, catalog, "MOB_09999999", std::nullopt, {}, 0.0f, "idle", false,
                                   &shared);
    }));
    // Still the idle and the walking body. The failed model left no entry, and the uncached copy
    // was never offered to the cache.
    EXPECT_EQ(shared.size(), 2u);
}

// The bodies are empty because the cache's bookkeeping depends on the keys and the order of use,
// not on the contents.
TEST(BodyAssetCache, PastItsBoundTheLeastRecentlyUsedBodyIsLetGo) {
    BodyAssetCache cache;
    // Fills the cache exactly to its bound, with "body 0" as the oldest entry and nothing let go
    // yet.
    for (std::size_t i = 0; i < MAX_SHARED_BODIES; ++i) cache.keep("body " + std::to_string(i), PreparedBody{});
    // A lookup counts as use and changes the order, so find is not a plain read. After this, "body
    // 1" is the oldest.
    ASSERT_NE(cache.find("body 0"), nullptr);  // used again: now the newest
    // One entry over the bound pushes out one other, and the size stays at the maximum. Letting go
    // by age of insertion would have dropped "body 0" instead.
    cache.keep("one more", PreparedBody{});
    EXPECT_EQ(cache.size(), MAX_SHARED_BODIES);
    EXPECT_NE(cache.find("body 0"), nullptr);
    EXPECT_EQ(cache.find("body 1"), nullptr) << "the least recently used went";
    EXPECT_NE(cache.find("one more"), nullptr);
}

}  // namespace
