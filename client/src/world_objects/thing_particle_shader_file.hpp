#pragma once
// The particle shader under assets/shaders/, compiled into the client.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace yeln_client::thing_particle_shader_file {

std::optional<std::span<const std::uint8_t>> embedded_file(std::string_view name);
std::vector<std::string_view> embedded_file_names();

}  // namespace yeln_client::thing_particle_shader_file
