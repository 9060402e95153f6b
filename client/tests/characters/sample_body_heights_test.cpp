// The sample's bodies against the nameplate rules: a plate hangs 2.0 over a
// player's feet and 2.05 over an NPC's or a monster's, so every sample body
// must stand lower, or its plate covers its face; the quest markers, hung
// where the quest runtime hangs them, float clear over an NPC's plate. And a
// rider on the sample's horse, posed by the client's own pose solver on the
// horse's seat: it sits on the saddle with nothing of it in the horse's body.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_thing/decoder.hpp>

#include "../support/client_process.hpp"
#include "characters/npc_activation.hpp"
#include "characters/npc_spawner/body_segments.hpp"
#include "characters/npc_spawner/mounts.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "engine/transform/transform.hpp"
#include "quests/quest_markers.hpp"
#include "world_objects/thing_animation_system.hpp"
#include "world_objects/thing_gpu_animation_system.hpp"

namespace {

using yeln_thing::types::DecodedThingMesh;

// Bodies and monsters stand in the world at this scale.
constexpr float WORLD_SCALE = 0.23f;

class SampleBodies : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        game_ = new test_support::TempDir();
        const std::string make = std::string(YELN_SAMPLE_GAME_DIR_EXE) + " " + game_->path.string() + " > /dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0);
        auto loaded = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(game_->path, "sample");
        ASSERT_TRUE(loaded) << loaded.error().message();
        catalog_ = new yeln_archive::catalog::LpqCatalog(std::move(*loaded));
    }
    static void TearDownTestSuite() {
        delete catalog_;
        delete game_;
        catalog_ = nullptr;
        game_ = nullptr;
    }

    static DecodedThingMesh mesh(const std::string& path) {
        const auto bytes = catalog_->read_file_by_path(path);
        EXPECT_TRUE(bytes) << path;
        if (!bytes) return {};
        auto decoded = yeln_thing::decoder::decode_thing_mesh(*bytes);
        EXPECT_TRUE(decoded) << path;
        return decoded ? *decoded : DecodedThingMesh{};
    }
    static float top_of(const std::vector<DecodedThingMesh>& parts) {
        float top = 0.0f;
        for (const auto& part : parts)
            for (const auto& submesh : part.submeshes)
                for (std::size_t i = 1; i < submesh.positions.size(); i += 3) top = std::max(top, submesh.positions[i]);
        return top;
    }
    static test_support::TempDir* game_;
    static yeln_archive::catalog::LpqCatalog* catalog_;
};

test_support::TempDir* SampleBodies::game_ = nullptr;
yeln_archive::catalog::LpqCatalog* SampleBodies::catalog_ = nullptr;

// Where a plate hangs over the feet of a character whose anchor is not followed.
constexpr float PLAYER_PLATE_HEIGHT = 2.0f;

TEST_F(SampleBodies, EveryBodyStandsUnderItsPlate) {
    // The loopback NPC's parts (a male body), a female body with long hair and the monster.
    const std::string root = "MESH\\BEING\\PLAYER\\";
    struct Body {
        const char* name;
        std::vector<std::string> parts;
        float plate;
    };
    const Body bodies[] = {
        {"male",
         {root + "BODY\\M_BODY13001.ATM", root + "HEAD\\M_HEAD10006.ATM", root + "HAIR\\M_HAIR10003.ATM"},
         std::min(PLAYER_PLATE_HEIGHT, yeln_client::npc_activation::npc_nameplate_height({}))},
        {"female",
         {root + "BODY\\M_BODY22001.ATM", root + "HEAD\\M_HEAD20006.ATM", root + "HAIR\\M_HAIR20006.ATM"},
         PLAYER_PLATE_HEIGHT},
        {"monster", {"MESH\\BEING\\MOB\\MOB_01000001.ATM"}, 2.05f}};
    for (const auto& b : bodies) {
        SCOPED_TRACE(b.name);
        std::vector<DecodedThingMesh> parts;
        for (const auto& path : b.parts) parts.push_back(mesh(path));
        const float top = top_of(parts);
        EXPECT_GT(top, 0.0f) << "no body";
        // A tenth of a metre of air between the hair and the plate's lower edge.
        EXPECT_LT(top * WORLD_SCALE + 0.1f, b.plate) << "the plate over the face";
    }
}

// A skeleton with its parts, posed at the start of a clip: each submesh's
// vertices through the pose of the node it is bound to, as the GPU skins it.
struct PosedParts {
    std::vector<glm::mat4> pose;
    std::vector<yeln_client::runtime_thing_asset::RuntimeThingMeshGroup> groups;
    std::vector<glm::mat4> inverse_binds;
    std::vector<DecodedThingMesh> parts;
};

PosedParts posed(const yeln_archive::catalog::LpqCatalog& catalog, const std::string& skeleton_path,
                 const std::string& clip_path, std::vector<DecodedThingMesh> parts) {
    namespace ns = yeln_client::npc_spawner;
    PosedParts out;
    const auto atf = catalog.read_file_by_path(skeleton_path);
    EXPECT_TRUE(atf) << skeleton_path;
    if (!atf) return out;
    const auto tree = yeln_thing::node_tree::decode_atf_node_tree(*atf);
    EXPECT_TRUE(tree) << skeleton_path;
    auto clip = ns::read_act_clip(catalog, clip_path);
    EXPECT_TRUE(clip) << clip_path;
    if (!tree || !clip) return out;
    const auto bind = ns::build_body_bind_data(tree->nodes, parts);
    out.groups = ns::build_body_mesh_groups(parts, bind.joint_map);
    const auto asset = ns::build_runtime_asset("posed", std::move(*clip), bind.pose_nodes, bind.parent_indexes,
                                               out.groups, bind.inverse_bind_matrices, ns::ClipWindowChoice::First, 0);
    out.pose.assign(asset.nodes.size(), glm::mat4(1.0f));
    yeln_client::thing_gpu_animation_system::resolve_gpu_pose_for_nodes_into(asset, asset.nodes, {}, asset.clip_start,
                                                                             out.pose);
    out.inverse_binds = asset.inverse_bind_matrices;
    out.parts = std::move(parts);
    return out;
}

// Every vertex of the posed parts through `place`, with the submesh it belongs to.
template <class Visit>
void for_each_vertex(const PosedParts& p, const glm::mat4& place, Visit visit) {
    std::size_t group = 0;
    for (const auto& part : p.parts)
        for (const auto& submesh : part.submeshes) {
            const std::size_t node = p.groups.at(group++).node_index;
            const glm::mat4 m = place * p.pose.at(node) * p.inverse_binds.at(node);
            for (std::size_t i = 0; i + 2 < submesh.positions.size(); i += 3)
                visit(submesh.name,
                      glm::vec3(m * glm::vec4(submesh.positions[i], submesh.positions[i + 1], submesh.positions[i + 2], 1.0f)));
        }
}

// Each marker of the sample, spawned and posed as the quest runtime does over
// an NPC whose plate hangs at PLATE: a sign of a marker's size whose lowest
// point floats clear over the plate's lower edge, so the name and the head
// under it stay in view.
TEST_F(SampleBodies, QuestMarkerSignsFloatClearOverTheNpcsPlate) {
    namespace ats = yeln_client::animated_thing_spawner;
    namespace qr = yeln_client::quest_runtime;
    constexpr glm::vec3 PLATE{40.0f, 4.45f, 60.0f};
    const engine::Entity npc{7, 0};
    const yeln_client::net::server_event_apply::RemoteNpc record;
    const std::vector<qr::AnchorPoint> anchors{{npc, PLATE}};
    for (const auto kind : {yeln_protocol::quest::QuestNpcMarkerKind::Announce,
                            yeln_protocol::quest::QuestNpcMarkerKind::Proceed,
                            yeln_protocol::quest::QuestNpcMarkerKind::Finish}) {
        const std::string_view model = qr::marker_model(kind);
        SCOPED_TRACE(model);
        engine::World world;
        engine::Assets<engine::Mesh> meshes;
        engine::Assets<engine::StandardMaterial> standard;
        engine::Assets<engine::Image> images;
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        const glm::vec3 root_at = qr::quest_marker_root_position(npc, PLATE - glm::vec3(0, 2.05f, 0), record, anchors);
        const auto root = ats::spawn_single_legacy_animated_thing(commands, {meshes, standard, nullptr, nullptr, images},
                                                                  *catalog_, qr::quest_marker_request(model, root_at, {0.0f, 256.0f}));
        queue.apply(world);
        ASSERT_TRUE(root);
        yeln_client::thing_animation_system::tick_thing_animations(world, 0.0f, false);
        engine::propagate_transforms(world);
        glm::vec3 low(1e9f), high(-1e9f);
        for (auto [global, mesh] : engine::query<const engine::GlobalTransform&, const engine::Mesh3d&>(world)) {
            const auto* m = meshes.get(mesh.handle);
            const auto box = m ? m->compute_aabb() : std::nullopt;
            if (!box) continue;
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec3 local{corner & 1 ? box->max().x : box->min().x, corner & 2 ? box->max().y : box->min().y,
                                      corner & 4 ? box->max().z : box->min().z};
                const glm::vec3 p = global.transform_point(local);
                low = glm::min(low, p);
                high = glm::max(high, p);
            }
        }
        ASSERT_LT(low.y, high.y) << "nothing drawn";
        EXPECT_GT(low.y, PLATE.y + 0.3f) << "the sign reaches down to the plate or the head";
        EXPECT_GT(high.y - low.y, 0.3f) << "too small to read as a marker";
        EXPECT_LT(high.y - low.y, 1.0f) << "a card, not a sign";
    }
}

TEST_F(SampleBodies, ARiderSitsOnTheSaddleWithNothingOfItInTheHorse) {
    const std::string mount = "MESH\\BEING\\MOUNT\\";
    const auto horse = posed(*catalog_, mount + "FRAME\\MOUNT_HORSE01.ATF", mount + "FRAME\\MOUNT_HORSE01IDLE.ACT",
                             {mesh(mount + "BODY\\MOUNT_HORSE01.ATM")});
    ASSERT_FALSE(horse.pose.empty());
    // The horse's trunk, where a rider would hang through it: its body box without the neck.
    glm::vec3 low(1e9f), high(-1e9f);
    for_each_vertex(horse, glm::mat4(1.0f), [&](const std::string& submesh, glm::vec3 v) {
        if (submesh != "m_body") return;
        low = glm::min(low, v);
        high = glm::max(high, v);
    });
    const float back = high.y, belly = low.y;
    // The seat node's pose at the idle's start places the rider, as the body assembly does.
    std::optional<std::size_t> seat;
    const auto atf = yeln_thing::node_tree::decode_atf_node_tree(*catalog_->read_file_by_path(mount + "FRAME\\MOUNT_HORSE01.ATF"));
    for (std::size_t i = 0; i < atf->nodes.size(); ++i)
        if (atf->nodes[i].name == "link_ride01") seat = i;
    ASSERT_TRUE(seat);
    const glm::mat4 on_seat = yeln_client::npc_spawner::mount_seat_transform(horse.pose.at(*seat), 1.0f).compute_matrix();

    const std::string root = "MESH\\BEING\\PLAYER\\";
    struct Rider {
        const char* name;
        char gender;
        std::vector<std::string> parts;
        std::vector<std::string> seat_parts;  // the submeshes that sit on the saddle
    };
    const Rider riders[] = {
        {"the festival gown (a body costume)", '2',
         {root + "BODY\\M_BODY19001.ATM", root + "HEAD\\M_HEAD20006.ATM", root + "HAIR\\M_HAIR20006.ATM"},
         {"m_pants"}},
        {"trousers", '1',
         {root + "BODY\\M_BODY11002.ATM", root + "PANTS\\M_PANTS11002.ATM", root + "HAND\\M_HANDA11002.ATM",
          root + "HAND\\M_HANDB11002.ATM", root + "FOOT\\M_FOOTA11002.ATM", root + "FOOT\\M_FOOTB11002.ATM",
          root + "HEAD\\M_HEAD10006.ATM"},
         {"m_pants"}},
        {"a long skirt", '2',
         {root + "BODY\\M_BODY22001.ATM", root + "PANTS\\M_PANTS22001.ATM", root + "HEAD\\M_HEAD20006.ATM"},
         {"m_pants"}},
    };
    for (const Rider& r : riders) {
        SCOPED_TRACE(r.name);
        std::vector<DecodedThingMesh> parts;
        for (const auto& path : r.parts) parts.push_back(mesh(path));
        const std::string frame = root + "FRAME\\";
        const auto rider = posed(*catalog_, frame + "PH" + r.gender + ".ATF",
                                 frame + "PM" + r.gender + "01IDLE.ACT", std::move(parts));
        ASSERT_FALSE(rider.pose.empty());
        float seat_bottom = 1e9f;
        std::size_t inside = 0;
        std::string first_inside;
        for_each_vertex(rider, on_seat, [&](const std::string& submesh, glm::vec3 v) {
            if (std::ranges::find(r.seat_parts, submesh) != r.seat_parts.end()) seat_bottom = std::min(seat_bottom, v.y);
            // Over the trunk's footprint a rider's vertex stands on or above its back.
            const bool over = v.x > low.x && v.x < high.x && v.z > low.z && v.z < high.z;
            if (over && v.y < back - 0.01f && v.y > belly - 3.0f) {
                if (inside++ == 0) first_inside = submesh + " at y " + std::to_string(v.y);
            }
        });
        EXPECT_EQ(inside, 0u) << "rider vertices in or under the horse's body (back at " << back << ", belly at "
                              << belly << "), first: " << first_inside;
        // On the saddle, not floating over it.
        EXPECT_GE(seat_bottom, back - 0.01f);
        EXPECT_LT(seat_bottom, back + 0.3f);
    }
}

}  // namespace
