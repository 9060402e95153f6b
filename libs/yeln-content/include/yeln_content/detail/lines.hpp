#pragma once
// Line and column splitting shared by the text table readers.

#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "yeln_content/error.hpp"

namespace yeln_content::detail {

// Calls `fn(line)` for every line (split at line feeds, one carriage return
// before the feed removed); stops early when `fn` returns false.
template <class Fn>
void for_each_line(std::string_view text, Fn&& fn) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (!fn(line)) return;
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

// Splits at every `sep` and trims each piece of Unicode white space.
inline std::vector<std::string_view> split_trimmed(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(sep, start);
        out.push_back(engine::text::trim(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

// The comma tables (portals, experience): calls `fn(line_number, columns)` for
// every line that is neither blank nor a "#" comment, numbering every line from
// 1; `fn` returns an error to stop at, which is then returned.
template <class Fn>
std::optional<ContentError> for_each_table_row(std::string_view text, Fn&& fn) {
    std::size_t line_number = 0;
    std::optional<ContentError> failure;
    for_each_line(text, [&](std::string_view raw) {
        ++line_number;
        const std::string_view line = engine::text::trim(raw);
        if (line.empty() || line.front() == '#') return true;
        failure = fn(line_number, split_trimmed(line, ','));
        return !failure.has_value();
    });
    return failure;
}

// "Invalid {column} at line {line}: {reason}".
inline ContentError invalid_column(std::string_view column, std::size_t line_number, std::string_view reason) {
    return ContentError::invalid_value(fmt::format("Invalid {} at line {}: {}", column, line_number, reason));
}

}  // namespace yeln_content::detail
