/*
 * Turns entities that carry a player and playback settings into sounds, and measures clips without
 * playing them. Encoded bytes pass through decode, which trims WAV sizes, unpacks FLAC itself and
 * hands the result to SDL_mixer; the chunk and its duration go into a Voice, held by the AudioSink
 * put on the entity. Each frame three systems run in a fixed order: start new players, advance
 * voices, clean up finished entities. On the mixer a sound ends when its channel does; otherwise
 * the frame clock is compared with the decoded duration. The mixer is opened at most once per
 * process, under a mutex.
 */
#include "engine/audio/audio.hpp"

#include "engine/core/byte_cursor.hpp"
#include "engine/ecs/query.hpp"
#include "engine/log/log.hpp"
#include "engine/time/time.hpp"

#include <FLAC/stream_decoder.h>
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <mutex>
#include <string_view>
#include <utility>

namespace engine {

namespace {

constexpr const char* TARGET = "engine::audio";

// The mixer's decoders need an open mixer, so decoding works the same with
// or without a device: without one the mixer is opened on SDL's dummy driver,
// which plays nothing.
struct MixerContext {
    std::mutex mutex;
    bool tried = false;
    bool open = false;
    bool real_device = false;
    int frequency = 0;
    int channels = 0;
    int bytes_per_frame = 0;
};

MixerContext& mixer_context() {
    static MixerContext* ctx = new MixerContext();  // lives to the end of the process, like the mixer
    return *ctx;
}

// The caller holds ctx.mutex. A failed open is remembered as well, so later calls return at once
// instead of trying the drivers again.
bool open_mixer_locked(MixerContext& ctx) {
    if (ctx.tried) return ctx.open;
    ctx.tried = true;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);  // FLAC is decoded here, see flac_to_wav
    bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    if (!ok) {
        log::info(TARGET, "[AUDIO] no output device ({}); sounds are tracked without output", SDL_GetError());
        // SDL picks its driver when the audio subsystem starts, so the subsystem has to go down
        // before the hint and come up again after it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
        if (!ok) {
            log::warn(TARGET, "[AUDIO] the mixer cannot open even without a device: {}", SDL_GetError());
            return false;
        }
    }
    // The dummy driver can also be chosen on the first attempt, through SDL's environment
    // variable, so the driver in use is asked for rather than inferred from which attempt
    // succeeded.
    const char* driver = SDL_GetCurrentAudioDriver();
    ctx.real_device = driver != nullptr && std::string_view(driver) != "dummy";
    // The opened format is read back instead of being assumed equal to the request, because decode
    // turns byte counts into seconds with it. Stereo 16-bit samples give 16 / 8 * 2 = 4 bytes per
    // frame.
    Uint16 format = 0;
    if (Mix_QuerySpec(&ctx.frequency, &format, &ctx.channels) == 0) return false;
    ctx.bytes_per_frame = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * ctx.channels;
    ctx.open = ctx.frequency > 0 && ctx.bytes_per_frame > 0;
    return ctx.open;
}

struct ChunkDeleter {
    void operator()(Mix_Chunk* c) const {
        if (c) Mix_FreeChunk(c);
    }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

// The WAV reader allocates what a chunk header claims before reading it, so
// a header claiming gigabytes costs gigabytes. Chunks that run past the end of
// the data are cut to what is there (a truncated file still plays what it has).
std::optional<std::vector<std::uint8_t>> clamp_wav_chunks(std::span<const std::uint8_t> bytes) {
    ByteCursor cur(bytes);
    const auto riff = cur.read_be<std::uint32_t>();
    const auto riff_size = cur.u32();
    const auto wave = cur.read_be<std::uint32_t>();
    if (riff != 0x52494646u || !riff_size || wave != 0x57415645u) return std::nullopt;  // "RIFF" … "WAVE"
    // Stays empty while no size needs changing, so a well-formed file is never copied; the first
    // patch makes the copy. An empty result therefore means the caller should use its own bytes.
    std::optional<std::vector<std::uint8_t>> out;
    auto patch = [&](std::size_t at, std::uint32_t value) {
        if (!out) out.emplace(bytes.begin(), bytes.end());
        for (int i = 0; i < 4; ++i) (*out)[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    // The three reads above took 12 bytes, so this subtraction cannot wrap. The RIFF size leaves
    // out its own 8-byte header.
    if (*riff_size > bytes.size() - 8) patch(4, static_cast<std::uint32_t>(bytes.size() - 8));
    while (cur.remaining() >= 8) {
        const std::size_t at = cur.position();
        cur.skip(4);
        const auto size = cur.u32();
        // The loop condition promises the 8 header bytes, so size holds a value here. With 800
        // bytes left and a claim of 8000, the field at at + 4 becomes 800, and nothing can follow
        // such a chunk.
        if (*size > cur.remaining()) {
            patch(at + 4, static_cast<std::uint32_t>(cur.remaining()));
            break;
        }
        // Chunks are padded to even sizes.
        if (!cur.skip(static_cast<std::uint64_t>(*size) + (*size & 1u))) break;
    }
    return out;
}

// FLAC goes through the reference decoder rather than the mixer's reader,
// which leaks its decoder on many malformed streams: the stream becomes a
// 16-bit PCM WAV in memory, which the mixer then converts like any WAV.
struct FlacDecoderDeleter {
    void operator()(FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete(d); }
};

// Far beyond any sound of the game; a stream that decodes past it is refused.
constexpr std::size_t MAX_FLAC_PCM_BYTES = 256u * 1024 * 1024;

// State shared by the three decoder callbacks through their user pointer. The first frame fixes
// rate, channels and bits; a non-empty problem makes flac_to_wav refuse the whole stream, even if
// decoding went on.
struct FlacRead {
    std::span<const std::uint8_t> in;
    std::size_t pos = 0;
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    std::uint32_t bits = 0;
    std::vector<std::uint8_t> pcm;  // 16-bit little-endian, interleaved
    std::string problem;
};

FLAC__StreamDecoderReadStatus flac_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes,
                                        void* user) {
    auto& r = *static_cast<FlacRead*>(user);
    // On entry *bytes is the room in the buffer, on return the count delivered. pos never passes
    // the input's size, so the difference cannot wrap.
    const std::size_t n = std::min(*bytes, r.in.size() - r.pos);
    if (n == 0) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    std::memcpy(buffer, r.in.data() + r.pos, n);
    r.pos += n;
    *bytes = n;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

// Called once per decoded frame, with one sample array per channel; appends them interleaved as
// 16-bit little-endian.
FLAC__StreamDecoderWriteStatus flac_write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const samples[], void* user) {
    auto& r = *static_cast<FlacRead*>(user);
    const std::uint32_t channels = frame->header.channels;
    const std::uint32_t bits = frame->header.bits_per_sample;
    // Zero channels marks that no frame has been seen yet.
    if (r.channels == 0) {
        r.rate = frame->header.sample_rate;
        r.channels = channels;
        r.bits = bits;
    }
    // A stream whose shape changes between frames cannot become one WAV.
    if (channels != r.channels || bits != r.bits || frame->header.sample_rate != r.rate || bits < 4 || bits > 32) {
        r.problem = "FLAC frames of different shapes";
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // Two bytes per output sample: a stereo block of 4096 adds 4096 * 2 * 2 = 16384 bytes. The
    // limit is checked before the buffer grows, which also keeps the total within the 32-bit sizes
    // of the WAV header.
    const std::size_t add = static_cast<std::size_t>(frame->header.blocksize) * channels * 2;
    if (r.pcm.size() + add > MAX_FLAC_PCM_BYTES) {
        r.problem = "FLAC stream too long";
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    r.pcm.reserve(r.pcm.size() + add);
    for (std::uint32_t i = 0; i < frame->header.blocksize; ++i) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            const std::int64_t v = samples[c][i];
            // Brings any depth to 16 bits: a 24-bit 8388607 shifts right by 8 to 32767, an 8-bit
            // -128 is multiplied by 256 to -32768. The work is done in 64 bits so that the scaling
            // itself cannot overflow.
            const std::int64_t scaled = bits >= 16 ? v >> (bits - 16) : v * (std::int64_t{1} << (16 - bits));
            const auto s16 = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp<std::int64_t>(scaled, -32768, 32767)));
            r.pcm.push_back(static_cast<std::uint8_t>(s16));
            r.pcm.push_back(static_cast<std::uint8_t>(s16 >> 8));
        }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void flac_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* user) {
    auto& r = *static_cast<FlacRead*>(user);
    // The first reason is kept, as one damaged spot can raise several errors.
    if (r.problem.empty()) r.problem = std::string("FLAC stream error: ") + FLAC__StreamDecoderErrorStatusString[status];
}

std::expected<std::vector<std::uint8_t>, AudioError> flac_to_wav(std::span<const std::uint8_t> bytes) {
    const auto undecodable = [](std::string why) { return std::unexpected(AudioError(AudioErrorKind::Undecodable, std::move(why))); };
    std::unique_ptr<FLAC__StreamDecoder, FlacDecoderDeleter> decoder(FLAC__stream_decoder_new());
    if (!decoder) return undecodable("no FLAC decoder available");
    FlacRead r{bytes};
    // The null arguments are the seek, tell, length, end-of-file and metadata callbacks. The
    // stream is read once from front to back, and flac_write takes its shape from the frames, so
    // none of them is needed.
    if (FLAC__stream_decoder_init_stream(decoder.get(), flac_read, nullptr, nullptr, nullptr, nullptr, flac_write,
                                         nullptr, flac_error, &r) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        return undecodable("no FLAC decoder available");
    }
    const bool ok = FLAC__stream_decoder_process_until_end_of_stream(decoder.get()) != 0;
    (void)FLAC__stream_decoder_finish(decoder.get());
    // A lost sync or a bad frame is reported but decoding goes on; take what
    // decoded cleanly only when nothing went wrong at all.
    if (!ok || !r.problem.empty()) return undecodable(r.problem.empty() ? "malformed FLAC stream" : r.problem);
    // A stream can end without an error and still hold no frame, for example when only its
    // metadata is there.
    if (r.channels == 0 || r.pcm.empty()) return undecodable("FLAC stream without audio");
    if (r.rate == 0) return undecodable("FLAC stream without a sample rate");
    std::vector<std::uint8_t> w;
    w.reserve(44 + r.pcm.size());
    const auto tag = [&](const char* t) { w.insert(w.end(), t, t + 4); };
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto u16 = [&](std::uint32_t v) {
        w.push_back(static_cast<std::uint8_t>(v));
        w.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto data_bytes = static_cast<std::uint32_t>(r.pcm.size());
    tag("RIFF");
    // The header is 44 bytes, and the RIFF size omits the first 8, hence 36. For 4000 mono frames
    // the data is 8000 bytes, this field 8036 and the whole file 8044.
    u32(36 + data_bytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(r.channels);
    u32(r.rate);
    // Bytes per second, then bytes per frame: 8000 Hz mono gives 16000 and 2.
    u32(r.rate * r.channels * 2);
    u16(r.channels * 2);
    u16(16);
    tag("data");
    u32(data_bytes);
    w.insert(w.end(), r.pcm.begin(), r.pcm.end());
    return w;
}

// Returns the chunk, already converted to the mixer's output format, with its length in seconds.
// It takes the mixer mutex itself, so it must not be called with that mutex held.
std::expected<std::pair<ChunkPtr, double>, AudioError> decode(std::span<const std::uint8_t> raw) {
    std::optional<std::vector<std::uint8_t>> from_flac;
    if (raw.size() >= 4 && std::memcmp(raw.data(), "fLaC", 4) == 0) {
        auto wav = flac_to_wav(raw);
        if (!wav) return std::unexpected(wav.error());
        from_flac = std::move(*wav);
    }
    // input and bytes are only views. from_flac and clamped own what they may point into, and SDL
    // reads that memory in place, so both must live until the load is over.
    const std::span<const std::uint8_t> input = from_flac ? std::span<const std::uint8_t>(*from_flac) : raw;
    // The loader also takes a bare "WAVE" without its RIFF header, whose chunk
    // sizes the check above cannot see; no real file starts that way.
    if (input.size() >= 4 && std::memcmp(input.data(), "WAVE", 4) == 0)
        return std::unexpected(AudioError(AudioErrorKind::Undecodable, "WAVE data without a RIFF header"));
    const auto clamped = clamp_wav_chunks(input);
    const std::span<const std::uint8_t> bytes = clamped ? std::span<const std::uint8_t>(*clamped) : input;
    if (bytes.empty()) return std::unexpected(AudioError(AudioErrorKind::Empty, "no audio bytes"));
    // SDL takes the length as an int.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return std::unexpected(AudioError(AudioErrorKind::Undecodable, "audio data too large"));
    auto& ctx = mixer_context();
    std::lock_guard lock(ctx.mutex);
    if (!open_mixer_locked(ctx))
        return std::unexpected(AudioError(AudioErrorKind::Undecodable, "no audio decoder available"));
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return std::unexpected(AudioError(AudioErrorKind::Undecodable, SDL_GetError()));
    // The stream is closed here rather than by the loader, which leaks it on
    // some failed Ogg reads.
    ChunkPtr chunk(Mix_LoadWAV_RW(rw, 0));
    SDL_RWclose(rw);
    if (!chunk) return std::unexpected(AudioError(AudioErrorKind::Undecodable, Mix_GetError()));
    // alen counts bytes after conversion, so the mixer's own rate applies, not the file's. At
    // 44100 Hz and 4 bytes per frame, 88200 bytes are 22050 frames, or 0.5 s.
    const double frames = static_cast<double>(chunk->alen) / ctx.bytes_per_frame;
    return std::pair{std::move(chunk), frames / ctx.frequency};
}

int mixer_volume(float v) {
    // Written as a negated comparison so that NaN also gives 0. Above that, 0.5 becomes 64 of the
    // mixer's 128 steps, and anything over 1 is held at 128.
    if (!(v > 0.0f)) return 0;
    return static_cast<int>(std::lround(std::min(v, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

namespace detail {

struct AudioBackend;

// The state of one sound. The sink owns it while the back end's list refers to it weakly, so
// removing the sink or despawning its entity ends the sound through the destructor.
struct Voice {
    // Keeps the back end alive for the destructor. The weak list on the other side prevents an
    // ownership cycle.
    std::shared_ptr<AudioBackend> backend;
    float volume = 1.0f;
    bool muted = false;
    bool paused = false;
    bool finished = false;
    bool loop = false;
    bool fresh = true;  // started this frame: the frame's delta was before its start
    // Seconds of unpaused frame time, not a reading from the device. For a loop it keeps growing
    // past duration.
    double position = 0.0;
    double duration = 0.0;
    int channel = -1;  // mixer channel while this voice owns one
    // Null on the null back end and after a failed decode.
    ChunkPtr chunk;

    ~Voice();
    void apply_volume();
};

struct AudioBackend {
    AudioBackendKind kind = AudioBackendKind::Null;
    float global = 1.0f;
    std::vector<std::weak_ptr<Voice>> voices;
    // Indexed by mixer channel. The raw pointers stay valid because a voice clears its slot before
    // it dies, and a voice that loses its channel is replaced in the slot.
    std::vector<Voice*> channel_owner;

    // Clears the slot only if it still belongs to this voice, so a late release cannot drop the
    // channel's next owner.
    void release_channel(Voice& v) {
        if (v.channel >= 0 && static_cast<std::size_t>(v.channel) < channel_owner.size() &&
            channel_owner[static_cast<std::size_t>(v.channel)] == &v)
            channel_owner[static_cast<std::size_t>(v.channel)] = nullptr;
        v.channel = -1;
    }

    // Starts the chunk on a free channel, growing the channel count when all
    // are busy. A channel whose former voice has not noticed its end yet is
    // taken from it, and that voice is finished.
    void start_on_mixer(Voice& v) {
        int channel = Mix_PlayChannel(-1, v.chunk.get(), v.loop ? -1 : 0);
        if (channel < 0) {
            // Asking for -1 only returns the current count. Doubling takes 8 channels to 16, then
            // 32; the minimum of 8 covers a count of zero.
            const int count = Mix_AllocateChannels(-1);
            Mix_AllocateChannels(std::max(8, count * 2));
            channel = Mix_PlayChannel(-1, v.chunk.get(), v.loop ? -1 : 0);
        }
        if (channel < 0) {
            log::warn(TARGET, "[AUDIO] no mixer channel: {}", Mix_GetError());
            v.finished = true;
            return;
        }
        const auto c = static_cast<std::size_t>(channel);
        if (channel_owner.size() <= c) channel_owner.resize(c + 1, nullptr);
        if (Voice* old = channel_owner[c]; old && old != &v) {
            old->finished = true;
            // Without this the old voice's destructor would halt the channel and cut off the new
            // sound.
            old->channel = -1;
        }
        channel_owner[c] = &v;
        v.channel = channel;
        // A channel keeps the volume of its previous use, so it is set on every start.
        v.apply_volume();
        // A paused voice is started and then paused, because it needs a channel too: advance
        // treats a voice without one as finished.
        if (v.paused) Mix_Pause(channel);
    }

    void advance(double dt) {
        std::erase_if(voices, [](const auto& w) { return w.expired(); });
        for (const auto& w : voices) {
            auto v = w.lock();
            if (!v || v->finished) continue;
            // The first call only clears the flag and skips the end check as well, so a voice
            // stays unfinished through the frame that started it unless it failed there.
            if (std::exchange(v->fresh, false)) continue;
            if (!v->paused) v->position += dt;
            if (kind == AudioBackendKind::Mixer) {
                // A missing channel ends even a paused voice, while a silent channel ends only one
                // that is not paused.
                if (v->channel < 0 || (!v->paused && Mix_Playing(v->channel) == 0)) {
                    v->finished = true;
                    release_channel(*v);
                }
            } else if (!v->loop && !v->paused && v->position >= v->duration) {
                // No channel reports the end here, so position decides; loops are excluded and run
                // until stopped.
                v->finished = true;
            }
        }
    }

    void set_global(float g) {
        global = g;
        for (const auto& w : voices)
            if (auto v = w.lock()) v->apply_volume();
    }
};

// The body runs before the members go, so the channel is halted while the chunk it plays still
// exists.
Voice::~Voice() {
    if (channel >= 0 && backend) {
        Mix_HaltChannel(channel);
        backend->release_channel(*this);
    }
}

void Voice::apply_volume() {
    if (channel < 0 || !backend) return;
    // The clamp to full volume comes after this product: a voice at 2.0 under a global 0.5 plays
    // at exactly full volume.
    const float effective = muted ? 0.0f : volume * backend->global;
    Mix_Volume(channel, mixer_volume(effective));
}

}  // namespace detail

namespace {

// Negative and NaN volumes are silence; an infinite one is full volume.
float sane_volume(float v) {
    if (!(v > 0.0f)) return 0.0f;
    // Finite values above 1 pass unchanged, so a lower global volume can still bring them into
    // range.
    return std::isfinite(v) ? v : 1.0f;
}

}  // namespace

// Does a full decode and drops the chunk, so probing costs as much as loading and may be what
// first opens the mixer.
std::expected<AudioInfo, AudioError> probe_audio(std::span<const std::uint8_t> bytes) {
    auto decoded = decode(bytes);
    if (!decoded) return std::unexpected(decoded.error());
    return AudioInfo{decoded->second};
}

float AudioSink::volume() const { return voice_ ? voice_->volume : 0.0f; }

void AudioSink::set_volume(float volume) {
    if (!voice_) return;
    voice_->volume = sane_volume(volume);
    voice_->apply_volume();
}

void AudioSink::pause() {
    if (!voice_ || voice_->paused) return;
    // The flag lives in the voice, so pausing also works where there is no channel; advance then
    // stops adding time.
    voice_->paused = true;
    if (voice_->channel >= 0) Mix_Pause(voice_->channel);
}

void AudioSink::play() {
    if (!voice_ || !voice_->paused) return;
    voice_->paused = false;
    if (voice_->channel >= 0) Mix_Resume(voice_->channel);
}

void AudioSink::toggle() {
    if (is_paused()) {
        play();
    } else {
        pause();
    }
}

bool AudioSink::is_paused() const { return voice_ && voice_->paused; }

// Ends the sound at once but leaves the components alone; cleanup_finished_audio removes them if
// the mode asks for it. The halt comes first because release_channel forgets the channel number.
void AudioSink::stop() {
    if (!voice_ || voice_->finished) return;
    voice_->finished = true;
    if (voice_->channel >= 0 && voice_->backend) {
        Mix_HaltChannel(voice_->channel);
        voice_->backend->release_channel(*voice_);
    }
}

// An empty sink counts as finished.
bool AudioSink::finished() const { return !voice_ || voice_->finished; }

double AudioSink::position_secs() const { return voice_ ? voice_->position : 0.0; }

namespace {

// The cast is right only for a pointer made by make_backend. An AudioOutput inserted before the
// plugin is built is kept as it is, so it has to meet this too.
detail::AudioBackend* backend_of(World& world) {
    auto* out = world.get_resource_mut_untracked<AudioOutput>();
    return out && out->backend ? static_cast<detail::AudioBackend*>(out->backend.get()) : nullptr;
}

// An explicit Mixer choice accepts the dummy driver; the remaining non-null choice needs a real
// device and otherwise falls back to the null back end.
std::shared_ptr<detail::AudioBackend> make_backend(AudioPlugin::Backend choice) {
    auto backend = std::make_shared<detail::AudioBackend>();
    if (choice != AudioPlugin::Backend::Null) {
        auto& ctx = mixer_context();
        std::lock_guard lock(ctx.mutex);
        if (open_mixer_locked(ctx) && (ctx.real_device || choice == AudioPlugin::Backend::Mixer))
            backend->kind = AudioBackendKind::Mixer;
    }
    log::info(TARGET, "[AUDIO] {} back end", backend->kind == AudioBackendKind::Mixer ? "mixer" : "null");
    return backend;
}

}  // namespace

void play_queued_audio(World& world) {
    auto* backend = backend_of(world);
    const auto* sources = world.get_resource<Assets<AudioSource>>();
    if (!backend || !sources) return;
    auto shared = std::static_pointer_cast<detail::AudioBackend>(world.get_resource_mut_untracked<AudioOutput>()->backend);
    // Sinks are collected here and inserted after the loop, since adding a component during the
    // query could move the storage it walks.
    std::vector<std::pair<Entity, AudioSink>> started;
    for (auto [e, player, settings] :
         query<Entity, const AudioPlayer&, const PlaybackSettings&, Without<AudioSink>>(world)) {
        const AudioSource* source = sources->get(player.source);
        if (!source) continue;  // not loaded yet: try again next frame
        auto voice = std::make_shared<detail::Voice>();
        voice->backend = shared;
        voice->volume = sane_volume(settings.volume);
        voice->muted = settings.muted;
        voice->paused = settings.paused;
        voice->loop = settings.mode == PlaybackMode::Loop;
        // Each start decodes the source again, so two entities playing one clip have separate
        // chunks.
        if (auto decoded = decode(source->data())) {
            voice->chunk = std::move(decoded->first);
            voice->duration = decoded->second;
            if (backend->kind == AudioBackendKind::Mixer) backend->start_on_mixer(*voice);
        } else {
            log::warn(TARGET, "[AUDIO] cannot play {}: {}", player.source.id().to_string(), decoded.error().message());
            // The entity still gets a sink, already finished. That keeps the query from picking it
            // up and failing again every frame.
            voice->finished = true;
        }
        // A loop of zero length would never end yet never sound either.
        if (voice->loop && voice->duration <= 0.0) voice->finished = true;
        if (backend->kind == AudioBackendKind::Null) voice->chunk.reset();  // only the duration is needed
        backend->voices.push_back(voice);
        started.emplace_back(e, AudioSink(std::move(voice)));
    }
    for (auto& [e, sink] : started) world.insert(e, std::move(sink));
}

void advance_audio(World& world) {
    auto* backend = backend_of(world);
    if (!backend) return;
    if (const auto* global = world.get_resource<GlobalVolume>()) {
        const float g = sane_volume(global->volume);
        // Voices started earlier this frame are already in the list, so a changed global volume
        // reaches them too.
        if (g != backend->global) backend->set_global(g);
    }
    const auto* time = world.get_resource<Time<>>();
    // Without a clock, or with a negative delta, positions stand still.
    backend->advance(time ? std::max(0.0, time->delta_secs_f64()) : 0.0);
    if (auto* sources = world.get_resource_mut_untracked<Assets<AudioSource>>()) sources->update();
}

void cleanup_finished_audio(World& world) {
    // Collected first for the same reason as in play_queued_audio. Other modes keep their finished
    // sink, which also stops them from being started again.
    std::vector<std::pair<Entity, PlaybackMode>> done;
    for (auto [e, sink, settings] : query<Entity, const AudioSink&, const PlaybackSettings&>(world)) {
        if (sink.finished() && (settings.mode == PlaybackMode::Despawn || settings.mode == PlaybackMode::Remove))
            done.emplace_back(e, settings.mode);
    }
    for (auto [e, mode] : done) {
        if (mode == PlaybackMode::Despawn) {
            world.despawn(e);
        } else {
            world.remove<AudioSink>(e);
            // Player and settings go along with the sink; with only the sink gone, the next frame
            // would start the sound afresh.
            world.remove<AudioPlayer>(e);
            world.remove<PlaybackSettings>(e);
        }
    }
}

void AudioPlugin::build(App& app) {
    if (!app.world().get_resource<AudioOutput>()) {
        auto made = make_backend(backend);
        app.insert_resource(AudioOutput{made->kind, made});
    }
    app.init_resource<Assets<AudioSource>>()
        .init_resource<GlobalVolume>()
        .add_systems(PostUpdate, chain(play_queued_audio, advance_audio, cleanup_finished_audio)
                                     .in_set<AudioSystems>());
}

}  // namespace engine
