#pragma once
// Skill tooltips: the script arithmetic in single precision, the rewriting of
// the script calls a tooltip formula makes, the coloured text model with its
// template filling and word wraps, and the lines of one skill's tooltip.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "yeln_dfm/resource.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_domain/combat/formulas.hpp"

namespace yeln_dfm_client::skill_tooltip {

// ---- Arithmetic ----------------------------------------------------------

// Variable name to value; the parser looks names up upper-cased.
using NutVariables = yeln_domain::combat::formulas::NutVariablesF32;

// The evaluator that computes while it parses; the grammar is the combat
// rules' one read in the tooltip dialect (32-bit floats, a zero divisor gives
// 0). Nesting depth is bounded only by memory: no recursion on the input.
class NutArithmeticParser {
  public:
    // `upper_variables` must hold upper-case names.
    NutArithmeticParser(std::string_view text, const NutVariables& upper_variables)
        : text_(text), variables_(&upper_variables) {}
    std::expected<float, std::string> parse() const;

  private:
    std::string_view text_;
    const NutVariables* variables_;
};

// The value of the text with ISLV, LV and SLV set to the level; none on any
// error and for infinities and NaN.
std::optional<float> evaluate_nut_arithmetic_expression(std::string_view text, float level,
                                                        const NutVariables& variables);

// ---- Tooltip formulas ----------------------------------------------------

// Skill id to learned level, as the skill screens keep it.
using LearnedSkillLevels = std::map<std::uint32_t, std::uint32_t>;

// The character numbers the formulas read (from the player's profile).
struct SkillFormulaCharacter {
    std::uint32_t level = 0;
    std::uint32_t str = 0;
    std::uint32_t dex = 0;
    std::uint32_t int_value = 0;
    std::uint32_t sta = 0;
    std::uint32_t con = 0;
    std::uint32_t kar = 0;
    std::uint32_t attack = 0;
    std::uint32_t defence = 0;
    std::uint32_t magic_attack = 0;
    std::uint32_t magic_defence = 0;
};

std::uint32_t get_base_skill_level(const LearnedSkillLevels& learned, std::uint32_t skill_id);

// The named values of the formulas, under the names the scripts spell them.
std::vector<std::pair<std::string_view, float>> skill_formula_variable_table(
    const SkillFormulaCharacter& character, const LearnedSkillLevels& learned);

// Skill-level queries, GetMaxValue and zero-argument calls rewritten to numbers
// (or, for calls of unknown names, to the bare name).
std::string normalize_skill_tip_formula_expression(std::string_view formula,
                                                   const SkillFormulaCharacter& character,
                                                   const LearnedSkillLevels& learned);

std::optional<float> evaluate_skill_tip_formula_expression(const std::optional<std::string>& formula,
                                                           float level,
                                                           const SkillFormulaCharacter& character,
                                                           const LearnedSkillLevels& learned,
                                                           const NutVariables& extra_variables);

// Shortest decimal that reads back as the same float, never in exponent form.
std::string format_shortest_plain_f32(float value);

// ---- Styled text ---------------------------------------------------------

// Bytes from the lowest: red, green, blue, alpha.
constexpr std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16 | std::uint32_t{a} << 24;
}
inline constexpr std::uint32_t VALUE_COLOR = rgba(136, 255, 136, 255);

// Character indices (Unicode characters, not bytes); end exclusive.
struct ColorSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint32_t color = 0;
    bool operator==(const ColorSpan&) const = default;
};

struct StyledText {
    std::string text;
    std::vector<ColorSpan> spans;

    void push_colored(std::string_view piece, std::uint32_t color);
    bool operator==(const StyledText&) const = default;
};

StyledText colored_value_prefix(std::string_view value, std::string_view rest);
// "%d"/"%s" take the values in turn (a missing value leaves its placeholder
// as written but uses up its place), "%%" is "%".
StyledText format_styled_template(std::string_view templ,
                                  const std::vector<std::optional<std::string>>& values);
StyledText styled_from_characters(
    const std::vector<std::pair<char32_t, std::optional<std::uint32_t>>>& characters);

inline constexpr std::size_t TOOLTIP_WRAP_WIDTH = 40;
// Greedy word wrap at 40 bytes per line, per newline-separated paragraph.
std::vector<std::string> wrap_line(std::string_view text);
// Greedy word wrap at 40 characters keeping the colours; one paragraph.
std::vector<StyledText> wrap_styled_text(const StyledText& text);

std::string resolve_text(const yeln_dfm::DfmResourceBundle& bundle, std::string_view section,
                         std::uint32_t index, std::string_view fallback);

// ---- Tooltip lines -------------------------------------------------------

inline constexpr std::uint32_t TITLE_COLOR = rgba(255, 255, 136, 255);
inline constexpr std::uint32_t TEXT_COLOR = rgba(255, 255, 255, 255);
inline constexpr std::uint32_t TYPE_COLOR = rgba(87, 205, 87, 255);
inline constexpr std::uint32_t LIMIT_COLOR = rgba(0, 255, 255, 255);

struct SkillTooltipLine {
    StyledText text;
    std::uint32_t base_color = TEXT_COLOR;
    bool gap_before = false;
    bool operator==(const SkillTooltipLine&) const = default;
};

std::vector<SkillTooltipLine> build_skill_tooltip_lines(const yeln_dfm::DfmResourceBundle& bundle,
                                                        std::uint32_t skill_id,
                                                        const LearnedSkillLevels& learned,
                                                        const SkillFormulaCharacter& character,
                                                        const skill_data::DfmSkillDataBundle& data);

}  // namespace yeln_dfm_client::skill_tooltip
