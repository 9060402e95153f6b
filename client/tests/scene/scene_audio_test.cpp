/*
 * Checks scene sound in two parts: the rules that choose, group and weigh sounds, called directly,
 * and the playing systems run in an app on the null audio back end. Small silent WAV files are
 * built in memory, so no game data is needed. In the app tests, settings, client state and the
 * player's position go in as resources and entities, a frame runs, and the resulting volumes are
 * read from the playback components. Expected volumes are products of a setting and a distance
 * factor, so a change to either rule shows up in both parts.
 */
#include <gtest/gtest.h>
#include <yeln_archive/bytes.hpp>

#include <cstring>

#include <engine/app/app.hpp>
#include <engine/app/state.hpp>
#include <engine/audio/audio.hpp>

#include "scene/scene_audio.hpp"
#include "scene/scene_loader.hpp"

namespace {

using namespace yeln_client::scene_audio;
using yeln_client::PlayerCharacter;
using yeln_client::client_state::ClientState;
using yeln_sce::scene_sound::SceneAmbientAudioRegion;
using yeln_sce::scene_sound::SceneAudioAssets;
using yeln_sce::scene_sound::SceneAudioClip;

// A mono 8 kHz 16-bit WAV with `samples` silent samples.
std::vector<std::uint8_t> wav(std::uint32_t samples = 64) {
    std::vector<std::uint8_t> out;
    // WAV numbers are stored lowest byte first, so the bytes are written by shifting and do not
    // depend on the machine's own order.
    const auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
    const auto u16 = [&](std::uint16_t v) { out.push_back(static_cast<std::uint8_t>(v)); out.push_back(static_cast<std::uint8_t>(v >> 8)); };
    const auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own eight leading bytes: 36 bytes of remaining header plus the
    // data. For 64 samples that is 36 + 128 = 164 in a file of 172 bytes.
    u32(36 + samples * 2);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    // Format 1 is uncompressed PCM, and the next field is the channel count.
    u16(1);
    u16(1);
    u32(8000);
    // Bytes per second: 8000 samples × 1 channel × 2 bytes. The block size of 2 and the 16 bits
    // below must agree with it.
    u32(16000);
    u16(2);
    u16(16);
    tag("data");
    u32(samples * 2);
    out.resize(out.size() + samples * 2, 0);
    return out;
}

// Clips carry the archive's byte buffer.
yeln_archive::Bytes clip_bytes(std::uint32_t samples = 64) {
    const auto bytes = wav(samples);
    return yeln_archive::Bytes(bytes.begin(), bytes.end());
}

// With with_clip false the region keeps its name and radius but has no clip, like a sound that
// could not be read; the path is then unused.
SceneAmbientAudioRegion region(std::string name, std::string path, float x, float z, std::uint32_t radius,
                               bool with_clip = true) {
    SceneAmbientAudioRegion r;
    r.name = std::move(name);
    if (with_clip) r.clip = SceneAudioClip{clip_bytes(), std::move(path)};
    r.world_x = x;
    r.world_z = z;
    // This field is what the emitter rules take as the region's radius.
    r.value_at_20 = radius;
    return r;
}

TEST(SceneAudioRules, SupportedClipsNeedAKnownEndingAndDecodableBytes) {
    EXPECT_TRUE(is_engine_supported_clip({clip_bytes(), "AUDIO\\SEA.WAV"}));
    EXPECT_FALSE(is_engine_supported_clip({clip_bytes(), "AUDIO\\SEA.MID"}));
    // A path shorter than a full ending must be refused without reading before its start.
    EXPECT_FALSE(is_engine_supported_clip({clip_bytes(), ".wa"}));
    // The ending is right but the six bytes are no WAV, so the name alone is not enough.
    EXPECT_FALSE(is_engine_supported_clip({{1, 2, 3, 4, 5, 6}, "AUDIO\\SEA.WAV"}));
    EXPECT_FALSE(checked_audio_source({'R', 'I', 'F', 'F'}).has_value());
    EXPECT_TRUE(checked_audio_source(wav()).has_value());
}

TEST(SceneAudioRules, NoisyAndCoastNames) {
    const struct {
        const char* name;
        bool noisy;
        bool coast;
    } cases[] = {
        {"FOREST02.WAV", true, false}, {"forest01.wav", false, false}, {"sea.wav", true, false},
        {"Read_Book.ogg", true, false}, {"", false, false},            {"bell.wav.wav", true, false},
        {"x.WAV.wav", true, false},     {"coast.wav", false, false},   {"coast01.ogg", false, false},
        {"COAST12.WAV", false, true},   {"coast7.wav", false, true},   {"coastal.wav", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_noisy_ambient(c.name), c.noisy) << c.name;
        EXPECT_EQ(is_coast_sound(c.name), c.coast) << c.name;
    }
}

TEST(SceneAudioRules, ShoreSamplesEvery18UnitsAndTheEndPoint) {
    yeln_sce::terrain_shore::TerrainShoreStrips strips;
    strips.strips.push_back({{{0, 0}, {36, 0}}});
    strips.strips.push_back({{{5, 5}, {5, 5}}});
    strips.strips.push_back({{{9, 9}}});
    const auto s = shore_samples(strips);
    // The 36-unit strip gives points at 0, 18 and 36. A strip of zero length still gives its start
    // and its end, hence 5, 5 twice, and a strip with a single point gives that point once.
    const std::vector<std::array<float, 2>> want = {{0, 0}, {18, 0}, {36, 0}, {5, 5}, {5, 5}, {9, 9}};
    EXPECT_EQ(s, want);
}

TEST(SceneAudioRules, EmittersGroupByPathAndCoastSoundsFollowTheShore) {
    SceneAudioAssets audio;
    audio.ambient_regions = {
        region("wind.wav", "AUDIO\\WIND.WAV", 1, 2, 40),
        region("wind.wav", "AUDIO\\WIND.WAV", 3, 4, 20),
        region("coast01.wav", "AUDIO\\COAST01.WAV", 50, 50, 10),
        region("coast01.wav", "AUDIO\\COAST01.WAV", 60, 60, 50),
        region("door.wav", "AUDIO\\DOOR.WAV", 0, 0, 10),       // noisy
        region("river.wav", "AUDIO\\RIVER.WAV", 0, 0, 0),      // no radius
        region("lake.wav", "AUDIO\\LAKE.WAV", 0, 0, 10, false),  // unreadable
    };
    yeln_sce::terrain_shore::TerrainShoreStrips shore;
    shore.strips.push_back({{{0, 0}, {18, 0}}});
    auto emitters = ambient_emitters(audio, &shore);
    // Seven regions become two emitters: the two wind regions share a path, the two coast regions
    // likewise, and the last three are dropped for the reasons noted beside them.
    ASSERT_EQ(emitters.size(), 2u);
    EXPECT_EQ(emitters[0].path, "AUDIO\\WIND.WAV");
    EXPECT_EQ(emitters[0].regions, (std::vector<AmbientAudioRegion>{{1, 2, 40}, {3, 4, 20}}));
    // The coast positions at 50 and 60 are replaced by the shore samples at 0 and 18, and every
    // sample takes the largest coast radius, 50.
    EXPECT_EQ(emitters[1].regions, (std::vector<AmbientAudioRegion>{{0, 0, 50}, {18, 0, 50}}));

    // Strips that yield no sample: the coast records keep their places, radii raised to 30.
    const yeln_sce::terrain_shore::TerrainShoreStrips no_points;
    emitters = ambient_emitters(audio, &no_points);
    ASSERT_EQ(emitters.size(), 2u);
    // The radius of 10 is lifted to 30, while 50 is above that minimum and stays.
    EXPECT_EQ(emitters[1].regions, (std::vector<AmbientAudioRegion>{{50, 50, 30}, {60, 60, 50}}));
    // Without strips at all they are ordinary sounds with their own radii.
    emitters = ambient_emitters(audio, nullptr);
    ASSERT_EQ(emitters.size(), 2u);
    EXPECT_EQ(emitters[1].regions, (std::vector<AmbientAudioRegion>{{50, 50, 10}, {60, 60, 50}}));
}

TEST(SceneAudioRules, InfluenceAndEffectDistance) {
    const std::vector<AmbientAudioRegion> regions = {{0, 0, 10}, {100, 0, 40}};
    EXPECT_FLOAT_EQ(ambient_influence(regions, 0, 0), 1.0f);
    // Influence is the square of the remaining share of the radius: at 5 of 10 that is (1 - 0.5)²
    // = 0.25.
    EXPECT_FLOAT_EQ(ambient_influence(regions, 5, 0), 0.25f);
    EXPECT_FLOAT_EQ(ambient_influence(regions, 10, 0), 0.0f);
    // The first region is out of reach here, and the second is 20 away with radius 40, which again
    // gives 0.25.
    EXPECT_FLOAT_EQ(ambient_influence(regions, 80, 0), 0.25f);
    EXPECT_FLOAT_EQ(sfx_distance_factor(6), 1.0f);
    // Effects are at full volume up to 6 and silent from 50, falling in a straight line between:
    // (50 - 28) / 44 = 0.5.
    EXPECT_FLOAT_EQ(sfx_distance_factor(28), 0.5f);
    EXPECT_FLOAT_EQ(sfx_distance_factor(50), 0.0f);
}

// Scene audio on the engine's null audio back end.
struct AudioApp : ::testing::Test {
    engine::App app;
    void SetUp() override {
        // The null back end needs no sound device, so these tests can run on a machine without
        // one.
        app.add_plugins(engine::AudioPlugin{.backend = engine::AudioPlugin::Backend::Null});
        app.insert_resource(engine::State<ClientState>(ClientState::InGame));
        app.init_resource<AudioSettings>();
        app.init_resource<AudioSfxCache>();
        app.add_message<PlaySfxEvent>();
        app.add_systems(engine::Update, update_bgm_audio, update_scene_ambient_audio, play_sfx_system);
    }
    engine::World& w() { return app.world(); }
    AudioSettings& settings() { return *w().get_resource_mut<AudioSettings>(); }
    // One-shot effects are told apart from other players by their mode, which removes the entity
    // after playing.
    std::vector<float> effect_volumes() {
        std::vector<float> out;
        for (auto [player, playback] : engine::query<const engine::AudioPlayer&, const engine::PlaybackSettings&>(w()))
            if (playback.mode == engine::PlaybackMode::Despawn) out.push_back(playback.volume);
        return out;
    }
    // Puts a one-second sound straight into the cache under its lower-case path, so an effect can
    // play without being loaded from the game's files.
    void cache(const std::string& key) {
        auto source = w().get_resource_mut<engine::Assets<engine::AudioSource>>()->add(engine::AudioSource::from_vector(wav(8000)));
        w().get_resource_mut<AudioSfxCache>()->sources.emplace(key, source);
    }
    void play(PlaySfxEvent event) {
        w().get_resource_mut<engine::Messages<PlaySfxEvent>>()->write(std::move(event));
        app.update();
    }
};

TEST_F(AudioApp, EffectsScaleWithDistanceAndStopWhenMutedOrOnTheSplash) {
    cache("audio\\hit.wav");
    engine::GlobalTransform at_player;
    w().spawn(PlayerCharacter{}, at_player, engine::Transform{});
    settings().sfx_volume = 0.8f;
    // The upper-case path finds the lower-case cache key. The player is at the origin, 28 away, so
    // the volume is 0.8 × 0.5 × 1.0 = 0.4.
    play({"AUDIO\\HIT.WAV", glm::vec3(28.0f, 0.0f, 0.0f), 1.0f});
    ASSERT_EQ(effect_volumes().size(), 1u);
    EXPECT_FLOAT_EQ(effect_volumes()[0], 0.4f);

    settings().muted = true;
    // An effect without a position has no distance to fade with, so nothing but the mute can keep
    // it silent. The count stays at 1 because the first effect's entity is still there.
    play({"AUDIO\\HIT.WAV", std::nullopt, 1.0f});
    EXPECT_EQ(effect_volumes().size(), 1u);

    settings().muted = false;
    w().insert_resource(engine::State<ClientState>(ClientState::Splash));
    play({"AUDIO\\HIT.WAV", std::nullopt, 1.0f});
    EXPECT_EQ(effect_volumes().size(), 1u);
    // The splash consumed it: it does not play once the splash is over.
    w().insert_resource(engine::State<ClientState>(ClientState::InGame));
    // No new effect is written before this frame, so one that plays now could only be the one left
    // from the splash.
    app.update();
    EXPECT_EQ(effect_volumes().size(), 1u);
}

TEST_F(AudioApp, MusicAndAmbientFollowTheSettings) {
    SceneAudioAssets audio;
    audio.background_music = SceneAudioClip{clip_bytes(8000), "AUDIO\\BGM.WAV"};
    audio.ambient_regions = {region("wind.wav", "AUDIO\\WIND.WAV", 0, 0, 10)};
    spawn_scene_audio(w(), audio, std::nullopt, std::nullopt);
    // The player is 5 from the centre of a region with radius 10, so the wind's influence is 0.25.
    w().spawn(PlayerCharacter{}, engine::Transform::from_xyz(5, 0, 0), engine::Name{"LocalPlayer:me"});
    app.update();
    app.update();
    const auto volumes = [&] {
        // A playing sink reports its volume and a paused one -volume - 1, so a sink paused at 0.4
        // would read -1.4 and cannot be taken for a playing one.
        std::pair<float, float> v{-1, -1};
        for (auto [e, sink] : engine::query<engine::Entity, const engine::AudioSink&>(w())) {
            if (w().get<SceneBgmAudio>(e)) v.first = sink.is_paused() ? -sink.volume() - 1 : sink.volume();
            if (w().get<SceneAmbientAudio>(e)) v.second = sink.is_paused() ? -sink.volume() - 1 : sink.volume();
        }
        return v;
    };
    auto v = volumes();
    EXPECT_FLOAT_EQ(v.first, 0.4f);
    // The default ambient volume of 0.25 times the influence of 0.25, giving 0.0625.
    EXPECT_FLOAT_EQ(v.second, 0.25f * 0.25f);

    settings().muted = true;
    app.update();
    v = volumes();
    EXPECT_FLOAT_EQ(v.first, -1.0f);  // paused at volume 0
    EXPECT_FLOAT_EQ(v.second, -1.0f);

    // A replacement clip with an unsupported ending: no music at all.
    engine::App other;
    other.add_plugins(engine::AudioPlugin{.backend = engine::AudioPlugin::Backend::Null});
    // The replacement takes the place of the scene's own music even when it cannot be played:
    // there is no falling back to the valid BGM.WAV. The ambient sound is not affected.
    spawn_scene_audio(other.world(), audio, std::nullopt, SceneAudioClip{clip_bytes(), "AUDIO\\LOGIN.MID"});
    EXPECT_EQ(engine::query<const SceneBgmAudio&>(other.world()).count(), 0u);
    EXPECT_EQ(engine::query<const SceneAmbientAudio&>(other.world()).count(), 1u);
}

}  // namespace
