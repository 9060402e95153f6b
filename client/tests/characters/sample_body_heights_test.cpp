// The sample's bodies against the nameplate rules: a plate hangs 2.0 over a
// player's feet and 2.05 over an NPC's or a monster's, so every sample body
// must stand lower, or its plate covers its face.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_thing/decoder.hpp>

#include "../support/client_process.hpp"
#include "characters/npc_activation.hpp"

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

}  // namespace
