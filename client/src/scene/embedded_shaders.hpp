#pragma once
// The shader sources under assets/shaders/, compiled into the client.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace yeln_client::embedded_shaders {

std::optional<std::span<const std::uint8_t>> embedded_file(std::string_view name);
std::vector<std::string_view> embedded_file_names();

}  // namespace yeln_client::embedded_shaders
