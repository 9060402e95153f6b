/*
 * Evaluates skill formula texts against a character's numbers. The public evaluators look a text
 * up in a per-thread cache; on a miss, skill queries become placeholders and the Evaluator reads
 * the grammar into instructions, which run() executes with the current level, variables and
 * context. Texts whose values could change how they parse are rewritten and computed directly on
 * each call. The same Evaluator with a Computer as its sink serves the parsers, so precedence and
 * errors have one definition. Prepared and direct evaluation must agree, so a change to one
 * belongs in the other.
 */
#include "yeln_domain/combat/formulas.hpp"
#include "yeln_domain/combat/detail/unprepared_formulas.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/unicode/unicode.hpp"
#include "yeln_content/detail/regex.hpp"

namespace yeln_domain::combat::formulas {

namespace {

namespace rx = yeln_content::detail;

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass the
// comparison.
bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Variable keys can hold any text, so names beyond ASCII take the Unicode mapping. Names inside a
// formula need only the ASCII one, because is_name_char admits no other bytes.
std::string upper_key(std::string_view name) {
    return is_ascii(name) ? engine::text::ascii_upper(name) : engine::unicode::to_upper(name);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

// Operators and open brackets share one stack. Paren and the MIN/MAX marks are not binary, so a
// reduction stops at them. MinFirst and MaxFirst mean that the first argument is being read,
// MinSecond and MaxSecond the second.
enum class Op : std::uint8_t { Add, Sub, Mul, Div, Neg, Paren, MinFirst, MaxFirst, MinSecond, MaxSecond };

bool is_binary(Op op) { return op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Div; }
bool is_product(Op op) { return op == Op::Mul || op == Op::Div; }

// Sums are built in 64 bits and held at 4294967295 here instead of wrapping to a small number.
std::uint32_t saturate_u32(std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// The two readings of the script arithmetic. The combat rules read it in
// double precision with Unicode white space and zero-argument calls; the
// skill tooltips read it in single precision, byte by byte, with a zero
// divisor giving 0 and errors that quote the rest of the text.
struct CombatDialect {
    using Num = double;
    // Lets "WDM()" read as the plain name WDM.
    static constexpr bool ZERO_ARGUMENT_CALLS = true;

    // A number must begin with a digit here, so ".5" is an unexpected character, unlike in the
    // tooltip dialect.
    static bool is_number_start(std::string_view text, std::size_t pos) {
        return is_digit(text[pos]);
    }
    // Gives the length in bytes of the white-space character at `pos`, or 0 if there is none.
    // U+3000 takes three bytes in UTF-8 and gives 3, so the caller can step over it whole.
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
        // The run is handed over whole: "1.2.3" is one text to convert and is not split into 1.2
        // and .3.
        const std::size_t start = pos;
        while (pos < text.size() && (is_digit(text[pos]) || text[pos] == '.')) ++pos;
        auto value = engine::text::parse_f64_exact(text.substr(start, pos - start));
        if (!value) return std::unexpected(std::string(value.error()));
        return std::optional<Num>(*value);
    }
    // Ordinary floating-point division: 1 / 0 gives infinity, which finite_value and run() turn
    // into no value, while NutArithmeticParser::parse returns it as it is.
    static Num divide(Num a, Num b) { return a / b; }
    static std::string end_of_text() { return "Unexpected EOF"; }
    static std::string trailing(std::string_view text, std::size_t pos) {
        return fmt::format("Unexpected trailing token at offset {}", char_index(text, pos));
    }
    static std::string unexpected(std::string_view text, std::size_t pos) {
        // A byte that does not decode is shown as U+FFFD, so there is always a character to put
        // into the message.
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
        // Offsets in combat errors count characters, not bytes: in "é+$" the "$" is at byte 3 but
        // at index 2.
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
    // Judges one byte at a time and never a whole UTF-8 character, so the answer is 0 or 1.
    static std::size_t white_space_at(std::string_view text, std::size_t pos) {
        const auto b = static_cast<unsigned char>(text[pos]);
        return b == ' ' || (b >= 0x09 && b <= 0x0D) || b == 0x85 || b == 0xA0 ? 1 : 0;
    }
    // Digits with at most one dot; a run without a digit is no number and
    // leaves the position where it was.
    static std::expected<std::optional<Num>, std::string> read_number(std::string_view text,
                                                                      std::size_t& pos) {
        // Both ".5" and "5." are accepted as runs. "1.2.3" stops at the second dot, and the ".3"
        // left over is then reported as a trailing token.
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
    // Negative zero compares equal to zero, so it gives 0 as well.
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
// What the grammar reads goes to `Sink` in the order the descent computes:
// `number(value, start, end)` and `name(upper_name)` push an operand (false
// stops the run: the name is unknown, or the sink cannot take the token),
// `negate()` and `apply(op)` work on the top of the operand stack.
template <class Dialect, class Sink>
class Evaluator {
public:
    using Num = typename Dialect::Num;

    // The sink and the position are held by reference and the text as a view, so all three must
    // outlive the run. The caller's position shows how far the reading got, also after an error.
    Evaluator(std::string_view text, Sink& sink, std::size_t& position)
        : text_(text), sink_(sink), pos_(position) {}

    // Alternates between waiting for an operand and, after one, looking for an operator, a bracket
    // or the end. In "2+3*4" the Add waits on the stack; the Mul finds it there, but a product
    // does not reduce a sum, so Mul goes on top. At the end Mul is applied first (12) and then Add
    // (14).
    std::expected<Num, std::string> run() {
        bool expect_operand = true;
        while (true) {
            skip_white_space();
            if (expect_operand) {
                if (pos_ >= text_.size()) return std::unexpected(Dialect::end_of_text());
                const char c = text_[pos_];
                // A prefix plus changes nothing and is not kept, so "+-+3" is -3.
                if (c == '+') {
                    ++pos_;
                } else if (c == '-') {
                    ++pos_;
                    // The sign waits on the stack until its operand is complete, which may be a
                    // whole bracket or a MIN/MAX call.
                    ops_.push_back(Op::Neg);
                } else if (c == '(') {
                    ++pos_;
                    ops_.push_back(Op::Paren);
                } else if (Dialect::is_number_start(text_, pos_)) {
                    const std::size_t start = pos_;
                    auto number = Dialect::read_number(text_, pos_);
                    if (!number) return std::unexpected(std::move(number.error()));
                    // The run held no digit, and the position is back at its start, so the message
                    // quotes the text from there.
                    if (!*number) return std::unexpected(Dialect::unexpected(text_, pos_));
                    // The sink refused the token. Computer takes every number, so this concerns
                    // Recorder, whose caller looks only at success and needs no message.
                    if (!sink_.number(**number, start, pos_)) return std::unexpected(std::string());
                    apply_signs();
                    expect_operand = false;
                } else if (is_name_start(c)) {
                    if (auto error = read_name_call(expect_operand)) return std::unexpected(std::move(*error));
                    // A MIN or MAX opening leaves expect_operand true, as there is no value yet.
                    // The signs before it are applied at its closing parenthesis, so "-MAX(1,2)"
                    // is -2.
                    if (!expect_operand) apply_signs();
                } else {
                    return std::unexpected(Dialect::unexpected(text_, pos_));
                }
                continue;
            }
            // The NUL only avoids a read past the end; at_end is what tells the end from a NUL
            // byte within the text.
            const char c = pos_ < text_.size() ? text_[pos_] : '\0';
            const bool at_end = pos_ >= text_.size();
            if (!at_end && (c == '*' || c == '/')) {
                // Products that already wait are applied first, which makes equal operators run
                // from left to right: 8/4/2 is (8/4)/2 = 1.
                reduce_while(is_product);
                ops_.push_back(c == '*' ? Op::Mul : Op::Div);
                ++pos_;
                expect_operand = true;
                continue;
            }
            if (!at_end && (c == '+' || c == '-')) {
                // Every waiting binary operator binds at least as tightly as a sum, so all are
                // applied back to the nearest bracket: 9-3-2 is 4.
                reduce_while(is_binary);
                ops_.push_back(c == '+' ? Op::Add : Op::Sub);
                ++pos_;
                expect_operand = true;
                continue;
            }
            // The expression at this nesting level is complete.
            reduce_while(is_binary);
            if (ops_.empty()) {
                // A stray ")" as in "2)" ends up here, because no open bracket is left to take it.
                if (!at_end) return std::unexpected(Dialect::trailing(text_, pos_));
                return sink_.result();
            }
            // Only an open bracket can be on top now: the binary operators are reduced, and
            // apply_signs has removed any Neg after each finished operand.
            const Op barrier = ops_.back();
            if (barrier == Op::Paren) {
                if (at_end || c != ')') return std::unexpected(std::string("Missing closing parenthesis"));
                ++pos_;
                ops_.pop_back();
                // The bracket is now one finished value, so a sign in front of it takes effect:
                // "-(2+3)" is -5.
                apply_signs();
            } else if (barrier == Op::MinFirst || barrier == Op::MaxFirst) {
                if (at_end || c != ',') return std::unexpected(std::string("Missing function argument separator"));
                ++pos_;
                // The mark changes in place and the first value stays on the operand stack. A
                // second comma, as in "MIN(1,2,3)", then meets MinSecond and is reported as a
                // missing closing parenthesis.
                ops_.back() = barrier == Op::MinFirst ? Op::MinSecond : Op::MaxSecond;
                expect_operand = true;
            } else {
                if (at_end || c != ')') return std::unexpected(std::string("Missing closing function parenthesis"));
                ++pos_;
                ops_.pop_back();
                // Both arguments are on top of the operand stack by now, and the mark itself tells
                // the sink whether to take the smaller or the larger.
                sink_.apply(barrier);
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
    // the dialect has them, a call with empty parentheses; the error if any.
    std::optional<std::string> read_name_call(bool& expect_operand) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
        const std::string_view written = text_.substr(start, pos_ - start);
        // The sink gets the upper-cased name, so letter case does not matter in a formula, while
        // the error message quotes the name as it was written.
        const std::string name = engine::text::ascii_upper(written);
        skip_white_space();
        const bool call = pos_ < text_.size() && text_[pos_] == '(';
        // Without a parenthesis, MIN and MAX fall through and are looked up like any other
        // variable.
        if (call && (name == "MIN" || name == "MAX")) {
            ++pos_;
            ops_.push_back(name == "MIN" ? Op::MinFirst : Op::MaxFirst);
            return std::nullopt;
        }
        // Nothing but white space may stand between these parentheses. In the tooltip dialect the
        // "(" stays unread, and the main loop rejects it after a known name.
        if (Dialect::ZERO_ARGUMENT_CALLS && call) {
            ++pos_;
            skip_white_space();
            if (pos_ >= text_.size() || text_[pos_] != ')') {
                return std::string("Missing closing parenthesis for parameter function");
            }
            ++pos_;
        }
        // The lookup comes after the parentheses are checked, so an unclosed call is reported
        // before an unknown name.
        if (!sink_.name(name)) return Dialect::unknown(written);
        expect_operand = false;
        return std::nullopt;
    }

    // Prefix signs bind tighter than any binary operator.
    void apply_signs() {
        // Each waiting Neg is applied, so "--3" is 3 again.
        while (!ops_.empty() && ops_.back() == Op::Neg) {
            ops_.pop_back();
            sink_.negate();
        }
    }

    template <class Pred>
    void reduce_while(Pred pred) {
        // Operators come off newest first, and each one folds the top two values of the sink into
        // one.
        while (!ops_.empty() && pred(ops_.back())) {
            sink_.apply(ops_.back());
            ops_.pop_back();
        }
    }

    std::string_view text_;
    Sink& sink_;
    std::size_t& pos_;
    // Grows on the heap, so its size follows the depth of the brackets and the call stack does
    // not.
    std::vector<Op> ops_;
};

// `a op b` for the binary operators and the second half of MIN/MAX.
template <class Dialect>
typename Dialect::Num combine(Op op, typename Dialect::Num a, typename Dialect::Num b) {
    switch (op) {
        case Op::Add: return a + b;
        case Op::Sub: return a - b;
        case Op::Mul: return a * b;
        // Division goes through the dialect because the two treat a zero divisor differently.
        case Op::Div: return Dialect::divide(a, b);
        // The other operand wins over a NaN, as the game's MIN/MAX do.
        case Op::MinSecond: return std::fmin(a, b);
        case Op::MaxSecond: return std::fmax(a, b);
        // Opening marks, Paren and Neg are never applied to two values, so this only completes the
        // switch.
        default: return a;
    }
}

// Computes while the grammar is read. `Lookup` maps an upper-cased name to
// its value (std::optional<Num>).
template <class Dialect, class Lookup>
class Computer {
public:
    using Num = typename Dialect::Num;

    // Keeps a reference, so the lookup must outlive this object.
    explicit Computer(const Lookup& lookup) : lookup_(lookup) {}

    bool number(Num value, std::size_t, std::size_t) {
        values_.push_back(value);
        return true;
    }
    bool name(const std::string& upper_name) {
        // An empty result means the name is unknown and stops the run; nothing has been pushed in
        // that case.
        const std::optional<Num> value = lookup_(upper_name);
        if (!value) return false;
        values_.push_back(*value);
        return true;
    }
    void negate() { values_.back() = -values_.back(); }
    void apply(Op op) {
        // The right operand was pushed last and comes off first, an order on which Sub and Div
        // depend.
        const Num b = values_.back();
        values_.pop_back();
        values_.back() = combine<Dialect>(op, values_.back(), b);
    }
    // Read only when the grammar has ended; by then every operator has used up its operands and
    // one value is left.
    Num result() const { return values_.back(); }

private:
    const Lookup& lookup_;
    std::vector<Num> values_;
};

// Computes the value directly while reading, without recording a program. The position is left
// where the reading stopped.
template <class Dialect, class Lookup>
std::expected<typename Dialect::Num, std::string> compute(std::string_view text, const Lookup& lookup,
                                                          std::size_t& position) {
    Computer<Dialect, Lookup> sink(lookup);
    return Evaluator<Dialect, Computer<Dialect, Lookup>>(text, sink, position).run();
}

// The grammar asks with upper-cased names, so a key in lower case would never be found. The table
// is held by reference and must outlive the lookup.
template <class Map>
struct TableLookup {
    const Map& variables;
    std::optional<typename Map::mapped_type> operator()(const std::string& name) const {
        auto it = variables.find(name);
        if (it == variables.end()) return std::nullopt;
        return it->second;
    }
};

// A reading error, an infinity and a NaN all come back as none, so the reason for a failure is not
// kept.
template <class Lookup>
std::optional<double> finite_value(std::string_view expression, const Lookup& lookup) {
    std::size_t position = 0;
    auto value = compute<CombatDialect>(expression, lookup, position);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return *value;
}

NutVariables upper_cased(NutVariables variables) {
    // Most of the work is saved when the keys are fine already: the map goes back as it came. Any
    // byte beyond ASCII counts as possibly lower case.
    const bool already = std::ranges::all_of(variables, [](const auto& entry) {
        return std::ranges::none_of(entry.first, [](char c) {
            return (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
        });
    });
    if (already) return variables;
    NutVariables out;
    out.reserve(variables.size());
    // Keys such as "Atk" and "ATK" meet in one entry; the one visited last wins, so the choice
    // follows the iteration order of the map.
    for (auto& [key, value] : variables) out.insert_or_assign(upper_key(key), value);
    return out;
}

// A digit run that the parser rejects gives id 0, so the query looks up skill 0 instead of
// failing.
std::uint32_t read_skill_id(std::string_view digits) {
    return engine::text::parse_int_exact<std::uint32_t>(digits).value_or(0);
}

}  // namespace

NutArithmeticParser::NutArithmeticParser(std::string_view expression, NutVariables variables)
    : expression_(expression), variables_(upper_cased(std::move(variables))) {}

// Can be called again, since the position restarts at 0. Only the given variables are known: LV,
// SLV and ISLV have no built-in meaning on this path.
std::expected<double, std::string> NutArithmeticParser::parse() {
    position_ = 0;
    const TableLookup<NutVariables> lookup{variables_};
    return compute<CombatDialect>(expression_, lookup, position_);
}

// The names must arrive in upper case, because nothing converts them here as the constructor of
// NutArithmeticParser does.
std::expected<float, std::string> parse_single_precision_nut_arithmetic(std::string_view expression,
                                                                     const NutVariablesF32& upper_variables) {
    std::size_t position = 0;
    const TableLookup<NutVariablesF32> lookup{upper_variables};
    return compute<TooltipDialect>(expression, lookup, position);
}

// A skill without an entry has level 0.
std::uint32_t get_base_skill_level(const CombatFormulaContext& context, std::uint32_t skill_id) {
    auto it = context.base_skill_levels.find(skill_id);
    return it == context.base_skill_levels.end() ? 0 : it->second;
}

std::uint32_t get_effective_skill_level(const CombatFormulaContext& context, std::uint32_t skill_id) {
    const std::uint32_t base = get_base_skill_level(context, skill_id);
    // A bonus does not unlock a skill: base 0 with bonus 3 stays 0, while base 5 with bonus 3
    // gives 8.
    if (base == 0) return 0;
    auto it = context.bonus_skill_levels.find(skill_id);
    const std::uint64_t bonus = it == context.bonus_skill_levels.end() ? 0 : it->second;
    return saturate_u32(std::uint64_t{base} + bonus);
}

std::uint32_t get_max_effective_skill_level(const CombatFormulaContext& context,
                                            std::span<const std::uint32_t> skill_ids) {
    // An empty list, or one with no learned skill, gives 0.
    std::uint32_t best = 0;
    for (auto id : skill_ids) best = std::max(best, get_effective_skill_level(context, id));
    return best;
}

namespace {

// The built-in variables: each name reads one slot of `BuiltinValues`.
enum Slot : std::uint8_t {
    // SLOT_COUNT must stay last: it is the size of BuiltinValues and also the mark for a name that
    // is no built-in.
    SLOT_ANGERUP, SLOT_CON, SLOT_DEX, SLOT_INT, SLOT_KAR, SLOT_STA, SLOT_STR,
    SLOT_DM, SLOT_WDM, SLOT_WAC, SLOT_MDM, SLOT_MAC, SLOT_GETPLAYERLV, SLOT_PHOLY,
    SLOT_PPALADIN, SLOT_PSAGE, SLOT_PTEMPLAR, SLOT_PHIGHPRIEST, SLOT_TRAMPLE, SLOT_COUNT
};

// Several names may share a slot: CON, CONBASE, QUERYPLAYERCON and QUERYPLAYERCONBASE all read the
// same attribute.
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
// builtin_slot halves the range at each step, so an entry out of order could be missed. A wrong
// order stops the build instead.
static_assert(std::ranges::is_sorted(BUILTIN_NAMES, {}, &BuiltinName::name));

using BuiltinValues = std::array<double, SLOT_COUNT>;

// Works out a single slot on demand, so a prepared formula pays only for the built-ins it names.
double builtin_value_of(const CombatFormulaContext& context, Slot slot) {
    // Widened to 64 bits so that the sums and products below cannot wrap before they are
    // saturated.
    const auto base = [&](std::uint32_t id) { return std::uint64_t{get_base_skill_level(context, id)}; };
    // Class factors: (3 × level + 100) / 100.
    const auto factor = [&](std::uint32_t id) { return static_cast<double>(saturate_u32(3 * base(id) + 100)) / 100.0; };
    constexpr std::uint32_t HOLY_SKILLS[] = {1206, 3103, 3203, 3303};
    switch (slot) {
        // Base levels 2 and 3 give (2 + 3) * 50 = 250.
        case SLOT_ANGERUP: return saturate_u32((base(1102) + base(1112)) * 50);
        case SLOT_CON: return context.attribute_con;
        case SLOT_DEX: return context.attribute_dex;
        case SLOT_INT: return context.attribute_int;
        case SLOT_KAR: return context.attribute_kar;
        case SLOT_STA: return context.attribute_sta;
        case SLOT_STR: return context.attribute_str;
        case SLOT_DM: return std::max(context.physical_attack, context.magic_attack);
        case SLOT_WDM: return context.physical_attack;
        case SLOT_WAC: return context.physical_defense;
        case SLOT_MDM: return context.magic_attack;
        case SLOT_MAC: return context.magic_defense;
        case SLOT_GETPLAYERLV: return context.character_level;
        case SLOT_PHOLY:
            // Stays in percent and uses the best effective level, bonuses included: level 10 gives
            // 130. The class factors below use base levels and are divided by 100, so level 10
            // gives 1.3 there.
            return saturate_u32(3 * std::uint64_t{get_max_effective_skill_level(context, HOLY_SKILLS)} + 100);
        case SLOT_PPALADIN: return factor(1206);
        case SLOT_PSAGE: return factor(3103);
        case SLOT_PTEMPLAR: return factor(3203);
        case SLOT_PHIGHPRIEST: return factor(3303);
        // Two percent for each base level: level 5 gives 1.1.
        case SLOT_TRAMPLE: return static_cast<double>(saturate_u32(2 * base(1307) + 100)) / 100.0;
        case SLOT_COUNT: break;
    }
    return 0;
}

// Fills every slot at once, for the callers that resolve names from a ready table. The slots
// number from 0 without gaps, so the loop index can be cast to one.
BuiltinValues builtin_values(const CombatFormulaContext& context) {
    BuiltinValues v{};
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) v[slot] = builtin_value_of(context, static_cast<Slot>(slot));
    return v;
}

// The slot of an upper-cased built-in name, SLOT_COUNT for any other name.
Slot builtin_slot(std::string_view upper_name) {
    auto it = std::ranges::lower_bound(BUILTIN_NAMES, upper_name, {}, &BuiltinName::name);
    // The search gives the first name not below the one sought, which may be a different name or
    // the end of the table.
    if (it == std::end(BUILTIN_NAMES) || it->name != upper_name) return SLOT_COUNT;
    return it->slot;
}

std::optional<double> builtin_value(const BuiltinValues& values, std::string_view upper_name) {
    const Slot slot = builtin_slot(upper_name);
    if (slot == SLOT_COUNT) return std::nullopt;
    return values[slot];
}

// Level names first, then the caller's extras, then the built-ins.
struct CombatLookup {
    double level;
    const NutVariables& extras;
    const BuiltinValues& builtins;
    std::optional<double> operator()(const std::string& name) const {
        if (name == "LV" || name == "SLV" || name == "ISLV") return level;
        // An extra can replace a built-in such as WDM, but a variable called LV is never reached,
        // because the level names have returned already.
        if (!extras.empty()) {
            auto it = extras.find(name);
            if (it != extras.end()) return it->second;
        }
        return builtin_value(builtins, name);
    }
};

}  // namespace

// Gives one entry for each name, aliases included, all in upper case. The level names are not
// among them.
NutVariables create_original_combat_formula_variables(const CombatFormulaContext& context) {
    const BuiltinValues values = builtin_values(context);
    NutVariables vars;
    vars.reserve(std::size(BUILTIN_NAMES));
    for (const auto& entry : BUILTIN_NAMES) vars.emplace(entry.name, values[entry.slot]);
    return vars;
}

namespace {

struct RewritePatterns {
    // The arguments must be literal digits. A query nested in another one matches only after an
    // earlier pass has put digits in its place.
    std::unique_ptr<RE2> query_skill_ex = rx::compile("\\bQuerySkillLevelEX\\s*\\(\\s*(\\d+)\\s*\\)");
    std::unique_ptr<RE2> query_skill = rx::compile("\\bQuerySkillLevel\\s*\\(\\s*(\\d+)\\s*\\)");
    std::unique_ptr<RE2> get_max_value =
        rx::compile("\\bGetMaxValue\\s*\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)");
    std::unique_ptr<RE2> variable_function = rx::compile("\\b([A-Za-z_][A-Za-z0-9_]*)\\s*\\(\\s*\\)");
};

const RewritePatterns& rewrite_patterns() {
    // Compiled on first use and then shared by all threads; the language makes this initialisation
    // thread-safe, and the patterns are only read afterwards.
    static const RewritePatterns patterns;
    return patterns;
}

using Groups = std::span<const std::string_view>;

// Group 0 is the whole match, so the four ids begin at group 1.
std::array<std::uint32_t, 4> max_value_ids(Groups g) {
    return {read_skill_id(g[1]), read_skill_id(g[2]), read_skill_id(g[3]), read_skill_id(g[4])};
}

// Replaces queries by their values, each pass working on the output of the one before. With skill
// 5 at level 7, "GetMaxValue(QuerySkillLevel(5),1,2,3)" first becomes "GetMaxValue(7,1,2,3)", and
// the next pass then reads 7 as a skill id.
std::string normalize_with(std::string_view formula, const CombatFormulaContext& context,
                           const BuiltinValues& builtins) {
    const RewritePatterns& p = rewrite_patterns();
    // Every pass rewrites a call, so a text without "(" is already normal;
    // the literal names let most formulas skip the first three passes.
    std::string text(formula);
    if (text.find('(') == std::string::npos) return text;
    // This name is also the beginning of QuerySkillLevelEX, so one search covers both passes.
    if (text.find("QuerySkillLevel") != std::string::npos) {
        text = rx::replace_all(*p.query_skill_ex, text, [&](Groups g) {
            return fmt::format("{}", get_effective_skill_level(context, read_skill_id(g[1])));
        });
        text = rx::replace_all(*p.query_skill, text, [&](Groups g) {
            return fmt::format("{}", get_base_skill_level(context, read_skill_id(g[1])));
        });
    }
    if (text.find("GetMaxValue") != std::string::npos) {
        text = rx::replace_all(*p.get_max_value, text, [&](Groups g) {
            return fmt::format("{}", get_max_effective_skill_level(context, max_value_ids(g)));
        });
    }
    return rx::replace_all(*p.variable_function, text, [&](Groups g) {
        const auto value = builtin_value(builtins, engine::text::ascii_upper(g[1]));
        // An unknown name keeps its call, and the grammar later looks it up, where an extra can
        // supply it. A built-in written with parentheses is replaced here, before the extras are
        // asked, so "WDM()" ignores an extra WDM that the bare "WDM" would take.
        if (!value) return std::string(g[0]);
        return engine::text::format_shortest_plain(*value);
    });
}

// ---- Prepared formulas --------------------------------------------------
// A formula text is read once into a program over an operand stack; what
// depends on the character (skill queries, built-in calls) stays an
// instruction, so one program serves every context and level.

enum class Code : std::uint8_t {
    // The first seven push a value, Negate changes the top one, and the others fold the top two
    // into one.
    Number, Level, Variable, BaseSkillLevel, EffectiveSkillLevel, MaxEffectiveSkillLevel, Builtin,
    Negate, Add, Sub, Mul, Div, Min, Max,
};

struct Instruction {
    Code code = Code::Number;
    // Variable: the built-in read when no extra variable has the name
    // (SLOT_COUNT: none); Builtin: the slot read.
    Slot slot = SLOT_COUNT;
    // Variable: index of the name; skill codes: the skill id or id set.
    std::uint32_t index = 0;
    // Read for Number only.
    double number = 0;
};

struct PreparedFormula {
    enum class Kind : std::uint8_t {
        Program,  // run `code`
        NoValue,  // the text never has a value
        Rewrite,  // only rewriting the text on each evaluation is exact
    };
    // Starts as NoValue, so an untouched formula, such as the one returned for blank text,
    // evaluates to none.
    Kind kind = Kind::NoValue;
    std::vector<Instruction> code;
    std::vector<std::string> names;
    std::vector<std::array<std::uint32_t, 4>> skill_sets;
    std::size_t depth = 0;  // most operands on the stack at once

    // An estimate for the cache budget: it counts elements and name lengths, not spare capacity.
    std::size_t bytes() const {
        std::size_t n = sizeof(*this) + code.size() * sizeof(Instruction) +
                        skill_sets.size() * sizeof(skill_sets[0]);
        for (const auto& name : names) n += sizeof(name) + name.size();
        return n;
    }
};

// Where a query was rewritten: a one-digit placeholder at `offset` of the
// rewritten text stands for `instruction`. Every query rewrites into a run
// of digits, so the patterns of later passes see the placeholder as they
// would see any value.
struct Hole {
    std::size_t offset;
    Instruction instruction;
};

// Runs one rewriting pass, putting a placeholder where `hole_for(groups)`
// gives an instruction (none keeps the match as written). False when a
// match takes in an earlier placeholder: that query then reads the earlier
// query's value as its argument.
template <class Fn>
bool rewrite_pass(const RE2& re, std::string& text, std::vector<Hole>& holes, Fn&& hole_for) {
    // The new text grows in `out`. `copied` is the end of the old text already dealt with and
    // `next` the first hole not yet moved. Both only go forward, so the holes must be in order of
    // offset, and they come out in that order again.
    std::string out;
    out.reserve(text.size());
    std::vector<Hole> moved;
    moved.reserve(holes.size());
    std::size_t copied = 0;
    std::size_t next = 0;
    bool ok = true;
    const auto move_holes_before = [&](std::size_t limit) {
        for (; next < holes.size() && holes[next].offset < limit; ++next) {
            // `out` stands for the old text up to `copied`, so the distance from there gives the
            // new place: with 4 characters in `out`, `copied` at 10 and a hole at 12, the hole
            // moves to 6.
            moved.push_back({out.size() + (holes[next].offset - copied), holes[next].instruction});
        }
    };
    rx::for_each_match(re, text, [&](Groups g) {
        // The match is a view into `text`, so the pointer difference is its offset. The text must
        // therefore stay unchanged until the matching is over.
        const auto start = static_cast<std::size_t>(g[0].data() - text.data());
        const std::size_t end = start + g[0].size();
        move_holes_before(start);
        // The match contains an earlier placeholder, as in
        // "GetMaxValue(QuerySkillLevel(5),1,2,3)". The id is known only once a character is given,
        // so no fixed instruction can stand for the query.
        if (next < holes.size() && holes[next].offset < end) {
            ok = false;
            return false;
        }
        const std::optional<Instruction> hole = hole_for(g);
        out.append(text, copied, start - copied);
        if (hole) {
            // Noted before the digit is appended, so the size of `out` is exactly the offset the
            // digit will have.
            moved.push_back({out.size(), *hole});
            out += '0';
        } else {
            out.append(g[0]);
        }
        copied = end;
        return true;
    });
    // The text and the holes are replaced only after success; a failed pass leaves both as they
    // were.
    if (!ok) return false;
    // Carries over the holes behind the last match, or all of them if nothing matched.
    move_holes_before(text.size() + 1);
    out.append(text, copied);
    text = std::move(out);
    holes = std::move(moved);
    return true;
}

Code code_of(Op op) {
    switch (op) {
        case Op::Add: return Code::Add;
        case Op::Sub: return Code::Sub;
        case Op::Mul: return Code::Mul;
        case Op::Div: return Code::Div;
        case Op::MinSecond: return Code::Min;
        // MaxSecond is the one applied operator without a case of its own.
        default: return Code::Max;
    }
}

// Records what the grammar reads as instructions.
class Recorder {
public:
    // Without `builtins` a name such as WDM is recorded as a plain variable with no fallback.
    Recorder(PreparedFormula& out, std::span<const Hole> holes, bool builtins)
        : out_(out), holes_(holes), builtins_(builtins) {}

    bool number(double value, std::size_t start, std::size_t end) {
        // Holes and numbers both come in text order, so only the next hole has to be compared with
        // the number just read.
        if (next_hole_ < holes_.size() && holes_[next_hole_].offset < end) {
            // A rewritten query must read as a number of its own; were its
            // digits joined to the text around it, the value would change the
            // number read.
            if (holes_[next_hole_].offset != start || end != start + 1) return false;
            push(holes_[next_hole_++].instruction);
        } else {
            push({Code::Number, SLOT_COUNT, 0, value});
        }
        return true;
    }
    // Takes every name, because which variables exist is known only at evaluation; run() gives
    // none for a missing one.
    bool name(const std::string& upper_name) {
        if (upper_name == "LV" || upper_name == "SLV" || upper_name == "ISLV") {
            push({Code::Level});
            return true;
        }
        // The built-in is found once, while recording, but serves only as a fallback: run() asks
        // the variables first, as CombatLookup does.
        const Slot slot = builtins_ ? builtin_slot(upper_name) : SLOT_COUNT;
        push({Code::Variable, slot, static_cast<std::uint32_t>(out_.names.size())});
        out_.names.push_back(upper_name);
        return true;
    }
    void negate() { out_.code.push_back({Code::Negate}); }
    void apply(Op op) {
        out_.code.push_back({code_of(op)});
        // Two operands become one. Negate leaves the depth as it is.
        --depth_;
    }
    // The Evaluator needs a result to return, but record() only looks at whether the reading
    // succeeded.
    double result() const { return 0; }
    // A placeholder passed over would mean that its query is missing from the program.
    bool read_every_hole() const { return next_hole_ == holes_.size(); }

private:
    void push(const Instruction& instruction) {
        out_.code.push_back(instruction);
        // Keeps the largest depth seen, from which run() sizes its stack: "1+(2+(3+4))" needs 4.
        out_.depth = std::max(out_.depth, ++depth_);
    }

    PreparedFormula& out_;
    std::span<const Hole> holes_;
    bool builtins_;
    std::size_t next_hole_ = 0;
    std::size_t depth_ = 0;
};

// `out` may already hold the skill sets the holes name.
PreparedFormula record(PreparedFormula out, std::string_view text, std::span<const Hole> holes, bool builtins) {
    Recorder recorder(out, holes, builtins);
    std::size_t position = 0;
    // The message is dropped here; only success counts. The recorder writes into `out` as it
    // reads, so after a failure that holds half a program and is not returned.
    const bool read = Evaluator<CombatDialect, Recorder>(text, recorder, position).run().has_value();
    if (read && recorder.read_every_hole()) {
        out.kind = PreparedFormula::Kind::Program;
        return out;
    }
    // Without holes a text that does not read never does; with them, the
    // values in the rewritten text can change how it reads ("2 WDM()").
    PreparedFormula failed;
    // A value of -5 would turn "2 WDM()" into "2 -5", which is -3, although the placeholder form
    // "2 0" does not read. Such a text must be rewritten with its real values each time.
    failed.kind = holes.empty() ? PreparedFormula::Kind::NoValue : PreparedFormula::Kind::Rewrite;
    return failed;
}

// Does no rewriting and knows no built-ins: "WDM()" reads as the name WDM, which the caller's
// variables have to supply.
PreparedFormula prepare_plain(std::string_view expression) { return record({}, expression, {}, false); }

PreparedFormula prepare_combat(std::string_view formula) {
    PreparedFormula out;
    if (engine::text::trim(formula).empty()) return out;
    const RewritePatterns& p = rewrite_patterns();
    std::string text(formula);
    std::vector<Hole> holes;
    const auto skill_hole = [](Code code) {
        // The id is already fixed in the text; only the level behind it is left for evaluation.
        return [code](Groups g) { return std::optional<Instruction>({code, SLOT_COUNT, read_skill_id(g[1])}); };
    };
    // Stops the preparation at the first pass that fails, with the formula marked for rewriting on
    // each evaluation.
    const auto rewrite = [&](const RE2& re, auto&& hole_for) {
        if (rewrite_pass(re, text, holes, hole_for)) return true;
        out.kind = PreparedFormula::Kind::Rewrite;
        return false;
    };
    // These passes must keep the order and the conditions of normalize_with, or a prepared formula
    // could differ from its rewritten text.
    if (text.find('(') != std::string::npos) {
        if (text.find("QuerySkillLevel") != std::string::npos) {
            if (!rewrite(*p.query_skill_ex, skill_hole(Code::EffectiveSkillLevel))) return out;
            if (!rewrite(*p.query_skill, skill_hole(Code::BaseSkillLevel))) return out;
        }
        if (text.find("GetMaxValue") != std::string::npos) {
            const bool ok = rewrite(*p.get_max_value, [&](Groups g) {
                // An instruction has room for one index, so the four ids go into a side table and
                // the index points there.
                out.skill_sets.push_back(max_value_ids(g));
                const auto index = static_cast<std::uint32_t>(out.skill_sets.size() - 1);
                return std::optional<Instruction>({Code::MaxEffectiveSkillLevel, SLOT_COUNT, index});
            });
            if (!ok) return out;
        }
        const bool ok = rewrite(*p.variable_function, [](Groups g) -> std::optional<Instruction> {
            const Slot slot = builtin_slot(engine::text::ascii_upper(g[1]));
            // Keeps the call in the text, where the grammar reads it as a variable that the extras
            // may supply.
            if (slot == SLOT_COUNT) return std::nullopt;
            return Instruction{Code::Builtin, slot};
        });
        if (!ok) return out;
    }
    return record(std::move(out), text, holes, true);
}

// What a program reads besides its own numbers.
struct Scope {
    double level;
    const NutVariables& variables;       // upper-cased names
    // Null for plain expressions, whose programs hold no skill or built-in instructions.
    const CombatFormulaContext* context;  // skill levels and built-ins, in combat formulas
};

std::optional<double> run(const PreparedFormula& formula, const Scope& scope) {
    // Recording has measured the depth, so the stack is sized once and needs no checks while
    // running. Up to 32 operands fit in the local array without an allocation; a deeper formula
    // uses the heap.
    std::array<double, 32> local{};
    std::vector<double> heap;
    double* stack = local.data();
    if (formula.depth > local.size()) {
        heap.resize(formula.depth);
        stack = heap.data();
    }
    std::size_t top = 0;
    // After the decrement the right operand is at `top` and the left one just below, where the
    // result replaces it.
    const auto binary = [&](auto fn) {
        --top;
        stack[top - 1] = fn(stack[top - 1], stack[top]);
    };
    for (const Instruction& in : formula.code) {
        switch (in.code) {
            case Code::Number: stack[top++] = in.number; break;
            case Code::Level: stack[top++] = scope.level; break;
            case Code::Variable: {
                if (!scope.variables.empty()) {
                    auto it = scope.variables.find(formula.names[in.index]);
                    if (it != scope.variables.end()) {
                        stack[top++] = it->second;
                        break;
                    }
                }
                // One missing name leaves the whole formula without a value, even if its term
                // would be multiplied by 0.
                if (in.slot == SLOT_COUNT || scope.context == nullptr) return std::nullopt;
                stack[top++] = builtin_value_of(*scope.context, in.slot);
                break;
            }
            // Skill and built-in instructions come only from prepare_combat, whose programs are
            // run with a context, so the pointer is not null here.
            case Code::BaseSkillLevel: stack[top++] = get_base_skill_level(*scope.context, in.index); break;
            case Code::EffectiveSkillLevel:
                stack[top++] = get_effective_skill_level(*scope.context, in.index);
                break;
            case Code::MaxEffectiveSkillLevel:
                stack[top++] = get_max_effective_skill_level(*scope.context, formula.skill_sets[in.index]);
                break;
            case Code::Builtin: stack[top++] = builtin_value_of(*scope.context, in.slot); break;
            case Code::Negate: stack[top - 1] = -stack[top - 1]; break;
            case Code::Add: binary([](double a, double b) { return a + b; }); break;
            case Code::Sub: binary([](double a, double b) { return a - b; }); break;
            case Code::Mul: binary([](double a, double b) { return a * b; }); break;
            case Code::Div: binary([](double a, double b) { return CombatDialect::divide(a, b); }); break;
            // Uses combine so that a NaN is treated as in direct evaluation: the other operand
            // wins.
            case Code::Min: binary([](double a, double b) { return combine<CombatDialect>(Op::MinSecond, a, b); }); break;
            case Code::Max: binary([](double a, double b) { return combine<CombatDialect>(Op::MaxSecond, a, b); }); break;
        }
    }
    // An overflow or a division by zero ends here as none, as it does in finite_value.
    if (top != 1 || !std::isfinite(stack[0])) return std::nullopt;
    return stack[0];
}

// Prepared formulas of one thread, keyed by their text. Bounded: when the
// entries pass the budget the cache starts over; a text too long to keep is
// prepared for the one evaluation.
class PreparedCache {
public:
    // Entries are keyed by the text alone, so one cache must always be given the same `prepare`.
    // Plain and combat formulas read the same text differently and therefore need separate caches.
    template <class Use>
    std::optional<double> with(std::string_view text, PreparedFormula (*prepare)(std::string_view), Use&& use) {
        if (text.size() > MAX_CACHED_TEXT) return use(prepare(text));
        auto it = entries_.find(text);
        if (it == entries_.end()) {
            auto formula = std::make_unique<const PreparedFormula>(prepare(text));
            // Counted before the formula is moved into the map.
            const std::size_t cost = text.size() + formula->bytes();
            // Everything is dropped at once, with no record of which entries are in use most. The
            // new entry is added afterwards, whatever its own size.
            if (bytes_ + cost > BUDGET_BYTES) {
                entries_.clear();
                bytes_ = 0;
            }
            bytes_ += cost;
            it = entries_.emplace(std::string(text), std::move(formula)).first;
        }
        // `use` must not enter this cache again: an insertion could clear the map and free the
        // formula being read. The unprepared evaluators keep to this by computing directly.
        return use(*it->second);
    }

private:
    static constexpr std::size_t MAX_CACHED_TEXT = 4096;
    static constexpr std::size_t BUDGET_BYTES = std::size_t{1} << 20;

    // Being transparent, together with std::equal_to<>, it lets find() take a string_view without
    // building a std::string for each lookup.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::unique_ptr<const PreparedFormula>, TextHash, std::equal_to<>> entries_;
    std::size_t bytes_ = 0;
};

PreparedCache& plain_cache() {
    // One cache for each thread needs no lock, at the price that every thread prepares its
    // formulas itself.
    thread_local PreparedCache cache;
    return cache;
}

PreparedCache& combat_cache() {
    thread_local PreparedCache cache;
    return cache;
}

}  // namespace

// Gives the formula as text with the values filled in. The built-ins are worked out anew on each
// call.
std::string normalize_original_combat_formula(std::string_view formula, const CombatFormulaContext& context) {
    return normalize_with(formula, context, builtin_values(context));
}

std::optional<double> evaluate_nut_arithmetic_expression(std::string_view expression, double level,
                                                         NutVariables variables) {
    return plain_cache().with(expression, prepare_plain, [&](const PreparedFormula& formula) {
        // A plain text has no holes, so its kind is Program or NoValue and never Rewrite.
        if (formula.kind != PreparedFormula::Kind::Program) return std::optional<double>();
        // The variables are converted only once a program is known to exist. LV, SLV and ISLV
        // became Level instructions while recording, so `level` wins over variables with those
        // names.
        const NutVariables upper = upper_cased(std::move(variables));
        return run(formula, {level, upper, nullptr});
    });
}

std::optional<double> evaluate_original_combat_formula(std::string_view formula, double level,
                                                       const CombatFormulaContext& context,
                                                       NutVariables extra_variables) {
    // The prepared formula depends on the text alone; level, context and extras enter only here,
    // so one entry serves every character.
    return combat_cache().with(formula, prepare_combat, [&](const PreparedFormula& prepared) {
        switch (prepared.kind) {
            case PreparedFormula::Kind::Program: {
                const NutVariables extras = upper_cased(std::move(extra_variables));
                return run(prepared, {level, extras, &context});
            }
            case PreparedFormula::Kind::Rewrite:
                // Works from the original text, not from the partly rewritten one, which the
                // preparation has discarded.
                return detail::evaluate_original_combat_formula_unprepared(formula, level, context,
                                                                           std::move(extra_variables));
            case PreparedFormula::Kind::NoValue: break;
        }
        return std::optional<double>();
    });
}

namespace detail {

// Reads the text anew on each call and keeps nothing, with the same rules as the cached version.
std::optional<double> evaluate_nut_arithmetic_expression_unprepared(std::string_view expression, double level,
                                                                    NutVariables variables) {
    // Upper-case first so the level names win over any spelling of them.
    variables = upper_cased(std::move(variables));
    for (const char* name : {"ISLV", "LV", "SLV"}) variables.insert_or_assign(name, level);
    return finite_value(expression, TableLookup<NutVariables>{variables});
}

std::optional<double> evaluate_original_combat_formula_unprepared(std::string_view formula, double level,
                                                                  const CombatFormulaContext& context,
                                                                  NutVariables extra_variables) {
    if (engine::text::trim(formula).empty()) return std::nullopt;
    // Worked out once and used twice, for the calls replaced in the text and for the bare names
    // the grammar reads afterwards.
    const BuiltinValues builtins = builtin_values(context);
    const std::string normalized = normalize_with(formula, context, builtins);
    NutVariables extras;
    // Folds the keys with upper_key, the same mapping that upper_cased uses, so both routes find
    // the same extras.
    for (auto& [key, value] : extra_variables) extras.insert_or_assign(upper_key(key), value);
    return finite_value(normalized, CombatLookup{level, extras, builtins});
}

}  // namespace detail

}  // namespace yeln_domain::combat::formulas
