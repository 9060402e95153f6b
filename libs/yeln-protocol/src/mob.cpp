/*
 * Supplies the JSON table for a mob in the world, pairing each struct member with its camelCase
 * key for the generic reader and writer.
 */
#include "yeln_protocol/mob.hpp"

namespace yeln_protocol::mob {

using namespace engine::json;

const RecordDesc& json_record_desc(const WorldMobDto*) {
    using T = WorldMobDto;
    // The body texture and the two summon fields are the only optional ones, so a mob without an
    // owner can omit them. Health and mana are not compared with their maximums here.
    static constexpr FieldDesc fields[] = {
        required<&T::action_serial>("actionSerial"),
        required<&T::aggro>("aggro"),
        required<&T::current_hp>("currentHp"),
        required<&T::current_mp>("currentMp"),
        required<&T::display_name>("displayName"),
        required<&T::id>("id"),
        required<&T::level>("level"),
        required<&T::max_hp>("maxHp"),
        required<&T::max_mp>("maxMp"),
        required<&T::mob_body_stem>("mobBodyStem"),
        optional_tail<&T::mob_body_texture>("mobBodyTexture"),
        required<&T::position>("position"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        required<&T::state>("state"),
        optional_tail<&T::summon_owner_character_id>("summonOwnerCharacterId"),
        optional_tail<&T::summon_mode>("summonMode"),
        required<&T::yaw_degrees>("yawDegrees"),
    };
    static constexpr RecordDesc desc = record("WorldMobDto", fields);
    return desc;
}

}  // namespace yeln_protocol::mob
