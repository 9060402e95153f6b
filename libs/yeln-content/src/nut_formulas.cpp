/*
 * Pulls formulas out of script source as text: for a named function it maps switch case numbers to
 * the expression a case returns or assigns. The function body is cut out by counting braces,
 * comments are stripped, the rest is split at its case labels, and a pattern is run on each case
 * body. When the case also declares a local and limits it with an `if`, the two are folded into
 * one min or max call. Nothing is evaluated, so results stay text.
 */
#include "yeln_content/nut_formulas.hpp"

#include <memory>
#include <unordered_map>

#include "engine/core/text.hpp"
#include "yeln_content/detail/regex.hpp"

namespace yeln_content::nut_formulas {

namespace {

bool is_word_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the Unicode white space run at `pos`.
std::size_t white_space_run(std::string_view text, std::size_t pos) {
    // The result counts bytes, not characters, so callers can add it straight to an offset. A
    // failed decode or the end of the text stops the run, and 0 means there is no white space at
    // `pos`.
    std::size_t end = pos;
    while (end < text.size()) {
        std::size_t next = end;
        auto cp = engine::text::decode_utf8(text, next);
        if (!cp || !engine::text::is_unicode_whitespace(*cp)) break;
        end = next;
    }
    return end - pos;
}

bool is_plain_name(std::string_view text) {
    if (text.empty() || is_ascii_digit(text.front())) return false;
    for (char c : text) {
        if (!is_word_byte(c)) return false;
    }
    return true;
}

struct Label {
    bool matched = false;
    std::size_t end = 0;                 // byte offset right after the label
    std::optional<std::uint32_t> number;  // none for "default" or an oversized number
};

// "case\s+(\d+)\s*:" or "default\s*:" anchored at `pos`.
Label match_label(std::string_view text, std::size_t pos) {
    // Offsets refer to the full text, not to `rest`. For `case 12 : x` at position 0 the digits
    // sit at 5 and 6 and the colon at 8, giving end 9 and number 12.
    std::string_view rest = text.substr(pos);
    if (rest.starts_with("case")) {
        std::size_t i = pos + 4;
        const std::size_t ws = white_space_run(text, i);
        if (ws == 0) return {};
        i += ws;
        const std::size_t digits_start = i;
        while (i < text.size() && is_ascii_digit(text[i])) ++i;
        // A label without a literal number, such as `case MAX:`, is no match, so its text stays in
        // the body of the case before it.
        if (i == digits_start) return {};
        const std::string_view digits = text.substr(digits_start, i - digits_start);
        i += white_space_run(text, i);
        if (i >= text.size() || text[i] != ':') return {};
        Label label{true, i + 1, std::nullopt};
        // 4294967296 does not fit 32 bits, but the label still counts as matched, so the caller
        // closes the previous case there.
        if (auto n = engine::text::parse_int_exact<std::uint32_t>(digits)) label.number = *n;
        return label;
    }
    if (rest.starts_with("default")) {
        std::size_t i = pos + 7;
        i += white_space_run(text, i);
        if (i >= text.size() || text[i] != ':') return {};
        return Label{true, i + 1, std::nullopt};
    }
    return {};
}

std::string trimmed(std::string_view text) { return std::string(engine::text::trim(text)); }

// The two clamping patterns built around one local's name.
struct ClampPatterns {
    std::unique_ptr<RE2> assignment;
    std::unique_ptr<RE2> early_return;
};

std::string clamp_call(std::string_view comparison, std::string_view initial, std::string_view value) {
    // A value replaced for being too large has an upper bound, so `>` and `>=` give min and the
    // rest give max. `>`, `lv*2` and `100` become `min(lv*2,100)`.
    const bool upper_bound = comparison.starts_with('>');
    std::string out = upper_bound ? "min(" : "max(";
    out.append(initial);
    out += ',';
    out.append(value);
    out += ')';
    return out;
}

}  // namespace

std::string strip_nut_comments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Comment marks inside a string are copied as text, and quotes inside a block comment are
    // ignored because the block branch runs first.
    bool in_string = false;
    bool in_block = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (in_block) {
            if (c == '*' && i + 1 < text.size() && next == '/') {
                in_block = false;
                ++i;
            }
            continue;
        }
        if (c == '"') {
            in_string = !in_string;
            out += c;
            continue;
        }
        if (!in_string && c == '/' && i + 1 < text.size()) {
            if (next == '*') {
                in_block = true;
                ++i;
                continue;
            }
            if (next == '/') {
                const auto feed = text.find('\n', i);
                // A line comment without a line feed after it runs to the end of the text, so
                // there is nothing left to copy.
                if (feed == std::string_view::npos) break;
                i = feed - 1;  // the feed itself is copied next round
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string extract_nut_function_source(std::string_view source, std::string_view function_name) {
    const auto header = detail::compile("\\bfunction\\s+" + detail::escape(function_name) + "\\s*\\(");
    const auto groups = detail::first_match(*header, source);
    if (groups.empty()) return {};
    // The match groups are views into `source`, which is why subtracting the pointers gives a byte
    // offset.
    const std::size_t after = static_cast<std::size_t>(groups[0].data() - source.data()) + groups[0].size();
    const std::size_t open = source.find('{', after);
    if (open == std::string_view::npos) return {};
    // The scan starts on the opening brace, so depth is at least 1 before the first decrement and
    // the unsigned count cannot wrap.
    std::size_t depth = 0;
    for (std::size_t i = open; i < source.size(); ++i) {
        if (source[i] == '{') {
            ++depth;
        } else if (source[i] == '}') {
            if (--depth == 0) return std::string(source.substr(open + 1, i - open - 1));
        }
    }
    // With no matching closing brace, everything after the opening one is returned.
    return std::string(source.substr(open + 1));
}

CaseList parse_switch_cases(std::string_view text) {
    CaseList cases;
    // Signed, so a stray closing brace gives -1 instead of wrapping to a huge depth.
    long long depth = 0;
    bool open = false;
    std::uint32_t number = 0;
    std::size_t body_start = 0;
    // Safe to call with no case open: it then adds nothing. A body runs from just after its label
    // to `end`.
    auto close_case = [&](std::size_t end) {
        if (open) cases.emplace_back(number, std::string(text.substr(body_start, end - body_start)));
        open = false;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '{') {
            ++depth;
            ++i;
            continue;
        }
        if (c == '}') {
            --depth;
            if (depth == 0) close_case(i);
            ++i;
            continue;
        }
        const bool char_start = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // Depth 1 is directly inside the switch braces, so labels of a nested switch stay part of
        // the outer body. The look at the previous byte keeps `showcase 3:` from being read as a
        // label.
        if (depth == 1 && char_start && (i == 0 || !is_word_byte(text[i - 1]))) {
            const Label label = match_label(text, i);
            if (label.matched) {
                close_case(i);
                // `default` and oversized numbers end the previous case but open none, so their
                // bodies are dropped.
                if (label.number) {
                    open = true;
                    number = *label.number;
                    body_start = label.end;
                }
                i = label.end;
                continue;
            }
        }
        ++i;
    }
    return cases;
}

ExpressionMap parse_nut_function_case_expressions(std::string_view source, std::string_view function_name,
                                                  const RE2& expression_pattern) {
    static const auto local_pattern =
        detail::compile("\\blocal\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*([^;]+);");
    const std::string body = extract_nut_function_source(source, function_name);
    const std::string stripped = strip_nut_comments(body);
    ExpressionMap expressions;
    // Scripts reuse a handful of local names; build their patterns once per call.
    std::unordered_map<std::string, ClampPatterns> clamp_patterns;
    for (const auto& [case_number, case_body] : parse_switch_cases(stripped)) {
        const auto found = detail::first_match(expression_pattern, case_body);
        // In `case 1: case 2: return 5;` case 1 has a blank body and gets no entry; only case 2
        // maps to 5.
        if (found.size() < 2) continue;
        const std::string expr = trimmed(found[1]);
        const auto local = detail::first_match(*local_pattern, case_body);
        if (local.size() < 3) {
            expressions[case_number] = expr;
            continue;
        }
        const std::string name(local[1]);
        const std::string initial = trimmed(local[2]);
        // The patterns depend only on the local's name, so they are compiled the first time that
        // name turns up.
        auto [it, inserted] = clamp_patterns.try_emplace(name);
        if (inserted) {
            const std::string v = detail::escape(name);
            // Group 1 is the comparison, 2 the limit and 3, added below, the replacement value.
            // The limit cannot contain a closing parenthesis, so `if (x > f(y))` is not folded.
            const std::string head = "\\bif\\s*\\(\\s*" + v + "\\s*(>=|>|<=|<)\\s*([^)]+?)\\s*\\)\\s*\\{\\s*";
            it->second.assignment = detail::compile(head + v + "\\s*=\\s*([^;]+);");
            it->second.early_return =
                detail::compile(head + "return\\s+([^;]+);\\s*\\}\\s*return\\s+" + v + "\\s*;");
        }
        std::string result = expr;
        bool folded = false;
        // `local x = lv*2; if (x > 100) { x = 100; } return x;` yields `x` as the expression and
        // is folded to `min(lv*2,100)`.
        if (is_plain_name(expr) && expr == name) {
            const auto m = detail::first_match(*it->second.assignment, case_body);
            if (m.size() >= 4) {
                result = clamp_call(m[1], initial, engine::text::trim(m[3]));
                folded = true;
            }
        }
        // In `if (x > 100) { return 100; } return x;` the first return gives `100`, not the
        // local's name, so this form is tried whatever the expression was.
        if (!folded) {
            const auto m = detail::first_match(*it->second.early_return, case_body);
            if (m.size() >= 4) result = clamp_call(m[1], initial, engine::text::trim(m[3]));
        }
        // A case number that occurs twice keeps its last result.
        expressions[case_number] = std::move(result);
    }
    return expressions;
}

ExpressionMap parse_nut_function_return_expressions(std::string_view source, std::string_view function_name) {
    static const auto return_pattern = detail::compile("\\breturn\\s+([^;]+);");
    return parse_nut_function_case_expressions(source, function_name, *return_pattern);
}

ExpressionMap parse_nut_function_assignment_expressions(std::string_view source, std::string_view function_name,
                                                        std::string_view variable_name) {
    // Compiled on each call because it depends on the variable's name, which is escaped so that it
    // matches literally.
    const auto pattern = detail::compile("\\b" + detail::escape(variable_name) + "\\s*=\\s*([^;]+);");
    return parse_nut_function_case_expressions(source, function_name, *pattern);
}

}  // namespace yeln_content::nut_formulas
