/*
 * Builds a lower-cased list of terms without duplicates, longest first, skipping blank lines and
 * those starting with #.
 */
#include "yeln_content/forbidden_terms.hpp"

#include <algorithm>
#include <set>

#include "engine/core/text.hpp"
#include "engine/unicode/unicode.hpp"
#include "yeln_content/detail/lines.hpp"

namespace yeln_content::forbidden_terms {

std::expected<std::vector<std::string>, ContentError> parse_forbidden_terms(std::string_view text) {
    std::set<std::string> unique;
    detail::for_each_line(text, [&](std::string_view raw) {
        const std::string_view line = engine::text::trim(raw);
        if (!line.empty() && line.front() != '#') unique.insert(engine::unicode::to_lower(line));
        return true;
    });
    std::vector<std::string> terms(unique.begin(), unique.end());
    // The set yields sorted terms and the stable sort keeps that order among equal byte lengths,
    // so the result is repeatable.
    std::ranges::stable_sort(terms, [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return terms;
}

}  // namespace yeln_content::forbidden_terms
