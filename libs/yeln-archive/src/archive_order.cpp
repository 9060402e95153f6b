/*
 * Ranks archive names by their place in ARCHIVE_ORDER and sorts lists by that rank, so that a
 * loader walking the result meets a listed base archive before its update. Sorting goes through
 * the comparison, which looks up both names.
 */
#include "yeln_archive/archive_order.hpp"

#include <algorithm>

#include <engine/core/text.hpp>

namespace yeln_archive::archive_order {

std::optional<std::size_t> order_index(std::string_view name) {
    for (std::size_t i = 0; i < ARCHIVE_ORDER.size(); ++i) {
        if (engine::text::ascii_iequals(ARCHIVE_ORDER[i], name)) return i;
    }
    return std::nullopt;
}

std::strong_ordering compare_archive_names(std::string_view a, std::string_view b) {
    const auto ia = order_index(a);
    const auto ib = order_index(b);
    // "CTTW1.BHL" (5) sorts before "effect.bhl" (7). An unlisted name sorts after both, so when
    // loaded in this order it overrides them.
    if (ia && ib) return *ia <=> *ib;
    if (ia) return std::strong_ordering::less;
    if (ib) return std::strong_ordering::greater;
    const std::string la = engine::text::ascii_lower(a);
    const std::string lb = engine::text::ascii_lower(b);
    // std::string compares as unsigned char, shorter prefix first.
    const int c = la.compare(lb);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

void sort_archive_names(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return compare_archive_names(a, b) < 0; });
}

}  // namespace yeln_archive::archive_order
