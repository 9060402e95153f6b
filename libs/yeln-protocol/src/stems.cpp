/*
 * Turns stems that are empty or hold nothing but whitespace into absent ones, so later code has a
 * single "no stem" case to test. The whole-object overloads take their argument by value, clean
 * that copy and return it, which leaves the caller's object alone unless it was moved in. For lone
 * strings, `named_stem` makes the same decision through the same whitespace test.
 */
#include "yeln_protocol/stems.hpp"

#include <algorithm>
#include <utility>

namespace yeln_protocol::stems {

namespace {

// An empty string counts too, since `all_of` is true for an empty range. "\t " names nothing,
// while " a" does because of its one letter. Only these six ASCII characters count as blank,
// whatever the locale.
bool names_nothing(const std::string& stem) {
    return std::all_of(stem.begin(), stem.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
}

void drop_if_empty(std::optional<std::string>& stem) {
    // The presence test must come first, because dereferencing an empty optional is undefined.
    if (stem && names_nothing(*stem)) stem.reset();
}

}  // namespace

std::optional<std::string> named_stem(const std::optional<std::string>& stem) {
    if (!stem) return std::nullopt;
    // Dereferencing yields a std::string, so this picks the overload below and does not call
    // itself.
    return named_stem(*stem);
}

std::optional<std::string> named_stem(const std::string& stem) {
    if (names_nothing(stem)) return std::nullopt;
    // The text is returned untrimmed: " a" keeps its leading space.
    return stem;
}

npc::NpcBodyStems without_empty_stems(npc::NpcBodyStems s) {
    // The list is kept by hand. A stem member added to NpcBodyStems but not here would keep its
    // blank value.
    for (std::optional<std::string>* field : {&s.mount_animation_override, &s.mount_armor_stem,
                                              &s.mount_body_stem,          &s.npc_body_stem,
                                              &s.npc_body_texture,         &s.player_body_stem,
                                              &s.player_body_texture,      &s.player_cloak_stem,
                                              &s.player_cloak_texture,     &s.player_foot_stem,
                                              &s.player_foot_texture,      &s.player_frame_prefix_override,
                                              &s.player_hair_stem,         &s.player_hair_texture,
                                              &s.player_hand_stem,         &s.player_hand_texture,
                                              &s.player_head_stem,         &s.player_head_texture,
                                              &s.player_pants_stem,        &s.player_pants_texture,
                                              &s.player_shoulder_stem,     &s.player_shoulder_texture,
                                              &s.player_helmet_stem,       &s.player_helmet_texture,
                                              &s.player_weapon_stem,       &s.player_back_stem,
                                              &s.player_shield_stem})
        drop_if_empty(*field);
    return s;
}

npc::WorldNpcDto without_empty_stems(npc::WorldNpcDto npc) {
    npc.stems = without_empty_stems(std::move(npc.stems));
    return npc;
}

mob::WorldMobDto without_empty_stems(mob::WorldMobDto mob) {
    // The body stem is required on the wire; its readers ask `named_stem` of it.
    drop_if_empty(mob.mob_body_texture);
    return mob;
}

items::EquippedItemDto without_empty_stems(items::EquippedItemDto item) {
    drop_if_empty(item.equipment_stem);
    drop_if_empty(item.equipment_texture_stem);
    return item;
}

character::CharacterDto without_empty_stems(character::CharacterDto character) {
    // An item that is worn stays worn even if both its stems are dropped; only the stems inside it
    // change.
    for (std::optional<items::EquippedItemDto>* worn :
         {&character.equipped_armor, &character.equipped_gloves})
        if (*worn) *worn = without_empty_stems(std::move(**worn));
    for (auto& item : character.equipped_items) item = without_empty_stems(std::move(item));
    return character;
}

std::optional<std::string> ridden_mount_body(const std::optional<items::CharacterMountDto>& mount) {
    // No mount and a mount with a blank body stem give the same empty result, so callers cannot
    // tell them apart.
    if (!mount) return std::nullopt;
    return named_stem(mount->body_stem);
}

}  // namespace yeln_protocol::stems
