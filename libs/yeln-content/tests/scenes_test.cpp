/*
 * Exercises the parsers and predicates around scenes: ids and paths, zone names, coordinates,
 * portal rows and the PvP area of one scene. Several tests walk a table of inputs with the exact
 * value or message expected. The portal tests follow one path of data: portal_row makes a line of
 * text, parse_map_loading_portals turns text into rows or a single error, and PortalsCatalog
 * groups the rows by source scene. The result therefore has to be checked before the rows are
 * used. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "yeln_content/map_loading.hpp"
#include "yeln_content/portals.hpp"
#include "yeln_content/pvp.hpp"
#include "yeln_content/recovered_area_names.hpp"
#include "yeln_content/scenes.hpp"
#include "yeln_content/validation.hpp"

using namespace yeln_content;

TEST(Scenes, ReadsTheIdFromTheFilePartOfAPath) {
    struct Case {
        std::string_view path;
        std::optional<std::uint32_t> id;
    };
    // Both kinds of slash end the folder part, the extension is compared without case, and blanks
    // around the path are dropped. The name has to be an unsigned 32-bit number with an optional
    // plus sign, so `+100` gives 100, while `-1` and 4294967296 give nothing. A trailing backslash
    // leaves an empty file part and so no id.
    const Case cases[] = {
        {"MAP\\100.SCE", 100},        {"map/100.sce", 100},   {"  100.SCE  ", 100},
        {"C:\\game\\MAP\\+100.Sce", 100}, {"MAP\\4294967295.SCE", 4294967295u},
        {"MAP\\100.SCE\\", std::nullopt}, {"MAP\\100.BLK", std::nullopt}, {"MAP\\A100.SCE", std::nullopt},
        {"MAP\\-1.SCE", std::nullopt},  {"MAP\\.SCE", std::nullopt},    {"", std::nullopt},
        {"MAP\\4294967296.SCE", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(scenes::get_scene_id_from_scene_path(c.path), c.id) << c.path;
    // The written form is upper case with a backslash and no padding zeros, so 0 becomes a single
    // digit.
    EXPECT_EQ(scenes::format_scene_path(100), "MAP\\100.SCE");
    EXPECT_EQ(scenes::format_scene_path(0), "MAP\\0.SCE");
}

TEST(Scenes, ReconcilesAnIdWithAPath) {
    using scenes::SceneIdentity;
    EXPECT_EQ(scenes::normalize_scene_identity(10300, "MAP\\10300.SCE").value(),
              (SceneIdentity{"MAP\\10300.SCE", 10300}));
    // A path without a readable id is no error as long as an id is given; it is replaced by the
    // path formed from that id.
    EXPECT_EQ(scenes::normalize_scene_identity(10300, "town.dat").value(), (SceneIdentity{"MAP\\10300.SCE", 10300}));
    // The path alone is enough, but it is rewritten: `+7` comes back as 7 in both fields.
    EXPECT_EQ(scenes::normalize_scene_identity(std::nullopt, "MAP\\+7.SCE").value(), (SceneIdentity{"MAP\\7.SCE", 7}));

    // Two ids that differ are refused, so neither silently wins. The lower-case path with a
    // forward slash shows that numbers are compared, not path texts.
    auto mismatch = scenes::normalize_scene_identity(10300, "map/10400.sce");
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error().message(), "Invalid value: Scene ID mismatch: ID was 10300, but path implied 10400");
    // An absent path and one without an id end in the same error. text() gives it without the
    // `Invalid value: ` prefix that message() puts in front above.
    for (auto path : {std::optional<std::string_view>{}, std::optional<std::string_view>{"town.dat"}}) {
        auto neither = scenes::normalize_scene_identity(std::nullopt, path);
        ASSERT_FALSE(neither);
        EXPECT_EQ(neither.error().kind(), ContentError::Kind::InvalidValue);
        EXPECT_EQ(neither.error().text(), "Neither Scene ID nor valid Scene Path was provided");
    }
}

TEST(ZoneNames, TableFallbacksAndNumberedNames) {
    using recovered_area_names::get_zone_name_for_scene;
    EXPECT_EQ(get_zone_name_for_scene(10300), "Skarabare");
    EXPECT_EQ(get_zone_name_for_scene(13800), "Element Corridor");
    // This scene gets a zone name although recovered_area_name below has none for it, so the zone
    // lookup draws on more than that function before it falls back to `Scene` and the number, as
    // it does for 12.
    EXPECT_EQ(get_zone_name_for_scene(20100), "Element Corridor");
    EXPECT_EQ(get_zone_name_for_scene(10), "SummonQuest MOBInfo");
    EXPECT_EQ(get_zone_name_for_scene(90038), "Broken Void");
    EXPECT_EQ(get_zone_name_for_scene(12), "Scene 12");
    EXPECT_EQ(get_zone_name_for_scene(4294967295u), "Scene 4294967295");
    EXPECT_FALSE(recovered_area_names::recovered_area_name(20100));
    EXPECT_EQ(recovered_area_names::recovered_area_name(90020), "Yuni' House");
}

TEST(Coordinates, OnlyFiniteValuesPass) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Size is not limited, so 1e30 passes.
    EXPECT_TRUE(validation::validate_coordinates(1e30f, -1e30f, 0));
    // Each triple puts its bad value in a different place, so dropping the check of x, y or z
    // would fail one of them.
    for (auto [x, y, z] : {std::tuple{0.f, nan, 0.f}, std::tuple{inf, 0.f, 0.f}, std::tuple{0.f, 0.f, -inf}}) {
        auto r = validation::validate_coordinates(x, y, z);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "Invalid value: Coordinates must be finite");
    }
}

namespace {
// Makes a row of exactly 13 columns. The letters in columns 8 and 9 show that these are not read
// as numbers. The trigger corners are (10, 20) and (5, 30), so x is out of order and z is not.
std::string portal_row(std::string_view source = "100", std::string_view yaw = "90") {
    return std::string(source) + ",1.5,2,200,3,4," + std::string(yaw) + ",x,y,10,20,5,30";
}
}  // namespace

TEST(MapLoadingPortals, ReadsRowsWithSortedTriggerCorners) {
    // The second row has blanks around its fields, the float forms `.5`, `2e3`, `nan` and `inf`,
    // two empty columns and a fourteenth one that is ignored. The comment and the blank line give
    // no rows.
    const std::string text = "# portals\r\n\r\n" + portal_row() + "\r\n 100 , -1 , .5 , 300 , 2e3 , nan , inf , , , 1 , 1 , 1 , 1 , extra\n";
    auto rows = map_loading::parse_map_loading_portals(text);
    ASSERT_TRUE(rows) << rows.error().message();
    ASSERT_EQ(rows->size(), 2u);
    const auto& a = (*rows)[0];
    EXPECT_EQ(a.sourceSceneId, 100u);
    EXPECT_EQ(a.sourceX, 1.5f);
    EXPECT_EQ(a.targetSceneId, 200u);
    EXPECT_EQ(a.targetYawDegrees, 90.f);
    // Min and max are taken for x and z separately, so (10, 20) and (5, 30) become (5, 20) and
    // (10, 30).
    EXPECT_EQ(a.triggerMinX, 5.f);
    EXPECT_EQ(a.triggerMinZ, 20.f);
    EXPECT_EQ(a.triggerMaxX, 10.f);
    EXPECT_EQ(a.triggerMaxZ, 30.f);
    const auto& b = (*rows)[1];
    EXPECT_EQ(b.sourceZ, 0.5f);
    EXPECT_EQ(b.targetX, 2000.f);
    // NaN is unequal to itself, so EXPECT_EQ could not confirm it.
    EXPECT_TRUE(std::isnan(b.targetZ));
    EXPECT_TRUE(std::isinf(b.targetYawDegrees));

    auto empty = map_loading::parse_map_loading_portals("# only a comment\n\n");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(MapLoadingPortals, NanTriggerCornerYieldsToTheOther) {
    // The start corner is (NaN, 4) and the end corner (7, NaN). The number that is left serves as
    // both min and max, as with fmin and fmax; a plain `a < b ? a : b` could give NaN, depending
    // on the order of its operands.
    auto rows = map_loading::parse_map_loading_portals("1,0,0,2,0,0,0,,,NaN,4,7,nan\n");
    ASSERT_TRUE(rows);
    const auto& r = rows->front();
    EXPECT_EQ(r.triggerMinX, 7.f);
    EXPECT_EQ(r.triggerMaxX, 7.f);
    EXPECT_EQ(r.triggerMinZ, 4.f);
    EXPECT_EQ(r.triggerMaxZ, 4.f);
}

TEST(MapLoadingPortals, FirstBadLineFailsTheWholeFile) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"#\n\n1,2,3,4,5,6,7,8,9,10,11,12\n",
         "Parse error: Malformed portal row at line 3: expected at least 13 columns, found 12"},
        {portal_row("100", "abc"), "Invalid value: Invalid targetYawDegrees at line 1: invalid float literal"},
        {portal_row("-1"), "Invalid value: Invalid sourceSceneId at line 1: invalid digit found in string"},
        {portal_row(""), "Invalid value: Invalid sourceSceneId at line 1: cannot parse integer from empty string"},
        {portal_row("4294967296"),
         "Invalid value: Invalid sourceSceneId at line 1: number too large to fit in target type"},
        {portal_row() + "\n1,,0,2,0,0,0,,,0,0,0,0",
         "Invalid value: Invalid sourceX at line 2: cannot parse float from empty string"},
        {"1,0,0,2,0,0,0,,,0,0,0,z", "Invalid value: Invalid triggerEndZ at line 1: invalid float literal"},
    };
    for (const auto& c : cases) {
        auto r = map_loading::parse_map_loading_portals(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().message(), c.message);
    }
}

TEST(PortalsCatalog, GroupsRowsBySourceSceneInInputOrder) {
    // The yaw marks the rows: 1 and 2 belong to scene 5 and have a row of scene 6 between them, so
    // a changed order within the group would show.
    auto rows = map_loading::parse_map_loading_portals(portal_row("5", "1") + "\n" + portal_row("6") + "\n" +
                                                       portal_row("5", "2"));
    ASSERT_TRUE(rows);
    const portals::PortalsCatalog catalog(*rows);
    const auto five = catalog.get_portals_for_scene(5);
    ASSERT_EQ(five.size(), 2u);
    EXPECT_EQ(five[0].targetYawDegrees, 1.f);
    EXPECT_EQ(five[1].targetYawDegrees, 2.f);
    EXPECT_EQ(catalog.get_portals_for_scene(6).size(), 1u);
    // A scene without portals gives an empty range, not an error.
    EXPECT_TRUE(catalog.get_portals_for_scene(7).empty());
}

TEST(Arena, PointsInsideOnEdgesAndOutside) {
    struct Case {
        std::int32_t scene;
        float x, z;
        bool inside;
    };
    // Corners and edges count as inside. The halves 57.5 and 73.5 are exact in binary, so rounding
    // of the input cannot move that point off the edge. At z = 100 the border lies between x =
    // 46.2 and 46.4. NaN is outside, and so is an inside point when the scene is another one.
    const Case cases[] = {
        {10300, 57, 93, true},       {10301, 57, 93, false},  {10300, 68, 74, true},  // a corner
        {10300, 69, 74, false},      {10300, 57.5f, 73.5f, true},                      // on the first edge
        {10300, 46.4f, 100, true}, {10300, 46.2f, 100, false},   {10300, 40, 93, false},  {10300, 57, 120, false},
        {10300, std::numeric_limits<float>::quiet_NaN(), 93, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pvp::is_skarabare_pvp_position(c.scene, {c.x, 0, c.z}), c.inside) << c.scene << " " << c.x << "," << c.z;
    }
    const glm::vec3 in{57, 0, 93}, out{0, 0, 0};
    // The target's height of 5 makes no difference. The next two lines change only the target,
    // first its scene and then its position, and either is enough to forbid the attack.
    EXPECT_TRUE(pvp::can_same_realm_players_attack(10300, in, 10300, {60, 5, 100}));
    EXPECT_FALSE(pvp::can_same_realm_players_attack(10300, in, 10301, in));
    EXPECT_FALSE(pvp::can_same_realm_players_attack(10300, in, 10300, out));
}
