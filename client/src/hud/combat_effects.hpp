#pragma once
// Skill effects are legacy animated models listed by number in the game's
// effect table. This reads and caches that table and the per-skeleton effect
// scales, finds an effect's model in the archives, works out how long it
// plays, spawns it through the single-thing spawner and plays its sound.
// Every name read from the tables is an archive key, never a file path.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "characters/mount_effects.hpp"
#include "engine/render/mesh.hpp"
#include "hud/combat_feedback.hpp"
#include "scene/legacy_effect_material.hpp"
#include "scene/scene_audio.hpp"
#include "world_objects/single_thing_spawner.hpp"
#include "yeln_archive/catalog.hpp"

namespace yeln_client::combat_feedback {

inline constexpr std::string_view MODEL_EFFECT_TABLE = "CONFIGUPDATE\\MODELEFFTBL.TXT";
inline constexpr std::string_view MODEL_EFFECT_TABLE_FALLBACK = "CONFIG\\MODELEFFTBL.TXT";
inline constexpr std::string_view SKELETON_EFFECT_SCALE = "CONFIGUPDATE\\SKELETONEFFECTSCALE.TXT";
inline constexpr std::string_view SKELETON_EFFECT_SCALE_FALLBACK = "CONFIG\\SKELETONEFFECTSCALE.TXT";
inline constexpr float EFFECT_LIFETIME_FLOOR = 1.6f;
inline constexpr float EFFECT_LIFETIME_MIN = 0.4f;
inline constexpr float EFFECT_LIFETIME_CAP = 8.0f;
inline constexpr std::uint32_t LONG_EFFECT_ID = 87;
inline constexpr float LONG_EFFECT_SECONDS = 7.0f;
inline constexpr float EFFECT_SOUND_VOLUME = 0.72f;

struct ModelEffectEntry {
    std::uint32_t id = 0;
    std::string name;
    std::optional<std::string> sound;
    bool bone_slot_present = false;
    std::int8_t bone_slot = 0;
    // Slots apply only when read and not negative.
    bool uses_bone_slot() const { return bone_slot_present && bone_slot >= 0; }
    bool operator==(const ModelEffectEntry&) const = default;
};

using ModelEffectTable = std::map<std::uint32_t, ModelEffectEntry>;

// An effect's lifetime; the runtime despawns it when elapsed reaches lifetime.
struct TransientCombatEffect {
    float elapsed = 0.0f;
    float lifetime = 0.0f;
    bool operator==(const TransientCombatEffect&) const = default;
};

// Makes an effect follow a character, optionally on a node of its model.
struct AttachedCombatEffect {
    std::optional<std::string> bone_name;
    engine::Entity target;
    glm::vec3 offset{0.0f};
    bool use_bone_slot = false;
    std::int8_t bone_slot = 0;
    bool follow_rotation = false;
    bool bone_rotation = false;
    bool use_global_transform = false;
    bool operator==(const AttachedCombatEffect&) const = default;
};

// The attachment node names of bone slots 0 to 8, in order of preference.
std::span<const std::string_view> bone_slot_names(std::int8_t slot);

// The loaded effect table, kept from its first use on.
struct ModelEffectTableCache {
    std::optional<ModelEffectTable> table;
    const ModelEffectTable& get(const yeln_archive::catalog::LpqCatalog& catalog);
};

std::optional<std::vector<std::uint8_t>> read_first_existing(const yeln_archive::catalog::LpqCatalog& catalog,
                                                              std::string_view first, std::string_view second);

std::optional<ModelEffectEntry> parse_model_effect_line(std::string_view line);
// Configuration text decoded by the skill data's decoder (byte-order mark,
// UTF-16, Big5); a later line with the same id replaces the earlier one.
ModelEffectTable parse_model_effect_table(std::span<const std::uint8_t> bytes);
ModelEffectTable load_model_effect_names(const yeln_archive::catalog::LpqCatalog& catalog);

// value / 100 of the first valid line naming the skeleton (ASCII case ignored), else 1.
float parse_skeleton_effect_scale(std::span<const std::uint8_t> bytes, std::string_view skeleton);
float load_skeleton_effect_scale(const yeln_archive::catalog::LpqCatalog& catalog, std::string_view skeleton);

// The first of EFFECT\EFM, EFM, EFFECT, MESH\ARTICLE and the bare name that the archive reads.
std::string effect_model_stem(std::string_view name);
std::optional<std::string> resolve_effect_mesh_path(const yeln_archive::catalog::LpqCatalog& catalog,
                                                    std::string_view name);

// Seconds from an animation length and the emitters' particle words (11th to 13th).
float effect_duration_from(float animation_seconds, std::span<const std::array<std::uint32_t, 22>> emitter_words);
std::optional<float> native_skill_effect_duration_seconds(const yeln_archive::catalog::LpqCatalog& catalog,
                                                          std::string_view model_path);

// AUDIO\SFX\<NAME>.WAV, the name's own ".wav" endings removed in any letter case.
std::optional<std::string> effect_sound_path(std::string_view sound_name);
// 0: effects 17 and 8 only; 1: effect 26 only; 2: every effect.
bool sound_policy_allows(std::uint8_t policy, std::uint32_t effect_id);

// The spawner effects go through; tests put their own in the world.
struct CombatEffectSpawner {
    std::function<std::optional<engine::Entity>(engine::Commands&, animated_thing_spawner::SingleThingStores,
                                                const yeln_archive::catalog::LpqCatalog&,
                                                const animated_thing_spawner::SingleThingRequest&)>
        spawn;
};

// What spawning one effect needs, fetched by the systems.
struct EffectSpawnContext {
    engine::Commands& commands;
    animated_thing_spawner::SingleThingStores stores;
    const yeln_archive::catalog::LpqCatalog& catalog;
    const CombatEffectSpawner* spawner = nullptr;
};

std::optional<engine::Entity> spawn_original_effect_entry(EffectSpawnContext& ctx, const ModelEffectEntry& entry,
                                                          glm::vec3 position, float yaw, float scale, bool attached);
// The entity already carries its TransientCombatEffect.
std::optional<engine::Entity> spawn_original_skill_effect(EffectSpawnContext& ctx, ModelEffectTableCache& cache,
                                                          std::uint32_t effect_id, glm::vec3 position, float yaw,
                                                          bool attached);
std::optional<engine::Entity> spawn_persistent_attached_model_effect(EffectSpawnContext& ctx, std::uint32_t effect_id,
                                                                     std::string_view skeleton, engine::Entity target,
                                                                     glm::vec3 position);

// A mount's born effect: the table's model at the skeleton's scale, looping
// and following the mount's global transform, on the bone slot of a positive value.
std::optional<engine::Entity> spawn_mount_born_effect(engine::Commands& commands,
                                                      animated_thing_spawner::SingleThingStores stores,
                                                      const yeln_archive::catalog::LpqCatalog& catalog,
                                                      const mount_effects::MountBornEffectSpawn& request);

void emit_skill_effect_sound(engine::MessageWriter<scene_audio::PlaySfxEvent>& sounds,
                             const yeln_archive::catalog::LpqCatalog& catalog, ModelEffectTableCache& cache,
                             std::uint32_t effect_id, std::uint8_t policy, glm::vec3 position);

void mark_transient_combat_effect(engine::Commands& commands, engine::Entity entity, float lifetime);
void attach_combat_effect_to_entity(engine::Commands& commands, engine::Entity effect, engine::Entity target,
                                    glm::vec3 offset);
void attach_transient_original_effect(engine::Commands& commands, const ModelEffectTable& table,
                                      std::uint32_t effect_id, engine::Entity effect, const CombatEffectAnchor& anchor);

}  // namespace yeln_client::combat_feedback
