/*
 * Holds the stem lists and the texture-name rules by which the NPC editor turns indexes into names
 * and names back into indexes. Every list is reached through stems(): some are written here as
 * ranges and expanded on first use, the others come from the appearance catalog. The texture
 * functions work in pairs, one building a name from an index and the other reading the index back
 * from the name's last two characters. Builders wrap a large index round, while lookups give none
 * for what does not fit.
 */
#include "gm/gm_npc_vocabulary.hpp"

#include <vector>

#include <fmt/format.h>

#include "engine/unicode/unicode.hpp"
#include "yeln_content/appearance_catalog.hpp"

namespace yeln_client::gm_npc_editor {

namespace catalog = yeln_content::appearance_catalog;

namespace {

// "A-B" stands for every stem from A to B, the trailing digits counting up
// with the same width; a lone stem stands for itself.
std::vector<std::string> expand(std::initializer_list<std::string_view> ranges) {
    // "B11001-B11009" gives nine stems, B11001 up to B11009. The first dash found is taken as the
    // range sign, so a stem cannot hold a dash of its own.
    std::vector<std::string> out;
    for (const auto range : ranges) {
        const auto dash = range.find('-');
        if (dash == std::string_view::npos) {
            out.emplace_back(range);
            continue;
        }
        const auto first = range.substr(0, dash);
        const auto last = range.substr(dash + 1);
        // Only the trailing run of digits counts: "W05C102" splits into prefix "W05C" and width 3,
        // and the 05 stays in the prefix.
        auto digits_from = first.size();
        while (digits_from > 0 && first[digits_from - 1] >= '0' && first[digits_from - 1] <= '9') --digits_from;
        const auto prefix = first.substr(0, digits_from);
        const auto width = first.size() - digits_from;
        // The offset found in the first stem cuts the last one too, so both ends must have
        // prefixes of the same length. The prefix of the last stem is not compared.
        const auto number = [&](std::string_view s) {
            std::uint64_t n = 0;
            for (const char c : s.substr(digits_from)) n = n * 10 + static_cast<std::uint64_t>(c - '0');
            return n;
        };
        // The padding keeps leading zeros: "W01C000-W01C008" starts with n = 0 and must give
        // W01C000, not W01C0.
        for (auto n = number(first); n <= number(last); ++n) out.push_back(fmt::format("{}{:0{}}", prefix, n, width));
    }
    return out;
}

// The static list is built at the first call and lives until the program ends, so the spans that
// stems() hands out stay valid. Nothing sorts it: the ranges must be written in ascending order,
// here and in the lists below.
const std::vector<std::string>& cloaks() {
    static const auto list = expand({
        "M_CLOAK10001-M_CLOAK10036", "M_CLOAK10101-M_CLOAK10112", "M_CLOAK10201-M_CLOAK10212",
        "M_CLOAK11001-M_CLOAK11032", "M_CLOAK11101-M_CLOAK11112", "M_CLOAK11201-M_CLOAK11212",
        "M_CLOAK12001-M_CLOAK12032", "M_CLOAK12101-M_CLOAK12112", "M_CLOAK12201-M_CLOAK12212",
        "M_CLOAK20001-M_CLOAK20036", "M_CLOAK20101-M_CLOAK20112", "M_CLOAK20201-M_CLOAK20212",
        "M_CLOAK21001-M_CLOAK21032", "M_CLOAK21101-M_CLOAK21112", "M_CLOAK21201-M_CLOAK21212",
        "M_CLOAK22001-M_CLOAK22032", "M_CLOAK22101-M_CLOAK22112", "M_CLOAK22201-M_CLOAK22212",
    });
    return list;
}

const std::vector<std::string>& helmets() {
    static const auto list = expand({
        "H11001-H11008", "H11010",        "H11023-H11051", "H12001-H12005", "H13001-H13006", "H19001-H19010",
        "H19023-H19026", "H19029-H19030", "H19032-H19034", "H19036-H19051", "H21001-H21008", "H21010",
        "H21023-H21035", "H21037-H21051", "H22001-H22005", "H23001-H23006", "H29001-H29010", "H29023-H29034",
        "H29036-H29051",
    });
    return list;
}

// W20E220 to W20E229 are absent between the W20E ranges because shields() lists them.
const std::vector<std::string>& weapons() {
    static const auto list = expand({
        "W01A001",         "W01B001",         "W01C000-W01C008", "W05C102-W05C117", "W07C101-W07C116",
        "W07C120",         "W08A003",         "W08B001",         "W09A002-W09A003", "W09B001",
        "W09B101-W09B103", "W09B116-W09B119", "W09B201-W09B210", "W09C001-W09C002", "W10A101-W10A112",
        "W10A201-W10A206", "W10B104-W10B115", "W10B201-W10B208", "W10C101-W10C121", "W10C130",
        "W11B201-W11B229", "W11B233-W11B234", "W11D101-W11D130", "W11E101-W11E129", "W12D101-W12D115",
        "W12D126-W12D130", "W13A101-W13A120", "W15B201",         "W17A006-W17A013", "W17A101-W17A104",
        "W18A009",         "W18A012",         "W18A014-W18A023", "W19B101-W19B107", "W19B201-W19B214",
        "W20E102-W20E114", "W20E201-W20E219", "W20E230-W20E243", "W21C006-W21C024", "W22A001-W22A020",
        "W23B102-W23B116", "W23C101-W23C116", "W23C120",         "W25A001",         "W26A001",
        "W27A001",
    });
    return list;
}

const std::vector<std::string>& backs() {
    static const auto list = expand({"B11001-B11009", "B21001-B21009"});
    return list;
}

const std::vector<std::string>& shields() {
    static const auto list = expand({"W20E220-W20E229"});
    return list;
}

// True unless the byte at this place continues a UTF-8 character (bits 10xxxxxx); cutting there
// would split the character. The end of the text counts as a boundary.
bool char_boundary(std::string_view s, std::size_t at) {
    return at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80;
}

// Changes a to z only; other bytes, those of UTF-8 characters included, must match exactly.
char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// The search goes on behind the inserted text, so a match formed by the replacement itself is not
// replaced again.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Up to two trailing characters as a number: digits, or "+" and a digit.
std::optional<unsigned> trailing_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // "+7" reads as 7, just like "07" or "7"; a lone "+" is left in place and fails the digit
    // check below.
    if (text.size() == 2 && text[0] == '+') text.remove_prefix(1);
    unsigned n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

}  // namespace

// A value outside the enum falls through the switch and gives an empty span, for which stem_at and
// find_stem_ignoring_case return none.
std::span<const std::string> stems(StemList list) {
    switch (list) {
        case StemList::NpcBody: return catalog::npc_body_stems();
        case StemList::PlayerBody: return catalog::player_body_stems();
        case StemList::Head: return catalog::player_part_stems("head");
        case StemList::Hair: return catalog::player_part_stems("hair");
        case StemList::Hand: return catalog::player_part_stems("hand");
        case StemList::Foot: return catalog::player_part_stems("foot");
        case StemList::Pants: return catalog::player_part_stems("pants");
        case StemList::Cloak: return cloaks();
        case StemList::Shoulder: return catalog::player_part_stems("shoulder");
        case StemList::Helmet: return helmets();
        case StemList::Weapon: return weapons();
        case StemList::Back: return backs();
        case StemList::Shield: return shields();
        case StemList::MountBody: return catalog::mount_body_stems();
    }
    return {};
}

// The bounds check lets a draft's index be passed in unchecked.
std::optional<std::string> stem_at(StemList list, std::optional<std::size_t> index) {
    const auto all = stems(list);
    if (!index || *index >= all.size()) return std::nullopt;
    return all[*index];
}

std::optional<std::size_t> find_stem_ignoring_case(StemList list, std::string_view stem) {
    const auto all = stems(list);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (equal_ignoring_ascii_case(all[i], stem)) return i;
    return std::nullopt;
}

std::string player_texture_base_stem(std::string_view stem) {
    // The letter-case step comes first because the replacements look for upper-case text: "handa"
    // becomes "HANDA" and then "HAND".
    std::string base = engine::unicode::to_upper(stem);
    replace_all(base, "HANDA", "HAND");
    replace_all(base, "HANDB", "HAND");
    replace_all(base, "FOOTA", "FOOT");
    replace_all(base, "FOOTB", "FOOT");
    return base;
}

std::optional<std::string> player_texture_override(const std::optional<std::string>& stem,
                                                   std::optional<std::size_t> index) {
    if (!stem) return std::nullopt;
    // Indexes count from 0 and texture numbers from 1: index 4 gives "05", 98 gives "99", and 99
    // wraps round to "01".
    const std::size_t n = index ? *index % 99 + 1 : 1;
    return fmt::format("{}{:02}", player_texture_base_stem(*stem), n);
}

std::optional<std::size_t> player_texture_index_from_stem(const std::optional<std::string>& stem,
                                                          const std::optional<std::string>& texture) {
    // Undoes player_texture_override: for a base "HAND", "hand05" gives index 4. The texture must
    // begin with the base, in either letter case, and end in a number from 1 to 99.
    if (!stem || !texture) return std::nullopt;
    const std::string base = player_texture_base_stem(*stem);
    const std::string_view t = *texture;
    if (t.size() < base.size() || !equal_ignoring_ascii_case(t.substr(0, base.size()), base) ||
        !char_boundary(t, base.size()))
        return std::nullopt;
    // The number is read from the last two bytes of the whole name, not from what follows the
    // base.
    const std::size_t from = t.size() < 2 ? 0 : t.size() - 2;
    if (!char_boundary(t, from)) return std::nullopt;
    const auto n = trailing_number(t.substr(from));
    if (!n || *n < 1 || *n > 99) return std::nullopt;
    return *n - 1;
}

std::string hair_texture_name(std::string_view hair_stem, std::optional<std::size_t> color_index) {
    // Index 1 picks code 7 and gives "07"; index 12 wraps to 1 and gives the same.
    const unsigned code = HAIR_COLOR_CODES[color_index ? *color_index % HAIR_COLOR_CODES.size() : 0];
    return fmt::format("{}{:02}", hair_stem, code);
}

std::optional<std::size_t> hair_color_index_from_texture(std::string_view texture) {
    if (texture.size() < 2 || !char_boundary(texture, texture.size() - 2)) return std::nullopt;
    const auto n = trailing_number(texture.substr(texture.size() - 2));
    if (!n) return std::nullopt;
    // Searches by code, since the codes are not in index order: a name ending in "03" gives index
    // 2. A number that is no hair code gives none.
    for (std::size_t i = 0; i < HAIR_COLOR_CODES.size(); ++i)
        if (HAIR_COLOR_CODES[i] == *n) return i;
    return std::nullopt;
}

}  // namespace yeln_client::gm_npc_editor
