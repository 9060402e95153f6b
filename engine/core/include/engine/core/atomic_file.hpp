#pragma once
// Per-user files are written to a temporary file beside the target and renamed
// over it, so a crash mid-write never leaves a half-written settings file.

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <cstdint>

namespace engine {

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::span<const std::uint8_t> bytes);
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view text);

// Reads a whole file; the error is the system's reason text.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

}  // namespace engine
