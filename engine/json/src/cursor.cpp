/*
 * Reads JSON values straight from a text, moving pos_ past each one as it is accepted. scalar()
 * picks the reader from the first byte, number() and string_at_large() do the close checking, and
 * skip() passes over a value of any shape by recursing through skip_container(). A false return
 * means the value is not accepted here: it is malformed, or a rare form left to the document
 * reader. pos_ may have moved by then, so the same read cannot simply be tried again. Strings come
 * back as views, of the text or of unescaped_, and are not owned by the receiver.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/json/record.hpp"

namespace engine::json::detail {

namespace {

// Bytes a string's plain run stops at: the quote, the escape, control
// characters and the lead of a multi-byte sequence.
constexpr auto STOPS = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = true;
    for (int c = 0x80; c < 0x100; ++c) t[static_cast<std::size_t>(c)] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
}();

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the well-formed UTF-8 sequence at `s[i]` (a byte >= 0x80), or 0.
std::size_t utf8_length(std::string_view s, std::size_t i) {
    // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the end
    // of the text fails the same tests as a malformed one.
    const auto at = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    const unsigned c0 = at(0);
    const auto cont = [](unsigned c) { return c >= 0x80 && c <= 0xBF; };
    if (c0 < 0xC2) return 0;
    if (c0 < 0xE0) return cont(at(1)) ? 2 : 0;
    if (c0 < 0xF0) {
        const unsigned c1 = at(1);
        // After 0xE0 a second byte below 0xA0 would be overlong, and after 0xED one above 0x9F
        // would encode a surrogate (U+D800 to U+DFFF).
        const bool ok1 = c0 == 0xE0 ? (c1 >= 0xA0 && c1 <= 0xBF) : c0 == 0xED ? (c1 >= 0x80 && c1 <= 0x9F) : cont(c1);
        return ok1 && cont(at(2)) ? 3 : 0;
    }
    if (c0 < 0xF5) {
        const unsigned c1 = at(1);
        // 0xF0 needs at least 0x90 to reach U+10000, and 0xF4 at most 0x8F to stay within
        // U+10FFFF.
        const bool ok1 = c0 == 0xF0 ? (c1 >= 0x90 && c1 <= 0xBF) : c0 == 0xF4 ? (c1 >= 0x80 && c1 <= 0x8F) : cont(c1);
        return ok1 && cont(at(2)) && cont(at(3)) ? 4 : 0;
    }
    return 0;
}

// Each of these is an exact double; 1e23 would not be. An index must stay within 0 to 22, which
// number() ensures before each use.
constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Cursor::Cursor(std::string_view text, bool from_text)
    : text_(text), usable_(text.size() < std::numeric_limits<std::uint32_t>::max()), ctx_(from_text) {}

namespace {
// The first byte at or after `i` that ends a string's plain run: a quote, a
// backslash, a control character or a multi-byte lead; or the end.
std::size_t plain_end(std::string_view t, std::size_t i) {
    const std::size_t n = t.size();
#if defined(__SSE2__)
    // Sixteen bytes at a time: taken as signed, a byte below 0x20 is either
    // a control character or a multi-byte lead.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + i));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                          _mm_cmplt_epi8(v, space));
        // One bit for each byte, the lowest for the first: a lone quote at offset 5 gives 0x20,
        // whose trailing zero count is 5. The mask is tested for zero first because __builtin_ctz
        // is undefined there.
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < n && !STOPS[static_cast<unsigned char>(t[i])]) ++i;
    return i;
}
}  // namespace

// Expects the cursor on an opening quote and leaves it after the closing one. A view into
// unescaped_ holds only until the next string with an escape is read, so a caller that needs it
// longer must copy it. When the string turns out bad, pos_ stays just after the opening quote.
bool Cursor::string_at_large(std::string_view& out) {
    if (peek() != '"') return false;
    const std::size_t begin = ++pos_;
    const std::size_t n = text_.size();
    std::size_t i = plain_end(text_, begin);
    if (i < n && text_[i] == '"') {
        out = text_.substr(begin, i - begin);
        pos_ = i + 1;
        return true;
    }
    // Escapes or multi-byte sequences: checked, and unescaped into our room.
    bool escaped = false;
    std::size_t plain = begin;  // start of the run not yet copied
    while (i < n) {
        const auto c = static_cast<unsigned char>(text_[i]);
        if (c == '"') break;
        if (c < 0x20) return false;
        if (c >= 0x80) {
            // The sequence is only checked here; its bytes stay in the pending run that begins at
            // plain, so a string without escapes still needs no copy.
            const std::size_t len = utf8_length(text_, i);
            if (len == 0) return false;
            i = plain_end(text_, i + len);
            continue;
        }
        // A backslash.
        if (!escaped) unescaped_.clear();
        escaped = true;
        // Flushes the run before the escape. For ab\ncd this appends ab, the switch leads to the
        // newline being added, and cd is appended after the loop from the new plain.
        unescaped_.append(text_.data() + plain, i - plain);
        if (i + 1 >= n) return false;
        const char e = text_[i + 1];
        char plain_char = 0;
        switch (e) {
            case '"': plain_char = '"'; break;
            case '\\': plain_char = '\\'; break;
            case '/': plain_char = '/'; break;
            case 'b': plain_char = '\b'; break;
            case 'f': plain_char = '\f'; break;
            case 'n': plain_char = '\n'; break;
            case 'r': plain_char = '\r'; break;
            case 't': plain_char = '\t'; break;
            case 'u': {
                if (i + 6 > n) return false;
                std::uint32_t cp = 0;
                for (std::size_t k = 2; k < 6; ++k) {
                    const int h = hex(text_[i + k]);
                    if (h < 0) return false;
                    cp = cp * 16 + static_cast<std::uint32_t>(h);
                }
                // Surrogates, paired or not, are left to the document reader.
                if (cp >= 0xD800 && cp <= 0xDFFF) return false;
                if (cp < 0x80) {
                    unescaped_.push_back(static_cast<char>(cp));
                } else if (cp < 0x800) {
                    unescaped_.push_back(static_cast<char>(0xC0 | (cp >> 6)));
                    unescaped_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
                } else {
                    unescaped_.push_back(static_cast<char>(0xE0 | (cp >> 12)));
                    unescaped_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                    unescaped_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
                }
                plain = i + 6;
                i = plain_end(text_, plain);
                continue;
            }
            default: return false;
        }
        unescaped_.push_back(plain_char);
        plain = i + 2;
        i = plain_end(text_, plain);
    }
    if (i >= n) return false;
    pos_ = i + 1;
    if (!escaped) {
        out = text_.substr(begin, i - begin);
        return true;
    }
    unescaped_.append(text_.data() + plain, i - plain);
    out = unescaped_;
    return true;
}

// Tries a short path for common numbers, then a general one that gathers up to 19 digits and a
// power of ten. Integers come out as Int, or UInt above the int64 range, and numbers with a point
// or exponent as Double. Minus zero in any form, and values out of range, return false.
bool Cursor::number(Node& out) {
    const char first = peek();
    if (first != '-' && !is_digit(first)) return false;
    const std::size_t begin = pos_;
    const std::size_t n = text_.size();
    {
        // Most numbers on the wire are short integers or short decimals
        // without an exponent: read those first, the decimals as the general
        // path below reads them (two exact operands, one rounding).
        std::size_t k = pos_ + (first == '-' ? 1 : 0);
        if (k < n && is_digit(text_[k]) && (text_[k] != '0' || (k + 1 < n && text_[k + 1] == '.'))) {
            const std::size_t digits_begin = k;
            std::int64_t v = text_[k++] - '0';
            // At most 18 digits in all, counting the one already taken, so v stays below 10^18 and
            // cannot overflow.
            const std::size_t stop = std::min(n, k + 17);
            while (k < stop && is_digit(text_[k])) v = v * 10 + (text_[k++] - '0');
            const auto ends = [&](std::size_t at) {
                return at == n || (!is_digit(text_[at]) && text_[at] != '.' && text_[at] != 'e' && text_[at] != 'E');
            };
            const auto found = [&](std::size_t end, Kind kind) {
                pos_ = end;
                out = Node{};
                out.kind = kind;
                out.next = 1;
            };
            if (text_[digits_begin] != '0' && ends(k)) {
                found(k, Kind::Int);
                out.v.i = first == '-' ? -v : v;
                return true;
            }
            if (k + 1 < n && text_[k] == '.' && is_digit(text_[k + 1])) {
                const std::size_t int_digits = k - digits_begin;
                std::size_t f = k + 1;
                // Limits integer and fraction digits together to 15, which keeps v below 2^53 and
                // so exact as a double. With 15 or more integer digits no fraction digit is taken,
                // and the general path reads the number.
                const std::size_t f_stop = std::min(n, f + (int_digits < 15 ? 15 - int_digits : 0));
                while (f < f_stop && is_digit(text_[f])) v = v * 10 + (text_[f++] - '0');
                if (f > k + 1 && ends(f) && !(first == '-' && v == 0)) {
                    const auto m = static_cast<double>(v);
                    // 12.75 has v = 1275 and two fraction digits, giving 1275 / 100.
                    const double d = m / POW10[f - (k + 1)];
                    found(f, Kind::Double);
                    out.v.d = first == '-' ? -d : d;
                    return true;
                }
            }
        }
    }
    std::size_t i = pos_;
    const bool negative = text_[i] == '-';
    if (negative) ++i;
    if (i >= n || !is_digit(text_[i])) return false;
    std::uint64_t mantissa = 0;
    int digits = 0;       // significant digits (after leading zeros)
    int scale = 0;        // power of ten to apply to the mantissa
    if (text_[i] == '0') {
        ++i;
    } else {
        for (; i < n && is_digit(text_[i]); ++i) {
            // Nineteen digits fit in 64 bits. Later ones are dropped from the mantissa but still
            // counted, so the exact calculation below is not used for them.
            if (digits < 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(text_[i] - '0');
            else ++scale;
            ++digits;
        }
    }
    bool integer = true;
    if (i < n && text_[i] == '.') {
        integer = false;
        ++i;
        if (i >= n || !is_digit(text_[i])) return false;
        for (; i < n && is_digit(text_[i]); ++i) {
            // Zeros before the first significant digit only move the scale: 0.0025 ends with
            // mantissa 25 and scale -4.
            if (digits == 0 && text_[i] == '0') {
                --scale;
                continue;
            }
            if (digits < 19) {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(text_[i] - '0');
                --scale;
            }
            ++digits;
        }
    }
    if (i < n && (text_[i] == 'e' || text_[i] == 'E')) {
        integer = false;
        ++i;
        bool minus = false;
        if (i < n && (text_[i] == '+' || text_[i] == '-')) minus = text_[i++] == '-';
        if (i >= n || !is_digit(text_[i])) return false;
        int exponent = 0;
        for (; i < n && is_digit(text_[i]); ++i) {
            // Stops growing once it reaches 100000, so a very long exponent cannot overflow the
            // int; such a scale is far outside the exact range anyway.
            if (exponent < 100000) exponent = exponent * 10 + (text_[i] - '0');
        }
        scale += minus ? -exponent : exponent;
    }
    pos_ = i;
    out = Node{};
    out.next = 1;
    if (integer) {
        // As the parser: int64 when it fits, else uint64 when it fits; a
        // larger one (a double there), and minus zero, are left to the
        // document reader.
        if (negative && mantissa == 0) return false;
        // Up to 18 digits fit an int64 straight from the mantissa; longer integers are read again
        // by from_chars, which reports overflow.
        if (digits > 18) {
            const char* first = text_.data() + begin;
            const char* last = text_.data() + i;
            if (negative) {
                std::int64_t v = 0;
                const auto r = std::from_chars(first, last, v);
                if (r.ec != std::errc{} || r.ptr != last) return false;
                out.kind = Kind::Int;
                out.v.i = v;
                return true;
            }
            std::uint64_t v = 0;
            const auto r = std::from_chars(first, last, v);
            if (r.ec != std::errc{} || r.ptr != last) return false;
            // Int is preferred whenever it fits: 9223372036854775807 is Int, 9223372036854775808
            // is UInt.
            if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                out.kind = Kind::Int;
                out.v.i = static_cast<std::int64_t>(v);
            } else {
                out.kind = Kind::UInt;
                out.v.u = v;
            }
            return true;
        }
        out.kind = Kind::Int;
        out.v.i = negative ? -static_cast<std::int64_t>(mantissa) : static_cast<std::int64_t>(mantissa);
        return true;
    }
    if (negative && mantissa == 0) return false;
    double d = 0;
    if (digits <= 15 && scale >= -22 && scale <= 22) {
        // Both operands exact: one correctly rounded operation.
        const auto m = static_cast<double>(mantissa);
        d = scale >= 0 ? m * POW10[scale] : m / POW10[-scale];
        if (negative) d = -d;
    } else {
        const auto r = std::from_chars(text_.data() + begin, text_.data() + i, d);
        if (r.ec != std::errc{} || r.ptr != text_.data() + i || !std::isfinite(d)) return false;
    }
    out.kind = Kind::Double;
    out.v.d = d;
    return true;
}

bool Cursor::scalar(Node& out) {
    const char c = peek();
    if (c == '"') {
        std::string_view s;
        if (!string(s)) return false;
        out = Node{};
        out.kind = Kind::String;
        out.next = 1;
        // Marks v.text as a pointer, as the document builder does for borrowed strings. The node
        // holds no copy, so the bytes must outlive it.
        out.boolean = true;
        out.v.text = s.data();
        out.length = static_cast<std::uint32_t>(s.size());
        return true;
    }
    if (c == '-' || is_digit(c)) return number(out);
    const auto literal = [&](std::string_view word) {
        if (!same_text(text_.substr(pos_, word.size()), word)) return false;
        pos_ += word.size();
        return true;
    };
    out = Node{};
    out.next = 1;
    if (c == 't' && literal("true")) {
        out.kind = Kind::Bool;
        out.boolean = true;
        return true;
    }
    if (c == 'f' && literal("false")) {
        out.kind = Kind::Bool;
        return true;
    }
    if (c == 'n' && literal("null")) {
        out.kind = Kind::Null;
        return true;
    }
    return false;
}

// Checks the members or elements while passing over them. The close is tried right after the
// opening, so that an empty container needs no value.
bool Cursor::skip_container(char open_char, char close_char) {
    if (!open(open_char)) return false;
    if (close(close_char)) return true;
    for (;;) {
        if (open_char == '{') {
            std::string_view key_text;
            if (!key(key_text)) return false;
        }
        if (!skip()) return false;
        const int more = next(close_char);
        // A positive result goes round for another member or element, zero ends the container with
        // success, and a negative one is a failure.
        if (more <= 0) return more == 0;
    }
}

// Containers recurse once per level; other values go through scalar(), so a skipped value is
// checked as strictly as one that is kept.
bool Cursor::skip() {
    const char c = peek();
    if (c == '{') return skip_container('{', '}');
    if (c == '[') return skip_container('[', ']');
    Node ignored;
    return scalar(ignored);
}

}  // namespace engine::json::detail
