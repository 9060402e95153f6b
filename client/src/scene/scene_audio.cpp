/*
 * Gives a loaded scene its background music and ambient sounds, and plays one-shot effects on
 * request. When a scene loads, the hook set in plugin queues spawn_scene_audio, which groups the
 * ambient regions by clip path and spawns looping players that start silent. From then on the
 * update systems set the level: music follows the settings alone, while ambience also follows the
 * listener's distance to each emitter's regions. Both go through drive_sink, which pauses a sink
 * that should not be heard. One-shot effects arrive as messages and share a cache of decoded
 * sources keyed by lower-case path.
 */
#include "scene/scene_audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include <engine/log/log.hpp>

#include "scene/scene_loader.hpp"

namespace yeln_client::scene_audio {

namespace {

using yeln_sce::scene_sound::SceneAmbientAudioRegion;
using yeln_sce::scene_sound::SceneAudioClip;

constexpr std::string_view LOG = "yeln_client::scene_audio";
constexpr float SHORE_STEP = 18.0f;
// Larger than SHORE_STEP so that neighbouring shore circles overlap. Halfway between two samples
// 18 apart the listener is 9 from each, which still gives an influence of (1 - 9/30)² = 0.49, so
// the surf does not drop out along the shore.
constexpr float COAST_MIN_RADIUS = 30.0f;

// Changes only the bytes A to Z, whatever the locale, so the bytes of non-ASCII file names pass
// through untouched.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    // The length test must come first: with a longer suffix the unsigned subtraction would wrap
    // and substr would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A missing state counts as not being on the splash screen, so sound is then allowed.
bool is_splash(const ClientStateRes& state) { return state && state->get() == client_state::ClientState::Splash; }

// Starting at zero keeps a new loop from sounding at full level before an update system has worked
// out its volume.
engine::PlaybackSettings looping_silent() { return engine::PlaybackSettings::loop().with_volume(0.0f); }

// Writes only what differs, so an unchanged sink is not marked.
void drive_sink(engine::Mut<engine::AudioSink>& sink, float volume, bool playing) {
    // The volume goes in before the sink is resumed, so it does not come back for a moment at its
    // old level.
    if (sink->volume() != volume) sink.write().set_volume(volume);
    if (playing && sink->is_paused()) sink.write().play();
    if (!playing && !sink->is_paused()) sink.write().pause();
}

}  // namespace

std::expected<engine::AudioSource, std::string> checked_audio_source(std::vector<std::uint8_t> bytes) {
    // The probe has to run before the bytes are moved into the source. On failure the caller gets
    // the probe's message as text.
    if (auto probe = engine::probe_audio(bytes); !probe) return std::unexpected(probe.error().message());
    return engine::AudioSource::from_vector(std::move(bytes));
}

// Both the file ending and the content must pass. The ending is compared without regard to case
// and is tested first, so the bytes are probed only for a plausible name.
bool is_engine_supported_clip(const SceneAudioClip& clip) {
    if (clip.path.size() < 4) return false;
    const std::string lower = ascii_lower(clip.path);
    constexpr std::array<std::string_view, 5> endings = {".ogg", ".wav", ".flac", ".oga", ".mp3"};
    if (std::none_of(endings.begin(), endings.end(), [&](std::string_view e) { return ends_with(lower, e); }))
        return false;
    return engine::probe_audio(clip.bytes).has_value();
}

// Picks out ambient clips that should not loop, judged by name alone. "Bell01.wav" becomes
// "bell01" and matches the prefix "bell", so it is noisy; "forest01.wav" matches nothing and is
// kept.
bool is_noisy_ambient(std::string_view file_name) {
    std::string_view stem = file_name;
    while (ends_with(stem, ".wav")) stem.remove_suffix(4);
    while (ends_with(stem, ".WAV")) stem.remove_suffix(4);
    const std::string lower = ascii_lower(stem);
    // A region without a name is not noisy; without this line the length test below would reject
    // it.
    if (lower.empty()) return false;
    if (lower.size() <= 3 || lower == "forest02") return true;
    constexpr std::array<std::string_view, 9> prefixes = {"bell",  "call",        "door",  "heart", "knock",
                                                          "magicdevice", "quake", "read",  "tirl"};
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return lower.starts_with(p); });
}

bool is_coast_sound(std::string_view file_name) {
    const std::string lower = ascii_lower(file_name);
    if (!lower.starts_with("coast") || !ends_with(lower, ".wav")) return false;
    // The subtraction cannot wrap: "coast" and ".wav" share no overlap, so a name that passed both
    // tests has at least nine characters.
    const std::string_view digits = std::string_view(lower).substr(5, lower.size() - 5 - 4);
    // The size test demands at least one digit, because all_of is true for an empty range.
    // "Coast12.wav" passes and "coast.wav" does not.
    return lower.size() > 9 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::array<float, 2>> shore_samples(const yeln_sce::terrain_shore::TerrainShoreStrips& strips) {
    std::vector<std::array<float, 2>> out;
    for (const auto& strip : strips.strips) {
        const auto& p = strip.points;
        if (p.empty()) continue;
        // Each segment adds its start and inner points but not its end, which the next segment
        // adds as its own start. Shared points are therefore not doubled, and a strip of one point
        // skips this loop.
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            const float dx = p[i + 1][0] - p[i][0], dz = p[i + 1][1] - p[i][1];
            // A segment 40 long gives ceil(40 / 18) = 3 steps, so samples at 0, 1/3 and 2/3 of it.
            // Two equal points give 0, which the clamp below raises to 1.
            const double steps = std::ceil(std::sqrt(double{dx} * dx + double{dz} * dz) / SHORE_STEP);
            // Bounded: a hostile coordinate cannot ask for billions of samples.
            const auto n = static_cast<std::size_t>(std::clamp(std::isfinite(steps) ? steps : 1.0, 1.0, 4096.0));
            for (std::size_t m = 0; m < n; ++m) {
                const float t = static_cast<float>(m) / static_cast<float>(n);
                out.push_back({p[i][0] + t * dx, p[i][1] + t * dz});
            }
        }
        // Closes the strip with the end point that the segment loop leaves out.
        out.push_back(p.back());
    }
    return out;
}

// The region's reach, in the same units as world_x and world_z, since ambient_influence compares
// it with distances between such points.
float ambient_radius(const SceneAmbientAudioRegion& region) { return static_cast<float>(region.value_at_20); }

// Builds one emitter per clip path from the usable regions. Ordinary clips sound at their recorded
// places; coast clips are spread along the sampled shore when there is one.
std::vector<AmbientEmitterSpec> ambient_emitters(const yeln_sce::scene_sound::SceneAudioAssets& audio,
                                                 const yeln_sce::terrain_shore::TerrainShoreStrips* shore) {
    struct Group {
        std::vector<const SceneAmbientAudioRegion*> records;
    };
    // The maps sort by path, so these lists keep the order in which paths first appear in the
    // scene data, and emitters are built in that order.
    std::vector<std::string> ordinary_order, coast_order;
    std::map<std::string, Group> ordinary, coast;
    for (const auto& record : audio.ambient_regions) {
        if (!record.clip) continue;
        if (!is_engine_supported_clip(*record.clip)) {
            engine::log::warn(LOG, "[AUDIO-AMBIENT] skipped unsupported ambient clip {}", record.clip->path);
            continue;
        }
        // Written as a negated comparison so that a NaN radius is dropped along with zero and
        // negative ones.
        if (!(ambient_radius(record) > 0.0f)) continue;
        const std::string name = record.name.value_or("");
        if (is_noisy_ambient(name)) {
            engine::log::info(LOG, "[AUDIO-AMBIENT] skipped non-looping/noisy ambient {}", name);
            continue;
        }
        // Without shore data a coast clip is treated as an ordinary one and keeps its own place
        // and radius.
        const bool is_coast = shore != nullptr && is_coast_sound(name);
        auto& table = is_coast ? coast : ordinary;
        auto& order = is_coast ? coast_order : ordinary_order;
        auto [it, fresh] = table.try_emplace(record.clip->path);
        if (fresh) order.push_back(record.clip->path);
        // The groups point into audio.ambient_regions, so that list must not change until the
        // emitters are built.
        it->second.records.push_back(&record);
    }

    std::vector<AmbientEmitterSpec> emitters;
    // Finds the emitter for a path or adds it. One path can be in both tables, because the split
    // goes by region name, and then both sets of regions join one emitter. The returned reference
    // is good only until the next call, which may grow the vector.
    const auto emitter = [&](const std::string& path, const SceneAmbientAudioRegion& first) -> AmbientEmitterSpec& {
        for (auto& e : emitters)
            if (e.path == path) return e;
        emitters.push_back({path, first.clip->bytes, {}});
        return emitters.back();
    };
    for (const auto& path : ordinary_order) {
        const auto& group = ordinary[path];
        auto& e = emitter(path, *group.records.front());
        for (const auto* r : group.records) e.regions.push_back({r->world_x, r->world_z, ambient_radius(*r)});
    }
    const auto samples = shore ? shore_samples(*shore) : std::vector<std::array<float, 2>>{};
    for (const auto& path : coast_order) {
        const auto& group = coast[path];
        auto& e = emitter(path, *group.records.front());
        if (!samples.empty()) {
            // All samples of a clip share its largest recorded radius, but at least the minimum:
            // records of 20 and 45 give 45, a single record of 20 gives 30.
            float radius = COAST_MIN_RADIUS;
            for (const auto* r : group.records) radius = std::max(radius, ambient_radius(*r));
            for (const auto& s : samples) e.regions.push_back({s[0], s[1], radius});
            engine::log::info(LOG, "[AUDIO-AMBIENT] added {} coast shoreline samples for {}", samples.size(), path);
        } else {
            // Reached when the shore strips hold no points: the clip falls back to its recorded
            // places, still with the minimum radius.
            for (const auto* r : group.records)
                e.regions.push_back({r->world_x, r->world_z, std::max(ambient_radius(*r), COAST_MIN_RADIUS)});
        }
    }
    return emitters;
}

// Returns 0 to 1 from the strongest region, not the sum, so overlapping circles do not add up to a
// louder sound. At distance 10 from a region of radius 40 the result is (1 - 0.25)² = 0.5625.
float ambient_influence(std::span<const AmbientAudioRegion> regions, float x, float z) {
    float best = 0.0f;
    for (const auto& r : regions) {
        const float d = std::hypot(x - r.x, z - r.z);
        // A point exactly on the edge is outside, and a NaN distance or radius is skipped too.
        if (!(r.radius > d)) continue;
        const float k = 1.0f - d / std::max(r.radius, 0.0001f);
        best = std::max(best, k * k);
    }
    return best;
}

// Full volume up to 6, silent from 50, and a straight line between: a distance of 28 gives 1 -
// 22/44 = 0.5.
float sfx_distance_factor(float distance) {
    if (distance <= 6.0f) return 1.0f;
    if (distance >= 50.0f) return 0.0f;
    return 1.0f - (distance - 6.0f) / 44.0f;
}

void spawn_scene_audio(engine::World& world, const yeln_sce::scene_sound::SceneAudioAssets& audio,
                       const std::optional<yeln_sce::terrain_shore::TerrainShoreStrips>& shore,
                       std::optional<SceneAudioClip> replacement_music) {
    // The audio asset store must already exist in the world, as the pointer is used without a
    // test.
    auto& sources = *world.get_resource_mut<engine::Assets<engine::AudioSource>>();
    // A given replacement displaces the scene's own music outright; if its clip is unsupported, no
    // music is spawned.
    const std::optional<SceneAudioClip>& music = replacement_music ? replacement_music : audio.background_music;
    if (music && is_engine_supported_clip(*music)) {
        auto source = sources.add(engine::AudioSource::from_bytes(music->bytes));
        world.spawn(SceneAudioRoot{}, SceneBgmAudio{}, engine::AudioPlayer{source}, looping_silent());
    }
    for (auto& e : ambient_emitters(audio, shore ? &*shore : nullptr)) {
        // Logged before the spawn because the regions are moved out of the emitter there.
        engine::log::info(LOG, "[AUDIO-AMBIENT] spawned {} with {} coordinate regions", e.path, e.regions.size());
        auto source = sources.add(engine::AudioSource::from_bytes(e.bytes));
        world.spawn(SceneAudioRoot{}, SceneAmbientAudio{e.path, std::move(e.regions)}, engine::AudioPlayer{source},
                    looping_silent());
    }
}

// Finds music and ambience by the root marker they share. One-shot effects do not carry it, so
// they are left to play out.
void despawn_scene_audio(engine::Commands& commands, engine::Query<engine::Entity, engine::With<SceneAudioRoot>> roots) {
    for (engine::Entity entity : roots) commands.entity(entity).try_despawn();
}

void update_bgm_audio(engine::Res<AudioSettings> settings, ClientStateRes state,
                      engine::Query<engine::Mut<engine::AudioSink>, engine::With<SceneBgmAudio>> sinks) {
    for (auto sink : sinks) {
        if (settings->muted || is_splash(state)) {
            drive_sink(sink, 0.0f, false);
            continue;
        }
        // At 0.001 or below the music is paused instead of playing inaudibly.
        drive_sink(sink, settings->bgm_volume, settings->bgm_volume > 0.001f);
    }
}

void update_scene_ambient_audio(
    engine::Query<const engine::Transform&, engine::Opt<const engine::Name&>, engine::With<PlayerCharacter>,
                  engine::Without<MainCamera>>
        players,
    engine::Query<const engine::Transform&, engine::With<MainCamera>, engine::Without<PlayerCharacter>> cameras,
    engine::Res<AudioSettings> settings, ClientStateRes state, engine::ResOpt<scene_loader::SceneTerrain> scene,
    engine::Query<const SceneAmbientAudio&, engine::Mut<engine::AudioSink>> emitters) {
    if (is_splash(state)) {
        for (auto [emitter, sink] : emitters) drive_sink(sink, 0.0f, false);
        return;
    }
    std::optional<glm::vec3> listener;
    for (auto [transform, name] : players) {
        // A player entity with this name prefix wins at once. Otherwise the first player met is
        // kept, and the camera serves only when there is no player.
        if (name && name->name.size() >= 11 && name->name.starts_with("LocalPlayer")) {
            listener = transform.translation;
            break;
        }
        if (!listener) listener = transform.translation;
    }
    if (!listener)
        for (const auto& transform : cameras) {
            listener = transform.translation;
            break;
        }
    // With no listener the sinks stay as the last update left them.
    if (!listener) return;
    float lo = -128.0f, hi = 384.0f;
    if (scene) {
        lo = scene->extent[1];
        // The max keeps hi from falling below lo, a case for which std::clamp is undefined.
        hi = std::max(scene->extent[1], scene->extent[2]);
    }
    // A listener beyond the bounds is heard as if standing at their edge.
    const float x = std::clamp(listener->x, lo, hi), z = std::clamp(listener->z, lo, hi);
    // Read once, on the first run that gets this far. Only the variable's presence counts, not its
    // value.
    static const bool debug = std::getenv("YELN_AUDIO_DEBUG") != nullptr;
    for (auto [emitter, sink] : emitters) {
        const float influence = ambient_influence(emitter.regions, x, z);
        const float volume = settings->muted ? 0.0f : influence * settings->ambient_volume;
        if (volume > 0.001f) {
            drive_sink(sink, volume, true);
            if (debug)
                engine::log::info(LOG,
                                  "[AUDIO-AMBIENT] active {} listener=({:.1f},{:.1f}) influence={:.3f} "
                                  "ambient_scalar={:.3f} volume={:.3f}",
                                  emitter.name, x, z, influence, settings->ambient_volume, volume);
            else
                engine::log::trace(LOG, "[AUDIO-AMBIENT] active {} volume={:.3f}", emitter.name, volume);
        } else {
            drive_sink(sink, 0.0f, false);
        }
    }
}

void play_sfx_system(engine::Commands commands, engine::ResMut<engine::Assets<engine::AudioSource>> sources,
                     engine::ResOpt<scene_state::DurizIrirCatalog> catalog, engine::ResMut<AudioSfxCache> cache,
                     engine::Res<AudioSettings> settings, ClientStateRes state,
                     engine::Query<const engine::GlobalTransform&, engine::With<PlayerCharacter>> players,
                     engine::MessageReader<PlaySfxEvent> events) {
    if (is_splash(state)) {
        // Drops the waiting requests so that they do not all sound when the splash screen ends.
        events.clear();
        return;
    }
    std::optional<glm::vec3> player;
    for (const auto& global : players) {
        // The fourth column of the global matrix holds the translation.
        player = glm::vec3(global.matrix[3]);
        break;
    }
    while (const PlaySfxEvent* event = events.next()) {
        // The request has already been taken from the reader, so sounds asked for while muted are
        // lost, not delayed.
        if (settings->muted) continue;
        float factor = 1.0f;
        // A sound without a position plays at its full level; one with a position is silent when
        // there is no player to measure from.
        if (event->position) factor = player ? sfx_distance_factor(glm::distance(*player, *event->position)) : 0.0f;
        const float volume = event->volume * settings->sfx_volume * factor;
        // Tested before the lookup, so a sound too far away to hear costs no archive read.
        if (volume <= 0.001f) continue;
        // Spellings that differ only in ASCII case share one cache entry and one failure report.
        const std::string key = ascii_lower(event->path);
        std::optional<engine::Handle<engine::AudioSource>> source;
        if (auto it = cache->sources.find(key); it != cache->sources.end()) source = it->second;
        if (!source) {
            // Only uncached sounds need the archives; a cached one still plays without them.
            if (!catalog || !catalog->archives) continue;
            // A sound asked for on every step or click is said missing once.
            auto bytes = catalog->archives->read_file_by_path(key);
            if (!bytes) {
                if (catalog->archives->first_report("one-shot audio", key))
                    engine::log::warn(LOG, "Failed to read one-shot audio {}: {}", event->path,
                                      bytes.error().message());
                continue;
            }
            auto checked = checked_audio_source(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
            if (!checked) {
                if (catalog->archives->first_report("one-shot audio decode", key))
                    engine::log::warn(LOG, "Failed to read one-shot audio {}: {}", event->path, checked.error());
                continue;
            }
            source = sources.write().add(std::move(*checked));
            cache.write().sources.emplace(key, *source);
        }
        // Despawn mode removes the entity once the sound has finished, while the cached handle
        // keeps the source for the next request.
        commands.spawn(engine::AudioPlayer{*source}, engine::PlaybackSettings::despawn().with_volume(volume));
    }
}

void plugin(engine::App& app) {
    app.init_resource<AudioSfxCache>();
    app.init_resource<AudioSettings>();
    // Makes sure the seams exist before the next line takes a reference to them.
    app.init_resource<scene_loader::SceneLoaderSeams>();
    auto& seams = *app.world().get_resource_mut<scene_loader::SceneLoaderSeams>();
    // The load outlives its queued commands: they are applied before the loader's
    // next stage, and the load is kept until its finish stage.
    seams.spawn_scene_audio = [](engine::Commands& commands, const scene_loader::PreparedSceneLoad& load,
                                 const std::optional<std::string>& bgm_override) {
        // The override is copied into the command, as the caller's string may be gone when it
        // runs, while the load is held by address only.
        commands.queue([load = &load, bgm_override](engine::World& world) {
            std::optional<SceneAudioClip> replacement;
            const auto* catalog = world.get_resource<scene_state::DurizIrirCatalog>();
            // Without an override, or when it cannot be read, the replacement stays empty and
            // spawn_scene_audio uses the scene's own music.
            if (bgm_override && catalog && catalog->archives) {
                if (auto bytes = catalog->archives->read_file_by_path(*bgm_override))
                    replacement = SceneAudioClip{std::move(*bytes), *bgm_override};
                else
                    engine::log::warn(LOG, "Failed to read the replacement music {}: {}", *bgm_override,
                                      bytes.error().message());
            }
            spawn_scene_audio(world, load->terrain.audio, load->terrain.shore_strips, std::move(replacement));
        });
    };
    app.add_message<PlaySfxEvent>();
    app.add_systems(engine::Update, update_bgm_audio, update_scene_ambient_audio, play_sfx_system);
}

}  // namespace yeln_client::scene_audio
