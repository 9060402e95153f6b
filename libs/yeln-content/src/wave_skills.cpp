/*
 * Scans tip markup with two nested regular expressions and collects skill ids, each built as
 * section number times 100 plus entry number. The outer pattern hands a section's body to the
 * inner one, which picks out its CDATA entries. An entry counts when its lower-cased text passes
 * both halves of at least one of four wording tests. A number that does not fit 32 bits drops just
 * that section or entry.
 */
#include "yeln_content/wave_skills.hpp"

#include <initializer_list>
#include <string>

#include "engine/core/text.hpp"
#include "engine/unicode/unicode.hpp"
#include "yeln_content/detail/regex.hpp"

namespace yeln_content::wave_skills {

namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> phrases) {
    for (auto phrase : phrases) {
        if (text.find(phrase) != std::string_view::npos) return true;
    }
    return false;
}

// Entry numbers are written with leading zeros ("index03"); all zeros read as 0.
std::optional<std::uint32_t> entry_number(std::string_view digits) {
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    if (digits.empty()) return 0u;
    auto v = engine::text::parse_int_exact<std::uint32_t>(digits);
    if (!v) return std::nullopt;
    return *v;
}

}  // namespace

std::unordered_set<std::uint32_t> parse_wave_skill_ids(std::string_view xml) {
    // The closing number is not compared with the opening one; the lazy group ends at the first
    // closing tag.
    const auto section = detail::compile("(?s)<sk_tip(\\d+)>(.*?)</sk_tip\\d+>");
    const auto entry = detail::compile("(?s)<index(\\d+)><!\\[CDATA\\[(.*?)\\]\\]></index\\d+>");
    // [^.]* keeps the placeholder and the word in one sentence: "%s waves" matches, "%s. Waves"
    // does not.
    const auto waves = detail::compile("(?i)%s[^.]*\\bwaves?\\b");
    const auto attacks = detail::compile("(?i)%s[^.]*\\battacks?\\b");
    const auto times = detail::compile("(?i)%s[^.]*\\btimes\\b");
    const auto strikes = detail::compile("(?i)%s[^.]*\\bstrikes?\\b");
    std::unordered_set<std::uint32_t> ids;
    detail::for_each_match(*section, xml, [&](std::span<const std::string_view> s) {
        const auto number = engine::text::parse_int_exact<std::uint32_t>(s[1]);
        if (!number) return true;
        const std::uint32_t base = *number * 100u;  // wraps like the game's 32-bit ids
        detail::for_each_match(*entry, s[2], [&](std::span<const std::string_view> e) {
            const auto index = entry_number(e[1]);
            if (!index) return true;
            // contains_any compares bytes, so its lower-case phrases need this; the patterns
            // ignore case anyway.
            const std::string tip = engine::unicode::to_lower(e[2]);
            const bool wave = RE2::PartialMatch(tip, *waves) && contains_any(tip, {"each wave", "per wave"});
            const bool attack =
                RE2::PartialMatch(tip, *attacks) && contains_any(tip, {"each attack", "attacks with a strength"});
            const bool time = RE2::PartialMatch(tip, *times) &&
                              contains_any(tip, {"each attack", "each slash", "each lunge", "each time"});
            const bool strike = RE2::PartialMatch(tip, *strikes) && contains_any(tip, {"each attack"});
            // Section 12 with index03 gives 1200 + 3 = 1203; an index of 100 or more lands in a
            // later section's range.
            if (wave || attack || time || strike) ids.insert(base + *index);
            return true;
        });
        return true;
    });
    return ids;
}

}  // namespace yeln_content::wave_skills
