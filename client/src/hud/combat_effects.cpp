/*
 * Turns effect ids into spawned meshes and sounds. An id is looked up in the model effect table
 * parsed from the archive; its row gives a mesh name, an optional bone slot and an optional sound.
 * spawn_original_effect_entry finds and spawns the mesh, and the callers around it then add what
 * makes the effects differ: a lifetime for skill effects, an attachment to a target for persistent
 * and mount effects. A failed lookup or load gives no entity, which leaves any fallback to the
 * caller. Skill effects and sounds share a cached table, while the persistent and mount paths
 * parse their own.
 */
#include "hud/combat_effects.hpp"

#include <algorithm>
#include <cmath>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <yeln_act/act.hpp>
#include <yeln_dfm_client/skill_data.hpp>
#include <yeln_thing/decoder.hpp>

#include "hud/combat_feedback.hpp"
#include "scene/scene_roots.hpp"
#include "world_objects/animated_thing_spawner.hpp"

namespace yeln_client::combat_feedback {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::combat_feedback";

using Catalog = yeln_archive::catalog::LpqCatalog;

// Names for each slot, the k_magic one first and the plain skeleton bones after it. The arrays
// differ in length, so bone_slot_names hands them out as spans.
constexpr std::array<std::string_view, 3> SLOT0{"k_magic00", "Bip01_Footsteps", "Bip01"};
constexpr std::array<std::string_view, 2> SLOT1{"k_magic01", "Bip01_Head"};
constexpr std::array<std::string_view, 3> SLOT2{"k_magic02", "Bip01_HeadNub", "Bip01_Head"};
constexpr std::array<std::string_view, 2> SLOT3{"k_magic03", "Bip01_R_Hand"};
constexpr std::array<std::string_view, 2> SLOT4{"k_magic04", "Bip01_L_Hand"};
constexpr std::array<std::string_view, 3> SLOT5{"k_magic05", "Bip01_Pelvis", "Bip01_Spine"};
constexpr std::array<std::string_view, 4> SLOT6{"k_magic06", "Bip01_Spine1", "Bip01_Spine2", "Bip01_Spine"};
constexpr std::array<std::string_view, 2> SLOT7{"k_magic07", "Bip01_R_Foot"};
constexpr std::array<std::string_view, 2> SLOT8{"k_magic08", "Bip01_L_Foot"};

// Lines at line feeds, one carriage return before each dropped.
template <class F>
void for_each_line(std::string_view text, F&& f) {
    while (true) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        f(line);
        // The test comes after the callback so that the last line counts even without a line feed.
        // Text ending in a line feed therefore yields one more, empty line, and empty text yields
        // one empty line.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// The byte offset of the first Unicode white space at or after `from`, or the size.
std::size_t find_space(std::string_view text, std::size_t from) {
    std::size_t pos = from;
    while (pos < text.size()) {
        // Decoding moves pos past the character, so its start is kept for the result.
        const std::size_t at = pos;
        const auto cp = engine::text::decode_utf8(text, pos);
        if (cp && engine::text::is_unicode_whitespace(*cp)) return at;
        // Steps over a byte the decoder did not advance past; without this, malformed text would
        // loop for ever.
        if (pos == at) ++pos;
    }
    return text.size();
}

// The text between the next two double quotes, or none.
std::optional<std::string_view> quoted(std::string_view text) {
    const std::size_t open = text.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return text.substr(open + 1, close - open - 1);
}

std::optional<engine::Entity> spawn_through(EffectSpawnContext& ctx,
                                            const animated_thing_spawner::SingleThingRequest& request) {
    // Both the spawner and its function may be unset; either way the standard loader takes over
    // with the same request.
    if (ctx.spawner && ctx.spawner->spawn) return ctx.spawner->spawn(ctx.commands, ctx.stores, ctx.catalog, request);
    return animated_thing_spawner::spawn_single_legacy_animated_thing(ctx.commands, ctx.stores, ctx.catalog, request);
}

}  // namespace

// The spans view constants with static storage, so they stay valid for any caller. A slot outside
// 0 to 8, negative ones included, gets an empty span.
std::span<const std::string_view> bone_slot_names(std::int8_t slot) {
    switch (slot) {
        case 0: return SLOT0;
        case 1: return SLOT1;
        case 2: return SLOT2;
        case 3: return SLOT3;
        case 4: return SLOT4;
        case 5: return SLOT5;
        case 6: return SLOT6;
        case 7: return SLOT7;
        case 8: return SLOT8;
        default: return {};
    }
}

const ModelEffectTable& ModelEffectTableCache::get(const Catalog& catalog) {
    // The first result is kept even when it is empty, so a table missing on the first call is not
    // looked for again. The returned reference points into the cache and lives no longer than it
    // does.
    if (!table) table = load_model_effect_names(catalog);
    return *table;
}

std::optional<std::vector<std::uint8_t>> read_first_existing(const Catalog& catalog, std::string_view first,
                                                              std::string_view second) {
    if (auto bytes = catalog.read_file_by_path(first)) return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    // Reached only when the first path cannot be read; the two files are never merged.
    if (auto bytes = catalog.read_file_by_path(second)) return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    return std::nullopt;
}

// Needs an id and a quoted, non-blank name; slot and sound are optional. For example, 17 "FIRE" 3
// sound("boom.wav") gives id 17, name FIRE, bone slot 3 and sound boom.wav. Headings and notes
// fail the id or the quotes and are dropped.
std::optional<ModelEffectEntry> parse_model_effect_line(std::string_view raw) {
    const std::string_view line = engine::text::trim(raw);
    const std::size_t id_end = find_space(line, 0);
    const std::string_view id_text = line.substr(0, id_end);
    // Ids are unsigned, so a minus sign rejects the row here, whatever the number parser would
    // make of it.
    if (id_text.starts_with('-')) return std::nullopt;
    const auto id = engine::text::parse_int<std::uint32_t>(id_text);
    if (!id) return std::nullopt;
    const std::size_t open = line.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view name = engine::text::trim(line.substr(open + 1, close - open - 1));
    if (name.empty()) return std::nullopt;

    ModelEffectEntry entry;
    entry.id = *id;
    entry.name = std::string(name);
    const std::string_view after = line.substr(close + 1);
    const std::string_view rest = engine::text::trim_start(after);
    // The slot word ends at white space or a comma, whichever comes first, so both "3 sound(...)"
    // and "3, sound(...)" give "3".
    std::size_t slot_end = std::min(find_space(rest, 0), rest.find(','));
    if (slot_end == std::string_view::npos) slot_end = rest.size();
    // A word that is no int8 only leaves the slot absent and the row is still kept. The separate
    // flag is needed because 0 is a valid slot.
    if (const auto slot = engine::text::parse_int<std::int8_t>(rest.substr(0, slot_end))) {
        entry.bone_slot_present = true;
        entry.bone_slot = *slot;
    }
    // Searches only behind the name's closing quote, so the name itself cannot be taken for a
    // sound. The 6 skips the length of "sound(", and an unclosed or blank quote leaves the row
    // silent.
    if (const std::size_t sound = after.find("sound("); sound != std::string_view::npos) {
        if (const auto name_text = quoted(after.substr(sound + 6))) {
            const std::string_view trimmed = engine::text::trim(*name_text);
            if (!trimmed.empty()) entry.sound = std::string(trimmed);
        }
    }
    return entry;
}

ModelEffectTable parse_model_effect_table(std::span<const std::uint8_t> bytes) {
    ModelEffectTable table;
    const std::string text = yeln_dfm_client::skill_data::decode_config_text(bytes);
    for_each_line(text, [&](std::string_view line) {
        // When an id occurs twice, the later row replaces the earlier one.
        if (auto entry = parse_model_effect_line(line)) table.insert_or_assign(entry->id, std::move(*entry));
    });
    return table;
}

ModelEffectTable load_model_effect_names(const Catalog& catalog) {
    const auto bytes = read_first_existing(catalog, MODEL_EFFECT_TABLE, MODEL_EFFECT_TABLE_FALLBACK);
    // With neither file readable the table is empty, so later lookups simply find no row.
    return bytes ? parse_model_effect_table(*bytes) : ModelEffectTable{};
}

// Rows read as "skeleton, percent": "WOLF, 150" gives 1.5 for the skeleton "wolf", since names
// match without ASCII case. No usable row means 1.0.
float parse_skeleton_effect_scale(std::span<const std::uint8_t> bytes, std::string_view skeleton) {
    const std::string text = yeln_dfm_client::skill_data::decode_config_text(bytes);
    std::optional<float> found;
    for_each_line(text, [&](std::string_view line) {
        // for_each_line cannot stop early, so this makes the first usable row win by ignoring
        // those after it.
        if (found) return;
        // Comments are cut before the comma search, so a comma inside one cannot form a row.
        if (const auto comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
        line = engine::text::trim(line);
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos) return;
        if (!engine::text::ascii_iequals(engine::text::trim(line.substr(0, comma)), skeleton)) return;
        const auto value = engine::text::parse_f32(engine::text::trim(line.substr(comma + 1)));
        // A zero, negative or non-finite percentage is passed over and the search goes on, so a
        // later row for the same skeleton can still supply the scale.
        if (value && std::isfinite(*value) && *value > 0.0f) found = *value / 100.0f;
    });
    return found.value_or(1.0f);
}

float load_skeleton_effect_scale(const Catalog& catalog, std::string_view skeleton) {
    const auto bytes = read_first_existing(catalog, SKELETON_EFFECT_SCALE, SKELETON_EFFECT_SCALE_FALLBACK);
    return bytes ? parse_skeleton_effect_scale(*bytes, skeleton) : 1.0f;
}

std::string effect_model_stem(std::string_view name) {
    // Trimming comes first, since a trailing blank would hide the ending from the checks below.
    // These repeat, so "fire.obj.obj" becomes FIRE, and callers can append one ".OBJ" of their
    // own.
    std::string_view stem = engine::text::trim(name);
    while (stem.ends_with(".OBJ")) stem.remove_suffix(4);
    while (stem.ends_with(".obj")) stem.remove_suffix(4);
    return engine::text::ascii_upper(stem);
}

std::optional<std::string> resolve_effect_mesh_path(const Catalog& catalog, std::string_view name) {
    const std::string stem = effect_model_stem(name);
    if (stem.empty()) return std::nullopt;
    // The order is the priority: a mesh present in several folders is taken from the first one
    // listed. The empty entry tries the name as a path from the archive root.
    for (const std::string_view folder : {"EFFECT\\EFM\\", "EFM\\", "EFFECT\\", "MESH\\ARTICLE\\", ""}) {
        std::string path = std::string(folder) + stem + ".OBJ";
        if (!animated_thing_spawner::is_plain_catalog_key(path)) continue;
        if (catalog.has_file_by_path(path)) return path;
    }
    return std::nullopt;
}

// The longest of the animation and the emitters decides, within fixed bounds. A 2 second animation
// asks for 2.25 seconds, unless the floor is higher; an emitter whose three words add up to 9600
// asks for 9600 / 4800 + 0.35 = 2.35 and wins over it.
float effect_duration_from(float animation_seconds, std::span<const std::array<std::uint32_t, 22>> emitter_words) {
    float lifetime = std::isfinite(animation_seconds) && animation_seconds > 0.0f
                         ? std::max(animation_seconds + 0.25f, EFFECT_LIFETIME_FLOOR)
                         : EFFECT_LIFETIME_FLOOR;
    for (const auto& words : emitter_words) {
        // Summed in 64 bits, because three large 32-bit words would wrap round to a short time.
        const std::uint64_t ticks = std::uint64_t{words[10]} + words[11] + words[12];
        const float seconds = static_cast<float>(static_cast<double>(ticks) / 4800.0 + 0.35);
        if (std::isfinite(seconds)) lifetime = std::max(lifetime, seconds);
    }
    // The cap comes last, so even a huge emitter sum cannot keep an effect alive beyond it.
    return std::clamp(lifetime, EFFECT_LIFETIME_MIN, EFFECT_LIFETIME_CAP);
}

// The mesh is decoded only for its emitter words; the length comes from the animation file beside
// it. Without a decodable animation there is no result, even when the mesh has emitters, and the
// caller picks the default.
std::optional<float> native_skill_effect_duration_seconds(const Catalog& catalog, std::string_view model_path) {
    const auto model = catalog.read_file_by_path(model_path);
    if (!model) return std::nullopt;
    const auto mesh = yeln_thing::decoder::decode_thing_mesh(*model);
    if (!mesh) return std::nullopt;
    const auto act = catalog.read_file_by_path(animated_thing_spawner::animation_path_of(model_path));
    if (!act) return std::nullopt;
    const auto animation = yeln_act::decode_act_animation(*act);
    if (!animation) return std::nullopt;
    std::vector<std::array<std::uint32_t, 22>> words;
    words.reserve(mesh->particle_emitters.size());
    for (const auto& e : mesh->particle_emitters) words.push_back(e.parameters);
    return effect_duration_from(animation->duration, words);
}

std::optional<std::string> effect_sound_path(std::string_view sound_name) {
    std::string_view name = engine::text::trim(sound_name);
    // Only the lower-case ending is the table's own; "BOOM.WAV" keeps it and is
    // looked up as BOOM.WAV.WAV, which the archives normally lack.
    while (name.ends_with(".wav")) name.remove_suffix(4);
    if (name.empty()) return std::nullopt;
    // The ending is put back after being stripped above, so "boom" and "boom.wav" both give
    // AUDIO\SFX\BOOM.WAV.
    std::string path = "AUDIO\\SFX\\" + engine::text::ascii_upper(name) + ".WAV";
    if (!animated_thing_spawner::is_plain_catalog_key(path)) return std::nullopt;
    return path;
}

// Policies 0 and 1 let through only the ids listed, 2 lets through all of them, and an unknown
// policy is silent.
bool sound_policy_allows(std::uint8_t policy, std::uint32_t effect_id) {
    switch (policy) {
        case 0: return effect_id == 17 || effect_id == 8;
        case 1: return effect_id == 26;
        case 2: return true;
        default: return false;
    }
}

std::optional<engine::Entity> spawn_original_effect_entry(EffectSpawnContext& ctx, const ModelEffectEntry& entry,
                                                          glm::vec3 position, float yaw, float scale, bool attached) {
    // The mesh is resolved before anything is spawned, so a missing one leaves no entity behind.
    const auto path = resolve_effect_mesh_path(ctx.catalog, entry.name);
    if (!path) {
        engine::log::debug(LOG_TARGET,
                           "[EFFECT-DIAG] effect {} '{}' mesh NOT found in archive (tried EFFECT\\EFM\\{}.OBJ etc) — "
                           "generic fallback",
                           entry.id, entry.name, effect_model_stem(entry.name));
        return std::nullopt;
    }
    engine::log::trace(LOG_TARGET, "[EFFECT-DIAG] effect {} '{}' resolved to mesh {} — spawning original", entry.id,
                       entry.name, *path);
    // Here attached only sets loop_effects. Following a target takes an AttachedCombatEffect,
    // which the callers insert.
    const animated_thing_spawner::SingleThingRequest request{.asset_path = *path,
                                                             .mesh_key = entry.name,
                                                             .position = position,
                                                             .yaw = yaw,
                                                             .scale = scale,
                                                             .terrain_bounds = {},
                                                             .world_space = true,
                                                             .loop_effects = attached};
    // This can still fail for a path that exists, as when the file does not parse. Only a spawned
    // entity gets the SceneTransient marker, so callers need not add it.
    auto spawned = spawn_through(ctx, request);
    if (!spawned)
        engine::log::debug(LOG_TARGET,
                           "[EFFECT-DIAG] effect {} '{}' mesh loader returned None (parse failed) — generic fallback",
                           entry.id, entry.name);
    else
        ctx.commands.entity(*spawned).insert(SceneTransient{});
    return spawned;
}

// The effect is spawned first and given its lifetime after. It is not tied to a target here, even
// with attached set; attach_transient_original_effect does that as a separate step.
std::optional<engine::Entity> spawn_original_skill_effect(EffectSpawnContext& ctx, ModelEffectTableCache& cache,
                                                          std::uint32_t effect_id, glm::vec3 position, float yaw,
                                                          bool attached) {
    const ModelEffectTable& table = cache.get(ctx.catalog);
    const auto row = table.find(effect_id);
    if (row == table.end()) {
        engine::log::debug(LOG_TARGET, "[EFFECT-DIAG] effect {} NOT in MODELEFFTBL table ({} entries loaded) — generic fallback",
                           effect_id, table.size());
        return std::nullopt;
    }
    const auto spawned = spawn_original_effect_entry(ctx, row->second, position, yaw, 1.0f, attached);
    if (!spawned) return std::nullopt;
    float lifetime = LONG_EFFECT_SECONDS;
    // This one id has a fixed lifetime and skips reading its model and animation. The others are
    // measured, falling back to the floor when that fails.
    if (effect_id != LONG_EFFECT_ID) {
        const auto path = resolve_effect_mesh_path(ctx.catalog, row->second.name);
        if (!path) {
            // Cannot happen after a spawn from that path, but an unowned entity must not be left behind.
            ctx.commands.entity(*spawned).despawn();
            return std::nullopt;
        }
        lifetime = native_skill_effect_duration_seconds(ctx.catalog, *path).value_or(EFFECT_LIFETIME_FLOOR);
    }
    mark_transient_combat_effect(ctx.commands, *spawned, lifetime);
    return spawned;
}

std::optional<engine::Entity> spawn_persistent_attached_model_effect(EffectSpawnContext& ctx, std::uint32_t effect_id,
                                                                     std::string_view skeleton, engine::Entity target,
                                                                     glm::vec3 position) {
    // No cache is passed in, so the table is read and parsed on each call.
    const ModelEffectTable table = load_model_effect_names(ctx.catalog);
    const auto row = table.find(effect_id);
    if (row == table.end()) return std::nullopt;
    // Persistent and mount effects are sized to the skeleton they sit on, unlike skill effects,
    // which are spawned at scale 1.
    const float scale = load_skeleton_effect_scale(ctx.catalog, skeleton);
    const auto spawned = spawn_original_effect_entry(ctx, row->second, position, 0.0f, scale, false);
    if (!spawned) return std::nullopt;
    // Effect 511 alone is bound to a named bone and takes over that bone's rotation; the others
    // leave the name unset. No lifetime is added for any of them, so removal is up to other code.
    const bool on_bone = effect_id == 511;
    ctx.commands.entity(*spawned).insert(AttachedCombatEffect{
        .bone_name = on_bone ? std::optional<std::string>("k_magic01") : std::nullopt,
        .target = target,
        .offset = glm::vec3(0.0f),
        .use_bone_slot = row->second.uses_bone_slot(),
        .bone_slot = row->second.bone_slot,
        .follow_rotation = true,
        .bone_rotation = on_bone,
        .use_global_transform = false});
    return spawned;
}

std::optional<engine::Entity> spawn_mount_born_effect(engine::Commands& commands,
                                                      animated_thing_spawner::SingleThingStores stores,
                                                      const Catalog& catalog,
                                                      const mount_effects::MountBornEffectSpawn& request) {
    const ModelEffectTable table = load_model_effect_names(catalog);
    const auto row = table.find(request.effect);
    if (row == table.end()) return std::nullopt;
    // The null spawner sends spawn_through straight to the standard loader.
    EffectSpawnContext ctx{commands, stores, catalog, nullptr};
    const float scale = load_skeleton_effect_scale(catalog, request.model_stem);
    const auto spawned = spawn_original_effect_entry(ctx, row->second, request.position, 0.0f, scale, true);
    if (!spawned) return std::nullopt;
    // The slot comes from the request, not from the table row. Only values above 0 select a bone
    // slot, so 0 means none here although bone_slot_names has a slot 0.
    commands.entity(*spawned).insert(AttachedCombatEffect{.target = request.target,
                                                          .offset = glm::vec3(0.0f),
                                                          .use_bone_slot = request.value > 0,
                                                          .bone_slot = request.value,
                                                          .follow_rotation = true,
                                                          .bone_rotation = false,
                                                          .use_global_transform = true});
    return spawned;
}

void emit_skill_effect_sound(engine::MessageWriter<scene_audio::PlaySfxEvent>& sounds, const Catalog& catalog,
                             ModelEffectTableCache& cache, std::uint32_t effect_id, std::uint8_t policy,
                             glm::vec3 position) {
    // Checked first, so a muted effect never causes the table to be loaded.
    if (!sound_policy_allows(policy, effect_id)) return;
    const ModelEffectTable& table = cache.get(catalog);
    const auto row = table.find(effect_id);
    if (row == table.end() || !row->second.sound) return;
    const auto path = effect_sound_path(*row->second.sound);
    // An event goes out only for a file the archive holds; a row without a sound or with a missing
    // file stays quiet.
    if (!path || !catalog.has_file_by_path(*path)) return;
    sounds.write(scene_audio::PlaySfxEvent{*path, position, EFFECT_SOUND_VOLUME});
}

// Stores the lifetime as given. The bounds are applied in effect_duration_from, so a caller with
// its own value has to choose a sensible one.
void mark_transient_combat_effect(engine::Commands& commands, engine::Entity entity, float lifetime) {
    commands.entity(entity).insert(TransientCombatEffect{0.0f, lifetime});
}

void attach_combat_effect_to_entity(engine::Commands& commands, engine::Entity effect, engine::Entity target,
                                    glm::vec3 offset) {
    // Sets just target and offset; the bone and rotation fields keep the defaults of
    // AttachedCombatEffect.
    commands.entity(effect).insert(AttachedCombatEffect{.target = target, .offset = offset});
}

void attach_transient_original_effect(engine::Commands& commands, const ModelEffectTable& table,
                                      std::uint32_t effect_id, engine::Entity effect, const CombatEffectAnchor& anchor) {
    // Without an entity to follow, the effect stays where it was spawned.
    if (!anchor.entity) return;
    const auto row = table.find(effect_id);
    // An id missing from the table still gets attached, only without a slot. The slot number is
    // then 0, which is also a real slot, so use_bone_slot has to be checked before it is read.
    const bool slot = row != table.end() && row->second.uses_bone_slot();
    commands.entity(effect).insert(AttachedCombatEffect{.target = *anchor.entity,
                                                        .offset = anchor.offset,
                                                        .use_bone_slot = slot,
                                                        .bone_slot = slot ? row->second.bone_slot : std::int8_t{0},
                                                        .follow_rotation = true});
}

}  // namespace yeln_client::combat_feedback
