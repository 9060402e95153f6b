#pragma once

// Compact JSON output: no white space between tokens.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::json {

// A JSON string: only '"', '\\' and the control characters are escaped;
// everything else, the solidus and non-ASCII included, is copied as it is.
void append_string(std::string& out, std::string_view text);
// The shortest text that reads back as the same float: plain notation for
// decimal exponents -6 to 12 ("0.25", "1.0", "1000000000000.0"), otherwise
// "1.5e-7" / "1e+13"; NaN and the infinities as null.
void append_f32(std::string& out, float value);
// The same layout for doubles.
void append_f64(std::string& out, double value);
void append_u64(std::string& out, std::uint64_t value);
void append_i64(std::string& out, std::int64_t value);
namespace detail {
// Shortest round-trip digits, plain notation for decimal exponents in
// [plain_min, plain_max], else d.ddde±X ("+" only when `plus`).
template <class F>
void append_float(std::string& out, F value, int plain_min, int plain_max, bool plus);
}  // namespace detail

// Re-lays compact JSON (as the writers here produce it) one member or
// element per line, indented by `indent` spaces a level, a space after each
// colon; empty objects and arrays stay "{}" and "[]". Strings are copied untouched.
std::string pretty_from_compact(std::string_view compact, int indent = 2);

inline void append_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

}  // namespace engine::json
