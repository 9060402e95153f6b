// Tooltip formulas: the script calls a formula makes are rewritten into the
// local player's numbers, the rest goes to the single-precision arithmetic.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "skill_tooltip/formula_scope.hpp"
#include "yeln_content/detail/regex.hpp"
#include "yeln_dfm_client/skill_tooltip.hpp"

namespace yeln_dfm_client::skill_tooltip {

namespace rx = yeln_content::detail;
namespace formulas = yeln_domain::combat::formulas;

// The grammar lives in parse_single_precision_nut_arithmetic; this method only hands it the text
// and the variables. The error string it may return is dropped by evaluate_upper_cased, so callers
// of the evaluate functions see just an empty result.
std::expected<float, std::string> NutArithmeticParser::parse() const {
    return formulas::parse_single_precision_nut_arithmetic(text_, *variables_);
}

namespace {

// Sets the level names over already upper-cased variables (replacing any
// variable of those names, so `upper` may be reused) and parses.
std::optional<float> evaluate_upper_cased(std::string_view text, float level, NutVariables& upper) {
    // The level goes in last and overwrites, so it beats a table entry or an extra of the same
    // name. Overwriting also lets SkillFormulaScope pass its own map again and again: the level of
    // the previous call is replaced.
    for (const char* name : {"ISLV", "LV", "SLV"}) upper.insert_or_assign(name, level);
    const auto value = NutArithmeticParser(text, upper).parse();
    // A parse error, an infinity and a NaN all end as nullopt, so callers need only one check
    // before they print the number.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return *value;
}

}  // namespace

// Folds the caller's names to ASCII upper case in a fresh map and evaluates against that, leaving
// `variables` untouched. If two names differ only in letter case, the one visited last wins. The
// text itself is passed on unchanged, without the call rewriting of normalize_with.
std::optional<float> evaluate_nut_arithmetic_expression(std::string_view text, float level,
                                                        const NutVariables& variables) {
    NutVariables upper;
    // The 3 extra places are for ISLV, LV and SLV, which evaluate_upper_cased adds.
    upper.reserve(variables.size() + 3);
    for (const auto& [name, value] : variables)
        upper.insert_or_assign(engine::text::ascii_upper(name), value);
    return evaluate_upper_cased(text, level, upper);
}

// An unlearned skill and one stored with level 0 both read as 0, so formulas need no special case
// for skills the player lacks.
std::uint32_t get_base_skill_level(const LearnedSkillLevels& learned, std::uint32_t skill_id) {
    const auto it = learned.find(skill_id);
    return it == learned.end() ? 0 : it->second;
}

// Writes a float with the fewest digits that still read back as the same float, and without an
// exponent. 1500 comes as "1.5e+03": the digits are "15", the exponent is 3, the point sits after
// 4 digits, and the result is "1500".
std::string format_shortest_plain_f32(float value) {
    // Infinity and NaN have no exponent part, so the split at 'e' below would not work on them.
    if (!std::isfinite(value)) return engine::text::format_shortest(value);
    // The shortest digits come in scientific form ("1.03e+00"); they are then
    // written out with zeros instead of the exponent.
    std::array<char, 48> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    if (ec != std::errc{}) return engine::text::format_shortest(value);
    const std::string_view sci(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const std::size_t e = sci.find('e');
    std::string_view mantissa = sci.substr(0, e);
    const bool negative = mantissa.starts_with('-');
    if (negative) mantissa.remove_prefix(1);
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') digits += c;
    }
    // The text after 'e' is a sign and at least two digits, such as "+03" or "-02". Should it fail
    // to parse, 0 leaves the point after the first digit.
    const int exponent = engine::text::parse_int<int>(sci.substr(e + 1)).value_or(0);
    // The decimal point sits after `point` digits of `digits`.
    const long long point = 1LL + exponent;
    std::string out = negative ? "-" : "";
    // Values below 1 in size land here. 0.05 is "5e-02", so `point` is -1: one zero follows "0."
    // and then the digit, giving "0.05". Zero itself is "0e+00" with `point` 1 and takes the next
    // branch.
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        // A whole number is padded with zeros up to the point and gets no decimal point:
        // "1.03e+02" has three digits and `point` 3, so nothing is added to "103".
        out += digits;
        out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        // The point falls inside the digits: 12.5 is "1.25e+01", so "125" is split after two
        // digits.
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
}

// Builds the name and value pairs used both for calls such as STR() and for bare variables. The
// names and their order must not depend on the arguments, because SkillFormulaScope upper-cases
// them once and pairs them with later tables by index. The names are string literals, so the views
// stay valid.
std::vector<std::pair<std::string_view, float>> skill_formula_variable_table(
    const SkillFormulaCharacter& c, const LearnedSkillLevels& learned) {
    const auto level_of = [&](std::uint32_t id) { return get_base_skill_level(learned, id); };
    // Turns a level into a multiplier: level 10 with step 3 gives (30 + 100) / 100 = 1.3, and an
    // unlearned skill gives 1.
    const auto ratio = [&](std::uint32_t id, float step) {
        return (static_cast<float>(level_of(id)) * step + 100.0f) / 100.0f;
    };
    // Unsigned arithmetic wraps; the levels are far too small for that to matter.
    const std::uint32_t anger = (level_of(1102) + level_of(1112)) * 50u;
    // The highest of the four levels counts, not their sum. PHoly is left as a percentage (level
    // 10 gives 130), while the four ratio entries for the same skills are divided by 100 (1.3).
    const std::uint32_t holy = std::max({level_of(1206), level_of(3103), level_of(3203), level_of(3303)});
    const auto f = [](std::uint32_t v) { return static_cast<float>(v); };
    return {
        {"AngerUp", f(anger)},
        {"CON", f(c.con)},
        {"CONBase", f(c.con)},
        {"QueryPlayerCON", f(c.con)},
        {"QueryPlayerCONBase", f(c.con)},
        {"DEX", f(c.dex)},
        {"DEXBase", f(c.dex)},
        {"QueryPlayerDEX", f(c.dex)},
        {"QueryPlayerDEXBase", f(c.dex)},
        {"INT", f(c.int_value)},
        {"INTBase", f(c.int_value)},
        {"QueryPlayerINT", f(c.int_value)},
        {"QueryPlayerINTBase", f(c.int_value)},
        {"KAR", f(c.kar)},
        {"KARBase", f(c.kar)},
        {"QueryPlayerKAR", f(c.kar)},
        {"QueryPlayerKARBase", f(c.kar)},
        {"STA", f(c.sta)},
        {"STABase", f(c.sta)},
        {"QueryPlayerSTA", f(c.sta)},
        {"QueryPlayerSTABase", f(c.sta)},
        {"STR", f(c.str)},
        {"STRBase", f(c.str)},
        {"QueryPlayerSTR", f(c.str)},
        {"QueryPlayerSTRBase", f(c.str)},
        {"GetPlayerLV", f(c.level)},
        {"QueryPlayerATK", f(c.attack)},
        {"WDM", f(c.attack)},
        {"QueryPlayerDEF", f(c.defence)},
        {"WAC", f(c.defence)},
        {"QueryPlayerMATK", f(c.magic_attack)},
        {"MDM", f(c.magic_attack)},
        {"QueryPlayerMDEF", f(c.magic_defence)},
        {"MAC", f(c.magic_defence)},
        {"DM", f(std::max(c.attack, c.magic_attack))},
        {"PHoly", f(holy) * 3.0f + 100.0f},
        {"PPaladin", ratio(1206, 3.0f)},
        {"PSage", ratio(3103, 3.0f)},
        {"PTemplar", ratio(3203, 3.0f)},
        {"PHighPriest", ratio(3303, 3.0f)},
        {"Trample", ratio(1307, 2.0f)},
    };
}

namespace {

// A word character as the Unicode \b sees one (RE2's own \b is ASCII only).
bool is_unicode_word_char(char32_t cp) {
    // Compiled on the first call and kept, since this runs for each candidate match that does not
    // open the text. U+200C and U+200D are the zero-width non-joiner and joiner.
    static const auto word = rx::compile("^[\\p{L}\\p{M}\\p{Nd}\\p{Nl}\\p{Pc}\\x{200C}\\x{200D}]$");
    std::string utf8;
    engine::text::append_utf8(utf8, cp);
    return RE2::FullMatch(utf8, *word);
}

// Whether a Unicode word boundary lies before `pos` (the character at `pos`
// is a word character in every pattern used here).
bool word_boundary_before(std::string_view text, std::size_t pos) {
    if (pos == 0) return true;
    // Steps back over continuation bytes to the lead byte of the previous character, at most four
    // bytes in all, the longest UTF-8 sequence.
    std::size_t lead = pos - 1;
    while (lead > 0 && pos - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    std::size_t next = lead;
    // Decoding has to end exactly at `pos`. If it stops earlier, the bytes before `pos` are not
    // one whole character.
    const auto cp = engine::text::decode_utf8(text, next);
    if (!cp || next != pos) return true;  // a malformed byte is no word character
    return !is_unicode_word_char(*cp);
}

// Replaces every match that starts at a word boundary, leftmost first.
template <class Fn>
std::string replace_at_word_starts(const RE2& re, std::string_view text, Fn&& fn) {
    // One more than the capturing groups, because piece 0 is the whole match.
    const auto count = static_cast<std::size_t>(re.NumberOfCapturingGroups() + 1);
    std::vector<re2::StringPiece> pieces(count);
    std::vector<std::string_view> groups(count);
    std::string out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    // The whole text is passed with a start offset, so the pieces point into `text` and their
    // offsets can be taken from its beginning.
    while (pos < text.size() &&
           re.Match(text, pos, text.size(), RE2::UNANCHORED, pieces.data(), static_cast<int>(count))) {
        const auto start = static_cast<std::size_t>(pieces[0].data() - text.data());
        if (!word_boundary_before(text, start)) {
            // A match glued to a longer word is skipped, but the search resumes just one character
            // later, so a valid match further on is still found. In "XSTR()" the tries at "XSTR"
            // succeed at once, while in "9STR()" the tries at S, T and R are all refused and the
            // text stays as it is.
            pos = start + 1;
            while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
            continue;
        }
        for (std::size_t i = 0; i < count; ++i)
            groups[i] = std::string_view(pieces[i].data(), pieces[i].size());
        // Copies the untouched text since the last replacement. Text passed over by refused
        // matches is included, because `copied` moves only when something is replaced.
        out.append(text.substr(copied, start - copied));
        out.append(fn(std::span<const std::string_view>(groups)));
        copied = start + pieces[0].size();
        // The search goes on behind the match, so the replacement is not scanned again in this
        // pass. The maximum forces progress even if a pattern were to match nothing.
        pos = std::max(copied, start + 1);
    }
    out.append(text.substr(copied));
    return out;
}

// The patterns accept \p{Nd}, which is wider than ASCII digits, so a matched group may still fail
// to parse. The resulting id 0 is looked up like any other and gives level 0 unless the learned
// skills hold an entry for it.
std::uint32_t read_skill_id(std::string_view digits) {
    // Digits of other scripts, or too many of them, name no skill.
    return engine::text::parse_int_exact<std::uint32_t>(digits).value_or(0);
}

// QuerySkillLevel cannot match inside a QuerySkillLevelEX call, since only spaces may stand before
// the bracket. The last pattern takes only calls with empty brackets, so calls with other
// arguments stay in the text.
struct TipPatterns {
    std::unique_ptr<RE2> query_skill_ex = rx::compile("QuerySkillLevelEX\\s*\\(\\s*(\\p{Nd}+)\\s*\\)");
    std::unique_ptr<RE2> query_skill = rx::compile("QuerySkillLevel\\s*\\(\\s*(\\p{Nd}+)\\s*\\)");
    std::unique_ptr<RE2> get_max_value = rx::compile(
        "GetMaxValue\\s*\\(\\s*(\\p{Nd}+)\\s*,\\s*(\\p{Nd}+)\\s*,\\s*(\\p{Nd}+)\\s*,\\s*(\\p{Nd}+)\\s*\\)");
    std::unique_ptr<RE2> empty_call = rx::compile("([A-Za-z_][A-Za-z0-9_]*)\\s*\\(\\s*\\)");
};

// The patterns are compiled on first use and shared by all formulas.
const TipPatterns& tip_patterns() {
    static const TipPatterns patterns;
    return patterns;
}

// Rewrites in four passes, each over the result of the one before. With skill 1102 at level 5 and
// a strength of 120, "QuerySkillLevel(1102) * 10 + STR()" becomes "5 * 10 + 120".
std::string normalize_with(std::string_view formula, const LearnedSkillLevels& learned,
                           const std::vector<std::pair<std::string_view, float>>& table) {
    using Groups = std::span<const std::string_view>;
    const TipPatterns& p = tip_patterns();
    const auto level_text = [&](Groups g) {
        return fmt::format("{}", get_base_skill_level(learned, read_skill_id(g[1])));
    };
    std::string text = replace_at_word_starts(*p.query_skill_ex, formula, level_text);
    text = replace_at_word_starts(*p.query_skill, text, level_text);
    // Replaces the call with the highest level among the four skill ids: levels 3, 7, 0 and 0 give
    // "7".
    text = replace_at_word_starts(*p.get_max_value, text, [&](Groups g) {
        std::uint32_t best = 0;
        for (std::size_t i = 1; i <= 4; ++i)
            best = std::max(best, get_base_skill_level(learned, read_skill_id(g[i])));
        return fmt::format("{}", best);
    });
    // Names are compared in exact letter case here. An unknown one only loses its brackets and
    // becomes a plain variable, so "LV()" turns into "LV" and gets its value when the text is
    // evaluated.
    return replace_at_word_starts(*p.empty_call, text, [&](Groups g) {
        const auto it = std::ranges::find(table, g[1], &std::pair<std::string_view, float>::first);
        if (it == table.end()) return std::string(g[1]);
        return format_shortest_plain_f32(it->second);
    });
}

}  // namespace

// Rewrites one formula without evaluating it. Only calls turn into numbers; a bare name such as
// STR stays in the text.
std::string normalize_skill_tip_formula_expression(std::string_view formula,
                                                   const SkillFormulaCharacter& character,
                                                   const LearnedSkillLevels& learned) {
    return normalize_with(formula, learned, skill_formula_variable_table(character, learned));
}

// Keeps a pointer to `learned`, which must outlive the scope, while the character's numbers are
// copied into the table. Table entries derived from skill levels are fixed at construction; the
// skill calls in a formula read `learned` at each evaluation.
SkillFormulaScope::SkillFormulaScope(const SkillFormulaCharacter& character,
                                     const LearnedSkillLevels& learned)
    : learned_(&learned), table_(skill_formula_variable_table(character, learned)) {
    // The table's names are fixed: upper-case them once.
    static const std::vector<std::string> upper_names = [&] {
        std::vector<std::string> names;
        for (const auto& entry : table_) names.push_back(engine::text::ascii_upper(entry.first));
        return names;
    }();
    variables_.reserve(table_.size() + 3);
    // Pairs names and values by index, which relies on each table having the same names in the
    // same order as the first one.
    for (std::size_t i = 0; i < table_.size(); ++i) variables_.emplace(upper_names[i], table_[i].second);
}

// Rewrites the calls, then evaluates the text with the table, the extras and the level. Without
// extras the level is written straight into `variables_`, which spares a copy but changes the
// scope, so one scope must not be used by two threads at once.
std::optional<float> SkillFormulaScope::evaluate(const std::optional<std::string>& formula, float level,
                                                 const NutVariables& extra_variables) {
    if (!formula) return std::nullopt;
    const std::string text = normalize_with(*formula, *learned_, table_);
    if (extra_variables.empty()) return evaluate_upper_cased(text, level, variables_);
    // Extras sit under the table: a table name wins in any letter case.
    NutVariables variables = variables_;
    // emplace keeps an entry that is already there, so an extra named "str" does not replace STR.
    // The level names are set afterwards and override both.
    for (const auto& [name, value] : extra_variables)
        variables.emplace(engine::text::ascii_upper(name), value);
    return evaluate_upper_cased(text, level, variables);
}

// For a single formula. It builds the whole table on each call, so several formulas of one
// character are better run through one SkillFormulaScope.
std::optional<float> evaluate_skill_tip_formula_expression(const std::optional<std::string>& formula,
                                                           float level,
                                                           const SkillFormulaCharacter& character,
                                                           const LearnedSkillLevels& learned,
                                                           const NutVariables& extra_variables) {
    if (!formula) return std::nullopt;
    return SkillFormulaScope(character, learned).evaluate(formula, level, extra_variables);
}

}  // namespace yeln_dfm_client::skill_tooltip
