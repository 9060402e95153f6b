// A player whose first mount has no model in the game directory: the pet
// window opens by its key, its ride page lists the mount, and the preview
// shows a stand-in figure where the model would stand, with one log line
// naming the missing file. Another player whom the server reports under the
// ground stands on it, his body on screen under his nameplate.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "journey.hpp"
#include "newcomer_run.hpp"
#include "shot_reader.hpp"

namespace {

// The preview studio's clear colour, sRGB (0.02, 0.04, 0.08), as 8-bit values.
constexpr screens_fixture::Rgb STUDIO_BACKGROUND{5, 10, 20};

bool near(const screens_fixture::Rgb& a, const screens_fixture::Rgb& b, int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

struct Preview {
    int left = 0, top = 0, right = -1, bottom = -1;  // the box of the studio's background
    std::size_t figure = 0;                          // pixels inside it that are neither background nor black
};

Preview find_preview(const screens_fixture::Shot& shot) {
    Preview p{static_cast<int>(shot.width), static_cast<int>(shot.height), -1, -1, 0};
    for (int y = 0; y < static_cast<int>(shot.height); ++y)
        for (int x = 0; x < static_cast<int>(shot.width); ++x)
            if (near(shot.at(x, y), STUDIO_BACKGROUND, 3)) {
                p.left = std::min(p.left, x);
                p.top = std::min(p.top, y);
                p.right = std::max(p.right, x);
                p.bottom = std::max(p.bottom, y);
            }
    for (int y = p.top; y <= p.bottom; ++y)
        for (int x = p.left; x <= p.right; ++x) {
            const auto c = shot.at(x, y);
            if (!near(c, STUDIO_BACKGROUND, 12) && c[0] + c[1] + c[2] > 90) ++p.figure;
        }
    return p;
}

TEST(BodiesJourney, AMountWithoutAModelIsPreviewedByAStandIn) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 30
keys N
wait_shown FORMPET.DFM
quick_click FORMPET.DFM btntab2
wait_caption FORMPET.DFM btnmount0 Shapeless Steed
quick_click FORMPET.DFM btnmount0
wait_frames 30
shot mount
)";
    journey::Options options;
    options.server.unknown_content = true;
    options.server.mount_roster = true;
    journey::Run run("bodies", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(19)) << run.stderr_text;

    const auto shot = screens_fixture::read_shot(run.shots / "mount.rgba");
    ASSERT_TRUE(shot);
    const Preview preview = find_preview(*shot);
    // The studio's picture is in the window (252 x 124 pixels)...
    ASSERT_GE(preview.right - preview.left, 200) << "no preview picture on screen";
    ASSERT_GE(preview.bottom - preview.top, 90);
    // ...and holds a figure, not only the background.
    EXPECT_GT(preview.figure, 300u) << "the preview is empty";
    EXPECT_EQ(run.count("the mount preview shows a stand-in"), 1u);
    EXPECT_EQ(run.count("MESH\\BEING\\MOUNT\\FRAME\\MOUNT900.ATF"), 1u) << "the missing file is named";
}

// A server that knows no terrain stores the spawn at height 0, under the
// sample's ground (2.4 there): the client raises its own player onto the
// ground, and the party companion the server puts beside him stood under it,
// only his nameplate showing. His body is where a click on him goes.
TEST(BodiesJourney, ACompanionReportedUnderTheGroundStandsOnIt) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_world Rowan
wait_frames 30
shot companion
click_world Rowan
)";
    journey::Options options;
    options.server.party_companion = true;
    options.accounts = [](yeln_test_game::GameServer& server) {
        screens_fixture::add_newcomer_with(server, [](auto& wanderer) { wanderer.spawn.y = 0.0f; });
    };
    journey::Run run("sunk-companion", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.played_all(script)) << run.stderr_text;

    const auto shot = screens_fixture::read_shot(run.shots / "companion.rgba");
    ASSERT_TRUE(shot);
    const auto chest = run.clicked_at("Rowan");
    ASSERT_TRUE(chest);
    const auto [x, y] = *chest;
    // Open grass left of him, between the two players.
    const screens_fixture::Rgb grass = shot->at(x - 100, y);
    EXPECT_GT(screens_fixture::pixels_unlike(*shot, x - 7, y - 7, 15, 15, grass), 150u)
        << "only grass where his chest should be, at " << x << ", " << y;
}

}  // namespace
