/*
 * Loads the skill data that the client shows: the layout of each class, the skill definitions, the
 * learning conditions, the tome names and the formula tables. load_skill_data drives the work: it
 * picks the update or the base copy of a file, decodes it and passes it to the matching parser,
 * and a missing file leaves its part empty instead of stopping the load. The resolve functions are
 * separate from that and look up names and descriptions in a resource bundle when asked, most of
 * them with a fallback text.
 */
#include "yeln_dfm_client/skill_data.hpp"

#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "yeln_content/detail/lines.hpp"
#include "yeln_content/detail/regex.hpp"
#include "yeln_dfm/text.hpp"
#include "yeln_domain/skill_tree.hpp"

namespace yeln_dfm_client::skill_data {

namespace rx = yeln_content::detail;

// Every id of one to three digits made from 1, 2 and 3: 3 + 9 + 27 = 39. load_skill_data looks for
// layout files of these ids only, so a new class needs an entry here and a larger array size.
const std::array<std::uint32_t, 39> LAYOUT_CLASS_IDS{
    1,   2,   3,   11,  12,  13,  21,  22,  23,  31,  32,  33,  111, 112, 113, 121, 122, 123, 131, 132,
    133, 211, 212, 213, 221, 222, 223, 231, 232, 233, 311, 312, 313, 321, 322, 323, 331, 332, 333,
};

namespace {

// Three little-endian 32-bit words: skill id, x and y.
constexpr std::size_t LAYOUT_RECORD_SIZE = 12;

// The caller must make sure that four bytes are left at offset, as nothing is checked here.
// Building the value byte by byte makes it independent of alignment and host byte order: 2C 01 00
// 00 gives 44 + 1 * 256 = 300.
std::uint32_t read_u32_le(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::optional<std::uint32_t> read_unsigned(std::string_view text) {
    auto v = engine::text::parse_int_exact<std::uint32_t>(text);
    if (!v) return std::nullopt;
    return *v;
}

// Decimal notation only: "inf" and "nan" are not numbers in the table.
std::optional<float> read_decimal_float(std::string_view text) {
    // This filters characters, not shapes: "1.5e2" goes on, "0x10" stops at the x, and "--" passes
    // here and is left to the parser below.
    if (text.empty() || text.find_first_not_of("+-.0123456789eE") != std::string_view::npos)
        return std::nullopt;
    auto v = engine::text::parse_f32_exact(text);
    if (!v) return std::nullopt;
    return *v;
}

std::string replace_crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a carriage return only when a line feed follows, so "a\r\nb" becomes "a\nb" while
        // a lone carriage return stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

using D = SkillDefinition;
// Pairs a key of the table with the member it fills, so apply_key needs no branch per key and a
// new number key is one more row. The names are compared with case.
struct UnsignedKey {
    std::string_view key;
    std::optional<std::uint32_t> D::*field;
};
constexpr UnsignedKey UNSIGNED_KEYS[] = {
    {"LevelMax", &D::level_max}, {"LevelReq", &D::level_req},
    {"Range", &D::range},        {"CDTime", &D::cd_time},
    {"XSing", &D::x_sing},       {"XSingLoop", &D::x_sing_loop},
    {"SEQTime", &D::seq_time},   {"CastActIndex", &D::cast_act_index},
    {"XCast", &D::x_cast},       {"XFire", &D::x_fire},
    {"XFly", &D::x_fly},         {"FlySpeed", &D::fly_speed},
    {"XHit", &D::x_hit},         {"XBoom", &D::x_boom},
};
struct TextKey {
    std::string_view key;
    std::optional<std::string> D::*field;
};
constexpr TextKey TEXT_KEYS[] = {
    {"SkillType", &D::skill_type}, {"Target", &D::target}, {"Action", &D::action}};

// Stores one key of a skill block in def. Keys that match no row and no branch are ignored, so the
// table may hold more than the client reads.
void apply_key(SkillDefinition& def, std::string_view key, std::string_view value) {
    for (const auto& k : UNSIGNED_KEYS) {
        if (k.key == key) {
            // Assigns even when the number cannot be read, so a repeated key replaces the earlier
            // value, if need be with nothing.
            def.*k.field = read_unsigned(value);
            return;
        }
    }
    for (const auto& k : TEXT_KEYS) {
        if (k.key == key) {
            def.*k.field = std::string(value);
            return;
        }
    }
    if (key == "CastActTime") {
        def.cast_act_time = read_decimal_float(value);
    } else if (key == "Limit1" || key == "Limit2") {
        // Both keys append to one list in file order, and an unreadable value is left out, so a
        // position in limits does not tell which key it came from.
        if (auto v = read_unsigned(value)) def.limits.push_back(*v);
    }
}

}  // namespace

// The span points into the stored vector and holds only as long as that map entry is neither
// changed nor destroyed. A class with no layout gives an empty span.
std::span<const SkillLayoutEntry> DfmSkillDataBundle::layout_for_class(std::uint32_t class_id) const {
    const auto it = class_layouts.find(class_id);
    if (it == class_layouts.end()) return {};
    return it->second;
}

// Valid UTF-8 is taken as it is. Other bytes are decoded by their byte order mark, with Big5 as
// the encoding handed over for text without one.
std::string decode_config_text(std::span<const std::uint8_t> bytes) {
    std::string text = engine::text::is_valid_utf8(bytes)
                           ? std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())
                           : yeln_dfm::text::decode_by_bom(bytes, engine::unicode::Encoding::Big5);
    // A UTF-8 byte order mark is itself valid UTF-8 and would survive the check above. Left in
    // place, it would keep the first line from matching an anchored pattern such as "^class".
    const std::string_view rest = yeln_dfm::text::strip_leading_feff(text);
    return std::string(rest);
}

// The choice rests on which file exists, not on which can be read: if the primary is present but
// its read fails, the result is empty and the fallback is not tried.
std::string read_optional_config_text(const yeln_dfm::DfmFileSource& catalog, std::string_view primary_path,
                                      std::string_view fallback_path) {
    std::string_view chosen;
    if (catalog.has_file_by_path(primary_path)) {
        chosen = primary_path;
    } else if (catalog.has_file_by_path(fallback_path)) {
        chosen = fallback_path;
    } else {
        return {};
    }
    const auto bytes = catalog.read_file_by_path(chosen);
    if (!bytes) return {};
    return decode_config_text(*bytes);
}

// Reads layout records from data in one of two shapes: records from the first byte on, or an
// 8-byte header with the record count in its second word, then records.
std::vector<SkillLayoutEntry> parse_skill_layout_entries(std::span<const std::uint8_t> bytes) {
    std::vector<SkillLayoutEntry> entries;
    if (bytes.size() < LAYOUT_RECORD_SIZE) return entries;
    std::size_t offset = 0;
    // Without a header the size sets the limit, and an incomplete last record is ignored: 30 bytes
    // give 2 records.
    std::size_t limit = bytes.size() / LAYOUT_RECORD_SIZE;
    // A header is recognised by plausible values, since no signature is checked. The words at 8,
    // 12 and 16 are tested as the id, x and y of a first record, which is why 20 bytes are needed.
    // The words 1, 2, 1101, 40, 60 pass as a header with count 2, while 1101, 40, 60, 1102, 80
    // fail because 60 is below 100 and are read as plain records.
    const bool header = bytes.size() >= 20 && read_u32_le(bytes, 0) != 0 && read_u32_le(bytes, 4) >= 1 &&
                        read_u32_le(bytes, 4) <= 64 && read_u32_le(bytes, 8) >= 100 &&
                        read_u32_le(bytes, 12) <= 512 && read_u32_le(bytes, 16) <= 2048;
    if (header) {
        offset = 8;
        limit = read_u32_le(bytes, 4);
    }
    // The count is at most 64 and the data bounds the rest: no large reserve.
    while (entries.size() < limit && bytes.size() - offset >= LAYOUT_RECORD_SIZE) {
        const SkillLayoutEntry entry{read_u32_le(bytes, offset), read_u32_le(bytes, offset + 4),
                                     read_u32_le(bytes, offset + 8)};
        // An all-zero record ends the list even when the count promises more. A zero id with a
        // nonzero position is still kept.
        if (entry.skill_id == 0 && entry.x == 0 && entry.y == 0) break;
        entries.push_back(entry);
        // The loop has just seen a whole record left, so offset never passes the size and the
        // unsigned subtraction in the condition cannot wrap.
        offset += LAYOUT_RECORD_SIZE;
    }
    return entries;
}

// Walks the text line by line with at most one class and one skill open. For "class 11", "{",
// "skill 1101", "{", "Range = 4", "}", "}" the first closing brace stores skill 1101 with class 11
// and range 4, and the second closes the class. Class and skill headers must stand alone on their
// line, as the patterns are anchored at both ends; an opening brace line matches nothing and is
// passed over.
std::map<std::uint32_t, SkillDefinition> parse_skill_definitions(std::string_view text) {
    static const auto class_line = rx::compile("^class\\s+(\\d+)$");
    static const auto skill_line = rx::compile("^skill\\s+(\\d+)$");
    static const auto key_line = rx::compile("^([A-Za-z][A-Za-z0-9_]*)\\s*=\\s*(.+)$");
    std::map<std::uint32_t, SkillDefinition> definitions;
    std::optional<std::uint32_t> open_class;
    std::optional<std::uint32_t> open_skill;
    SkillDefinition pending;
    rx::for_each_line(text, [&](std::string_view raw) {
        // With no "//" in the line, find gives npos and substr keeps it whole. The cut comes
        // before the trim so that blanks ahead of a comment go too.
        std::string_view line = raw.substr(0, raw.find("//"));
        line = engine::text::trim(line);
        if (line.empty()) return true;
        if (auto m = rx::first_match(*class_line, line); !m.empty()) {
            open_class = read_unsigned(m[1]);
            // A new class drops a skill that was never closed, so it cannot be stored under the
            // wrong class.
            open_skill.reset();
        } else if (auto s = rx::first_match(*skill_line, line); !s.empty()) {
            if (open_class) {
                open_skill = read_unsigned(s[1]);
                // Starts from a blank definition, so keys of an earlier unclosed skill do not
                // carry over. Skills outside a class are ignored.
                pending = SkillDefinition{};
            }
        } else if (line == "}") {
            if (open_class && open_skill) {
                pending.skill_id = *open_skill;
                pending.class_id = *open_class;
                // A later block with the same skill id replaces the earlier one as a whole; the
                // two are not merged.
                definitions.insert_or_assign(*open_skill, std::move(pending));
                // The definition was moved from, so it is given a known state again before reuse.
                pending = SkillDefinition{};
                open_skill.reset();
            } else {
                open_class.reset();
            }
        } else if (open_skill) {
            if (auto k = rx::first_match(*key_line, line); !k.empty()) {
                apply_key(pending, k[1], engine::text::trim(k[2]));
            }
        }
        return true;
    });
    return definitions;
}

std::vector<std::uint32_t> class_lineage(std::uint32_t class_id) {
    return yeln_domain::skill_tree::class_lineage(class_id);
}

// The id is split into a table and an index: 1123 is looked up in "sk_name11" at 23. Ids below 100
// have no table and, like failed lookups, give a text such as "Skill 7".
std::string resolve_skill_name(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t skill_id) {
    if (skill_id >= 100) {
        if (auto found = bundle.resolve(fmt::format("sk_name{}", skill_id / 100), skill_id % 100)) {
            return std::string(*found);
        }
    }
    return fmt::format("Skill {}", skill_id);
}

// Uses the same id split as the name, but has no fallback text: an empty result tells the tooltip
// to leave out the description. Line ends become plain line feeds because the tooltip splits
// paragraphs on them.
std::string resolve_skill_tip(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t skill_id) {
    if (skill_id < 100) return {};
    const auto found = bundle.resolve(fmt::format("sk_tip{}", skill_id / 100), skill_id % 100);
    return found ? replace_crlf(*found) : std::string();
}

std::string resolve_class_name(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t class_id) {
    if (auto found = bundle.resolve("classid", class_id)) return std::string(*found);
    return fmt::format("Class {}", class_id);
}

// Falls back to the class name, and through it to a text such as "Class 11".
std::string resolve_class_description(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t class_id) {
    if (auto found = bundle.resolve("classdesc", class_id)) return replace_crlf(*found);
    return resolve_class_name(bundle, class_id);
}

DfmSkillDataBundle load_skill_data(const yeln_dfm::DfmFileSource& catalog) {
    DfmSkillDataBundle data;
    for (const std::uint32_t class_id : LAYOUT_CLASS_IDS) {
        const std::string update = fmt::format("CONFIGUPDATE\\UIClassData_{}.DAT", class_id);
        const std::string base = fmt::format("CONFIG\\UIClassData_{}.DAT", class_id);
        std::string_view path;
        // The update copy wins over the base copy. path only views one of the two strings above,
        // which live until the end of this iteration.
        if (catalog.has_file_by_path(update)) {
            path = update;
        } else if (catalog.has_file_by_path(base)) {
            path = base;
        } else {
            continue;
        }
        const auto bytes = catalog.read_file_by_path(path);
        if (!bytes) continue;
        auto entries = parse_skill_layout_entries(*bytes);
        // Classes whose layout has no records are not stored, so layout_for_class treats them like
        // classes without a file.
        if (!entries.empty()) data.class_layouts.emplace(class_id, std::move(entries));
    }
    fmt::print(stderr, "[SKILL-DATA] loaded layouts for {} classes\n", data.class_layouts.size());

    // The formatted paths are temporaries that last until the call returns, which is long enough
    // for the views it takes.
    const auto config = [&](std::string_view name) {
        return read_optional_config_text(catalog, fmt::format("CONFIGUPDATE\\{}", name),
                                         fmt::format("CONFIG\\{}", name));
    };
    const std::string skilldef = config("SKILLDEF.TXT");
    const std::string study = config("QUERYSKILLSTUDY.NUT");
    const std::string mp = config("SKILLMP.NUT");
    const std::string duration = config("SKILLDURATION.NUT");
    const std::string need_level = config("SKILLNEEDLEVEL.NUT");
    const std::string pre = config("SKILLPRE.NUT");
    const std::string need_sp = config("SKILLNEEDSP.NUT");
    const std::string call_a = config("CALLA.NUT");
    const std::string call_b = config("CALLB.NUT");
    const std::string call_c = config("CALLC.NUT");
    const std::string call_d = config("CALLD.NUT");
    const std::string call_x = config("CALLX.NUT");
    const std::string call_y = config("CALLY.NUT");
    const std::string call_z = config("CALLZ.NUT");
    const std::string cd_time = config("GETCDTIME.NUT");
    const std::string gather = config("ITEMGATHER2.TXT");

    data.definitions = parse_skill_definitions(skilldef);
    data.study_requirements = parse_skill_study_requirements(study);
    data.tome_names = parse_skill_tome_names(gather);
    auto& f = data.formulas;
    f.call_a = parse_nut_function_return_expressions(call_a, "callA");
    f.call_b = parse_nut_function_return_expressions(call_b, "callB");
    f.call_c = parse_nut_function_return_expressions(call_c, "callC");
    f.call_d = parse_nut_function_return_expressions(call_d, "callD");
    f.call_x = parse_nut_function_return_expressions(call_x, "callX");
    f.call_y = parse_nut_function_return_expressions(call_y, "callY");
    f.call_z = parse_nut_function_return_expressions(call_z, "callZ");
    // Cooldowns are taken from the assignments to iTmpTime, not from return expressions as in the
    // other tables. The tooltip supplies the extra variables when it evaluates them.
    f.get_cd_time = parse_nut_function_assignment_expressions(cd_time, "GetCDTime", "iTmpTime");
    f.skill_duration = parse_nut_function_return_expressions(duration, "SkillDuration");
    f.mp = parse_nut_function_return_expressions(mp, "MP");
    f.need_level = parse_nut_function_return_expressions(need_level, "SKillNeedLevel");
    f.need_sp = parse_nut_function_return_expressions(need_sp, "SkillNeedSp");
    f.pre = parse_nut_function_return_expressions(pre, "SKillPre");
    return data;
}

}  // namespace yeln_dfm_client::skill_data
