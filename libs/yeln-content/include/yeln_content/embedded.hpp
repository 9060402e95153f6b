#pragma once
// The documents compiled into the library.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace yeln_content::embedded {

std::optional<std::span<const std::uint8_t>> embedded_file(std::string_view name);
std::vector<std::string_view> embedded_file_names();

// The named document as text; empty when it is not embedded.
std::string_view embedded_text(std::string_view name);

}  // namespace yeln_content::embedded
