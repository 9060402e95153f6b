#pragma once
// Text helpers shared by every library: UTF-8 checks, white-space trimming,
// ASCII case folding and locale-independent number parsing and formatting.

#include <charconv>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace engine::text {

bool is_valid_utf8(std::string_view bytes);
inline bool is_valid_utf8(std::span<const std::uint8_t> bytes) {
    return is_valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Decodes one code point at `pos` (advancing it); nullopt on a malformed sequence
// (the position then moves past one byte so callers can resynchronise).
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);
// Replaces every malformed sequence with U+FFFD.
std::string to_valid_utf8_lossy(std::string_view bytes);

// Unicode White_Space property (the same set as the standard trim of most languages).
bool is_unicode_whitespace(char32_t cp);
std::string_view trim(std::string_view text);        // Unicode white space both ends
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim_ascii(std::string_view text);  // ASCII white space only

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);
bool ascii_istarts_with(std::string_view text, std::string_view prefix);
bool ascii_iends_with(std::string_view text, std::string_view suffix);

// Whole-string integer parse: optional leading '+' or '-', decimal digits, nothing else.
template <class I>
std::optional<I> parse_int(std::string_view text) {
    static_assert(std::is_integral_v<I>);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    I value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Whole-string integer parse that clamps out-of-range values to the type's bounds
// (still nullopt for anything that is not a number).
template <class I>
std::optional<I> parse_int_saturating(std::string_view text) {
    static_assert(std::is_integral_v<I>);
    if (auto v = parse_int<I>(text)) return v;
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return negative ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max();
}

// Whole-string float parse (decimal or exponent form, "inf"/"nan" accepted as
// from_chars does); a leading '+' is allowed.
std::optional<double> parse_f64(std::string_view text);
std::optional<float> parse_f32(std::string_view text);

// Shortest text that reads back to the same value ("1", "0.1", "1e+30").
std::string format_shortest(double value);
std::string format_shortest(float value);

// Whole-string integer parse that reports why it failed, with the standard
// messages ("cannot parse integer from empty string", "invalid digit found in
// string", "number too large to fit in target type", "number too small to fit
// in target type"). An optional leading '+' (or '-' for signed types); digits
// are read left to right and the first problem met is the one reported.
template <class I>
std::expected<I, std::string_view> parse_int_exact(std::string_view text) {
    static_assert(std::is_integral_v<I>);
    if (text.empty()) return std::unexpected(std::string_view("cannot parse integer from empty string"));
    bool negative = false;
    if (text.front() == '+' || (std::is_signed_v<I> && text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
        if (text.empty()) return std::unexpected(std::string_view("invalid digit found in string"));
    }
    I value{};
    for (char c : text) {
        if (c < '0' || c > '9') return std::unexpected(std::string_view("invalid digit found in string"));
        const I digit = static_cast<I>(c - '0');
        if (negative) {
            if (value < (std::numeric_limits<I>::min() + digit) / 10)
                return std::unexpected(std::string_view("number too small to fit in target type"));
            value = static_cast<I>(value * 10 - digit);
        } else {
            if (value > (std::numeric_limits<I>::max() - digit) / 10)
                return std::unexpected(std::string_view("number too large to fit in target type"));
            value = static_cast<I>(value * 10 + digit);
        }
    }
    return value;
}

// Whole-string float parse with the standard messages ("cannot parse float
// from empty string", "invalid float literal"): optional sign, digits with an
// optional fraction and exponent ("1.5", "-3", "2e3", ".5", "1."), or "inf",
// "infinity", "nan" in any letter case. Out-of-range values become infinity or
// zero as correct rounding gives them.
std::expected<double, std::string_view> parse_f64_exact(std::string_view text);
std::expected<float, std::string_view> parse_f32_exact(std::string_view text);

// Shortest text that reads back to the same value, never in exponent form
// (60.0 gives "60", 1.15 gives "1.15", 1e21 gives "1000000000000000000000").
std::string format_shortest_plain(double value);

}  // namespace engine::text
