/*
 * Exercises the audio module through its public interface: probing clips, the null back end frame
 * by frame, and the mixer in real time. AudioApp steps its clock by a fixed 100 ms, so results on
 * the null back end depend only on the number of updates. The update that starts a voice does not
 * advance it, so n updates after spawning an unpaused sound give (n - 1) * 0.1 s of playback.
 */
#include "engine/audio/audio.hpp"

#include "engine/app/core_plugins.hpp"
#include "engine/log/log.hpp"
#include "flac_fixture.hpp"
#include "wav_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdint>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A silent WAV of the given length.
std::vector<std::uint8_t> make_wav(double seconds, std::uint32_t rate = 8000) {
    // The product is cut to whole frames: 0.5 s at 8000 Hz is 4000.
    return engine::audio_fixture::wav(static_cast<std::uint32_t>(seconds * rate), rate);
}

// A headless app on the null back end whose clock moves 100 ms per frame.
struct AudioApp {
    engine::App app;
    explicit AudioApp(engine::AudioPlugin::Backend backend = engine::AudioPlugin::Backend::Null) {
        app.insert_resource(engine::TimeUpdateStrategy{engine::TimeUpdateManualDuration{100ms}});
        app.add_plugins(engine::time_plugin, engine::AudioPlugin{.backend = backend});
    }
    engine::Handle<engine::AudioSource> add(std::vector<std::uint8_t> bytes) {
        return app.world().get_resource_mut<engine::Assets<engine::AudioSource>>()->add(
            engine::AudioSource::from_vector(std::move(bytes)));
    }
    engine::Entity spawn(engine::Handle<engine::AudioSource> h, engine::PlaybackSettings s) {
        return app.world().spawn(engine::AudioPlayer{std::move(h)}, s);
    }
    void frames(int n) {
        // A failed ASSERT returns from this helper only, and needs it to return void; the calling
        // test carries on.
        for (int i = 0; i < n; ++i) ASSERT_TRUE(app.update().has_value());
    }
    // Null while the entity has no sink, which is how the tests tell a waiting player from a
    // started one.
    const engine::AudioSink* sink(engine::Entity e) { return app.world().get<engine::AudioSink>(e); }
};

// Only the empty input has its error kind checked; for the other bad inputs any error will do.
TEST(AudioProbe, DecodableClipsGiveTheirLengthAndGarbageAnError) {
    const auto wav = make_wav(0.5);
    auto info = engine::probe_audio(wav);
    ASSERT_TRUE(info.has_value()) << info.error().message();
    EXPECT_NEAR(info->duration_secs, 0.5, 0.01);

    // Twenty bytes end well before the samples, which start at offset 44.
    std::vector<std::uint8_t> truncated(wav.begin(), wav.begin() + 20);
    std::vector<std::uint8_t> wrong_magic = wav;
    wrong_magic[0] = 'X';
    const std::vector<std::uint8_t> garbage(300, 0x41);
    const std::vector<std::uint8_t> ogg_magic_only = {'O', 'g', 'g', 'S', 0, 2, 0, 0};
    // The leading fLaC marker sends these bytes to the FLAC decoder instead of the mixer.
    std::vector<std::uint8_t> flac_all_ones = {'f', 'L', 'a', 'C', 0x80, 0, 0, 0x22};
    flac_all_ones.resize(flac_all_ones.size() + 34, 0xFF);
    const std::vector<std::vector<std::uint8_t>> bad = {{}, truncated, wrong_magic, garbage, ogg_magic_only,
                                                        flac_all_ones};
    for (const auto& b : bad) EXPECT_FALSE(engine::probe_audio(b).has_value()) << b.size() << " bytes";
    EXPECT_EQ(engine::probe_audio({}).error().kind(), engine::AudioErrorKind::Empty);

    // A file cut short, its headers still claiming the full length (or
    // gigabytes), plays what it holds.
    for (const std::uint32_t claimed : {4000u * 2u, 0xB8B8B8B8u}) {
        auto cut = make_wav(0.5);
        // Offset 40 holds the size of the data chunk, low byte first. The first claim is the
        // clip's true 8000 bytes, the second lies far beyond the file; both have to be cut to the
        // 800 bytes present.
        for (int i = 0; i < 4; ++i) cut[40 + i] = static_cast<std::uint8_t>(claimed >> (8 * i));
        cut.resize(44 + 800);  // 400 frames = 0.05 s
        auto short_info = engine::probe_audio(cut);
        ASSERT_TRUE(short_info.has_value()) << short_info.error().message();
        EXPECT_NEAR(short_info->duration_secs, 0.05, 0.01);
    }
}

TEST(AudioProbe, FlacDecodesThroughItsOwnDecoder) {
    struct Case { std::uint32_t frames, rate, channels; };
    // Both cases last half a second but differ in rate and channel count, so a mistake in either
    // would show in the duration.
    for (const Case c : {Case{4000, 8000, 1}, Case{22050, 44100, 2}}) {
        const auto flac = engine::audio_fixture::flac(c.frames, c.rate, c.channels);
        ASSERT_GT(flac.size(), 42u);
        auto info = engine::probe_audio(flac);
        ASSERT_TRUE(info.has_value()) << info.error().message();
        EXPECT_NEAR(info->duration_secs, static_cast<double>(c.frames) / c.rate, 0.01);
    }
    // Broken streams are errors and leak nothing (the run is under the leak checker).
    const auto good = engine::audio_fixture::flac(4000);
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<std::uint8_t> flipped = good;
    // Damage starts at offset 60, past the stream marker and STREAMINFO, so those still read
    // correctly.
    for (std::size_t i = 60; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
    // The marker takes 4 bytes and the STREAMINFO block 4 + 34, so these 42 bytes hold no audio
    // frame.
    const std::vector<std::uint8_t> header_only(good.begin(), good.begin() + 42);
    for (const auto& bad : {cut, flipped, header_only}) {
        auto info = engine::probe_audio(bad);
        EXPECT_FALSE(info.has_value()) << bad.size() << " bytes";
    }
}

TEST(AudioNullBackend, OnceSoundsFinishByDurationAndEachModeCleansUp) {
    AudioApp a;
    EXPECT_EQ(a.app.world().get_resource<engine::AudioOutput>()->kind, engine::AudioBackendKind::Null);
    // The length lies midway between two clock steps, so rounding in the summed 0.1 s deltas
    // cannot change the frame in which the sound ends.
    const auto clip = a.add(make_wav(0.35));
    const auto once = a.spawn(clip, engine::PlaybackSettings::once());
    const auto despawn = a.spawn(clip, engine::PlaybackSettings::despawn());
    const auto remove = a.spawn(clip, engine::PlaybackSettings::remove());
    const auto loop = a.spawn(clip, engine::PlaybackSettings::loop());

    // Starts the four voices and leaves their positions at 0.
    a.frames(1);
    for (auto e : {once, despawn, remove, loop}) {
        ASSERT_NE(a.sink(e), nullptr);
        EXPECT_FALSE(a.sink(e)->finished());
    }
    a.frames(3);  // 0.3 s played
    EXPECT_FALSE(a.sink(once)->finished());
    a.frames(1);  // 0.4 s
    EXPECT_TRUE(a.sink(once)->finished());
    // A finished once sound keeps its components; the despawn and remove modes are cleaned up in
    // the very frame the sound ends.
    EXPECT_TRUE(a.app.world().has<engine::AudioPlayer>(once));
    EXPECT_FALSE(a.app.world().is_alive(despawn));
    EXPECT_TRUE(a.app.world().is_alive(remove));
    EXPECT_FALSE(a.app.world().has<engine::AudioSink>(remove));
    EXPECT_FALSE(a.app.world().has<engine::AudioPlayer>(remove));
    EXPECT_FALSE(a.app.world().has<engine::PlaybackSettings>(remove));
    // Two more seconds, several times the clip's length, which must not end the loop.
    a.frames(20);
    ASSERT_NE(a.sink(loop), nullptr);
    EXPECT_FALSE(a.sink(loop)->finished());
    // A removed player is not started again.
    EXPECT_FALSE(a.app.world().has<engine::AudioSink>(remove));
}

TEST(AudioNullBackend, PausedSinksHoldTheirPlaceAndStopEndsThem) {
    AudioApp a;
    const auto clip = a.add(make_wav(0.25));
    const auto e = a.spawn(clip, engine::PlaybackSettings::once().with_paused());
    // The first of these frames uses up the start frame's skipped delta, so after play() both
    // following frames count and the position is 0.2 s, still short of 0.25.
    a.frames(10);
    auto sink = a.app.world().get_mut<engine::AudioSink>(e);
    ASSERT_TRUE(static_cast<bool>(sink));
    EXPECT_TRUE(sink->is_paused());
    EXPECT_FALSE(sink->finished());
    EXPECT_EQ(sink->position_secs(), 0.0);
    sink.write().play();
    a.frames(2);
    EXPECT_FALSE(a.sink(e)->finished());
    EXPECT_NEAR(a.sink(e)->position_secs(), 0.2, 1e-6);
    a.app.world().get_mut<engine::AudioSink>(e).write().toggle();
    // Unpaused, these five frames would carry the position to 0.7 s and finish the sound.
    a.frames(5);
    EXPECT_TRUE(a.sink(e)->is_paused());
    EXPECT_FALSE(a.sink(e)->finished());

    const auto looped = a.spawn(clip, engine::PlaybackSettings::loop());
    a.frames(1);
    a.app.world().get_mut<engine::AudioSink>(looped).write().stop();
    // Checked without a frame in between, as stop() takes effect immediately.
    EXPECT_TRUE(a.sink(looped)->finished());
}

TEST(AudioNullBackend, VolumesAreSanitisedAndGlobalVolumeIsKept) {
    AudioApp a;
    const auto clip = a.add(make_wav(1.0));
    const auto e = a.spawn(clip, engine::PlaybackSettings::loop().with_volume(0.4f));
    a.frames(1);
    EXPECT_FLOAT_EQ(a.sink(e)->volume(), 0.4f);
    struct Case {
        float in;
        float out;
    };
    // Negative and NaN become silence and infinity becomes 1, while 2.0 is kept as it is.
    for (const Case c : {Case{0.7f, 0.7f}, Case{-1.0f, 0.0f}, Case{NAN, 0.0f}, Case{INFINITY, 1.0f}, Case{2.0f, 2.0f}}) {
        a.app.world().get_mut<engine::AudioSink>(e).write().set_volume(c.in);
        EXPECT_FLOAT_EQ(a.sink(e)->volume(), c.out) << c.in;
    }
    a.app.world().get_resource_mut<engine::GlobalVolume>()->volume = 0.5f;
    a.frames(1);
    // The sink keeps its own volume; the global one scales it at the output.
    EXPECT_FLOAT_EQ(a.sink(e)->volume(), 2.0f);
}

TEST(AudioNullBackend, UndecodableSourcesFinishAtOnceAndUnloadedOnesWait) {
    AudioApp a;
    engine::log::Capture capture;
    const auto garbage = a.add(std::vector<std::uint8_t>(64, 0x5a));
    // The same bad clip in two modes: one entity is gone after the first frame, the other keeps a
    // finished sink that can be inspected.
    const auto bad = a.spawn(garbage, engine::PlaybackSettings::despawn());
    const auto bad_once = a.spawn(garbage, engine::PlaybackSettings::once());
    // A handle whose asset is not in the store yet.
    auto pending_handle = a.app.world().get_resource_mut<engine::Assets<engine::AudioSource>>()->reserve_handle();
    const auto pending = a.spawn(pending_handle, engine::PlaybackSettings::once());
    a.frames(1);
    EXPECT_FALSE(a.app.world().is_alive(bad));
    ASSERT_NE(a.sink(bad_once), nullptr);
    EXPECT_TRUE(a.sink(bad_once)->finished());
    // Each entity decodes the clip itself, so there is one warning for each.
    EXPECT_GE(capture.count_containing("[AUDIO] cannot play"), 2u);
    // No sink means the player is still queued and is tried again on the next frame.
    EXPECT_EQ(a.sink(pending), nullptr);

    ASSERT_TRUE(a.app.world()
                    .get_resource_mut<engine::Assets<engine::AudioSource>>()
                    ->insert(pending_handle.id(), engine::AudioSource::from_vector(make_wav(0.1)))
                    .has_value());
    // This frame starts the sound at 0; the next adds 0.1 s, which reaches the clip's length.
    a.frames(1);
    ASSERT_NE(a.sink(pending), nullptr);
    a.frames(1);
    EXPECT_TRUE(a.sink(pending)->finished());
}

// The mixer on SDL's dummy driver plays in real time without a device.
TEST(AudioMixerBackend, ManySoundsGetChannelsAndEndOnTheirOwn) {
    // Asking for the mixer outright accepts the dummy driver, so the test is skipped only if the
    // mixer cannot open at all.
    AudioApp a(engine::AudioPlugin::Backend::Mixer);
    if (a.app.world().get_resource<engine::AudioOutput>()->kind != engine::AudioBackendKind::Mixer)
        GTEST_SKIP() << "the mixer does not open here";
    engine::log::Capture capture;
    const auto short_clip = a.add(make_wav(0.05));
    const auto long_clip = a.add(make_wav(30.0));
    std::vector<engine::Entity> shorts;
    // Together with the three sounds below this makes 23 voices, so start_on_mixer has to double 8
    // channels twice, to 32.
    for (int i = 0; i < 20; ++i) shorts.push_back(a.spawn(short_clip, engine::PlaybackSettings::once()));
    const auto gone = a.spawn(short_clip, engine::PlaybackSettings::despawn());
    // Thirty seconds and paused, so it cannot end by itself during the wait below.
    const auto held = a.spawn(long_clip, engine::PlaybackSettings::once().with_paused());
    const auto looped = a.spawn(short_clip, engine::PlaybackSettings::loop().with_volume(0.5f));
    a.frames(1);
    for (auto e : shorts) ASSERT_NE(a.sink(e), nullptr);
    // More sounds than the mixer's first channels: all of them got one.
    EXPECT_EQ(capture.count_containing("no mixer channel"), 0u);
    // Wait for the device clock, not a performance bound. The despawning sound
    // ends on its own channel and goes at the frame after, so it is waited for too.
    const auto all_done = [&] {
        // Reading these sinks without a null check works because once sounds keep theirs after
        // finishing.
        return std::all_of(shorts.begin(), shorts.end(), [&](auto e) { return a.sink(e)->finished(); }) &&
               !a.app.world().is_alive(gone);
    };
    // The app's clock gains 100 ms for each 10 ms slept, but that does not end sounds here; the
    // mixer's channels do. The cap of 500 rounds stops a stuck channel from hanging the test.
    for (int i = 0; i < 500 && !all_done(); ++i) {
        std::this_thread::sleep_for(10ms);
        a.frames(1);
    }
    EXPECT_TRUE(all_done());
    EXPECT_FALSE(a.app.world().is_alive(gone));
    EXPECT_FALSE(a.sink(held)->finished());
    EXPECT_TRUE(a.sink(held)->is_paused());
    EXPECT_FALSE(a.sink(looped)->finished());
    a.app.world().get_mut<engine::AudioSink>(held).write().stop();
    EXPECT_TRUE(a.sink(held)->finished());
    a.app.world().despawn(looped);  // stops its channel
    a.frames(1);
}

}  // namespace
