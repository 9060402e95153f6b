/*
 * Widens \s to Unicode white space, compiles patterns with RE2 and hands back match groups as
 * views. Literal text goes through escape before it is joined into a pattern for compile.
 */
#include "yeln_content/detail/regex.hpp"

#include <cstdio>
#include <cstdlib>

#include "engine/core/text.hpp"

namespace yeln_content::detail {

namespace {
// Holds the class members without brackets; the doubled backslashes leave the escapes for RE2 to
// read.
constexpr std::string_view WHITE_SPACE_SET =
    "\\t\\n\\x0B\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}";
}

// Copies each backslash pair whole, so \[ does not open a class and the s in \\s is not taken for
// \s. Inside a class \s stays as written, since a bracketed set cannot be put there.
std::string unicode_whitespace_pattern(std::string_view pattern) {
    std::string out;
    out.reserve(pattern.size() + 64);
    bool in_class = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            const char n = pattern[i + 1];
            if (n == 's' && !in_class) {
                out += '[';
                out += WHITE_SPACE_SET;
                out += ']';
            } else {
                out += c;
                out += n;
            }
            ++i;
            continue;
        }
        if (c == '[') in_class = true;
        else if (c == ']') in_class = false;
        out += c;
    }
    return out;
}

std::unique_ptr<RE2> compile(std::string_view pattern) {
    RE2::Options options;
    options.set_log_errors(false);
    // Skill and script texts can be several megabytes; give the DFA room.
    options.set_max_mem(64 << 20);
    auto re = std::make_unique<RE2>(unicode_whitespace_pattern(pattern), options);
    // A bad pattern ends the process, so the returned pointer is never null and callers use it
    // unchecked.
    if (!re->ok()) {
        std::fprintf(stderr, "pattern does not compile: %s\n", re->error().c_str());
        std::abort();
    }
    return re;
}

std::string escape(std::string_view literal) {
    // Patterns are UTF-8: a stray byte would make the pattern fail to compile,
    // so malformed input is made valid first (it could never match anyway).
    if (!engine::text::is_valid_utf8(literal)) return RE2::QuoteMeta(engine::text::to_valid_utf8_lossy(literal));
    return RE2::QuoteMeta(literal);
}

std::vector<std::string_view> first_match(const RE2& re, std::string_view text) {
    const auto count = static_cast<std::size_t>(re.NumberOfCapturingGroups() + 1);
    std::vector<re2::StringPiece> pieces(count);
    // Group 0 is the whole match, so an empty result can only mean no match. The views point into
    // text, which must outlive them.
    if (!re.Match(text, 0, text.size(), RE2::UNANCHORED, pieces.data(), static_cast<int>(count))) return {};
    std::vector<std::string_view> groups(count);
    for (std::size_t i = 0; i < count; ++i) groups[i] = std::string_view(pieces[i].data(), pieces[i].size());
    return groups;
}

}  // namespace yeln_content::detail
