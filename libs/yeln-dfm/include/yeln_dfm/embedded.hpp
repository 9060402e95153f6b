#pragma once
// Data files built into the program: the language bundles used when the
// archives lack a language file, and the universal localization table.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace yeln_dfm::embedded {

std::optional<std::span<const std::uint8_t>> embedded_file(std::string_view name);
std::vector<std::string_view> embedded_file_names();

inline constexpr std::string_view UNIVERSAL_LOCALIZATION_FILE = "universal_localization.json";

}  // namespace yeln_dfm::embedded
