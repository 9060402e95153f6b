// The sample's bodies against the nameplate rules: the head anchor that the
// body spawners compute from a skeleton's rest pose stands over the head and
// hair, and an NPC in a player's body is lower than its plate hangs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_thing/decoder.hpp>
#include <yeln_thing/node_tree.hpp>

#include "../support/client_process.hpp"
#include "characters/npc_activation.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "core/nameplate_anchor.hpp"

namespace {

using yeln_thing::node_tree::DecodedThingNode;
using yeln_thing::types::DecodedThingMesh;

// Bodies and monsters stand in the world at this scale.
constexpr float WORLD_SCALE = 0.23f;

class SampleHeadAnchors : public ::testing::Test {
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

    static std::vector<DecodedThingNode> skeleton(const std::string& path) {
        const auto bytes = catalog_->read_file_by_path(path);
        EXPECT_TRUE(bytes) << path;
        if (!bytes) return {};
        auto tree = yeln_thing::node_tree::decode_atf_node_tree(*bytes);
        EXPECT_TRUE(tree) << path;
        return tree ? tree->nodes : std::vector<DecodedThingNode>{};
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
    // What the spawners put on a body: the offset above the head bone's rest place.
    static std::optional<glm::vec3> head_anchor(const std::vector<DecodedThingNode>& bones,
                                                const std::vector<DecodedThingMesh>& parts) {
        const auto bind = yeln_client::npc_spawner::build_body_bind_data(bones, parts);
        const auto head = bind.joint_map.find("Bip01_Head");
        if (head == bind.joint_map.end()) return std::nullopt;
        return yeln_client::dfm_nameplate_ui::nameplate_anchor_offset_from_rest_pose(bind.rest_matrices, head->second);
    }

    static test_support::TempDir* game_;
    static yeln_archive::catalog::LpqCatalog* catalog_;
};

test_support::TempDir* SampleHeadAnchors::game_ = nullptr;
yeln_archive::catalog::LpqCatalog* SampleHeadAnchors::catalog_ = nullptr;

TEST_F(SampleHeadAnchors, PlayerBodiesHangThePlateOverTheHairAndUnderAnNpcsPlate) {
    // The loopback NPC's parts (a male body) and a female body with long hair.
    struct Body {
        const char *skeleton, *body, *head, *hair;
    };
    const Body bodies[] = {{"PH1", "M_BODY13001", "M_HEAD10006", "M_HAIR10003"},
                           {"PH2", "M_BODY22001", "M_HEAD20006", "M_HAIR20006"}};
    const std::string root = "MESH\\BEING\\PLAYER\\";
    for (const auto& b : bodies) {
        SCOPED_TRACE(b.body);
        const std::vector<DecodedThingMesh> parts{mesh(root + "BODY\\" + b.body + ".ATM"),
                                                  mesh(root + "HEAD\\" + b.head + ".ATM"),
                                                  mesh(root + "HAIR\\" + b.hair + ".ATM")};
        const float top = top_of(parts);
        const auto anchor = head_anchor(skeleton(root + "FRAME\\" + b.skeleton + ".ATF"), parts);
        ASSERT_TRUE(anchor) << "no head bone";
        // Half a unit is a tenth of a metre in the world: the plate's lower edge clears the hair.
        EXPECT_GT(anchor->y, top + 0.5f) << "the plate over the face";
        EXPECT_LT(top * WORLD_SCALE + 0.1f, yeln_client::npc_activation::npc_nameplate_height({}))
            << "an NPC in this body wears its plate on its head";
    }
}

TEST_F(SampleHeadAnchors, TheMonstersPlateHangsOverItsBody) {
    const std::string base = "MESH\\BEING\\MOB\\MOB_01000001";
    const std::vector<DecodedThingMesh> parts{mesh(base + ".ATM")};
    const auto anchor = head_anchor(skeleton(base + ".ATF"), parts);
    ASSERT_TRUE(anchor) << "no head bone";
    EXPECT_GT(anchor->y, top_of(parts) + 0.3f);
}

}  // namespace
