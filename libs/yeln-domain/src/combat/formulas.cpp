#include "yeln_domain/combat/formulas.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/unicode/unicode.hpp"
#include "yeln_content/detail/regex.hpp"

namespace yeln_domain::combat::formulas {

namespace {

namespace rx = yeln_content::detail;

bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string upper_key(std::string_view name) {
    return is_ascii(name) ? engine::text::ascii_upper(name) : engine::unicode::to_upper(name);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

enum class Op : std::uint8_t { Add, Sub, Mul, Div, Neg, Paren, MinFirst, MaxFirst, MinSecond, MaxSecond };

bool is_binary(Op op) { return op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Div; }
bool is_product(Op op) { return op == Op::Mul || op == Op::Div; }

std::uint32_t saturate_u32(std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// The two readings of the script arithmetic. The combat rules read it in
// double precision with Unicode white space and zero-argument calls; the
// skill tooltips read it in single precision, byte by byte, with a zero
// divisor giving 0 and errors that quote the rest of the text.
struct CombatDialect {
    using Num = double;
    static constexpr bool ZERO_ARGUMENT_CALLS = true;

    static bool is_number_start(std::string_view text, std::size_t pos) {
        return is_digit(text[pos]);
    }
    static std::size_t white_space_at(std::string_view text, std::size_t pos) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) return b == ' ' || (b >= 0x09 && b <= 0x0D) ? 1 : 0;
        std::size_t next = pos;
        auto cp = engine::text::decode_utf8(text, next);
        return cp && engine::text::is_unicode_whitespace(*cp) ? next - pos : 0;
    }
    // The digit-and-dot run at `pos`, or the parse error; none never happens here.
    static std::expected<std::optional<Num>, std::string> read_number(std::string_view text,
                                                                      std::size_t& pos) {
        const std::size_t start = pos;
        while (pos < text.size() && (is_digit(text[pos]) || text[pos] == '.')) ++pos;
        auto value = engine::text::parse_f64_exact(text.substr(start, pos - start));
        if (!value) return std::unexpected(std::string(value.error()));
        return std::optional<Num>(*value);
    }
    static Num divide(Num a, Num b) { return a / b; }
    static std::string end_of_text() { return "Unexpected EOF"; }
    static std::string trailing(std::string_view text, std::size_t pos) {
        return fmt::format("Unexpected trailing token at offset {}", char_index(text, pos));
    }
    static std::string unexpected(std::string_view text, std::size_t pos) {
        std::size_t next = pos;
        const char32_t cp = engine::text::decode_utf8(text, next).value_or(U'\uFFFD');
        std::string ch;
        engine::text::append_utf8(ch, cp);
        return fmt::format("Unexpected character '{}' at offset {}", ch, char_index(text, pos));
    }
    static std::string unknown(std::string_view written) {
        return fmt::format("Unknown variable or function: {}", written);
    }

    // Character index of a byte offset (a malformed byte counts as one character).
    static std::size_t char_index(std::string_view text, std::size_t byte_offset) {
        std::size_t count = 0;
        std::size_t p = 0;
        while (p < byte_offset) {
            engine::text::decode_utf8(text, p);
            ++count;
        }
        return count;
    }
};

struct TooltipDialect {
    using Num = float;
    static constexpr bool ZERO_ARGUMENT_CALLS = false;

    static bool is_number_start(std::string_view text, std::size_t pos) {
        return is_digit(text[pos]) || text[pos] == '.';
    }
    static std::size_t white_space_at(std::string_view text, std::size_t pos) {
        const auto b = static_cast<unsigned char>(text[pos]);
        return b == ' ' || (b >= 0x09 && b <= 0x0D) || b == 0x85 || b == 0xA0 ? 1 : 0;
    }
    // Digits with at most one dot; a run without a digit is no number and
    // leaves the position where it was.
    static std::expected<std::optional<Num>, std::string> read_number(std::string_view text,
                                                                      std::size_t& pos) {
        const std::size_t start = pos;
        bool dot = false;
        bool digit = false;
        while (pos < text.size()) {
            if (is_digit(text[pos])) {
                digit = true;
            } else if (text[pos] == '.' && !dot) {
                dot = true;
            } else {
                break;
            }
            ++pos;
        }
        if (!digit) {
            pos = start;
            return std::optional<Num>{};
        }
        auto value = engine::text::parse_f32_exact(text.substr(start, pos - start));
        if (!value) return std::unexpected(std::string(value.error()));
        return std::optional<Num>(*value);
    }
    static Num divide(Num a, Num b) { return b == 0.0f ? 0.0f : a / b; }
    static std::string end_of_text() { return "Unexpected end of expression"; }
    static std::string trailing(std::string_view text, std::size_t pos) {
        return fmt::format("Unexpected trailing token at offset {}: '{}'", pos, text.substr(pos));
    }
    static std::string unexpected(std::string_view text, std::size_t pos) {
        return fmt::format("Unexpected token at offset {}: '{}'", pos, text.substr(pos));
    }
    static std::string unknown(std::string_view written) {
        return fmt::format("Unknown variable: '{}'", written);
    }
};

// The recursive-descent grammar (expression / term / unary / primary) run
// with an explicit operator stack, so hostile nesting cannot exhaust the
// call stack. Tokens are examined in exactly the order the descent would
// examine them, so errors and their positions are the same.
// `Lookup` maps an upper-cased name to its value (std::optional<Num>).
template <class Dialect, class Lookup>
class Evaluator {
public:
    using Num = typename Dialect::Num;

    Evaluator(std::string_view text, const Lookup& lookup, std::size_t& position)
        : text_(text), lookup_(lookup), pos_(position) {}

    std::expected<Num, std::string> run() {
        bool expect_operand = true;
        while (true) {
            skip_white_space();
            if (expect_operand) {
                if (pos_ >= text_.size()) return std::unexpected(Dialect::end_of_text());
                const char c = text_[pos_];
                if (c == '+') {
                    ++pos_;
                } else if (c == '-') {
                    ++pos_;
                    ops_.push_back(Op::Neg);
                } else if (c == '(') {
                    ++pos_;
                    ops_.push_back(Op::Paren);
                } else if (Dialect::is_number_start(text_, pos_)) {
                    auto number = Dialect::read_number(text_, pos_);
                    if (!number) return std::unexpected(std::move(number.error()));
                    if (!*number) return std::unexpected(Dialect::unexpected(text_, pos_));
                    push_operand(**number);
                    expect_operand = false;
                } else if (is_name_start(c)) {
                    auto value = read_name_call(expect_operand);
                    if (!value) return std::unexpected(std::move(value.error()));
                    if (!expect_operand) push_operand(**value);
                } else {
                    return std::unexpected(Dialect::unexpected(text_, pos_));
                }
                continue;
            }
            const char c = pos_ < text_.size() ? text_[pos_] : '\0';
            const bool at_end = pos_ >= text_.size();
            if (!at_end && (c == '*' || c == '/')) {
                reduce_while(is_product);
                ops_.push_back(c == '*' ? Op::Mul : Op::Div);
                ++pos_;
                expect_operand = true;
                continue;
            }
            if (!at_end && (c == '+' || c == '-')) {
                reduce_while(is_binary);
                ops_.push_back(c == '+' ? Op::Add : Op::Sub);
                ++pos_;
                expect_operand = true;
                continue;
            }
            // The expression at this nesting level is complete.
            reduce_while(is_binary);
            if (ops_.empty()) {
                if (!at_end) return std::unexpected(Dialect::trailing(text_, pos_));
                return values_.back();
            }
            const Op barrier = ops_.back();
            if (barrier == Op::Paren) {
                if (at_end || c != ')') return std::unexpected(std::string("Missing closing parenthesis"));
                ++pos_;
                ops_.pop_back();
                apply_signs();
            } else if (barrier == Op::MinFirst || barrier == Op::MaxFirst) {
                if (at_end || c != ',') return std::unexpected(std::string("Missing function argument separator"));
                ++pos_;
                ops_.back() = barrier == Op::MinFirst ? Op::MinSecond : Op::MaxSecond;
                expect_operand = true;
            } else {
                if (at_end || c != ')') return std::unexpected(std::string("Missing closing function parenthesis"));
                ++pos_;
                ops_.pop_back();
                const Num b = values_.back();
                values_.pop_back();
                Num& a = values_.back();
                // The other operand wins over a NaN, as the game's MIN/MAX do.
                a = barrier == Op::MinSecond ? std::fmin(a, b) : std::fmax(a, b);
                apply_signs();
            }
        }
    }

private:
    void skip_white_space() {
        while (pos_ < text_.size()) {
            const std::size_t n = Dialect::white_space_at(text_, pos_);
            if (n == 0) return;
            pos_ += n;
        }
    }

    // A name, a MIN/MAX opening (then `expect_operand` stays true) or, where
    // the dialect has them, a call with empty parentheses; the value when the
    // operand is complete.
    std::expected<std::optional<Num>, std::string> read_name_call(bool& expect_operand) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
        const std::string_view written = text_.substr(start, pos_ - start);
        const std::string name = engine::text::ascii_upper(written);
        skip_white_space();
        const bool call = pos_ < text_.size() && text_[pos_] == '(';
        if (call && (name == "MIN" || name == "MAX")) {
            ++pos_;
            ops_.push_back(name == "MIN" ? Op::MinFirst : Op::MaxFirst);
            return std::optional<Num>{};
        }
        if (Dialect::ZERO_ARGUMENT_CALLS && call) {
            ++pos_;
            skip_white_space();
            if (pos_ >= text_.size() || text_[pos_] != ')') {
                return std::unexpected(std::string("Missing closing parenthesis for parameter function"));
            }
            ++pos_;
        }
        const std::optional<Num> value = lookup_(name);
        if (!value) return std::unexpected(Dialect::unknown(written));
        expect_operand = false;
        return value;
    }

    void push_operand(Num value) {
        values_.push_back(value);
        apply_signs();
    }

    // Prefix signs bind tighter than any binary operator.
    void apply_signs() {
        while (!ops_.empty() && ops_.back() == Op::Neg) {
            ops_.pop_back();
            values_.back() = -values_.back();
        }
    }

    template <class Pred>
    void reduce_while(Pred pred) {
        while (!ops_.empty() && pred(ops_.back())) {
            const Op op = ops_.back();
            ops_.pop_back();
            const Num b = values_.back();
            values_.pop_back();
            Num& a = values_.back();
            switch (op) {
                case Op::Add: a = a + b; break;
                case Op::Sub: a = a - b; break;
                case Op::Mul: a = a * b; break;
                case Op::Div: a = Dialect::divide(a, b); break;
                default: break;
            }
        }
    }

    std::string_view text_;
    const Lookup& lookup_;
    std::size_t& pos_;
    std::vector<Num> values_;
    std::vector<Op> ops_;
};

template <class Map>
struct TableLookup {
    const Map& variables;
    std::optional<typename Map::mapped_type> operator()(const std::string& name) const {
        auto it = variables.find(name);
        if (it == variables.end()) return std::nullopt;
        return it->second;
    }
};

template <class Lookup>
std::optional<double> finite_value(std::string_view expression, const Lookup& lookup) {
    std::size_t position = 0;
    auto value = Evaluator<CombatDialect, Lookup>(expression, lookup, position).run();
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return *value;
}

NutVariables upper_cased(NutVariables variables) {
    const bool already = std::ranges::all_of(variables, [](const auto& entry) {
        return std::ranges::none_of(entry.first, [](char c) {
            return (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
        });
    });
    if (already) return variables;
    NutVariables out;
    out.reserve(variables.size());
    for (auto& [key, value] : variables) out.insert_or_assign(upper_key(key), value);
    return out;
}

std::uint32_t read_skill_id(std::string_view digits) {
    return engine::text::parse_int_exact<std::uint32_t>(digits).value_or(0);
}

}  // namespace

NutArithmeticParser::NutArithmeticParser(std::string_view expression, NutVariables variables)
    : expression_(expression), variables_(upper_cased(std::move(variables))) {}

std::expected<double, std::string> NutArithmeticParser::parse() {
    position_ = 0;
    const TableLookup<NutVariables> lookup{variables_};
    return Evaluator<CombatDialect, TableLookup<NutVariables>>(expression_, lookup, position_).run();
}

std::expected<float, std::string> parse_single_precision_nut_arithmetic(std::string_view expression,
                                                                     const NutVariablesF32& upper_variables) {
    std::size_t position = 0;
    const TableLookup<NutVariablesF32> lookup{upper_variables};
    return Evaluator<TooltipDialect, TableLookup<NutVariablesF32>>(expression, lookup, position).run();
}

std::optional<double> evaluate_nut_arithmetic_expression(std::string_view expression, double level,
                                                         NutVariables variables) {
    // Upper-case first so the level names win over any spelling of them.
    variables = upper_cased(std::move(variables));
    for (const char* name : {"ISLV", "LV", "SLV"}) variables.insert_or_assign(name, level);
    return finite_value(expression, TableLookup<NutVariables>{variables});
}

std::uint32_t get_base_skill_level(const CombatFormulaContext& context, std::uint32_t skill_id) {
    auto it = context.base_skill_levels.find(skill_id);
    return it == context.base_skill_levels.end() ? 0 : it->second;
}

std::uint32_t get_effective_skill_level(const CombatFormulaContext& context, std::uint32_t skill_id) {
    const std::uint32_t base = get_base_skill_level(context, skill_id);
    if (base == 0) return 0;
    auto it = context.bonus_skill_levels.find(skill_id);
    const std::uint64_t bonus = it == context.bonus_skill_levels.end() ? 0 : it->second;
    return saturate_u32(std::uint64_t{base} + bonus);
}

std::uint32_t get_max_effective_skill_level(const CombatFormulaContext& context,
                                            std::span<const std::uint32_t> skill_ids) {
    std::uint32_t best = 0;
    for (auto id : skill_ids) best = std::max(best, get_effective_skill_level(context, id));
    return best;
}

namespace {

// The built-in variables: each name reads one slot of `BuiltinValues`.
enum Slot : std::uint8_t {
    SLOT_ANGERUP, SLOT_CON, SLOT_DEX, SLOT_INT, SLOT_KAR, SLOT_STA, SLOT_STR,
    SLOT_DM, SLOT_WDM, SLOT_WAC, SLOT_MDM, SLOT_MAC, SLOT_GETPLAYERLV, SLOT_PHOLY,
    SLOT_PPALADIN, SLOT_PSAGE, SLOT_PTEMPLAR, SLOT_PHIGHPRIEST, SLOT_TRAMPLE, SLOT_COUNT
};

struct BuiltinName {
    std::string_view name;
    Slot slot;
};

// Sorted by name for binary search.
constexpr BuiltinName BUILTIN_NAMES[] = {
    {"ANGERUP", SLOT_ANGERUP},        {"CON", SLOT_CON},
    {"CONBASE", SLOT_CON},            {"DEX", SLOT_DEX},
    {"DEXBASE", SLOT_DEX},            {"DM", SLOT_DM},
    {"GETPLAYERLV", SLOT_GETPLAYERLV}, {"INT", SLOT_INT},
    {"INTBASE", SLOT_INT},            {"KAR", SLOT_KAR},
    {"KARBASE", SLOT_KAR},            {"MAC", SLOT_MAC},
    {"MDM", SLOT_MDM},                {"PHIGHPRIEST", SLOT_PHIGHPRIEST},
    {"PHOLY", SLOT_PHOLY},            {"PPALADIN", SLOT_PPALADIN},
    {"PSAGE", SLOT_PSAGE},            {"PTEMPLAR", SLOT_PTEMPLAR},
    {"QUERYPLAYERATK", SLOT_WDM},     {"QUERYPLAYERCON", SLOT_CON},
    {"QUERYPLAYERCONBASE", SLOT_CON}, {"QUERYPLAYERDEF", SLOT_WAC},
    {"QUERYPLAYERDEX", SLOT_DEX},     {"QUERYPLAYERDEXBASE", SLOT_DEX},
    {"QUERYPLAYERINT", SLOT_INT},     {"QUERYPLAYERINTBASE", SLOT_INT},
    {"QUERYPLAYERKAR", SLOT_KAR},     {"QUERYPLAYERKARBASE", SLOT_KAR},
    {"QUERYPLAYERMATK", SLOT_MDM},    {"QUERYPLAYERMDEF", SLOT_MAC},
    {"QUERYPLAYERSTA", SLOT_STA},     {"QUERYPLAYERSTABASE", SLOT_STA},
    {"QUERYPLAYERSTR", SLOT_STR},     {"QUERYPLAYERSTRBASE", SLOT_STR},
    {"STA", SLOT_STA},                {"STABASE", SLOT_STA},
    {"STR", SLOT_STR},                {"STRBASE", SLOT_STR},
    {"TRAMPLE", SLOT_TRAMPLE},        {"WAC", SLOT_WAC},
    {"WDM", SLOT_WDM},
};
static_assert(std::ranges::is_sorted(BUILTIN_NAMES, {}, &BuiltinName::name));

using BuiltinValues = std::array<double, SLOT_COUNT>;

BuiltinValues builtin_values(const CombatFormulaContext& context) {
    const auto base = [&](std::uint32_t id) { return std::uint64_t{get_base_skill_level(context, id)}; };
    // Class factors: (3 × level + 100) / 100.
    const auto factor = [&](std::uint32_t id) { return static_cast<double>(saturate_u32(3 * base(id) + 100)) / 100.0; };
    constexpr std::uint32_t HOLY_SKILLS[] = {1206, 3103, 3203, 3303};
    BuiltinValues v{};
    v[SLOT_ANGERUP] = saturate_u32((base(1102) + base(1112)) * 50);
    v[SLOT_CON] = context.attribute_con;
    v[SLOT_DEX] = context.attribute_dex;
    v[SLOT_INT] = context.attribute_int;
    v[SLOT_KAR] = context.attribute_kar;
    v[SLOT_STA] = context.attribute_sta;
    v[SLOT_STR] = context.attribute_str;
    v[SLOT_DM] = std::max(context.physical_attack, context.magic_attack);
    v[SLOT_WDM] = context.physical_attack;
    v[SLOT_WAC] = context.physical_defense;
    v[SLOT_MDM] = context.magic_attack;
    v[SLOT_MAC] = context.magic_defense;
    v[SLOT_GETPLAYERLV] = context.character_level;
    v[SLOT_PHOLY] = saturate_u32(3 * std::uint64_t{get_max_effective_skill_level(context, HOLY_SKILLS)} + 100);
    v[SLOT_PPALADIN] = factor(1206);
    v[SLOT_PSAGE] = factor(3103);
    v[SLOT_PTEMPLAR] = factor(3203);
    v[SLOT_PHIGHPRIEST] = factor(3303);
    v[SLOT_TRAMPLE] = static_cast<double>(saturate_u32(2 * base(1307) + 100)) / 100.0;
    return v;
}

std::optional<double> builtin_value(const BuiltinValues& values, std::string_view upper_name) {
    auto it = std::ranges::lower_bound(BUILTIN_NAMES, upper_name, {}, &BuiltinName::name);
    if (it == std::end(BUILTIN_NAMES) || it->name != upper_name) return std::nullopt;
    return values[it->slot];
}

// Level names first, then the caller's extras, then the built-ins.
struct CombatLookup {
    double level;
    const NutVariables& extras;
    const BuiltinValues& builtins;
    std::optional<double> operator()(const std::string& name) const {
        if (name == "LV" || name == "SLV" || name == "ISLV") return level;
        if (!extras.empty()) {
            auto it = extras.find(name);
            if (it != extras.end()) return it->second;
        }
        return builtin_value(builtins, name);
    }
};

}  // namespace

NutVariables create_original_combat_formula_variables(const CombatFormulaContext& context) {
    const BuiltinValues values = builtin_values(context);
    NutVariables vars;
    vars.reserve(std::size(BUILTIN_NAMES));
    for (const auto& entry : BUILTIN_NAMES) vars.emplace(entry.name, values[entry.slot]);
    return vars;
}

namespace {

std::string normalize_with(std::string_view formula, const CombatFormulaContext& context,
                           const BuiltinValues& builtins) {
    static const auto query_skill_ex = rx::compile("\\bQuerySkillLevelEX\\s*\\(\\s*(\\d+)\\s*\\)");
    static const auto query_skill = rx::compile("\\bQuerySkillLevel\\s*\\(\\s*(\\d+)\\s*\\)");
    static const auto get_max_value =
        rx::compile("\\bGetMaxValue\\s*\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)");
    static const auto variable_function = rx::compile("\\b([A-Za-z_][A-Za-z0-9_]*)\\s*\\(\\s*\\)");

    // Every pass rewrites a call, so a text without "(" is already normal;
    // the literal names let most formulas skip the first three passes.
    std::string text(formula);
    if (text.find('(') == std::string::npos) return text;
    using Groups = std::span<const std::string_view>;
    if (text.find("QuerySkillLevel") != std::string::npos) {
        text = rx::replace_all(*query_skill_ex, text, [&](Groups g) {
            return fmt::format("{}", get_effective_skill_level(context, read_skill_id(g[1])));
        });
        text = rx::replace_all(*query_skill, text, [&](Groups g) {
            return fmt::format("{}", get_base_skill_level(context, read_skill_id(g[1])));
        });
    }
    if (text.find("GetMaxValue") != std::string::npos) {
        text = rx::replace_all(*get_max_value, text, [&](Groups g) {
            const std::uint32_t ids[] = {read_skill_id(g[1]), read_skill_id(g[2]), read_skill_id(g[3]),
                                         read_skill_id(g[4])};
            return fmt::format("{}", get_max_effective_skill_level(context, ids));
        });
    }
    return rx::replace_all(*variable_function, text, [&](Groups g) {
        const auto value = builtin_value(builtins, engine::text::ascii_upper(g[1]));
        if (!value) return std::string(g[0]);
        return engine::text::format_shortest_plain(*value);
    });
}

}  // namespace

std::string normalize_original_combat_formula(std::string_view formula, const CombatFormulaContext& context) {
    return normalize_with(formula, context, builtin_values(context));
}

std::optional<double> evaluate_original_combat_formula(std::string_view formula, double level,
                                                       const CombatFormulaContext& context,
                                                       NutVariables extra_variables) {
    if (engine::text::trim(formula).empty()) return std::nullopt;
    const BuiltinValues builtins = builtin_values(context);
    const std::string normalized = normalize_with(formula, context, builtins);
    NutVariables extras;
    for (auto& [key, value] : extra_variables) extras.insert_or_assign(upper_key(key), value);
    return finite_value(normalized, CombatLookup{level, extras, builtins});
}

}  // namespace yeln_domain::combat::formulas
