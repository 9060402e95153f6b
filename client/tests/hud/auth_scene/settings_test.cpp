/*
 * Follows the pre-game settings from text to a dressed scene. Text is parsed into optional
 * numbers, sky names and fog values; these become an environment block, which is then adjusted,
 * while the catalog supplies the sky textures and the light. The last two tests run the
 * presentation system in a PreGameApp and look at entity ids and at the screen recorded on the
 * scene, to see when a change replaces the sky and music and when it leaves them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <yeln_fixture/lig.hpp>

#include "hud/auth_scene/settings.hpp"
#include "pre_game_app.hpp"

using namespace yeln_client;
using namespace yeln_client::auth_scene;
namespace env = yeln_sce::scene_environment;
using namespace pre_game_app;

namespace {

// A light file with 24 keys over the day, so any time samples it.
std::vector<std::uint8_t> day_light() {
    yeln_fixture::LigFields fields;
    fields.sun = yeln_fixture::lig_color_curve(24, {0, 0, 0, 255});
    fields.ambient = yeln_fixture::lig_color_curve(24, {4, 3, 2, 1});
    fields.scalars = {{0.0f, 1.0f}, {120.0f, 0.5f}};
    return yeln_fixture::lig_file(fields);
}

// The lines try the reader's rules. A value before the first header is dropped, comments, padding
// and quotes come off, and an empty quoted name gives no layer. SKY01 is one bare word, so it
// counts as a header and ends the cloud section, which keeps sky03.dds out of the layers. The
// second fog line is ignored because the first one counts.
constexpr std::string_view LOGIN_SETTINGS = "// login screen\r\n"
                                            "orphan value before any header\n"
                                            "FixedTime\n"
                                            "13.5 // just after noon\n"
                                            "SunLightYaw\n"
                                            "  45  \n"
                                            "SUNLIGHTPITCH\n"
                                            "30 degrees\n"
                                            "CloudTexture\n"
                                            "\"sky01.dds\"\n"
                                            "   clouds02.dds   \n"
                                            "\"\"\n"
                                            "SKY01\n"
                                            "sky03.dds\n"
                                            "fog\n"
                                            "200 1000 255 128 0 // warm haze\n"
                                            "0 0 0 0 0\n";

}  // namespace

TEST(AuthSettings, SectionsReadFromCommentedTrimmedLines) {
    struct Case {
        const char* name;
        std::string_view text;
        AuthEnvironmentSettings expected;
    };
    // A single value takes the first word of its line, so "30 degrees" reads as 30 but "noon 12"
    // gives nothing. Fog instead skips words it cannot use, here far and -5, and goes on to the
    // next. Common number parsers accept nan and inf, so those have to be turned down separately
    // or they would reach the time and angle conversions.
    const Case cases[] = {
        {"a whole login file", LOGIN_SETTINGS, {13.5, 45.0, 30.0, {"SKY01.DDS", "CLOUDS02.DDS"}, {200, 1000, 255, 128, 0}}},
        {"words that are not numbers", "fixedtime\nnoon 12\nfog\n200 far 1000 -5 255 128 0\n",
         {std::nullopt, std::nullopt, std::nullopt, {}, {200, 1000, 255, 128, 0}}},
        {"nan is not a time", "fixedtime\nnan\nsunlightyaw\ninf\n", {}},
        {"empty sections and a header in a comment", "fog\ncloudtexture\n// fixedtime\n", {}},
        {"sections in any case, first value line counts", "FOG\n1 2 3 4\n5 6 7 8 9\nFixedTime\n7\n8\n",
         {7.0, std::nullopt, std::nullopt, {}, {1, 2, 3, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_auth_environment_settings(c.text), c.expected);
    }
    // A header starts with a letter and has no dot. The dot in sky01.dds keeps a file name from
    // ending its own section, and a leading digit rules out 1camera.
    EXPECT_TRUE(is_auth_section_header("Sky01"));
    EXPECT_FALSE(is_auth_section_header("sky01.dds"));
    EXPECT_FALSE(is_auth_section_header("1camera"));
}

TEST(AuthSettings, BlockFromSettings) {
    AuthEnvironmentSettings warm{13.5, 45.0, 30.0, {"A.DDS", "B.DDS", "C.DDS", "D.DDS"}, {200, 1000, 255, 128, 0}};
    const auto block = auth_environment_block(warm);
    // Four names go in and three records come out: the fourth is dropped. The length is that of
    // the name, five characters in A.DDS.
    ASSERT_EQ(block.records.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(block.records[i].kind, env::KIND_FIRST + i);
        EXPECT_EQ(block.records[i].length, 5u);
    }
    EXPECT_EQ(block.tokens, (std::vector<std::string>{"A.DDS", "B.DDS", "C.DDS"}));
    EXPECT_EQ(block.layer_tokens, block.tokens);
    // 255, 128, 0 packs as FF 80 00 below a full alpha byte. The four fields start out equal; the
    // later adjustment is what sets them apart.
    for (const auto& colour : {block.fog_color, block.fog_color_raw, block.fallback_fog_color, block.fallback_fog_color_raw})
        EXPECT_EQ(colour, 0xFFFF8000u);
    EXPECT_EQ(block.fog_range, (env::FogRange{200, 1000}));
    EXPECT_EQ(block.fallback_fog_range, (env::FogRange{200, 1000}));
    // The settings list yaw before pitch, but the block holds pitch first, so 45 and 30 swap
    // places.
    EXPECT_EQ(block.sun_angles, (env::SunAngles{30.0f, 45.0f}));
    // The fraction is cut, not rounded: 13.5 becomes 13.
    EXPECT_EQ(block.fixed_time, 13u);
    EXPECT_EQ(block.sce_0302_flag, true);
    EXPECT_FALSE(block.has_water);

    struct Case {
        const char* name;
        AuthEnvironmentSettings settings;
        std::uint32_t fixed_time;
        bool fog;
        bool sun;
    };
    // Fog needs five numbers and the sun needs both angles; with one missing the field is left
    // empty rather than half filled. The time is held to the 32-bit range, so -5 becomes 0 and
    // 1e12 the largest value.
    const Case cases[] = {
        {"four fog numbers: no fog", {std::nullopt, 1.0, std::nullopt, {}, {200, 1000, 255, 128}}, env::NO_FIXED_TIME,
         false, false},
        {"negative time", {-5.0, std::nullopt, 2.0, {}, {}}, 0u, false, false},
        {"time beyond 32 bits", {1e12, 1.0, 2.0, {}, {1, 2, 300, 0, 0}}, 0xFFFFFFFFu, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto b = auth_environment_block(c.settings);
        EXPECT_EQ(b.fixed_time, c.fixed_time);
        EXPECT_EQ(b.fog_color.has_value(), c.fog);
        EXPECT_EQ(b.fog_range.has_value(), c.fog);
        EXPECT_EQ(b.sun_angles.has_value(), c.sun);
    }
    // Colour numbers are cut to 8 bits.
    EXPECT_EQ(auth_environment_block(cases[2].settings).fog_color, 0xFF2C0000u);
}

TEST(AuthSettings, AdjustmentDarkensTwoColoursAndPullsTheRangesIn) {
    struct Case {
        std::uint32_t colour;
        env::FogRange range;
        std::uint32_t darkened;
        env::FogRange pulled;
    };
    // Colour channels are halved with halves rounded up, 255 to 128 and 3 to 2, while alpha stays.
    // The far end is scaled by 0.84, 1000 to 840; the near end goes from 200 to 252 but does not
    // pass the far end when both start at 1000. The last row would show an overflow: 4294967295 *
    // 0.84 = 3607772527.8, rounded to 3607772528.
    const Case cases[] = {
        {0xFFFF8000u, {200, 1000}, 0xFF804000u, {252, 840}},
        {0x80FFFFFFu, {1000, 1000}, 0x80808080u, {840, 840}},
        {0xFF010203u, {0, 0}, 0xFF010102u, {0, 0}},
        {0xFF000000u, {0xFFFFFFFFu, 0xFFFFFFFFu}, 0xFF000000u, {3607772528u, 3607772528u}},
    };
    for (const auto& c : cases) {
        env::SceneEnvironmentBlock block;
        block.fog_color = block.fog_color_raw = block.fallback_fog_color = block.fallback_fog_color_raw = c.colour;
        block.fog_range = block.fallback_fog_range = c.range;
        adjust_auth_environment(block);
        EXPECT_EQ(block.fog_color, c.darkened);
        EXPECT_EQ(block.fallback_fog_color, c.darkened);
        EXPECT_EQ(block.fog_color_raw, c.colour);
        EXPECT_EQ(block.fallback_fog_color_raw, c.colour);
        EXPECT_EQ(block.fog_range, c.pulled);
        EXPECT_EQ(block.fallback_fog_range, c.pulled);
    }
}

TEST(AuthSettings, ReadingDressesFromTheCatalog) {
    scene_fixture::Files files;
    files["CONFIG\\LOGINSETTING1.TXT"] = bytes_of(LOGIN_SETTINGS);
    files["CONFIG\\LOGINSETTING2.TXT"] = bytes_of("fixedtime\n600\n");
    files["MAP\\SKY01.DDS"] = yeln_fixture::solid_rgba_dds(4, 4, {10, 20, 30, 255});
    // The light file goes by the scene's name: MAP\100.SCE leads to LIGHTS\100.LIG.
    files["LIGHTS\\100.LIG"] = day_light();
    const auto data = scene_fixture::make_game_data(std::move(files));
    const auto& catalog = *data.catalog;

    const auto login = read_auth_environment(catalog, DfmScreenState::Login, "MAP\\100.SCE");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->block.fixed_time, 13u);
    EXPECT_EQ(login->block.fog_color, 0xFFFF8000u);  // the record's block is not darkened
    ASSERT_TRUE(login->environment);
    ASSERT_EQ(login->environment->layers.size(), 1u);  // CLOUDS02.DDS is not in the catalog
    EXPECT_EQ(login->environment->layers[0].path, "MAP\\SKY01.DDS");
    EXPECT_EQ(login->environment->block.fog_color, 0xFF804000u);
    EXPECT_EQ(login->environment->block.fog_range, (env::FogRange{252, 840}));
    ASSERT_TRUE(login->global_light);
    // The light is sampled at the full 13.5, although the block's time was cut to 13.
    EXPECT_EQ(login->global_light->time, 13.5f);

    // No sky and no fog: no environment, but the light is still taken at the time.
    yeln_sce::terrain_scene::TerrainSceneAssets scene;
    scene.scene_path = "MAP\\100.SCE";
    // The login environment is put in first to show that it survives: settings with neither sky
    // nor fog replace the block and the light but not the environment.
    scene.environment = login->environment;
    customize_auth_environment(catalog, DfmScreenState::CharacterSelect, scene);
    ASSERT_TRUE(scene.environment);
    EXPECT_EQ(scene.environment->layers.size(), 1u);
    ASSERT_TRUE(scene.environment_block);
    EXPECT_EQ(scene.environment_block->fixed_time, 600u);
    ASSERT_TRUE(scene.global_light);
    EXPECT_EQ(scene.global_light->time, 600.0f);

    // A missing file changes nothing.
    const auto before = scene.environment_block;
    // LOGINSETTING3.TXT is not among the files, so there is no result and the time of 600 from the
    // step before stays.
    EXPECT_FALSE(read_auth_environment(catalog, DfmScreenState::CharacterCreate, "MAP\\100.SCE"));
    customize_auth_environment(catalog, DfmScreenState::CharacterCreate, scene);
    EXPECT_EQ(scene.environment_block->fixed_time, before->fixed_time);

    EXPECT_FALSE(load_auth_bgm_override(catalog, DfmScreenState::Login));
}

TEST(AuthSettings, ScreensShareFilesAndMusic) {
    struct Case {
        DfmScreenState screen;
        std::string_view settings, music;
    };
    // The server list shares the login files, and Gameplay falls back to them as well.
    const Case cases[] = {
        {DfmScreenState::Login, "CONFIG\\LOGINSETTING1.TXT", "AUDIO\\BGM\\LOGIN.MP3"},
        {DfmScreenState::ServerSelect, "CONFIG\\LOGINSETTING1.TXT", "AUDIO\\BGM\\LOGIN.MP3"},
        {DfmScreenState::CharacterSelect, "CONFIG\\LOGINSETTING2.TXT", "AUDIO\\BGM\\11000.MP3"},
        {DfmScreenState::CharacterCreate, "CONFIG\\LOGINSETTING3.TXT", "AUDIO\\BGM\\10300.MP3"},
        {DfmScreenState::Gameplay, "CONFIG\\LOGINSETTING1.TXT", "AUDIO\\BGM\\LOGIN.MP3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(auth_settings_path(c.screen), c.settings);
        EXPECT_EQ(auth_bgm_path(c.screen), c.music);
    }
}

TEST(AuthScenePresentation, ScreenChangesRedressTheResidentSceneInPlace) {
    PreGameApp t(settings_files());
    t.load_login_scene(DfmScreenState::Login);
    // These two roots are what a redress must remove, so their survival shows that nothing was
    // done.
    const auto old_sky = t.w().spawn(SceneEnvironmentRoot{});
    const auto old_music = t.w().spawn(SceneAudioRoot{});
    t.frame();
    // The loader dressed it for the login screen already; the server list looks the same.
    t.show(ClientState::LoginScreen, DfmScreenState::ServerSelect);
    t.frame();
    EXPECT_TRUE(t.w().is_alive(old_sky));
    EXPECT_TRUE(t.w().is_alive(old_music));
    // The record stays at Login because moving to the server list was not applied as a change.
    EXPECT_EQ(t.scene().auth_screen, DfmScreenState::Login);

    t.show(ClientState::CharacterSelect, DfmScreenState::CharacterSelect);
    t.frame();
    EXPECT_EQ(t.scene().auth_screen, DfmScreenState::CharacterSelect);
    EXPECT_FALSE(t.w().is_alive(old_sky));
    EXPECT_FALSE(t.w().is_alive(old_music));
    ASSERT_TRUE(t.scene().terrain.environment);
    EXPECT_EQ(t.scene().terrain.environment->layers.at(0).path, "MAP\\SKY02.DDS");
    // The file's blue of 255 has been halved to 0x80 by the adjustment.
    EXPECT_EQ(t.scene().terrain.environment->block.fog_color, 0xFF000080u);
    const auto sky = t.environment_roots();
    ASSERT_EQ(sky.size(), 1u);
    const auto* fog = t.w().get<engine::DistanceFog>(t.camera);
    ASSERT_NE(fog, nullptr);
    EXPECT_GT(fog->end, fog->start);
    EXPECT_EQ(fog->color.a, 1.0);

    // Applied once per change.
    t.frame();
    EXPECT_EQ(t.environment_roots(), sky);

    // Four fog numbers: the sky stays dressed, the camera's fog goes.
    t.show(ClientState::CharacterCreate, DfmScreenState::CharacterCreate);
    t.frame();
    EXPECT_EQ(t.scene().auth_screen, DfmScreenState::CharacterCreate);
    EXPECT_EQ(t.environment_roots().size(), 1u);
    // Create names the same sky texture as select, so the new entity id is what shows the rebuild.
    EXPECT_NE(t.environment_roots(), sky);
    EXPECT_FALSE(t.w().has<engine::DistanceFog>(t.camera));

    // In the world nothing is dressed, whatever scene is resident.
    t.show(ClientState::InGame, DfmScreenState::Gameplay);
    const auto kept = t.environment_roots();
    t.frame();
    EXPECT_EQ(t.environment_roots(), kept);
}

TEST(AuthScenePresentation, OtherScenesAndAMissingSettingsFileAreLeftAlone) {
    PreGameApp t(scene_fixture::Files{});
    t.load_login_scene(DfmScreenState::Login);
    t.show(ClientState::CharacterSelect, DfmScreenState::CharacterSelect);
    t.frame();
    // Missing file: the screen is recorded, the environment stays as it was.
    EXPECT_EQ(t.scene().auth_screen, DfmScreenState::CharacterSelect);
    EXPECT_FALSE(t.scene().terrain.environment);
    EXPECT_FALSE(t.scene().terrain.environment_block);

    scene_loader::SceneTerrain other;
    other.scene_path = "MAP\\200.SCE";
    t.w().insert_resource(std::move(other));
    t.show(ClientState::CharacterCreate, DfmScreenState::CharacterCreate);
    t.frame();
    // The resident scene is not the login scene, so even the record of the screen stays empty.
    EXPECT_FALSE(t.scene().auth_screen);
    // No path is loaded over another scene: the playback still holds the select screen's.
    EXPECT_EQ(t.playback().screen, DfmScreenState::CharacterSelect);
}

