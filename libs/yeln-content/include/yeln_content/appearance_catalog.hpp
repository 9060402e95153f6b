#pragma once
// The fixed catalogue of known body and part stems of players, NPCs and
// mounts, the armour of a mount body and the portrait frame of a player body.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace yeln_content::appearance_catalog {

// The sorted lists (lookups compare byte for byte, by bisection).
std::span<const std::string> npc_body_stems();
std::span<const std::string> mount_body_stems();
std::span<const std::string> player_body_stems();
// "body", "head", "hair", "foot", "hand", "pants" or "shoulder"; empty for any other name.
std::span<const std::string> player_part_stems(std::string_view part);
// The portrait frame prefixes, sorted.
std::span<const std::string_view> frame_prefixes();

bool validate_npc_body_stem(std::string_view stem);
bool validate_mount_body_stem(std::string_view stem);
bool validate_player_body_stem(std::string_view stem);
std::optional<std::size_t> find_npc_body_stem_index(std::string_view stem);
std::optional<std::size_t> find_mount_body_stem_index(std::string_view stem);
bool validate_player_part_stem(std::string_view part, std::string_view stem);
std::optional<std::size_t> find_player_part_stem_index(std::string_view part, std::string_view stem);

// "MOUNT_BODY401" wears "MOUNT_ARMOR401"; none for other stems and for "MOUNT_BODY080".
std::optional<std::string> derive_mount_armor_stem(std::string_view mount_body_stem);
// One of the frame prefixes; "PH101" (or "PH201" for the second body) when nothing fits.
std::string derive_frame_prefix(std::string_view player_body_stem);

}  // namespace yeln_content::appearance_catalog
