/*
 * Plain value records for combat messages, each compared member by member and tied to its JSON
 * table by an overload of json_record_desc or json_enum_desc that is chosen by pointer type.
 * SkillHitTarget is the exception: its shape depends on a tag, so a Codec specialisation reads and
 * writes it. A skill hit nests such a target and a list of extra damage parts, while the other
 * events are flat apart from the position and the optional player record.
 */
#pragma once

// Combat reports of the world session: monster vitals and hits, skill hits,
// statuses put on characters and hits taken by the receiving player.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_protocol/status_kind.hpp"
#include "yeln_protocol/world.hpp"
#include "yeln_types/world_position.hpp"

namespace yeln_protocol::combat {

// Held as its index: other modules store and compare these numbers.
enum class DamageKind : std::uint8_t {
    // Numbering starts at 0 here and runs to 17 for GodNameless. Inserting or moving an entry
    // renumbers those after it: a new kind placed before Heal would turn Heal from 4 into 5, so a
    // new kind belongs at the end.
    Physical,
    Magical,
    Absolute,
    ComboNumeric,
    Heal,
    ElementFire,
    ElementElectric,
    ElementHeart,
    ElementLight,
    ElementWater,
    ElementDark,
    GodLight,
    GodWater,
    GodFire,
    GodEarth,
    GodInsane,
    GodWar,
    GodNameless,
};

// The monster or player a skill hit; one JSON object tagged by "kind".
struct SkillHitTarget {
    // A type of its own although it wraps one string, as Player does: with two bare strings the
    // variant could not be asked by type which kind of target it holds.
    struct Mob {
        std::string mob_id;
        friend bool operator==(const Mob&, const Mob&) = default;
    };
    struct Player {
        std::string character_id;
        friend bool operator==(const Player&, const Player&) = default;
    };
    // A default-built target holds a Mob with an empty mob_id, because a variant starts with its
    // first alternative. Swapping the order changes that starting state.
    std::variant<Mob, Player> value;
    friend bool operator==(const SkillHitTarget&, const SkillHitTarget&) = default;
};

// One further part of a skill hit with a kind of its own, so a Physical hit can also carry, say,
// an ElementFire part of 12.
struct SkillDamageComponent {
    std::int32_t damage = 0;
    DamageKind damage_kind = DamageKind::Physical;
    friend bool operator==(const SkillDamageComponent&, const SkillDamageComponent&) = default;
};

struct MobVitalsEvent {
    std::string mob_id;
    std::int32_t current_hp = 0;
    std::int32_t current_mp = 0;
    std::int32_t max_hp = 0;
    std::int32_t max_mp = 0;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    friend bool operator==(const MobVitalsEvent&, const MobVitalsEvent&) = default;
};

struct MobHitEvent {
    std::int32_t current_hp = 0;  // below 1: the monster died
    std::int32_t damage = 0;
    DamageKind damage_kind = DamageKind::Physical;
    // No value and 0 are different states and compare unequal; test for a value before showing a
    // gain.
    std::optional<std::uint64_t> experience_gained;
    std::optional<bool> leveled_up;
    std::int32_t max_hp = 0;
    std::string mob_id;
    yeln_types::WorldPosition position;
    // The name must stay in step with member_name in debug_text.hpp, which prints the key "self"
    // as self_player.
    std::optional<world::WorldPlayerDto> self_player;  // key "self"
    friend bool operator==(const MobHitEvent&, const MobHitEvent&) = default;
};

struct SkillHitEvent {
    std::string caster_character_id;  // "summon:…" names a summoned caster
    std::uint32_t skill_id = 0;
    std::string action_name;
    SkillHitTarget target;
    std::int32_t damage = 0;
    std::int32_t current_hp = 0;
    std::int32_t max_hp = 0;
    yeln_types::WorldPosition position;
    std::vector<SkillDamageComponent> extra_damage_components;
    DamageKind damage_kind = DamageKind::Physical;
    friend bool operator==(const SkillHitEvent&, const SkillHitEvent&) = default;
};

struct BuffAppliedEvent {
    std::string caster_character_id;
    std::string target_character_id;
    std::uint32_t skill_id = 0;
    std::string action_name;
    float duration_seconds = 0.0f;  // 0 or less ends a status that is not persistent
    // Decides how duration_seconds is read: with 0 seconds a persistent status stays, while one
    // that is not persistent ends. A default-built event therefore describes an ending.
    bool persistent = false;
    yeln_types::WorldPosition position;
    StatusKind kind = StatusKind::Buff;
    std::int32_t movement_speed_bonus = 0;
    std::optional<std::string> item_icon_path;
    std::optional<std::string> item_description;
    // Compares the duration as a float, so an event whose duration is NaN is unequal even to
    // itself.
    friend bool operator==(const BuffAppliedEvent&, const BuffAppliedEvent&) = default;
};

struct PlayerHitEvent {
    std::int32_t current_hp = 0;
    std::int32_t damage = 0;
    std::int32_t max_hp = 0;
    std::string mob_id;
    std::string mob_name;
    yeln_types::WorldPosition position;
    friend bool operator==(const PlayerHitEvent&, const PlayerHitEvent&) = default;
};

// The pointer serves to pick the overload and carries no object: debug_text passes a null one, so
// a definition must not dereference it.
const engine::json::EnumDesc& json_enum_desc(const DamageKind*);
const engine::json::RecordDesc& json_record_desc(const SkillDamageComponent*);
const engine::json::RecordDesc& json_record_desc(const MobVitalsEvent*);
const engine::json::RecordDesc& json_record_desc(const MobHitEvent*);
const engine::json::RecordDesc& json_record_desc(const SkillHitEvent*);
const engine::json::RecordDesc& json_record_desc(const BuffAppliedEvent*);
const engine::json::RecordDesc& json_record_desc(const PlayerHitEvent*);

}  // namespace yeln_protocol::combat

namespace engine::json {

// Read only: the client never sends a hit target.
template <>
struct Codec<yeln_protocol::combat::SkillHitTarget> {
    // Both read and stream fill out and report success as a bool, one from a ValueRef and the
    // other from a Cursor; a new target kind has to be added to both. The specialisation stands
    // beside the type because it must be declared before anything instantiates Codec for
    // SkillHitTarget.
    static bool read(yeln_protocol::combat::SkillHitTarget& out, ValueRef v, ReadContext& ctx);
    static bool stream(yeln_protocol::combat::SkillHitTarget& out, detail::Cursor& in);
    static void write(const yeln_protocol::combat::SkillHitTarget& in, std::string& out);
};

}  // namespace engine::json
