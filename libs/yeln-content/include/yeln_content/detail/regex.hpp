#pragma once
// Small helpers over RE2 shared by the content and rule libraries.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <re2/re2.h>

namespace yeln_content::detail {

// Rewrites every "\s" outside a character class into the Unicode White_Space
// set, so patterns treat the same characters as white space as the trimming
// helpers do (RE2's own \s is ASCII only).
std::string unicode_whitespace_pattern(std::string_view pattern);

// Compiles a pattern (after `unicode_whitespace_pattern`); a fixed pattern
// that does not compile is a programming error and aborts.
std::unique_ptr<RE2> compile(std::string_view pattern);

// The literal as a pattern that matches exactly it (malformed UTF-8 made valid).
std::string escape(std::string_view literal);

// Calls `fn(groups)` for every non-overlapping match, leftmost first; groups[0]
// is the whole match. Stops when `fn` returns false.
template <class Fn>
void for_each_match(const RE2& re, std::string_view text, Fn&& fn) {
    const auto count = static_cast<std::size_t>(re.NumberOfCapturingGroups() + 1);
    std::vector<re2::StringPiece> pieces(count);
    std::vector<std::string_view> groups(count);
    std::size_t pos = 0;
    while (pos <= text.size()) {
        if (!re.Match(text, pos, text.size(), RE2::UNANCHORED, pieces.data(), static_cast<int>(count))) return;
        for (std::size_t i = 0; i < count; ++i) groups[i] = std::string_view(pieces[i].data(), pieces[i].size());
        if (!fn(std::span<const std::string_view>(groups))) return;
        const std::size_t start = static_cast<std::size_t>(pieces[0].data() - text.data());
        std::size_t next = start + pieces[0].size();
        if (pieces[0].empty()) {
            // Step over one whole UTF-8 character after an empty match.
            ++next;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        }
        pos = next;
    }
}

// First match: its groups (groups[0] the whole match), or an empty vector.
std::vector<std::string_view> first_match(const RE2& re, std::string_view text);

// Replaces every non-overlapping match by `fn(groups)`; text between matches is copied.
template <class Fn>
std::string replace_all(const RE2& re, std::string_view text, Fn&& fn) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for_each_match(re, text, [&](std::span<const std::string_view> groups) {
        const std::size_t start = static_cast<std::size_t>(groups[0].data() - text.data());
        out.append(text.substr(copied, start - copied));
        out.append(fn(groups));
        copied = start + groups[0].size();
        return true;
    });
    out.append(text.substr(copied));
    return out;
}

}  // namespace yeln_content::detail
