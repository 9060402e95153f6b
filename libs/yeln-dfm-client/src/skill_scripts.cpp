// The learning conditions and tome names; the function, switch and formula
// readers themselves are shared with the combat rules.

#include "engine/core/text.hpp"
#include "yeln_content/detail/lines.hpp"
#include "yeln_content/detail/regex.hpp"
#include "yeln_dfm_client/skill_data.hpp"

namespace yeln_dfm_client::skill_data {

namespace rx = yeln_content::detail;

namespace {

std::optional<std::uint32_t> read_unsigned(std::string_view digits) {
    auto v = engine::text::parse_int_exact<std::uint32_t>(digits);
    if (!v) return std::nullopt;
    return *v;
}

// Removes backticks in pairs from left to right; a single one stays, so three in a row leave one.
std::string without_double_backticks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '`' && i + 1 < text.size() && text[i + 1] == '`') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace

// Cuts out the QuerySkillStudy function, strips its comments so that disabled conditions do not
// count, and searches each switch case for the three conditions. "PlayerLV >= 20 &&
// QuerySkillLevel(1101) >= 3" gives player level 20 and required skill 1101 at level 3. A
// condition that is not found leaves its field at the default.
std::map<std::uint32_t, SkillStudyRequirement> parse_skill_study_requirements(std::string_view text) {
    static const auto player_level = rx::compile("PlayerLV\\s*>=\\s*(\\d+)");
    static const auto pre_points = rx::compile("PlayerPrePoint\\s*>=\\s*(\\d+)");
    static const auto skill_level = rx::compile("QuerySkillLevel\\s*\\(\\s*(\\d+)\\s*\\)\\s*>=\\s*(\\d+)");
    std::map<std::uint32_t, SkillStudyRequirement> out;
    const std::string body = strip_nut_comments(extract_nut_function_source(text, "QuerySkillStudy"));
    for (const auto& [skill_id, case_text] : parse_switch_cases(body)) {
        SkillStudyRequirement req;
        if (auto m = rx::first_match(*player_level, case_text); !m.empty()) {
            req.player_level = read_unsigned(m[1]).value_or(0);
        }
        if (auto m = rx::first_match(*pre_points, case_text); !m.empty()) {
            req.pre_points = read_unsigned(m[1]).value_or(0);
        }
        // Only the first skill condition of a case is recorded, as the result has room for one.
        if (auto m = rx::first_match(*skill_level, case_text); !m.empty()) {
            req.required_skill = read_unsigned(m[1]);
            req.required_skill_level = read_unsigned(m[2]);
        }
        out.insert_or_assign(skill_id, req);
    }
    return out;
}

// Takes the name from the second tab-separated field and the skill id from a quoted code found
// anywhere in the line: "S01123" gives group 11 and index 23, so id 1123, the same split that
// resolve_skill_name uses.
std::map<std::uint32_t, std::string> parse_skill_tome_names(std::string_view text) {
    static const auto code = rx::compile("\"S(\\d{3})(\\d{2})\"");
    std::map<std::uint32_t, std::string> out;
    rx::for_each_line(text, [&](std::string_view line) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos) return true;
        std::string_view field = line.substr(tab + 1);
        // Ends the field at the next tab, or at the end of the line if there is none.
        field = field.substr(0, field.find('\t'));
        const std::string_view name = engine::text::trim(field);
        if (name.empty()) return true;
        const auto m = rx::first_match(*code, line);
        if (m.empty()) return true;
        // Three and two ASCII digits always fit.
        const std::uint32_t group = read_unsigned(m[1]).value_or(0);
        const std::uint32_t index = read_unsigned(m[2]).value_or(0);
        // A zero in either half names no skill here, so the line is skipped.
        if (group == 0 || index == 0) return true;
        out.insert_or_assign(group * 100 + index, without_double_backticks(name));
        return true;
    });
    return out;
}

}  // namespace yeln_dfm_client::skill_data
