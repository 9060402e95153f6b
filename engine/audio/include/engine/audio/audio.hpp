#pragma once
// Sound playback. An AudioSource asset holds encoded bytes (WAV, OGG, MP3,
// FLAC: whatever the mixer's decoders read). Spawning an AudioPlayer with
// PlaybackSettings starts a sound at the next PostUpdate; the entity then
// gets an AudioSink to control it. Without a usable output device the null
// back end keeps the same bookkeeping, advancing sounds by the frame clock,
// so game logic and tests behave the same headless.

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

enum class AudioErrorKind { Undecodable, Empty };

class AudioError {
  public:
    AudioError(AudioErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    AudioErrorKind kind() const { return kind_; }
    const std::string& message() const { return message_; }

  private:
    AudioErrorKind kind_;
    std::string message_;
};

// What a probe learnt from decoding a clip.
struct AudioInfo {
    double duration_secs = 0.0;
};

// Decodes the bytes without playing them: an error for anything the decoders
// reject (garbage, truncated headers, empty input).
std::expected<AudioInfo, AudioError> probe_audio(std::span<const std::uint8_t> bytes);

// Encoded sound bytes, shared by every copy.
struct AudioSource {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;

    static AudioSource from_bytes(std::span<const std::uint8_t> data) {
        return AudioSource{std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end())};
    }
    static AudioSource from_vector(std::vector<std::uint8_t> data) {
        return AudioSource{std::make_shared<const std::vector<std::uint8_t>>(std::move(data))};
    }
    std::span<const std::uint8_t> data() const {
        return bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>{};
    }
};

struct AudioPlayer {
    Handle<AudioSource> source;
};

enum class PlaybackMode {
    Once,     // play to the end, keep the entity and its finished sink
    Loop,     // repeat forever
    Despawn,  // despawn the entity when the sound ends
    Remove,   // remove the player, settings and sink when the sound ends
};

struct PlaybackSettings {
    PlaybackMode mode = PlaybackMode::Once;
    float volume = 1.0f;  // linear
    float speed = 1.0f;   // kept for callers; the mixer plays at normal speed
    bool paused = false;
    bool muted = false;
    bool spatial = false;  // kept for callers; sounds are not positioned

    static PlaybackSettings once() { return {}; }
    static PlaybackSettings loop() { return {.mode = PlaybackMode::Loop}; }
    static PlaybackSettings despawn() { return {.mode = PlaybackMode::Despawn}; }
    static PlaybackSettings remove() { return {.mode = PlaybackMode::Remove}; }
    PlaybackSettings with_volume(float v) const {
        auto s = *this;
        s.volume = v;
        return s;
    }
    PlaybackSettings with_paused(bool p = true) const {
        auto s = *this;
        s.paused = p;
        return s;
    }
};

// Scales every sink; changing it applies to sounds already playing.
struct GlobalVolume {
    float volume = 1.0f;
};

namespace detail {
struct Voice;
}

// Control of one playing sound. Copies share the sound; it stops when the
// last copy goes (the component removed or the entity despawned).
class AudioSink {
  public:
    explicit AudioSink(std::shared_ptr<detail::Voice> voice) : voice_(std::move(voice)) {}

    float volume() const;
    // Negative and NaN volumes count as 0.
    void set_volume(float volume);
    void pause();
    void play();  // resumes a paused sink
    void toggle();
    bool is_paused() const;
    // Ends the sound now; the sink reports finished from then on.
    void stop();
    // The sound has played to its end (never for loops) or was stopped.
    bool finished() const;
    bool empty() const { return finished(); }
    // Seconds played so far (time the sink was not paused).
    double position_secs() const;

  private:
    std::shared_ptr<detail::Voice> voice_;
};

// Which back end plays sounds; readable as a resource once the plugin runs.
enum class AudioBackendKind { Mixer, Null };

struct AudioOutput {
    AudioBackendKind kind = AudioBackendKind::Null;
    std::shared_ptr<void> backend;  // owned by the audio module
};

struct AudioSystems {};

struct AudioPlugin {
    // Auto takes the output device and falls back to Null when none opens or
    // only SDL's dummy driver exists. Null forces the headless back end;
    // Mixer forces the mixer even on the dummy driver (which plays silently
    // in real time).
    enum class Backend { Auto, Null, Mixer } backend = Backend::Auto;
    void build(App& app);
};

// The systems of AudioPlugin, in order, in PostUpdate.
void play_queued_audio(World& world);
void advance_audio(World& world);
void cleanup_finished_audio(World& world);

}  // namespace engine
