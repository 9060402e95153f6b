#pragma once
// Per-user files are written to a temporary file beside the target and renamed
// over it, so a crash mid-write never leaves a half-written settings file.
// A target that is a symbolic link has its final target replaced, never the
// link itself.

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

// Reads a whole file; the error is the system's reason text. Never throws: a
// directory or a failing device is an error like a missing file.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

// The path with every symbolic link at its end followed (relative links are
// taken from the link's folder); the path itself when it is no link.
std::filesystem::path follow_links(const std::filesystem::path& path);

// Moves a per-user file that could not be read or parsed aside as
// "<name>.bad" (replacing an older one), so defaults can take its place
// without losing the player's data. Returns the new path.
std::expected<std::filesystem::path, std::string> keep_as_bad(const std::filesystem::path& path);

}  // namespace engine
