// The route search over the map-loading table, the world map's info text,
// the travel press and automatic travel, on plain data.

#include <gtest/gtest.h>

#include <map>

#include "maps_pvp/world_map.hpp"

using namespace yeln_client::dfm_gameplay_map_ui;
using yeln_client::scene_portals::ScenePortal;

namespace {

// The table is parsed anew for each call, so no case can lean on links left over from another.
std::optional<std::uint32_t> hop(std::string_view table, std::uint32_t from, std::uint32_t to) {
    return next_route_hop(parse_route_table(table), from, to);
}

// Only the target scene and the place to walk to are filled in; the remaining fields keep their
// defaults.
ScenePortal portal_to(std::uint32_t scene, glm::vec3 at) {
    ScenePortal p;
    p.target_scene_id = scene;
    p.source_position = at;
    return p;
}

}  // namespace

TEST(RouteSearch, ShortestChainsOverOneWayLinksInLineOrder) {
    constexpr const char* CHAIN = "100,1,2,200\n200,3,4,300\n";
    struct Case {
        const char* table;
        std::uint32_t from, to;
        std::optional<std::uint32_t> next;
    };
    // From 100 to 300 the chain runs over 200, so the answer is the next scene, 200, and not the
    // goal. Links run one way, so 300 finds no way back to 100; a search from a scene to itself,
    // or from 0, gives no hop either. The two four-line tables hold the same links in a different
    // order: both chains to 400 have two hops, and the one whose first link is listed earlier
    // wins.
    const Case cases[] = {
        {CHAIN, 100, 300, 200},
        {CHAIN, 100, 200, 200},
        {CHAIN, 300, 100, std::nullopt},
        {CHAIN, 100, 100, std::nullopt},
        {CHAIN, 0, 300, std::nullopt},
        {"100,1,2,200\n100,1,2,300\n200,1,2,400\n300,1,2,400\n", 100, 400, 200},
        {"100,1,2,300\n100,1,2,200\n200,1,2,400\n300,1,2,400\n", 100, 400, 300},
        {"100,1,2,200\r\n200,1,2,100\r\n200,1,2,300\r\n", 100, 300, 200},  // a loop back is not walked twice
    };
    for (const auto& c : cases) EXPECT_EQ(hop(c.table, c.from, c.to), c.next) << c.table << c.from << "->" << c.to;
}

TEST(RouteSearch, BadLinesAreSkippedOneByOne) {
    // Only the last line yields a link. It shows that fields are trimmed, a leading plus is
    // accepted, the two middle fields need not be numbers and fields after the fourth are ignored.
    const auto graph = parse_route_table(
        "# 100,1,2,200\n"
        "100,1,2\n"
        "100,1,2,-200\n"
        "0,1,2,200\n"
        "100,1,2,0\n"
        "abc,1,2,200\n"
        "\n"
        "  100 , north gate , x , +200 , extra  \n");
    // Comparing the whole graph also proves that no skipped line left an empty entry behind.
    EXPECT_EQ(graph, (RouteGraph{{100, {200}}}));
}

TEST(RouteSearch, TheUpdateFolderHidesTheBaseTableAndIsReadOncePerRun) {
    // The update table exists but is empty, which differs from a missing file: it still hides the
    // base table's link from 100 to 200.
    std::map<std::string, std::string> files{{"CONFIGUPDATE\\MAPLOADING.TXT", ""},
                                             {"CONFIG\\MAPLOADING.TXT", "100,1,2,200\n"}};
    int reads = 0;
    // Each call is counted, even one that finds no file, so a vain try at a second path would show
    // up in the count.
    const GameFileReader read = [&](std::string_view path) -> std::optional<FileBytes> {
        ++reads;
        const auto it = files.find(std::string(path));
        if (it == files.end()) return std::nullopt;
        return FileBytes(it->second.begin(), it->second.end());
    };
    DfmWorldMapRoutes routes;
    EXPECT_EQ(next_world_map_route_hop(routes, read, 100, 200), std::nullopt) << "an empty update table wins";
    EXPECT_EQ(next_world_map_route_hop(routes, read, 100, 300), std::nullopt);
    // One read for two lookups: the base table was not tried after the update table was found, and
    // the second lookup reused what the first had kept in routes.
    EXPECT_EQ(reads, 1);
    files.erase("CONFIGUPDATE\\MAPLOADING.TXT");
    // A new object is needed to see the changed files, because the first one has already stored
    // its table.
    DfmWorldMapRoutes fresh;
    EXPECT_EQ(next_world_map_route_hop(fresh, read, 100, 200), 200u);
    files.clear();
    DfmWorldMapRoutes unreadable;
    EXPECT_EQ(next_world_map_route_hop(unreadable, read, 100, 200), std::nullopt);
}

TEST(WorldMapTravel, TheInfoTextAndThePressAgreeOnWhatAPortalReaches) {
    // The only portal leads to 10500, so a first hop of 10500 can be walked and one of 10700
    // cannot.
    const std::vector<ScenePortal> portals{portal_to(10500, {128, 0, 100})};
    // Current scene, a direct portal, a hop through a portal, a hop without a portal, nothing.
    EXPECT_EQ(world_map_info_text("Field", 10300, 10300, portals, std::nullopt), "Field is your current map.");
    EXPECT_EQ(world_map_info_text("Hills", 10500, 10300, portals, std::nullopt), "Travel to Hills.");
    EXPECT_EQ(world_map_info_text("Valley", 10100, 10300, portals, 10500u), "Travel to Valley.");
    EXPECT_EQ(world_map_info_text("Coast", 20000, 10300, portals, 10700u),
              "No travel route to Coast is available from here.")
        << "a route whose first hop has no portal here cannot be travelled";
    EXPECT_EQ(world_map_info_text("Coast", 20000, 10300, portals, std::nullopt),
              "No travel route to Coast is available from here.");

    EXPECT_EQ(travel_press(10300, 10300, portals, std::nullopt).kind, TravelPress::Kind::StopAndClose);
    const auto walk = travel_press(10100, 10300, portals, 10500u);
    EXPECT_EQ(walk.kind, TravelPress::Kind::Walk);
    // The walk goes to the source position of the portal to the first hop, 10500, although the
    // goal is 10100.
    EXPECT_EQ(walk.portal, glm::vec3(128, 0, 100));
    EXPECT_EQ(travel_press(10500, 10300, portals, std::nullopt).kind, TravelPress::Kind::Walk)
        << "without a route a direct portal still serves";
    EXPECT_EQ(travel_press(20000, 10300, portals, 10700u).kind, TravelPress::Kind::NoRoute);
}

TEST(WorldMapTravel, AutomaticTravelWalksHopByHopAndEndsOnArrival) {
    const RouteGraph graph = parse_route_table("10300,0,0,10500\n10500,0,0,10100\n");
    const auto hop_of = [&](std::uint32_t a, std::uint32_t b) { return next_route_hop(graph, a, b); };
    // The portal back to 10300 stands first on purpose: taking the first portal in the list would
    // walk the wrong way, so the step has to match the hop to 10100.
    const std::vector<ScenePortal> in_hills{portal_to(10300, {128, 0, 140}), portal_to(10100, {100, 0, 150})};
    const DfmWorldMapUiState walking{std::nullopt, 10100u, 10300u};

    // Arrived in the hills: the portal towards the valley is walked to once.
    auto step = auto_travel_step(walking, 10500, in_hills, hop_of, true);
    EXPECT_EQ(step.walk_to, glm::vec3(100, 0, 150));
    EXPECT_EQ(step.state.path_requested_scene, 10500u);
    // Feeding the returned state back in is what stops the repeat: it already names 10500 as the
    // scene a path was requested for.
    EXPECT_FALSE(auto_travel_step(step.state, 10500, in_hills, hop_of, true).walk_to) << "asked once per scene";
    // Portals not loaded yet, or no terrain: wait and retry.
    EXPECT_EQ(auto_travel_step(walking, 10500, {}, hop_of, true).state, walking);
    EXPECT_EQ(auto_travel_step(walking, 10500, in_hills, hop_of, false).state, walking);
    // No scene yet: nothing; arrival or no further hop: idle.
    EXPECT_EQ(auto_travel_step(walking, 0, in_hills, hop_of, true).state, walking);
    EXPECT_EQ(auto_travel_step(walking, 10100, in_hills, hop_of, true).state, DfmWorldMapUiState{});
    // Scene 20000 has no line in the table, so the travel ends, whereas a known hop whose portal
    // is not there yet keeps waiting.
    EXPECT_EQ(auto_travel_step(walking, 20000, in_hills, hop_of, true).state, DfmWorldMapUiState{});
    const DfmWorldMapUiState with_selection{10100u, 10100u, 10300u};
    EXPECT_EQ(auto_travel_step(with_selection, 10100, {}, hop_of, true).state.selected_scene, 10100u)
        << "the selection outlives the travel";
}
