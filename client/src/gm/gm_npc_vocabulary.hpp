#pragma once
// The NPC editor's vocabulary: the stem lists its draft indexes into, the
// hair-colour codes, and how a part stem and a number name a texture.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace yeln_client::gm_npc_editor {

enum class StemList : std::uint8_t {
    NpcBody,
    PlayerBody,
    Head,
    Hair,
    Hand,
    Foot,
    Pants,
    Cloak,
    Shoulder,
    Helmet,
    Weapon,
    Back,
    Shield,
    MountBody,
};
inline constexpr std::size_t STEM_LIST_COUNT = 14;

// Ascending byte order; the first stem is the list's default.
std::span<const std::string> stems(StemList list);
// The stem at `index`, none for an absent index or one past the list.
std::optional<std::string> stem_at(StemList list, std::optional<std::size_t> index);
// The first entry equal to `stem` ignoring ASCII case.
std::optional<std::size_t> find_stem_ignoring_case(StemList list, std::string_view stem);

// Colour index 0..10 → its two-digit code.
inline constexpr std::array<std::uint8_t, 11> HAIR_COLOR_CODES = {10, 7, 3, 2, 1, 11, 8, 6, 9, 4, 5};

// Upper-cased, with HANDA/HANDB/FOOTA/FOOTB folded to HAND and FOOT.
std::string player_texture_base_stem(std::string_view stem);
// The base followed by (index mod 99) + 1 in two digits ("01" without an index).
std::optional<std::string> player_texture_override(const std::optional<std::string>& stem,
                                                   std::optional<std::size_t> index);
// The index a texture name carries for its stem; none when it does not fit.
std::optional<std::size_t> player_texture_index_from_stem(const std::optional<std::string>& stem,
                                                          const std::optional<std::string>& texture);
// The stem as listed followed by the code of (index mod 11); code 10 without an index.
std::string hair_texture_name(std::string_view hair_stem, std::optional<std::size_t> color_index);
std::optional<std::size_t> hair_color_index_from_texture(std::string_view texture);

}  // namespace yeln_client::gm_npc_editor
