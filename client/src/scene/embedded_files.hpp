#pragma once
// Files compiled into the client (the pictures under assets/).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace yeln_client::embedded_files {

std::optional<std::span<const std::uint8_t>> embedded_file(std::string_view name);
std::vector<std::string_view> embedded_file_names();

}  // namespace yeln_client::embedded_files
