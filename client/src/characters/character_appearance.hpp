#pragma once
// A player character is drawn from part meshes named by stems; the recipe is
// the complete set of stems for one character, derived from its appearance
// indexes. All pure: every index maps through a modulo, so none is invalid.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/appearance_indexes.hpp"

namespace yeln_client::character_appearance {

struct CharacterAppearanceRecipe {
    std::string body_stem;
    std::string body_texture_stem;
    std::optional<std::string> head_stem;
    std::optional<std::string> head_texture_stem;
    std::optional<std::string> hair_stem;
    std::optional<std::string> hair_texture_stem;
    std::optional<std::string> hand_stem;
    std::optional<std::string> hand_texture_stem;
    std::optional<std::string> foot_stem;
    std::optional<std::string> foot_texture_stem;
    std::optional<std::string> pants_stem;
    std::optional<std::string> pants_texture_stem;
    std::optional<std::string> cloak_stem;
    std::optional<std::string> cloak_texture_stem;
    std::optional<std::string> helmet_stem;
    std::optional<std::string> helmet_texture_stem;
    std::string frame_path;
    std::string frame_prefix;
    bool operator==(const CharacterAppearanceRecipe&) const = default;
};

// On every player body: the recipe it was built from, read back by respawns.
struct PlayerAppearanceRecipe {
    CharacterAppearanceRecipe recipe;
    bool operator==(const PlayerAppearanceRecipe&) const = default;
};

// The prefix, the gender digit, then the number in at least four digits: M_BODY11002.
std::string part_stem(std::string_view prefix, std::uint32_t gender_index, std::uint32_t number);

// The target prefix on the body stem's tail after "M_BODY": M_BODY11002 → M_HANDA11002.
std::optional<std::string> linked_part_stem(std::string_view body_stem, std::string_view target_prefix);

CharacterAppearanceRecipe resolve_create_appearance(const AppearanceIndexes& indexes);

// Under a helmet that hides it, the hair becomes the short hair of its gender,
// keeping the colour suffix of its texture.
std::pair<std::optional<std::string>, std::optional<std::string>> resolve_retail_covered_hair(
    std::optional<std::string_view> hair_stem, std::optional<std::string_view> hair_texture_stem,
    bool covered);

}  // namespace yeln_client::character_appearance
