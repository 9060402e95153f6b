#pragma once
// Scene audio: the background music, looping ambient emitters whose loudness
// follows the listener's distance to the places the scene marks, and one-shot
// effects asked for with PlaySfxEvent.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/app/state.hpp>
#include <engine/assets/assets.hpp>
#include <engine/audio/audio.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/system_param.hpp>
#include <engine/transform/transform.hpp>
#include <glm/vec3.hpp>
#include <yeln_sce/scene_sound.hpp>
#include <yeln_sce/terrain_shore.hpp>

#include "scene/scene_markers.hpp"
#include "scene/scene_roots.hpp"
#include "scene/scene_state.hpp"
#include "core/client_state.hpp"

namespace yeln_client::scene_loader {
struct SceneTerrain;
}

namespace yeln_client::scene_audio {

struct AudioSettings {
    float bgm_volume = 0.4f;
    float ambient_volume = 0.25f;
    // Effect sounds; 0 when both magic sounds and special effects are off.
    float sfx_volume = 0.75f;
    bool muted = false;
    bool operator==(const AudioSettings&) const = default;
};

struct SceneBgmAudio {};
struct AmbientAudioRegion {
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
    bool operator==(const AmbientAudioRegion&) const = default;
};
struct SceneAmbientAudio {
    std::string name;
    std::vector<AmbientAudioRegion> regions;
};

struct AudioSfxCache {
    std::unordered_map<std::string, engine::Handle<engine::AudioSource>> sources;
};

struct PlaySfxEvent {
    std::string path;
    std::optional<glm::vec3> position;
    float volume = 1.0f;
};

// Bytes become a source only once a decoder has read them.
std::expected<engine::AudioSource, std::string> checked_audio_source(std::vector<std::uint8_t> bytes);

// The only way archive bytes become an audio source here: the path's ending
// and a decoder probe both have to accept them.
bool is_engine_supported_clip(const yeln_sce::scene_sound::SceneAudioClip& clip);

// Stems the ambient emitters never loop (one-shot or noisy recordings).
bool is_noisy_ambient(std::string_view file_name);
// "coast", one or more digits, ".wav", ignoring case.
bool is_coast_sound(std::string_view file_name);
// Points along the shore every 18 units or less, ending on each strip's end.
std::vector<std::array<float, 2>> shore_samples(const yeln_sce::terrain_shore::TerrainShoreStrips& strips);

// One emitter before it is spawned.
struct AmbientEmitterSpec {
    std::string path;
    std::span<const std::uint8_t> bytes;  // the first record's clip
    std::vector<AmbientAudioRegion> regions;
};
std::vector<AmbientEmitterSpec> ambient_emitters(const yeln_sce::scene_sound::SceneAudioAssets& audio,
                                                 const yeln_sce::terrain_shore::TerrainShoreStrips* shore);
float ambient_radius(const yeln_sce::scene_sound::SceneAmbientAudioRegion& region);

// The loudest (1 - d / r)^2 over the regions that reach the listener.
float ambient_influence(std::span<const AmbientAudioRegion> regions, float x, float z);
// 1 up to 6 units, 0 from 50, linear between.
float sfx_distance_factor(float distance);

void spawn_scene_audio(engine::World& world, const yeln_sce::scene_sound::SceneAudioAssets& audio,
                       const std::optional<yeln_sce::terrain_shore::TerrainShoreStrips>& shore,
                       std::optional<yeln_sce::scene_sound::SceneAudioClip> replacement_music);
void despawn_scene_audio(engine::Commands& commands, engine::Query<engine::Entity, engine::With<SceneAudioRoot>> roots);

using ClientStateRes = engine::ResOpt<engine::State<client_state::ClientState>>;

void update_bgm_audio(engine::Res<AudioSettings> settings, ClientStateRes state,
                      engine::Query<engine::Mut<engine::AudioSink>, engine::With<SceneBgmAudio>> sinks);
void update_scene_ambient_audio(
    engine::Query<const engine::Transform&, engine::Opt<const engine::Name&>, engine::With<PlayerCharacter>,
                  engine::Without<MainCamera>>
        players,
    engine::Query<const engine::Transform&, engine::With<MainCamera>, engine::Without<PlayerCharacter>> cameras,
    engine::Res<AudioSettings> settings, ClientStateRes state, engine::ResOpt<scene_loader::SceneTerrain> scene,
    engine::Query<const SceneAmbientAudio&, engine::Mut<engine::AudioSink>> emitters);
void play_sfx_system(engine::Commands commands, engine::ResMut<engine::Assets<engine::AudioSource>> sources,
                     engine::ResOpt<scene_state::DurizIrirCatalog> catalog, engine::ResMut<AudioSfxCache> cache,
                     engine::Res<AudioSettings> settings, ClientStateRes state,
                     engine::Query<const engine::GlobalTransform&, engine::With<PlayerCharacter>> players,
                     engine::MessageReader<PlaySfxEvent> events);

// Registers the cache, the message and the three playback systems.
void plugin(engine::App& app);

}  // namespace yeln_client::scene_audio
