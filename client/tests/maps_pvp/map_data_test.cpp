// The map pictures' fallbacks on an in-memory catalog, scene ids, map points,
// the coordinate readout, display names and the map state.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "maps_pvp/map_data.hpp"

using namespace yeln_client::dfm_gameplay_map_ui;

namespace {

// A catalog of named files that counts its reads; the decoder accepts any
// bytes except "bad".
struct FakeArchive {
    // Keys are matched exactly, including case. The case with the lower-case extension relies on
    // this, because only a lookup with that spelling finds the file.
    std::map<std::string, std::string> files;
    // Holds each path asked for, in order, whether or not the file exists, so failed attempts can
    // be counted too.
    std::vector<std::string> reads;
    // The returned function keeps a pointer to this archive. The archive must therefore outlive it
    // and stay where it is in memory.
    GameFileReader reader() {
        return [this](std::string_view path) -> std::optional<FileBytes> {
            reads.emplace_back(path);
            const auto it = files.find(std::string(path));
            if (it == files.end()) return std::nullopt;
            return FileBytes(it->second.begin(), it->second.end());
        };
    }
};

// Makes an image one pixel high and as many pixels wide as the file has bytes. The width thus
// tells which file was decoded: "ccc" gives 3, "dddd" gives 4.
DdsDecoder fake_decoder() {
    return [](const FileBytes& bytes, ImageStore& images, std::string_view) -> std::optional<ImageHandle> {
        if (std::string(bytes.begin(), bytes.end()) == "bad") return std::nullopt;
        const auto w = static_cast<std::uint32_t>(bytes.size());
        return images.add(engine::Image::from_rgba8(w, 1, std::vector<std::uint8_t>(w * 4, 255)));
    };
}

}  // namespace

TEST(MapTextures, SceneMapsFallBackThroughTheirFoldersAndMissesAreRememberedOnce) {
    struct Case {
        const char* name;
        std::uint32_t scene;
        std::map<std::string, std::string> files;
        std::optional<std::size_t> expected_size;  // the decoded image's marker, none: no map
        const char* warning;
    };
    // File contents differ in length within a case, so the expected size proves which path won. In
    // the first case both folders have the map, and a width of 1 means MAP was taken before
    // MAPDATA's "bb". In the fourth, "bad" fails to decode and the search goes on to "ee", width
    // 2.
    const Case cases[] = {
        {"upper-case MAP first", 10300, {{"MAP\\10300.DDS", "a"}, {"MAPDATA\\10300.DDS", "bb"}}, 1, nullptr},
        {"lower-case extension", 10300, {{"MAP\\10300.dds", "ccc"}}, 3, nullptr},
        {"MAPDATA last", 10500, {{"MAPDATA\\10500.DDS", "dddd"}}, 4, nullptr},
        {"undecodable moves on", 10500, {{"MAP\\10500.DDS", "bad"}, {"MAPDATA\\10500.DDS", "ee"}}, 2, nullptr},
        {"30401 shows 30400's map", 30401, {{"MAP\\30400.DDS", "fffff"}}, 5, nullptr},
        {"30401 missing names 30401", 30401, {}, std::nullopt, "No gameplay map texture found for scene 30401"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeArchive archive{c.files, {}};
        ImageStore images;
        DfmGameplayMapTextureCache cache;
        // Created anew for each case, like the cache and the archive, so the counts below start at
        // zero and no case profits from an earlier one.
        engine::log::Capture logs;
        const auto first = load_map_texture(c.scene, archive.reader(), fake_decoder(), images, cache);
        // Asserted, because the width check below dereferences both optionals.
        ASSERT_EQ(first.has_value(), c.expected_size.has_value());
        if (first) {
            EXPECT_EQ(images.get(first->id())->width, *c.expected_size);
            // Scene 30401 takes its picture from 30400's file, yet the entry has to be stored
            // under 30401, or the next request for it would search again.
            EXPECT_TRUE(cache.scene_maps.contains(c.scene)) << "kept under the asked scene";
        }
        if (c.warning) EXPECT_EQ(logs.count_containing(c.warning), 1u);
        // A second request reads nothing and says nothing new.
        const auto reads = archive.reads.size();
        // Uses the same cache as the first call. For a missing map this shows that the failure is
        // remembered as well, since neither the read count nor the warning count may grow.
        const auto again = load_map_texture(c.scene, archive.reader(), fake_decoder(), images, cache);
        EXPECT_EQ(again.has_value(), first.has_value());
        EXPECT_EQ(archive.reads.size(), reads);
        if (c.warning) EXPECT_EQ(logs.count_containing(c.warning), 1u);
    }
    FakeArchive none;
    ImageStore images;
    DfmGameplayMapTextureCache cache;
    EXPECT_FALSE(load_map_texture(0, none.reader(), fake_decoder(), images, cache));
    // Having no map isn't enough for scene 0: it must be turned away before a single path is
    // tried.
    EXPECT_TRUE(none.reads.empty()) << "scene 0 names no map";
}

TEST(MapTextures, InterfaceSlotsTryFourFoldersAndWarnOnce) {
    // The file lies only in the last folder tried, so the list of reads shows the complete search
    // order.
    FakeArchive archive{{{"INTERFACEUPDATE\\GCMAPICON.DDS", "icons"}}, {}};
    ImageStore images;
    DfmGameplayMapTextureCache cache;
    // Its reader still refers to the archive above, so every load through this source adds to the
    // same list of reads.
    const MapTextureSource source{archive.reader(), fake_decoder()};
    ASSERT_TRUE(load_map_icon_atlas(source, images, cache));
    EXPECT_EQ(archive.reads, (std::vector<std::string>{"INTERFACE\\GCGENERAL\\GCMAPICON.DDS",
                                                        "INTERFACEUPDATE\\GCGENERAL\\GCMAPICON.DDS",
                                                        "INTERFACE\\GCMAPICON.DDS", "INTERFACEUPDATE\\GCMAPICON.DDS"}));
    engine::log::Capture logs;
    // Three rounds over two missing slots. Only the first round may read or warn; the other two
    // have to be answered from the cache.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(load_radar_frame(source, images, cache));
        EXPECT_FALSE(load_world_map_texture(true, source, images, cache));
    }
    EXPECT_EQ(logs.count_containing("No gameplay radar frame texture found"), 1u);
    EXPECT_EQ(logs.count_containing("No world map texture found: WORLDMAP01R.DDS"), 1u);
    // Four reads come from the icon atlas above, four from the radar frame and four from the world
    // map, 12 in all. Without remembered misses the loop alone would make 24.
    EXPECT_EQ(archive.reads.size(), 4u + 4u + 4u) << "each missing slot is looked for once";
}

TEST(MapPoints, SceneIdsPointsAndTheCoordinateText) {
    EXPECT_EQ(scene_id_of_path("MAP\\10300.SCE"), 10300u);
    // Lower case, a forward slash and a leading plus sign are all accepted.
    EXPECT_EQ(scene_id_of_path("map/+10100.sce"), 10100u);
    // Covers a name that isn't a number, a negative one, 4294967296, which is one more than 32
    // bits can hold, an empty name and an empty path. They all give 0, the id for which no map is
    // loaded.
    for (const char* bad : {"MAP\\LOGIN.SCE", "MAP\\-5.SCE", "MAP\\4294967296.SCE", "MAP\\.SCE", ""})
        EXPECT_EQ(scene_id_of_path(bad), 0u) << bad;
    // The point is made of x and z; the height of 50 is dropped. Each axis is clamped to 0..256,
    // so -3 becomes 0 and 300 becomes 256.
    EXPECT_EQ(map_point_of({-3.0f, 50.0f, 300.0f}), (std::array<double, 2>{0.0, 256.0}));
    struct Case {
        double x, z;
        const char* text;
    };
    // Values are clamped to the same range and rounded to whole numbers, halves upwards: 128.5
    // reads 129, where rounding to even would give 128. NaN reads as 0 instead of reaching the
    // text.
    const Case cases[] = {{128.5, 0.4, "129,0"}, {255.6, 256.0, "256,256"}, {-2.0, 999.0, "0,256"},
                          {std::nan(""), 12.49, "0,12"}};
    for (const auto& c : cases) EXPECT_EQ(coordinate_text(c.x, c.z), c.text);
}

TEST(MapState, TheTerrainNamesTheSceneAndOnePlayerMovesThePoint) {
    yeln_dfm::DfmResourceBundle bundle;
    // One name has spaces and a tab around it, which must be trimmed off; the other is nothing but
    // blanks and must count as no name.
    bundle.sections["FORMPROTECTSTONE"] = {{10300, "  Green Field \t"}, {10500, "   "}};
    const std::string world = "MAP\\10300.SCE", hills = "MAP\\10500.SCE", odd = "MAP\\LOGIN.SCE";
    DfmMapState state;
    state = next_map_state(state, &world, glm::vec3{-3.0f, 7.0f, 300.0f}, bundle);
    EXPECT_EQ(state.scene_id, 10300u);
    EXPECT_EQ(state.scene_name, "Green Field");
    EXPECT_EQ(state.player_map_position, (std::array<double, 2>{0.0, 256.0}));
    // No single player: the point stays; no terrain: nothing changes.
    state = next_map_state(state, &hills, std::nullopt, bundle);
    EXPECT_EQ(state.scene_name, "Forest Hunting Ground") << "blanks fall back to the zone name";
    EXPECT_EQ(state.player_map_position, (std::array<double, 2>{0.0, 256.0}));
    // Without a terrain path the state comes back unchanged even though a player position is
    // passed, so the point doesn't move either.
    EXPECT_EQ(next_map_state(state, nullptr, glm::vec3{1.0f}, bundle), state);
    // A language switch renames the scene it stays in.
    bundle.sections["FORMPROTECTSTONE"][10500] = "Hautes Collines";
    // While the scene stays the same, the name isn't looked up again and the new text has no
    // effect; the extra true on the next line forces the lookup. Neither result is stored, so both
    // calls start from the same state.
    EXPECT_EQ(next_map_state(state, &hills, std::nullopt, bundle).scene_name, "Forest Hunting Ground");
    EXPECT_EQ(next_map_state(state, &hills, std::nullopt, bundle, true).scene_name, "Hautes Collines");
    // LOGIN holds no number, so the scene id becomes 0 and the name a fixed text, not the previous
    // scene's name.
    state = next_map_state(state, &odd, glm::vec3{1.0f}, bundle);
    EXPECT_EQ(state.scene_id, 0u);
    EXPECT_EQ(state.scene_name, "Unknown Region");
}
