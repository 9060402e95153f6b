/*
 * Appends JSON spellings of strings, floats and integers to a caller's string, and spreads
 * finished compact JSON over indented lines. A float passes through detail::append_float, which
 * settles non-finite values and zeros, takes the digits from std::to_chars and has layout place
 * them. The appenders only add at the end of out, so a run of calls builds up a document, and the
 * commas, colons and brackets between values are left to the caller. pretty_from_compact works on
 * the text alone, with a depth count and an in-string flag, and does not validate it.
 */
#include "engine/json/writer.hpp"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace engine::json {

// Plain bytes are copied in whole runs; a run ends at a quote, a backslash or a byte below 0x20.
// Bytes from 0x7F up pass through unchanged, so UTF-8 is neither escaped nor checked.
void append_string(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;  // start of the pending unescaped run
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // fall below 0x20 and be escaped.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out.push_back(HEX[c >> 4]);
                out.push_back(HEX[c & 0xF]);
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

namespace {

// Lays out the shortest scientific form ("d.ddde+XX") by its exponent.
void layout(std::string& out, const char* first, const char* last, int plain_min, int plain_max, bool plus) {
    std::string_view sci(first, static_cast<std::size_t>(last - first));
    bool negative = false;
    if (!sci.empty() && sci.front() == '-') {
        negative = true;
        sci.remove_prefix(1);
    }
    const auto epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos)) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = 0;
    if (epos != std::string_view::npos) {
        auto e = sci.substr(epos + 1);
        // std::from_chars refuses a leading plus but reads a minus itself.
        if (!e.empty() && e.front() == '+') e.remove_prefix(1);
        std::from_chars(e.data(), e.data() + e.size(), exponent);
    }
    if (negative) out.push_back('-');
    if (exponent >= plain_min && exponent <= plain_max) {
        if (exponent >= 0) {
            const auto int_len = static_cast<std::size_t>(exponent) + 1;
            // Too few digits to reach the point: 1e+12 has one digit and int_len 13, so twelve
            // zeros follow. The ".0" keeps the value a float when it is read back.
            if (digits.size() <= int_len) {
                out += digits;
                out.append(int_len - digits.size(), '0');
                out += ".0";
            } else {
                out.append(digits, 0, int_len);
                out.push_back('.');
                out.append(digits, int_len, std::string::npos);
            }
        } else {
            out += "0.";
            // For 1e-06 this adds five zeros, giving 0.000001; for 2.5e-01 it adds none, giving
            // 0.25.
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
        return;
    }
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1, std::string::npos);
    }
    out.push_back('e');
    if (exponent < 0) out.push_back('-');
    else if (plus) out.push_back('+');
    // Going through an int drops the padding zero of std::to_chars, so e-07 becomes e-7.
    out += std::to_string(std::abs(exponent));
}

}  // namespace

namespace detail {
template <class F>
void append_float(std::string& out, F value, int plain_min, int plain_max, bool plus) {
    // JSON has no spelling for NaN or infinity.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Both zeros compare equal to F{0}, so the sign bit has to tell them apart.
    if (value == F{0}) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    char buf[64];
    // With no precision given, this yields the fewest digits that read back to the same F, so 0.1f
    // gives 0.1 and not the digits of its double value.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    layout(out, buf, r.ptr, plain_min, plain_max, plus);
}
template void append_float<float>(std::string&, float, int, int, bool);
template void append_float<double>(std::string&, double, int, int, bool);
}  // namespace detail

// Exponents -6 to 12 are written plainly: 1e12 is 1000000000000.0, while 1e13 is 1e+13.
void append_f32(std::string& out, float value) { detail::append_float(out, value, -6, 12, true); }
void append_f64(std::string& out, double value) { detail::append_float(out, value, -6, 12, true); }

void append_u64(std::string& out, std::uint64_t value) {
    // The longest result is 20 characters, so the conversion cannot run out of room.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void append_i64(std::string& out, std::int64_t value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

std::string pretty_from_compact(std::string_view compact, int indent) {
    std::string out;
    out.reserve(compact.size() * 2);
    int depth = 0;
    bool in_string = false;
    const auto newline = [&] {
        out.push_back('\n');
        // Unmatched closing brackets can take depth below zero; without the clamp the cast would
        // turn that into an enormous count.
        out.append(static_cast<std::size_t>(std::max(depth, 0) * indent), ' ');
    };
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        if (in_string) {
            out.push_back(c);
            // The byte after a backslash is copied along with it, so an escaped quote does not end
            // the string.
            if (c == '\\' && i + 1 < compact.size()) {
                out.push_back(compact[++i]);
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                out.push_back(c);
                break;
            case '{':
            case '[':
                out.push_back(c);
                // An empty container stays on one line. Only the very next byte is looked at, so
                // the input must have no spaces between its brackets.
                if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
                    out.push_back(compact[++i]);
                } else {
                    ++depth;
                    newline();
                }
                break;
            case '}':
            case ']':
                --depth;
                newline();
                out.push_back(c);
                break;
            case ',':
                out.push_back(c);
                newline();
                break;
            case ':':
                out += ": ";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace engine::json
