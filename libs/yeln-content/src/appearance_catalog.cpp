/*
 * Expands compact number ranges into sorted lists of model file stems and answers questions about
 * them: the whole list, membership and position. Each list is built once, on first use, and kept
 * in a function-local static, so the spans handed out stay valid until the program ends. Lookups
 * are binary searches over the same lists, which ties a returned index to the order of the
 * matching span. Two further functions derive a mount's armour stem and a player's frame prefix
 * from a body stem by text alone, without consulting the body lists.
 */
#include "yeln_content/appearance_catalog.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <fmt/format.h>

#include "engine/core/text.hpp"

namespace yeln_content::appearance_catalog {

namespace {

// An inclusive range of numbered stems, numbers written with `width` digits.
struct StemRange {
    // A first above last gives no stems.
    std::uint32_t first;
    // Must stay below the largest 32-bit value, since the loop in build runs while n <= last.
    std::uint32_t last;
};

// The inner braces of the format take width as the zero-padded field width, so 10 with width 3
// gives "010". The sort lets callers list ranges in any order, and index_in depends on it. With
// equal digit counts, text order is also number order.
std::vector<std::string> build(std::string_view prefix, int width, std::initializer_list<StemRange> ranges) {
    std::vector<std::string> stems;
    for (const auto& r : ranges) {
        for (std::uint32_t n = r.first; n <= r.last; ++n) stems.push_back(fmt::format("{}{:0{}}", prefix, n, width));
    }
    std::sort(stems.begin(), stems.end());
    return stems;
}

// Shared by the foot, hand and pants lists, which differ only in their prefix; it expands to 52
// numbers.
constexpr std::initializer_list<StemRange> SMALL_PARTS = {
    {10000, 10000}, {11001, 11011}, {12001, 12007}, {13001, 13007},
    {20000, 20000}, {21001, 21011}, {22001, 22007}, {23001, 23007},
};

const std::vector<std::string>& npc_bodies() {
    static const auto list = build("NPC_", 8,
                                   {{1000020, 1000025}, {1000030, 1000035}, {1000040, 1000045}, {1000050, 1000052},
                                    {1000060, 1000067}, {1001050, 1001058}, {1001060, 1001065}, {1001070, 1001078},
                                    {1001080, 1001084}, {1001090, 1001097}, {1001100, 1001104}, {1001110, 1001114},
                                    {1005007, 1005007}, {2000001, 2000002}, {2000004, 2000004}, {3000001, 3000002},
                                    {4000001, 4000004}});
    return list;
}

const std::vector<std::string>& mount_bodies() {
    static const auto list = build("MOUNT_BODY", 3,
                                   {{10, 12},   {20, 20},   {30, 30},   {40, 40},   {50, 50},   {60, 60},
                                    {70, 70},   {80, 80},   {90, 90},   {100, 100}, {110, 110}, {120, 120},
                                    {130, 133}, {139, 140}, {400, 402}, {410, 412}, {420, 422}, {430, 430},
                                    {440, 442}, {450, 452}, {460, 462}, {500, 501}});
    return list;
}

const std::vector<std::string>& player_bodies() {
    static const auto list = build("M_BODY", 5,
                                   {{10000, 10000}, {11001, 11011}, {12001, 12007}, {13001, 13007}, {18001, 18021},
                                    {18023, 18023}, {19001, 19011}, {19097, 19099}, {20000, 20000}, {21001, 21011},
                                    {22001, 22007}, {23001, 23007}, {28001, 28018}, {29001, 29012}, {29014, 29017},
                                    {29097, 29099}});
    return list;
}

// Part names match exactly, in lower case. The first call builds all the lists below whatever part
// is asked for, even an unknown one, which gets a null pointer; "body" is passed on to the
// separate player body list.
const std::vector<std::string>* part_list(std::string_view part) {
    static const auto heads = build("M_HEAD", 5, {{10001, 10012}, {10021, 10024}, {20001, 20012}});
    static const auto hair = build("M_HAIR", 5, {{10001, 10011}, {20001, 20011}});
    static const auto feet = build("M_FOOTA", 5, SMALL_PARTS);
    static const auto hands = build("M_HANDA", 5, SMALL_PARTS);
    static const auto pants = build("M_PANTS", 5, SMALL_PARTS);
    static const auto shoulders = build("S", 5,
                                        {{11001, 11010}, {11023, 11041}, {12001, 12010}, {12021, 12021},
                                         {13001, 13011}, {13021, 13021}, {21001, 21010}, {21023, 21041},
                                         {22001, 22010}, {22021, 22021}, {23001, 23011}, {23021, 23021}});
    if (part == "body") return &player_bodies();
    if (part == "head") return &heads;
    if (part == "hair") return &hair;
    if (part == "foot") return &feet;
    if (part == "hand") return &hands;
    if (part == "pants") return &pants;
    if (part == "shoulder") return &shoulders;
    return nullptr;
}

// lower_bound gives the first entry not less than the stem, so equality must still be checked:
// "M_BODY18022" lands on "M_BODY18023" and yields nullopt. The index is a position in the sorted
// list, so adding a range shifts the index of every later stem.
std::optional<std::size_t> index_in(const std::vector<std::string>& list, std::string_view stem) {
    const auto it = std::lower_bound(list.begin(), list.end(), stem,
                                     [](const std::string& a, std::string_view b) { return std::string_view(a) < b; });
    if (it == list.end() || *it != stem) return std::nullopt;
    return static_cast<std::size_t>(it - list.begin());
}

// Has no entry for 05 in either series, so derive_frame_prefix must check its result against this
// list.
constexpr std::string_view FRAME_PREFIXES[] = {
    "PH101", "PH102", "PH103", "PH104", "PH106", "PH107", "PH108", "PH109", "PH110", "PH111",
    "PH201", "PH202", "PH203", "PH204", "PH206", "PH207", "PH208", "PH209", "PH210", "PH211",
};

constexpr std::string_view MOUNT_BODY = "MOUNT_BODY";

}  // namespace

std::span<const std::string> npc_body_stems() { return npc_bodies(); }
std::span<const std::string> mount_body_stems() { return mount_bodies(); }
std::span<const std::string> player_body_stems() { return player_bodies(); }
// An unknown part gives an empty span, not an error.
std::span<const std::string> player_part_stems(std::string_view part) {
    const auto* list = part_list(part);
    return list ? std::span<const std::string>(*list) : std::span<const std::string>{};
}
std::span<const std::string_view> frame_prefixes() { return FRAME_PREFIXES; }

bool validate_npc_body_stem(std::string_view stem) { return index_in(npc_bodies(), stem).has_value(); }
bool validate_mount_body_stem(std::string_view stem) { return index_in(mount_bodies(), stem).has_value(); }
bool validate_player_body_stem(std::string_view stem) { return index_in(player_bodies(), stem).has_value(); }
std::optional<std::size_t> find_npc_body_stem_index(std::string_view stem) { return index_in(npc_bodies(), stem); }
std::optional<std::size_t> find_mount_body_stem_index(std::string_view stem) { return index_in(mount_bodies(), stem); }

bool validate_player_part_stem(std::string_view part, std::string_view stem) {
    return find_player_part_stem_index(part, stem).has_value();
}

std::optional<std::size_t> find_player_part_stem_index(std::string_view part, std::string_view stem) {
    const auto* list = part_list(part);
    if (list == nullptr) return std::nullopt;
    return index_in(*list, stem);
}

// Carries the text after the prefix over unchanged, so "MOUNT_BODY010" gives "MOUNT_ARMOR010".
// Only the prefix is checked; a stem outside the mount list still gets an armour stem.
std::optional<std::string> derive_mount_armor_stem(std::string_view mount_body_stem) {
    if (!mount_body_stem.starts_with(MOUNT_BODY)) return std::nullopt;
    const std::string_view rest = mount_body_stem.substr(MOUNT_BODY.size());
    // The one body that wears no armour.
    if (rest == "080") return std::nullopt;
    return fmt::format("MOUNT_ARMOR{}", rest);
}

// Always returns a listed prefix. The digit after "M_BODY" picks the 1 or 2 series and the rest
// picks the number: "M_BODY23007" has digit 2 and 3007 / 1000 + 1 = 4, hence "PH204".
std::string derive_frame_prefix(std::string_view player_body_stem) {
    constexpr std::string_view BODY = "M_BODY";
    // Eight characters ensure that index 6 exists and that at least one character is left to parse
    // after it.
    if (player_body_stem.size() < 8 || !player_body_stem.starts_with(BODY)) return "PH101";
    const char digit = player_body_stem[6] == '2' ? '2' : '1';
    const auto number = engine::text::parse_int<std::uint32_t>(player_body_stem.substr(7));
    const std::uint32_t series = number ? (*number / 1000 + 1) % 256 : 1;
    std::string prefix = fmt::format("PH{}{:02}", digit, series);
    // A number outside the list falls back to the first prefix of the same series: "M_BODY14000"
    // gives "PH105", which is not listed, and so ends as "PH101".
    if (std::find(std::begin(FRAME_PREFIXES), std::end(FRAME_PREFIXES), prefix) != std::end(FRAME_PREFIXES))
        return prefix;
    return digit == '2' ? "PH201" : "PH101";
}

}  // namespace yeln_content::appearance_catalog
