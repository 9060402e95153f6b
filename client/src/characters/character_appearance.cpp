/*
 * Derives the mesh and texture stems of a player body from its appearance indexes, and swaps hair
 * for a short style under a covering helmet. resolve_create_appearance looks numbers up in the
 * tables and formats them into stems; hands, feet and pants then take their mesh stems from the
 * finished body stem. The functions share no mutable state, and the covered-hair step works on
 * stems that were resolved before it.
 */
#include "characters/character_appearance.hpp"

#include <array>

#include <fmt/format.h>

#include <engine/core/text.hpp>

namespace yeln_client::character_appearance {

namespace {

constexpr std::array<std::uint32_t, 3> BODY_NUMBERS[2] = {{1002, 2001, 3001}, {1002, 2001, 3002}};
constexpr std::array<std::uint32_t, 3> CLASS_TEXTURE_SUFFIXES = {3, 1, 2};
constexpr std::array<std::uint32_t, 7> FACE_NUMBERS[2] = {{6, 1, 3, 5, 6, 22, 24}, {6, 1, 4, 7, 8, 9, 10}};
constexpr std::array<std::uint32_t, 11> HAIR_NUMBERS[2] = {{3, 4, 6, 7, 2, 8, 5, 9, 10, 1, 11},
                                                           {6, 7, 10, 9, 4, 2, 5, 3, 1, 8, 11}};
constexpr std::array<std::uint32_t, 11> HAIR_COLOR_SUFFIXES = {10, 7, 3, 2, 1, 11, 8, 6, 9, 4, 5};

template <std::size_t N>
std::uint32_t pick(const std::array<std::uint32_t, N>& table, std::uint32_t index) {
    // The index wraps at the table's length: with three classes, index 4 reads entry 1.
    return table[index % N];
}

char gender_digit(std::uint32_t gender_index) {
    return gender_index == 0 ? '1' : '2';
}

std::string two_digits(std::uint32_t n) {
    return fmt::format("{:02}", n);
}

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// The colour part of a hair texture stem.
std::string hair_texture_suffix(std::string_view hair_stem, std::string_view texture) {
    // The colour is found by length alone: past the 11 characters of M_HAIR10003, texture
    // M_HAIR1000310 leaves "10". The texture is not checked to begin with the stem.
    const std::size_t cut = hair_stem.size();
    // The tail after the hair stem's length, unless that length splits a UTF-8 sequence.
    if (texture.size() > cut && (static_cast<unsigned char>(texture[cut]) & 0xC0) != 0x80)
        return std::string(texture.substr(cut));
    // With no usable tail, two closing digits serve as the colour; failing that, the suffix is
    // "01".
    if (texture.size() >= 2 && is_ascii_digit(texture[texture.size() - 2]) && is_ascii_digit(texture.back()))
        return std::string(texture.substr(texture.size() - 2));
    return "01";
}

}  // namespace

std::string part_stem(std::string_view prefix, std::uint32_t gender_index, std::uint32_t number) {
    return fmt::format("{}{}{:04}", prefix, gender_digit(gender_index), number);
}

std::optional<std::string> linked_part_stem(std::string_view body_stem, std::string_view target_prefix) {
    const std::string upper = engine::text::ascii_upper(body_stem);
    // Matching is done on the upper-case copy, so m_body11002 links as well. Another prefix gives
    // no stem, and a bare M_BODY gives the target prefix alone.
    if (upper.size() < 6 || !upper.starts_with("M_BODY")) return std::nullopt;
    return std::string(target_prefix) + upper.substr(6);
}

CharacterAppearanceRecipe resolve_create_appearance(const AppearanceIndexes& indexes) {
    const std::uint32_t gender = indexes.gender_index;
    const char g = gender_digit(gender);
    const std::size_t row = gender == 0 ? 0 : 1;
    const std::uint32_t body_number = pick(BODY_NUMBERS[gender & 1u], indexes.class_index);
    const std::string class_suffix = two_digits(pick(CLASS_TEXTURE_SUFFIXES, indexes.class_index));
    // Index 0 shares suffix 13 with index 3; 1 gives 11 and 2 gives 12.
    const std::uint32_t head_suffix = indexes.style2_index == 0 ? 13 : indexes.style2_index + 10;

    CharacterAppearanceRecipe r;
    // With all indexes 0 the body is M_BODY11002 with texture M_BODY1100203, and the hair is
    // M_HAIR10003 with texture M_HAIR1000310.
    r.body_stem = part_stem("M_BODY", gender, body_number);
    r.body_texture_stem = r.body_stem + class_suffix;
    r.head_stem = fmt::format("M_HEAD{}{:04}", g, pick(FACE_NUMBERS[row], indexes.style_index));
    r.head_texture_stem = *r.head_stem + fmt::format("{:02}", head_suffix);
    r.hair_stem = fmt::format("M_HAIR{}{:04}", g, pick(HAIR_NUMBERS[row], indexes.hair_index));
    r.hair_texture_stem = *r.hair_stem + two_digits(pick(HAIR_COLOR_SUFFIXES, indexes.hair_color_index));

    const auto linked = [&](std::string_view mesh_prefix, std::string_view texture_prefix,
                            std::optional<std::string>& stem, std::optional<std::string>& texture) {
        // The mesh stem comes from the body stem, so body_stem must be set first. The texture is
        // built from the number instead, as its prefix can differ: mesh M_HANDA11002 wears
        // M_HAND1100203.
        stem = linked_part_stem(r.body_stem, mesh_prefix);
        if (stem) texture = part_stem(texture_prefix, gender, body_number) + class_suffix;
    };
    linked("M_HANDA", "M_HAND", r.hand_stem, r.hand_texture_stem);
    linked("M_FOOTA", "M_FOOT", r.foot_stem, r.foot_texture_stem);
    linked("M_PANTS", "M_PANTS", r.pants_stem, r.pants_texture_stem);

    r.frame_path = std::string("MESH\\BEING\\PLAYER\\FRAME\\PH") + g + ".ATF";
    r.frame_prefix = std::string("PH") + g + "01";
    return r;
}

std::pair<std::optional<std::string>, std::optional<std::string>> resolve_retail_covered_hair(
    std::optional<std::string_view> hair_stem, std::optional<std::string_view> hair_texture_stem,
    bool covered) {
    using Result = std::pair<std::optional<std::string>, std::optional<std::string>>;
    // Without a hair stem both results are empty, even if a texture was given.
    if (!hair_stem) return {};
    const auto unchanged = [&]() -> Result {
        return {std::string(*hair_stem), hair_texture_stem
                                             ? std::optional<std::string>(std::string(*hair_texture_stem))
                                             : std::nullopt};
    };
    if (!covered) return unchanged();
    const std::string upper = engine::text::ascii_upper(*hair_stem);
    // The length test comes first because upper[6], the gender digit, is read next. A stem outside
    // this pattern is returned as it came.
    if (upper.size() <= 6 || !upper.starts_with("M_HAIR") || (upper[6] != '1' && upper[6] != '2'))
        return unchanged();

    std::string short_hair = std::string("M_HAIR") + upper[6] + "0001";
    if (!hair_texture_stem) return {std::move(short_hair), std::nullopt};
    // Covered M_HAIR20007 with texture M_HAIR2000704 becomes M_HAIR20001 with M_HAIR2000104: the
    // style changes and the colour 04 stays.
    std::string texture = short_hair + hair_texture_suffix(*hair_stem, *hair_texture_stem);
    return {std::move(short_hair), std::move(texture)};
}

}  // namespace yeln_client::character_appearance
