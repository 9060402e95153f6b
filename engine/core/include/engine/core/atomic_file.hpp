#pragma once
// Per-user files are written to a temporary file beside the target and renamed
// over it, so a crash mid-write never leaves a half-written settings file.
// A target that is a symbolic link is rewritten in place through the link, so
// the file it names keeps its place; anything else that is not a plain file
// is never replaced.

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <cstdint>
#include <cstddef>

namespace engine {

// How many backups of one broken file are kept beside it.
inline constexpr std::size_t KEPT_BACKUPS = 5;

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::span<const std::uint8_t> bytes);
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view text);

// Reads a whole regular file of at most 64 MiB (see user_file.hpp); the error
// is the reason text. Never throws: a directory, a FIFO or a device is an
// error like a missing file.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

// The path with every symbolic link at its end followed (relative links are
// taken from the link's folder); the path itself when it is no link.
std::filesystem::path follow_links(const std::filesystem::path& path);

// Keeps a per-user file that could not be read or parsed as a backup beside
// it, so defaults can take its place without losing the player's data: the
// first as "<name>.bad", later ones as "<name>.bad.1", "<name>.bad.2", … past
// the highest number there, never over anything; of the plain-file backups the
// newest KEPT_BACKUPS stay. The file is moved there, except that a symbolic
// link's target is copied (link and target stay; the next save rewrites the
// target through the link), and only when it is a regular file. Returns the
// backup's path.
std::expected<std::filesystem::path, std::string> keep_as_bad(const std::filesystem::path& path);

}  // namespace engine
