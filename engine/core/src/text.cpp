/*
 * Decodes, checks and repairs UTF-8, trims and case-folds text, and converts between text and
 * numbers. decode_utf8 is the base of the validator, the lossy copier and the Unicode trims: it
 * moves the caller's position itself, and the loops rely on that to make progress. Float parsing
 * comes in two strictness levels: the plain parsers accept what std::from_chars accepts plus a
 * leading plus sign, while the exact ones check the grammar first and return an error text. The
 * trims return views into their input, which must outlive them.
 */
#include "engine/core/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace engine::text {

// Success moves pos past the whole sequence, a malformed one moves it by a single byte so that
// decoding can resume at the next byte, and at the end of the text pos stays put. Example: E4 B8
// AD starts with cp = 4, then becomes 0x138, then 0x4E2D.
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& pos) {
    if (pos >= s.size()) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length; anything lower is an overlong form.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return std::nullopt;
    }
    // Written as a subtraction from the size because pos is already known to be below it, so
    // nothing can wrap.
    if (s.size() - pos < static_cast<std::size_t>(len)) {
        ++pos;
        return std::nullopt;
    }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return std::nullopt;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Length and continuation bits alone do not make a sequence valid. C0 AF decodes to 0x2F,
    // below the minimum 0x80, ED A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000,
    // past the last code point.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return std::nullopt;
    }
    pos += static_cast<std::size_t>(len);
    return cp;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Runs of ASCII, eight bytes at a time: most game text is ASCII.
        if (pos + 8 <= bytes.size()) {
            // memcpy allows a read from an unaligned address, and the mask tests the top bit of
            // all eight bytes, so byte order does not matter. One non-ASCII byte sends the loop to
            // the single steps below.
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + pos, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                pos += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
        } else if (!decode_utf8(bytes, pos)) {
            return false;
        }
    }
    return true;
}

void append_utf8(std::string& out, char32_t cp) {
    // Surrogates and values beyond Unicode become the replacement character, so what is appended
    // is valid UTF-8 for whatever cp comes in.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Four bits go in the lead byte and six in each follower: 0x4E2D gives E4, B8, AD.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string to_valid_utf8_lossy(std::string_view bytes) {
    std::string out;
    // Only a starting size: a bad byte grows to the three bytes of U+FFFD, so the result can be
    // longer than the input. A cut-off E4 B8 yields two replacement characters, one per byte.
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        if (auto cp = decode_utf8(bytes, pos)) {
            out.append(bytes.substr(start, pos - start));
        } else {
            append_utf8(out, 0xFFFD);
        }
    }
    return out;
}

bool is_unicode_whitespace(char32_t cp) {
    switch (cp) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
        case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

namespace {
// Takes an unsigned char so that bytes from 0x80 up do not turn negative. The range from tab to
// carriage return covers 0x09 to 0x0D.
bool ascii_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

std::string_view trim_start(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            if (!ascii_space(c)) break;
            ++pos;
            continue;
        }
        // Decoding works on a copy, since a character that turns out not to be whitespace must
        // stay in the result.
        std::size_t next = pos;
        const auto cp = decode_utf8(text, next);
        if (!cp || !is_unicode_whitespace(*cp)) break;
        pos = next;
    }
    return text.substr(pos);
}

// Looks only at the end: lines are trimmed many times each.
std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        const auto c = static_cast<unsigned char>(text[end - 1]);
        if (c < 0x80) {
            if (!ascii_space(c)) break;
            --end;
            continue;
        }
        // Back up to the lead byte of the last sequence (at most four bytes).
        std::size_t start = end - 1;
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        // The decoded sequence has to finish exactly at end. In C2 A0 80 the back-up reaches C2,
        // but decoding stops after two of the three bytes, so the stray 80 is kept and trimming
        // stops.
        std::size_t next = start;
        const auto cp = decode_utf8(text, next);
        if (!cp || next != end || !is_unicode_whitespace(*cp)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

// Unlike trim, this leaves Unicode spaces such as the no-break space in place.
std::string_view trim_ascii(std::string_view text) {
    constexpr std::string_view ws = " \t\n\r\f\v";
    const auto b = text.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    const auto e = text.find_last_not_of(ws);
    return text.substr(b, e - b + 1);
}

namespace {
// Only the 26 ASCII letters change, whatever the locale. Bytes of multi-byte sequences pass
// through, so folding keeps valid UTF-8 valid.
char lower_c(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper_c(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = lower_c(c);
    return out;
}
std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = upper_c(c);
    return out;
}
bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower_c(a[i]) != lower_c(b[i])) return false;
    }
    return true;
}
bool ascii_istarts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}
bool ascii_iends_with(std::string_view text, std::string_view suffix) {
    // The length test must come first, as the unsigned subtraction would wrap for a suffix longer
    // than the text.
    return text.size() >= suffix.size() && ascii_iequals(text.substr(text.size() - suffix.size()), suffix);
}

std::optional<double> parse_f64(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars takes a minus but no plus. Once the plus is gone, "+-1" would read as -1
        // without this test.
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Checked before the range error, because from_chars still sets ptr to the end of the matched
    // number when it is out of range. So "1e999x" is refused and not taken as infinity.
    if (ptr != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports overflow and underflow alike; tell them apart.
        const bool negative = text.front() == '-';
        std::size_t e = text.find_first_of("eE");
        bool big = true;
        if (e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-') big = false;
        if (big) return negative ? -HUGE_VAL : HUGE_VAL;
        return negative ? -0.0 : 0.0;
    }
    if (ec != std::errc{}) return std::nullopt;
    return value;
}

std::optional<float> parse_f32(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    float value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ptr != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Out of range for a float may still fit a double: 1e-50 parses there and narrows to 0.
        auto wide = parse_f64(text);
        if (!wide) return std::nullopt;
        return static_cast<float>(*wide);
    }
    if (ec != std::errc{}) return std::nullopt;
    return value;
}

std::string format_shortest(double value) {
    std::array<char, 64> buf{};
    auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    if (ec != std::errc{}) return {};
    return std::string(buf.data(), ptr);
}
// A separate overload matters: 0.1f gives "0.1", whereas widening it to double first would print
// the extra digits of the nearest float.
std::string format_shortest(float value) {
    std::array<char, 64> buf{};
    auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    if (ec != std::errc{}) return {};
    return std::string(buf.data(), ptr);
}


namespace {

// Checks the decimal float grammar by hand so that from_chars' extras
// ("nan(...)", "infinite" prefixes) are refused the same way everywhere.
enum class FloatShape { Invalid, Number, Inf, Nan };

// Expects the text without its sign. The walk consumes digits, point and exponent in order and
// accepts only if it ends at the last character, so "1.2.3" stops at the second point and is
// invalid.
FloatShape classify_float(std::string_view body) {
    if (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity")) return FloatShape::Inf;
    if (ascii_iequals(body, "nan")) return FloatShape::Nan;
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
    }
    // Digits on either side of the point are enough: ".5" and "1." pass, "." does not.
    if (digits == 0) return FloatShape::Invalid;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++exp_digits;
        if (exp_digits == 0) return FloatShape::Invalid;
    }
    return i == body.size() ? FloatShape::Number : FloatShape::Invalid;
}

// Strips the sign, classifies the rest and puts the sign back on the result. A second sign stays
// in the body and fails the grammar, which refuses "+-1". The errors are views of string literals,
// so callers may keep them.
template <class F>
std::expected<F, std::string_view> parse_float_exact(std::string_view text) {
    if (text.empty()) return std::unexpected(std::string_view("cannot parse float from empty string"));
    const bool negative = text.front() == '-';
    std::string_view body = text;
    if (body.front() == '+' || body.front() == '-') body.remove_prefix(1);
    const F sign = negative ? F(-1) : F(1);
    switch (classify_float(body)) {
        case FloatShape::Invalid:
            return std::unexpected(std::string_view("invalid float literal"));
        case FloatShape::Inf:
            return sign * std::numeric_limits<F>::infinity();
        case FloatShape::Nan:
            // copysign sets the sign bit directly, since multiplying a NaN does not reliably carry
            // the sign over.
            return std::copysign(std::numeric_limits<F>::quiet_NaN(), sign);
        case FloatShape::Number:
            break;
    }
    F value{};
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Decide overflow against underflow from the decimal exponent of the
        // leading significant digit.
        bool seen_point = false, seen_digit = false;
        // Leading zeros before the point count for nothing; those after it lower the magnitude.
        // "123.4" has int_digits 3, and "0.001" has zeros_after_point 2.
        long long int_digits = 0, zeros_after_point = 0;
        std::size_t i = 0;
        for (; i < body.size() && body[i] != 'e' && body[i] != 'E'; ++i) {
            const char c = body[i];
            if (c == '.') {
                seen_point = true;
                continue;
            }
            if (!seen_digit && c == '0') {
                if (seen_point) ++zeros_after_point;
                continue;
            }
            if (!seen_digit) seen_digit = true;
            if (!seen_point) ++int_digits;
        }
        long long exp = 0;
        if (i < body.size()) {
            exp = parse_int_saturating<long long>(body.substr(i + 1)).value_or(0);
            // The exponent may have saturated at the limits of long long; the clamp keeps lead +
            // exp from overflowing.
            exp = std::clamp<long long>(exp, -1'000'000'000'000LL, 1'000'000'000'000LL);
        }
        // For a float, "1e39" has lead 1 and exp 39, a sum of 40, so it becomes infinity. "1e-999"
        // sums to -998 and becomes zero, with the sign kept.
        const long long lead = int_digits > 0 ? int_digits : -zeros_after_point;
        const bool big = seen_digit && lead + exp > 0;
        return sign * (big ? std::numeric_limits<F>::infinity() : F(0));
    }
    if (ec != std::errc{} || ptr != body.data() + body.size())
        return std::unexpected(std::string_view("invalid float literal"));
    return sign * value;
}

}  // namespace

std::expected<double, std::string_view> parse_f64_exact(std::string_view text) {
    return parse_float_exact<double>(text);
}
std::expected<float, std::string_view> parse_f32_exact(std::string_view text) {
    return parse_float_exact<float>(text);
}

// Fixed notation keeps exponents out, so 1e21 prints as 22 digits, and the digits still read back
// to the same double.
std::string format_shortest_plain(double value) {
    // The longest fixed form of a double (denormals) is about 330 characters.
    std::array<char, 512> buf{};
    auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    if (ec != std::errc{}) return {};
    return std::string(buf.data(), ptr);
}

}  // namespace engine::text
