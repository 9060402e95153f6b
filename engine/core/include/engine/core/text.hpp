#pragma once
// Text helpers shared by every library: UTF-8 checks, white-space trimming,
// ASCII case folding and locale-independent number parsing and formatting.

#include <charconv>
#include <cstdint>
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

}  // namespace engine::text
