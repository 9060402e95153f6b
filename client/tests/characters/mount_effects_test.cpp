// Mount-born effect tables (their lines and encodings) and the one pass each
// new mount gets through the effect-spawner seam.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>

#include "../catalog_fixture.hpp"
#include "characters/mount_effects.hpp"

namespace {

using namespace yeln_client::mount_effects;

// Copies the characters unchanged and adds no mark, so plain ASCII here takes the same path as an
// unmarked table file.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Writes the FF FE mark and then two bytes per character, low byte first: "7" becomes 37 00. The
// fixed zero high byte makes this right for ASCII input and nothing else.
std::vector<std::uint8_t> utf16le(std::string_view ascii) {
    std::vector<std::uint8_t> out{0xFF, 0xFE};
    for (char c : ascii) out.insert(out.end(), {static_cast<std::uint8_t>(c), 0});
    return out;
}

TEST(MountEffectTables, MountLinesSplitTheKeyAndALaterPairReplacesAnEarlier) {
    // The last digit of the first number is dropped and the one before it is the variant: 50012
    // gives {500, 1} and 50120 gives {501, 2}. 50019 lands on {500, 1} too, so its 8 replaces the
    // 7. A plus sign is accepted, and a tab or the wide space U+3000 separates columns. The
    // negative key, the line without a value, the word and 4294967296, one more than 32 unsigned
    // bits hold, add nothing.
    const auto table = parse_mount_born_effect_table(
        "50012 7 // glow\r\n50019 8\n+50120 +9 extra\n-50010 7\n50010\n abc 5\n50030\t\u30002\n12 4294967296");
    const MountEffectTable expected{{{500, 1}, 8}, {{501, 2}, 9}, {{500, 3}, 2}};
    EXPECT_EQ(table, expected);
}

TEST(MountEffectTables, BornEffectListsEndAtASemicolonColumnAndSkipBadEntries) {
    // In row 7 the semicolon glued to "1202,-1;" does not spoil that pair, but 1203 behind the
    // next semicolon is left out. Row 8 loses the word, the value 300 and the two half pairs, and
    // keeps 1301 with 3. Row 9 has no good pair left, so it gets no key at all. The second row 10
    // replaces the first list instead of adding to it.
    const auto table = parse_born_effect_table(
        "7 1201,0 1202,-1; ;1203,5\n"
        "8 abc 1201,300 ,5 6, 1301,+3;; // note\n"
        "9 abc 1201,300\n"
        "x 1,1\n"
        "10 1,1\n10 2,2");
    const BornEffectTable expected{{7, {{1201, 0}, {1202, -1}}}, {8, {{1301, 3}}}, {10, {{2, 2}}}};
    EXPECT_EQ(table, expected);
}

// A mark at the start picks the encoding and does not appear in the result: EF BB BF for UTF-8, FF
// FE and FE FF for the two byte orders of UTF-16. In the last case a single byte follows the mark.
// It cannot form a 16-bit unit, so it comes out as one U+FFFD.
TEST(MountEffectTables, TextIsDecodedByItsMarkElseAsBig5) {
    // A8 AA is a Big5 character (U+8D64), not UTF-8.
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases{
        {{0xEF, 0xBB, 0xBF, '1', ' ', '2'}, "1 2"},
        {utf16le("50012 7"), "50012 7"},
        {{0xFE, 0xFF, 0, '4', 0, '2'}, "42"},
        {{'1', ' ', 0xA8, 0xAA}, "1 \xE8\xB5\xA4"},
        {{0xFF, 0xFE, '1'}, "\xEF\xBF\xBD"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(decode_table_text(bytes), text);

    // The catalog holds just the second path, so the read must fall back to it. When neither path
    // exists the result is empty, which callers can tell apart from an empty file.
    auto only_config = yeln_client_test::catalog_of({{"CONFIG\\BORNEFFECTTBL.TXT", bytes_of("from config")}});
    EXPECT_EQ(read_big5_table(only_config.catalog, "CONFIGUPDATE\\BORNEFFECTTBL.TXT", "CONFIG\\BORNEFFECTTBL.TXT"),
              "from config");
    EXPECT_FALSE(read_big5_table(only_config.catalog, "A.TXT", "B.TXT"));
}

TEST(MountEffectTables, EntriesNeedAMountNumberAndAVariantDigit) {
    MountBornEffectCatalog tables;
    // The lookup takes two steps: {500, 1} leads to effect list 7, and list 7 holds one entry,
    // 1201 with value 3.
    tables.mounts = {{{500, 1}, 7}, {{500, 0}, 8}};
    tables.born_effects = {{7, {{1201, 3}}}};
    struct Case {
        const char* model;
        const char* texture;
        std::size_t entries;
    };
    // The variant is what the texture name has beyond the model name: MOUNT_BODY50001 leaves "01",
    // so variant 1. Case and outer spaces do not matter, and "+1" reads as 1. No suffix, "00" or
    // "11" gives no entries, and neither does a model name that does not end in a number.
    for (const Case& c : std::vector<Case>{{"MOUNT_BODY500", "MOUNT_BODY50001", 1},
                                           {" mount_body500 ", "mount_body500+1", 1},
                                           {"MOUNT_BODY500", "MOUNT_BODY500", 0},
                                           {"MOUNT_BODY500", "MOUNT_BODY50000", 0},
                                           {"MOUNT_BODY500", "MOUNT_BODY50011", 0},
                                           {"MOUNT_BODY", "MOUNT_BODY01", 0},
                                           {"MOUNT_BODYX", "MOUNT_BODYX01", 0}})
        EXPECT_EQ(born_effect_entries(tables, MountBornEffectSource::make(c.model, c.texture)).size(), c.entries)
            << c.model << " " << c.texture;
}

// The recorded calls sit behind a shared pointer because the spawner's callable is stored inside
// the app. The callable and the test then look at the same vector.
struct EffectApp {
    engine::App app;
    yeln_client_test::TestCatalog files;
    std::shared_ptr<std::vector<MountBornEffectSpawn>> calls = std::make_shared<std::vector<MountBornEffectSpawn>>();

    // The two mount tables give 50012 different effects, 7 and 99, so a test can see which file
    // was used. The born-effect table exists under CONFIG alone and is UTF-16, which sends it
    // through both the fallback and the decoding.
    EffectApp()
        : files(yeln_client_test::catalog_of(
              {{"CONFIGUPDATE\\MOUNTBORNEFFECTTBL.TXT", bytes_of("50012 7\n")},
               {"CONFIG\\MOUNTBORNEFFECTTBL.TXT", bytes_of("50012 99\n")},
               {"CONFIG\\BORNEFFECTTBL.TXT", utf16le("7 1201,3 1202,-2\n")}})) {
        yeln_client::scene_state::DurizIrirCatalog catalog;
        // The catalog is moved out of the fixture here, so files.catalog must not be read
        // afterwards.
        catalog.archives = std::make_shared<const yeln_archive::catalog::LpqCatalog>(std::move(files.catalog));
        app.insert_resource(std::move(catalog));
        app.init_resource<engine::Assets<engine::Mesh>>();
        app.init_resource<engine::Assets<engine::StandardMaterial>>();
        app.init_resource<engine::Assets<engine::Image>>();
        plugin(app);
    }

    void install_spawner() {
        // Kept out of the constructor so that a test can run frames before a spawner exists.
        app.insert_resource(MountBornEffectSpawner{
            [calls = calls](engine::Commands& commands, yeln_client::animated_thing_spawner::SingleThingStores,
                            const yeln_archive::catalog::LpqCatalog&,
                            const MountBornEffectSpawn& request) -> std::optional<engine::Entity> {
                calls->push_back(request);
                // Effect 1202 plays the part of an effect that cannot be built. It is recorded
                // first, so the call still counts.
                if (request.effect == 1202) return std::nullopt;
                return commands.spawn(engine::Transform{}).id();
            }});
    }

    engine::Entity mount(const char* texture, glm::vec3 at = {1, 2, 3}) {
        // The mount gets a world position directly, without a local transform. The request's
        // position is checked against this value.
        return app.world().spawn(MountBornEffectSource::make("mount_body500", texture),
                                 engine::GlobalTransform::from(engine::Transform::from_translation(at)));
    }
};

TEST(MountBornEffects, EachNewMountGetsOnePassThroughTheSeam) {
    EffectApp e;
    e.install_spawner();
    // Variant 1 leads to effect list 7 and so to two requests. The plain mount has no variant
    // suffix and leads to none.
    const engine::Entity first = e.mount("mount_body50001");
    const engine::Entity plain = e.mount("MOUNT_BODY500");
    e.app.update();
    e.app.update();

    const auto& tables = *e.app.world().get_resource<MountBornEffectCatalog>();
    EXPECT_TRUE(tables.loaded);
    EXPECT_EQ(tables.mounts.at({500, 1}), 7u);  // the update copy wins
    // Two updates have run, yet there is one call for 1201 and one for 1202. A second pass would
    // have made it four.
    ASSERT_EQ(e.calls->size(), 2u);
    EXPECT_EQ((*e.calls)[0].effect, 1201u);
    EXPECT_EQ((*e.calls)[0].value, 3);
    EXPECT_EQ((*e.calls)[0].target, first);
    EXPECT_EQ((*e.calls)[0].position, glm::vec3(1, 2, 3));
    EXPECT_EQ((*e.calls)[0].model_stem, "MOUNT_BODY500");
    EXPECT_EQ((*e.calls)[1].effect, 1202u);
    // The resolved mark goes on the mount whose second effect was refused and also on the one with
    // no entries. Neither outcome leads to another try.
    EXPECT_NE(e.app.world().get<MountBornEffectsResolved>(first), nullptr);
    EXPECT_NE(e.app.world().get<MountBornEffectsResolved>(plain), nullptr);

    // A new mount root is handled anew.
    e.mount("MOUNT_BODY50001", {4, 5, 6});
    e.app.update();
    // Two calls from before plus two for the new root. The mark belongs to the entity, so an equal
    // model and texture on another entity does not hold it back.
    ASSERT_EQ(e.calls->size(), 4u);
    EXPECT_EQ((*e.calls)[2].position, glm::vec3(4, 5, 6));
}

TEST(MountBornEffects, WithoutASpawnerMountsAreStillResolvedOnce) {
    EffectApp e;
    const engine::Entity m = e.mount("MOUNT_BODY50001");
    // The mount is marked in this frame although nothing can spawn its effects. A spawner
    // installed later does not reopen it, so it has to be present before the first frame that sees
    // the mount.
    e.app.update();
    EXPECT_NE(e.app.world().get<MountBornEffectsResolved>(m), nullptr);
    e.install_spawner();
    e.app.update();
    EXPECT_TRUE(e.calls->empty());
}

}  // namespace
