// Mounts from synthetic skeleton, clip and body files, their seat maths and
// the seat that keeps a rider on the mount's pose.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>
#include <yeln_fixture/act.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>

#include "../../catalog_fixture.hpp"
#include "../body_fixture.hpp"
#include "characters/npc_spawner/body_segments.hpp"
#include "characters/npc_spawner/mounts.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"

namespace {

using namespace yeln_fixture;
using namespace yeln_client::npc_spawner;
using yeln_client::runtime_thing_asset::AnimatedThingInstance;
using yeln_client::runtime_thing_asset::AnimatedThingPose;

const std::string FRAME = "MESH\\BEING\\MOUNT\\FRAME\\";

// Bip01 at the origin, the seat 1.5 above it.
std::vector<std::uint8_t> mount_skeleton(std::string seat = "Link_Ride01") {
    // The seat node is the child of Bip01 and so has index 1 in node order. Passing another name
    // gives a skeleton of the same shape in which no seat is found.
    TreeNode link = tree_node(std::move(seat));
    link.with_words(0.0f, 1.5f, 0.0f);
    return atf_node_tree_file({tree_node("Bip01", {link})});
}

struct Stage : body_fixture::BodyWorld {
    yeln_client_test::TestCatalog catalog;
    engine::Entity parent;

    // The base class is built first, so the world already exists when the parent is spawned into
    // it. Mounts are attached below that parent.
    explicit Stage(const std::map<std::string, std::vector<std::uint8_t>>& files)
        : catalog(yeln_client_test::catalog_of(files)), parent(world.spawn(engine::Transform{})) {}

    std::optional<SpawnedMount> spawn(std::string_view body, std::optional<std::string_view> texture = std::nullopt,
                                      std::optional<std::string_view> armor = std::nullopt) {
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        auto out = spawn_mount(commands, stores(), catalog.catalog, body, texture, armor,
                               parent);
        queue.apply(world);
        return out;
    }

    // Lists the drawn entities below the root in descendant order and skips those without a mesh.
    // The order matters to the callers, which expect the body's segments before the armour's.
    std::vector<std::string> segment_names(engine::Entity root) const {
        std::vector<std::string> out;
        for (engine::Entity e : world.descendants(root))
            if (world.get<engine::Mesh3d>(e)) out.push_back(world.get<engine::Name>(e)->name);
        return out;
    }
};

void expect_near(const glm::vec3& a, const glm::vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(MountSeatTransform, DecomposesTheSeatMatrixMirroredInX) {
    // A quarter turn about y carries +X to -Z, which is the axis_x expected in the "turned" case.
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0));
    glm::mat4 mirrored(1.0f);
    mirrored[0] = {-1, 0, 0, 0};
    // Zeroing the y column leaves no direction to normalise there. The scale must come out as 0 on
    // that axis while the rotation stays a valid unit quaternion.
    glm::mat4 collapsed = glm::translate(glm::mat4(1.0f), {1, 2, 3});
    collapsed[1] = glm::vec4(0.0f);
    struct Case {
        const char* what;
        glm::mat4 seat;
        float scale;
        glm::vec3 translation, axis_x, out_scale;
    };
    // The scale argument multiplies the translation alone: (1, 2, 3) at 2 becomes (2, 4, 6) while
    // the result's scale stays (-1, 1, 1). The x scale is negative in these cases except for the
    // all-zero matrix, and a seat that is already mirrored gives the same result as the identity.
    const std::vector<Case> cases{
        {"identity", glm::mat4(1.0f), 2.0f, {0, 0, 0}, {1, 0, 0}, {-1, 1, 1}},
        {"translation scales", glm::translate(glm::mat4(1.0f), {1, 2, 3}), 2.0f, {2, 4, 6}, {1, 0, 0}, {-1, 1, 1}},
        {"turned", turn, 1.0f, {0, 0, 0}, {0, 0, -1}, {-1, 1, 1}},
        {"scaled columns", glm::scale(glm::mat4(1.0f), {2, 3, 4}), 1.0f, {0, 0, 0}, {1, 0, 0}, {-2, 3, 4}},
        {"mirrored seat", mirrored, 1.0f, {0, 0, 0}, {1, 0, 0}, {-1, 1, 1}},
        {"collapsed column", collapsed, 1.0f, {1, 2, 3}, {1, 0, 0}, {-1, 0, 1}},
        {"all zero", glm::mat4(0.0f), 1.0f, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const engine::Transform t = mount_seat_transform(c.seat, c.scale);
        expect_near(t.translation, c.translation, c.what);
        expect_near(t.scale, c.out_scale, c.what);
        // The rotation is compared by where it sends the x axis, since a quaternion and its
        // negative describe the same turn and comparing components could fail on a correct result.
        expect_near(t.rotation * glm::vec3(1, 0, 0), c.axis_x, c.what);
        EXPECT_NEAR(glm::length(t.rotation), 1.0f, 1e-5f) << c.what;
    }
}

TEST(MountNames, ScaleAndArmourStems) {
    // Numbers 500 and 501 double the model, with case and surrounding spaces ignored. 50 and 5000
    // stay at 1, so the number has to match as a whole and not as a prefix.
    for (const auto& [stem, scale] : std::vector<std::pair<std::string, float>>{{"MOUNT_BODY500", 2.0f},
                                                                               {" mount_body501 ", 2.0f},
                                                                               {"MOUNT_BODY50", 1.0f},
                                                                               {"MOUNT_BODY5000", 1.0f},
                                                                               {"", 1.0f}})
        EXPECT_EQ(mount_body_model_scale(stem), scale) << stem;
    struct Case {
        std::string body;
        std::optional<std::string> given, armour;
    };
    // Without a given armour the body's number is reused, though 080 yields none. A given armour
    // wins over the body's number and is put in upper case; MOUNT007 is also widened to
    // MOUNT_ARMOR007, while ARMOR007 keeps its form.
    const std::vector<Case> cases{{"MOUNT_BODY131", std::nullopt, "MOUNT_ARMOR131"},
                                  {"MOUNT_BODY080", std::nullopt, std::nullopt},
                                  {"MOUNT_BODY131", "mount_armor007", "MOUNT_ARMOR007"},
                                  {"MOUNT_BODY131", "MOUNT007", "MOUNT_ARMOR007"},
                                  {"MOUNT_BODY131", "ARMOR007", "ARMOR007"}};
    for (const Case& c : cases) {
        std::optional<std::string_view> given;
        if (c.given) given = *c.given;
        EXPECT_EQ(mount_armor_stem(c.body, given), c.armour) << c.body << " / " << c.given.value_or("-");
    }
}

TEST(SpawnMount, BuildsTheBodyAndArmourUnderTheParentWithItsSeat) {
    // The number 500 ties the files together: skeleton, idle and run clips, body and armour are
    // all found from the one body name, which is passed in lower case below.
    Stage s({{FRAME + "MOUNT500.ATF", mount_skeleton()},
             {FRAME + "MOUNT500IDLE.ACT", body_fixture::still_clip()},
             {FRAME + "MOUNT500RUN.ACT", body_fixture::still_clip()},
             {"MESH\\BEING\\MOUNT\\BODY\\MOUNT_BODY500.ATM", body_fixture::box_part("m_body", 1.0f)},
             {"MESH\\BEING\\MOUNT\\ARMOR\\MOUNT_ARMOR500.ATM", body_fixture::box_part("m_armor", 1.0f)}});
    const auto mount = s.spawn("mount_body500");
    ASSERT_TRUE(mount);
    ASSERT_TRUE(mount->seat_node);
    EXPECT_EQ(*mount->seat_node, 1u);
    ASSERT_TRUE(mount->seat_pose);
    // The seat pose is in the skeleton's own units: it stays at 1.5 although the root is scaled by
    // 2. Code that places a rider has to apply the scale itself, as MountSeat does with its scale
    // member.
    expect_near(glm::vec3((*mount->seat_pose)[3]), {0, 1.5f, 0}, "seat pose");

    EXPECT_EQ(s.world.get<engine::Transform>(mount->root)->scale, glm::vec3(2.0f));
    EXPECT_NE(s.world.get<NpcVisualRoot>(mount->root), nullptr);
    EXPECT_EQ(s.world.get<engine::Name>(mount->root)->name, "MOUNT_mount_body500");
    EXPECT_EQ(s.world.get<AnimatedThingPose>(mount->root)->node_world_matrices.size(), 2u);
    const auto* set = s.world.get<MountAnimationSet>(mount->root);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->run);
    // A new mount starts idle even when it has a run clip, so its animation instance must point at
    // the idle asset.
    EXPECT_FALSE(set->running);
    EXPECT_EQ(s.clips.get(set->run->id())->name, "MOUNT_mount_body500_RUN");
    EXPECT_EQ(s.world.get<AnimatedThingInstance>(mount->root)->asset.id(), set->idle.id());

    EXPECT_EQ(s.segment_names(mount->root), (std::vector<std::string>{"NpcSeg_m_body_0", "NpcSeg_m_armor_0"}));
    const auto children = s.world.descendants(s.parent);
    EXPECT_NE(std::find(children.begin(), children.end(), mount->root), children.end());
}

TEST(SpawnMount, MissingFilesFallBackOrBuildNothing) {
    const std::string skeleton = FRAME + "MOUNT131.ATF";
    {
        // No clips: a rest-pose idle, no run; no armour file: the body alone.
        Stage s({{skeleton, mount_skeleton()}, {"MESH\\BEING\\MOUNT\\BODY\\MOUNT_BODY131.ATM", body_fixture::box_part("m_body", 1.0f)}});
        const auto mount = s.spawn("MOUNT_BODY131");
        ASSERT_TRUE(mount);
        const auto* set = s.world.get<MountAnimationSet>(mount->root);
        EXPECT_FALSE(set->run);
        // The idle built in place of a clip lasts 0.001 seconds, the length that
        // build_static_animation gives a pose without motion.
        EXPECT_NEAR(s.clips.get(set->idle.id())->clip_end, 0.001f, 1e-6f);
        EXPECT_EQ(s.segment_names(mount->root), std::vector<std::string>{"NpcSeg_m_body_0"});
        EXPECT_EQ(s.world.get<engine::Transform>(mount->root)->scale, glm::vec3(1.0f));
    }
    {
        // Body missing, armour present: the armour alone; no seat node: no seat.
        Stage s({{skeleton, mount_skeleton("saddle")}, {"MESH\\BEING\\MOUNT\\ARMOR\\MOUNT_ARMOR131.ATM", body_fixture::box_part("m_armor", 1.0f)}});
        const auto mount = s.spawn("MOUNT_BODY131");
        ASSERT_TRUE(mount);
        EXPECT_FALSE(mount->seat_node);
        EXPECT_FALSE(mount->seat_pose);
        EXPECT_EQ(s.segment_names(mount->root), std::vector<std::string>{"NpcSeg_m_armor_0"});
    }
    {
        // A skeleton with neither body nor armour has nothing to draw, so no mount is returned and
        // no mesh may be left behind in the store.
        Stage s({{skeleton, mount_skeleton()}});
        EXPECT_FALSE(s.spawn("MOUNT_BODY131"));
        EXPECT_TRUE(s.meshes.is_empty());
    }
    {
        // Three bytes do not decode as a skeleton. The body file is present, which shows that a
        // mount is refused without its skeleton even when there is something to draw.
        Stage s({{skeleton, {1, 2, 3}}, {"MESH\\BEING\\MOUNT\\BODY\\MOUNT_BODY131.ATM", body_fixture::box_part("m_body", 1.0f)}});
        EXPECT_FALSE(s.spawn("MOUNT_BODY131"));
    }
}

TEST(MountSeats, RidersFollowTheMountPoseUntilTheSeatIsOutOfRange) {
    engine::App app;
    app.add_systems(engine::Update, tick_mount_seats);
    auto& w = app.world();
    // The pose has two node matrices, so 0 and 1 are valid seats. The rider uses node 1 at scale 2
    // and lands on (2, 4, 6), with x mirrored as in mount_seat_transform.
    const engine::Entity mount =
        w.spawn(AnimatedThingPose{{glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), {1, 2, 3})}});
    const engine::Entity rider = w.spawn(engine::Transform{}, MountSeat{mount, 1, 2.0f});
    // Node 2 is the first index past the pose, and the next entity names a mount that has no pose
    // at all. Both must keep the transform they were spawned with.
    const engine::Entity stray = w.spawn(engine::Transform::from_xyz(7, 7, 7), MountSeat{mount, 2, 1.0f});
    const engine::Entity orphan = w.spawn(engine::Transform::from_xyz(5, 5, 5), MountSeat{rider, 0, 1.0f});
    app.update();
    EXPECT_EQ(w.get<engine::Transform>(rider)->translation, glm::vec3(2, 4, 6));
    EXPECT_EQ(w.get<engine::Transform>(rider)->scale, glm::vec3(-1, 1, 1));
    EXPECT_EQ(w.get<engine::Transform>(stray)->translation, glm::vec3(7, 7, 7));
    EXPECT_EQ(w.get<engine::Transform>(orphan)->translation, glm::vec3(5, 5, 5));
}

}  // namespace
