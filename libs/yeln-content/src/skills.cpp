/*
 * Reads skill data from three text forms: a brace-delimited table, tagged language sections with
 * CDATA entries, and script lines with case labels and return values. Table and script go line by
 * line through the same comment-cutting helper, while language text is matched by regex. Script
 * durations are merged into a table that has already been parsed. The methods on a definition then
 * answer targeting and buff questions from its id and target text.
 */
#include "yeln_content/skills.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/text.hpp"
#include "yeln_content/detail/lines.hpp"
#include "yeln_content/detail/regex.hpp"

namespace yeln_content::skills {

namespace {

// These ids count as buffs whatever their target text says, and can_target_enemy refuses them.
constexpr std::array<std::uint32_t, 4> SELF_BUFF_IDS{1309, 21103, 21203, 21303};
constexpr std::array<std::uint32_t, 18> NEVER_BUFF_IDS{2113,  2213,  11313, 12113, 13112, 13113,
                                                       13311, 21110, 21111, 21312, 22113, 22313,
                                                       23112, 23313, 31212, 32313, 33113, 33213};

bool is_never_buff(std::uint32_t id) { return std::ranges::find(NEVER_BUFF_IDS, id) != NEVER_BUFF_IDS.end(); }

// A table or script line: comment cut at the first "//", white space trimmed.
std::string_view clean_line(std::string_view line) {
    const auto comment = line.find("//");
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    return engine::text::trim(line);
}

std::optional<std::uint32_t> read_unsigned(std::string_view text) {
    auto v = engine::text::parse_int_exact<std::uint32_t>(text);
    if (!v) return std::nullopt;
    return *v;
}

// Number after a "class " or "skill " keyword, or none.
std::optional<std::uint32_t> keyword_number(std::string_view line, std::string_view keyword) {
    // The keyword carries its trailing space, and all the text after it goes to the integer
    // parser, not just the first word.
    if (line.size() < keyword.size() || !line.starts_with(keyword)) return std::nullopt;
    return read_unsigned(engine::text::trim(line.substr(keyword.size())));
}

enum class FieldType { Text, Unsigned, Signed };

// Ties a table key to one member of the definition. The member pointer that belongs to type is set
// and the other two stay null, so type must agree with the pointer: store_field dereferences by
// type without a null check. The helpers below keep the two in step.
struct Field {
    std::string_view key;
    FieldType type;
    std::optional<std::string> CombatSkillDefinition::*text = nullptr;
    std::optional<std::uint32_t> CombatSkillDefinition::*unsigned_value = nullptr;
    std::optional<std::int32_t> CombatSkillDefinition::*signed_value = nullptr;
};

constexpr Field text_field(std::string_view key, std::optional<std::string> CombatSkillDefinition::*m) {
    return {key, FieldType::Text, m, nullptr, nullptr};
}
constexpr Field unsigned_field(std::string_view key, std::optional<std::uint32_t> CombatSkillDefinition::*m) {
    return {key, FieldType::Unsigned, nullptr, m, nullptr};
}
constexpr Field signed_field(std::string_view key, std::optional<std::int32_t> CombatSkillDefinition::*m) {
    return {key, FieldType::Signed, nullptr, nullptr, m};
}

using D = CombatSkillDefinition;
// Keys are compared with case, and a key that is not listed here is silently ignored by
// store_field.
const std::array<Field, 19> FIELDS{
    text_field("SkillType", &D::skill_type),        text_field("Target", &D::target),
    unsigned_field("Range", &D::range),             unsigned_field("CDTime", &D::cd_time),
    signed_field("Prohibit", &D::prohibit),         signed_field("Limit1", &D::limit1),
    signed_field("Limit2", &D::limit2),             unsigned_field("LevelReq", &D::level_req),
    unsigned_field("LevelMax", &D::level_max),      text_field("Action", &D::action),
    unsigned_field("XSing", &D::x_sing),            unsigned_field("XSingLoop", &D::x_sing_loop),
    unsigned_field("SEQTime", &D::seq_time),        unsigned_field("XCast", &D::x_cast),
    unsigned_field("XFire", &D::x_fire),            unsigned_field("XFly", &D::x_fly),
    unsigned_field("FlySpeed", &D::fly_speed),      unsigned_field("XHit", &D::x_hit),
    unsigned_field("XBoom", &D::x_boom),
};

void store_field(CombatSkillDefinition& def, std::string_view key, std::string_view value) {
    for (const auto& field : FIELDS) {
        if (field.key != key) continue;
        switch (field.type) {
            case FieldType::Text: def.*field.text = std::string(value); break;
            // A number that fails to parse stores none, which also clears a value set by an
            // earlier line with the same key.
            case FieldType::Unsigned: def.*field.unsigned_value = read_unsigned(value); break;
            // Signed values stop at the first white space, while unsigned ones hand the whole
            // value to the parser.
            case FieldType::Signed: def.*field.signed_value = parse_i32_prefix(value); break;
        }
        return;
    }
}

std::string lower_target(const std::optional<std::string>& target) {
    return target ? engine::text::ascii_lower(*target) : std::string();
}

}  // namespace

bool CombatSkillDefinition::is_passive() const {
    return skill_type && engine::text::ascii_iequals(*skill_type, "passive");
}

// The id lists are checked before the target text. After that the words are searched as
// substrings, and enemy vetoes the rest: "self" gives true, "ally;enemy" gives false, and a
// missing target becomes an empty string and gives false.
bool CombatSkillDefinition::is_buff_like() const {
    if (is_original_self_buff_skill_id(skill_id)) return true;
    if (is_never_buff(skill_id)) return false;
    const std::string t = lower_target(target);
    const bool friendly = t.find("self") != std::string::npos || t.find("ally") != std::string::npos ||
                          t.find("neuter") != std::string::npos;
    return friendly && t.find("enemy") == std::string::npos;
}

bool CombatSkillDefinition::is_self_cast_buff() const { return is_buff_like(); }

bool CombatSkillDefinition::can_target_enemy() const {
    if (is_original_self_buff_skill_id(skill_id) || is_never_buff(skill_id)) return false;
    // A missing target counts as able to hit enemies, the opposite of the default in
    // can_target_friendly_player.
    if (!target) return true;
    return lower_target(target).find("enemy") != std::string::npos;
}

// Compares whole words between semicolons, not substrings, and does not consult the id lists.
// "Ally;Enemy" gives true here, though enemy rules it out as a buff by target text; "self" alone
// gives false.
bool CombatSkillDefinition::can_target_friendly_player() const {
    if (!target) return false;
    for (auto part : detail::split_trimmed(*target, ';')) {
        const std::string word = engine::text::ascii_lower(part);
        if (word == "neuter" || word == "ally" || word == "all") return true;
    }
    return false;
}

float CombatSkillDefinition::cooldown_seconds() const {
    // Missing and zero both become one second, so the result is never zero.
    if (!cd_time || *cd_time == 0) return 1.0f;
    return static_cast<float>(*cd_time);
}

bool is_original_self_buff_skill_id(std::uint32_t skill_id) {
    return std::ranges::find(SELF_BUFF_IDS, skill_id) != SELF_BUFF_IDS.end();
}

// Parses the first word: "  -3 x" is cut to "-3". The word ends at white space, not at the last
// digit, so "3x" reaches the parser whole.
std::optional<std::int32_t> parse_i32_prefix(std::string_view text) {
    const std::string_view rest = engine::text::trim_start(text);
    if (rest.empty()) return std::nullopt;
    std::size_t end = 0;
    while (end < rest.size()) {
        std::size_t next = end;
        // Stepping by decoded characters finds white space outside ASCII as well. The loop relies
        // on decode_utf8 moving next forward, otherwise it would not end.
        auto cp = engine::text::decode_utf8(rest, next);
        if (cp && engine::text::is_unicode_whitespace(*cp)) break;
        end = next;
    }
    auto v = engine::text::parse_int_exact<std::int32_t>(rest.substr(0, end));
    if (!v) return std::nullopt;
    return *v;
}

// Walks the lines with two flags, in_class and in_skill. A skill is collected in current and
// reaches the table at its closing brace, so one cut off by a new header or the end of the text is
// dropped.
CombatSkillTable parse_combat_skill_definitions(std::string_view table_text) {
    CombatSkillTable table;
    bool in_class = false;
    bool in_skill = false;
    std::uint32_t class_id = 0;
    CombatSkillDefinition current;
    detail::for_each_line(table_text, [&](std::string_view raw) {
        const std::string_view line = clean_line(raw);
        if (line.empty()) return true;
        if (auto id = keyword_number(line, "class ")) {
            class_id = *id;
            in_class = true;
            in_skill = false;
            current = {};
        } else if (auto skill = keyword_number(line, "skill ")) {
            // A skill header outside a class is ignored, since class_id would be stale or still
            // zero.
            if (in_class) {
                current = {};
                current.skill_id = *skill;
                current.class_id = class_id;
                in_skill = true;
            }
        } else if (line == "}") {
            // The first closing brace ends the skill and leaves in_class set, so the next skill
            // joins the same class; a brace with no open skill ends the class. Ids are the sole
            // key, so a repeated id replaces the earlier skill even from another class.
            if (in_skill) {
                table.insert_or_assign(current.skill_id, current);
                in_skill = false;
            } else {
                in_class = false;
            }
        } else if (in_skill) {
            // Splits at the first equals sign, so "Action=a=b" stores "a=b". Lines without one,
            // such as an opening brace, are passed over.
            const auto eq = line.find('=');
            if (eq != std::string_view::npos) {
                store_field(current, engine::text::trim(line.substr(0, eq)), engine::text::trim(line.substr(eq + 1)));
            }
        }
        return true;
    });
    return table;
}

LanguageSkillMap parse_language_skill_section(std::string_view xml, std::string_view section_name) {
    const std::string name = detail::escape(section_name);
    // (?s) lets the dot cross line breaks, and the lazy body stops at the first closing tag of
    // that name. The digits in the closing tag are not compared with the opening ones. This
    // pattern depends on the name and is built per call, while the entry pattern is built once.
    const auto section = detail::compile("(?s)<" + name + "(\\d+)>(.*?)</" + name + "\\d+>");
    static const auto entry = detail::compile("(?s)<index(\\d+)><!\\[CDATA\\[(.*?)\\]\\]></index\\d+>");
    LanguageSkillMap out;
    detail::for_each_match(*section, xml, [&](std::span<const std::string_view> s) {
        const auto number = read_unsigned(s[1]);
        // \d+ accepts any length, so a number too big for 32 bits can get here; the whole section
        // is then skipped.
        if (!number) return true;
        detail::for_each_match(*entry, s[2], [&](std::span<const std::string_view> e) {
            const auto index = read_unsigned(e[1]);
            if (!index) return true;
            std::string text;
            text.reserve(e[2].size());
            for (std::size_t i = 0; i < e[2].size(); ++i) {
                // Drops the carriage return of a CR LF pair and keeps a lone one.
                if (e[2][i] == '\r' && i + 1 < e[2].size() && e[2][i + 1] == '\n') continue;
                text += e[2][i];
            }
            // Keys wrap like the game's own 32-bit ids.
            const std::uint32_t key = *number * 100u + *index;
            out.insert_or_assign(key, std::move(text));
            return true;
        });
        return true;
    });
    return out;
}

LanguageSkillMap parse_language_skill_tips(std::string_view xml) { return parse_language_skill_section(xml, "sk_tip"); }
LanguageSkillMap parse_language_skill_names(std::string_view xml) {
    return parse_language_skill_section(xml, "sk_name");
}

// Evaluates a product such as "return 5 * ISLV;" with each level name set to 1: the text becomes
// "5 * 1" and the result is 5. A factor that is not a number makes the whole result none.
std::optional<float> parse_return_duration(std::string_view text) {
    if (!text.starts_with("return")) return std::nullopt;
    std::string_view rest = engine::text::trim(text.substr(6));
    if (rest.ends_with(';')) rest.remove_suffix(1);
    rest = engine::text::trim(rest);
    std::string expr(rest);
    // Longest name first: replacing LV before ISLV would leave "IS1", which is no number.
    for (std::string_view level : {"ISLV", "SLV", "LV"}) {
        std::string replaced;
        std::size_t pos = 0;
        while (true) {
            const auto hit = expr.find(level, pos);
            replaced.append(expr, pos, hit == std::string::npos ? std::string::npos : hit - pos);
            if (hit == std::string::npos) break;
            replaced += '1';
            pos = hit + level.size();
        }
        expr = std::move(replaced);
    }
    float product = 1.0f;
    for (auto part : detail::split_trimmed(expr, '*')) {
        if (part.empty()) return std::nullopt;
        auto v = engine::text::parse_f32_exact(part);
        if (!v) return std::nullopt;
        product *= *v;
    }
    return product;
}

// A numeric case label sets current and starts waiting; the first return that parses supplies the
// value and ends the wait, so later returns are ignored until the next label. A return that does
// not parse keeps the wait open.
SkillDurationMap parse_skill_duration_seconds(std::string_view script_text) {
    SkillDurationMap out;
    std::uint32_t current = 0;
    bool waiting = false;
    detail::for_each_line(script_text, [&](std::string_view raw) {
        const std::string_view line = clean_line(raw);
        if (line.empty()) return true;
        if (line.size() > 4 && line.starts_with("case ")) {
            std::string_view label = line.substr(5);
            const auto colon = label.find(':');
            // Without a colon the substr length is npos and the whole label is tried. A label that
            // is not a number falls through and leaves the pending id alone.
            if (auto id = read_unsigned(engine::text::trim(label.substr(0, colon)))) {
                current = *id;
                waiting = true;
                // "case 5: return 3;" carries its value on the label's own line.
                if (colon != std::string_view::npos) {
                    if (auto seconds = parse_return_duration(engine::text::trim(label.substr(colon + 1)))) {
                        out.insert_or_assign(current, *seconds);
                        waiting = false;
                    }
                }
                return true;
            }
        }
        if (waiting) {
            if (auto seconds = parse_return_duration(line)) {
                out.insert_or_assign(current, *seconds);
                waiting = false;
            }
        }
        return true;
    });
    return out;
}

void apply_combat_skill_durations(CombatSkillTable& table, std::string_view script_text) {
    for (const auto& [skill_id, seconds] : parse_skill_duration_seconds(script_text)) {
        // Written as a negation so that NaN is skipped along with zero and negative values; the
        // skill then keeps the duration it had.
        if (!(seconds > 0.0f)) continue;
        auto it = table.find(skill_id);
        // Durations for ids missing from the table are dropped, not added as new skills.
        if (it != table.end()) it->second.duration_seconds = seconds;
    }
}

}  // namespace yeln_content::skills
