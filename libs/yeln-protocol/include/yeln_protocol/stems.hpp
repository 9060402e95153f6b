#pragma once

// What a record's stem names. Records name models and textures by their
// stems; a server may send an empty stem for "none" (the NPC editor sends
// one for "no mount"), so an empty stem, or one of white space alone, names
// nothing and is read as absent. The wire keeps what was sent: readers turn
// records into their own data through these, once, where they take them in.

#include <optional>
#include <string>

#include "yeln_protocol/character.hpp"
#include "yeln_protocol/items.hpp"
#include "yeln_protocol/mob.hpp"
#include "yeln_protocol/npc.hpp"

namespace yeln_protocol::stems {

// The stem when it names something, else none.
std::optional<std::string> named_stem(const std::optional<std::string>& stem);
std::optional<std::string> named_stem(const std::string& stem);

// The record with every stem, texture and override that names nothing absent.
npc::NpcBodyStems without_empty_stems(npc::NpcBodyStems stems);
npc::WorldNpcDto without_empty_stems(npc::WorldNpcDto npc);
mob::WorldMobDto without_empty_stems(mob::WorldMobDto mob);
items::EquippedItemDto without_empty_stems(items::EquippedItemDto item);
// The character with every worn item so.
character::CharacterDto without_empty_stems(character::CharacterDto character);

// The body stem of the mount a record rides when it names one: a mount whose
// record names no body is not drawn.
std::optional<std::string> ridden_mount_body(const std::optional<items::CharacterMountDto>& mount);

}  // namespace yeln_protocol::stems
