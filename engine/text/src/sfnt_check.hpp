#pragma once
// The outline rasteriser reads the font tables through raw offsets and counts
// taken from the file. sfnt_problem walks every structure it could reach, the
// way it reaches it, so that only fonts whose every read stays inside its
// table are handed over.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace engine::text::detail {

// Nothing when the face starting at `fontstart` is safe to read; otherwise
// what is wrong with it, naming the table.
std::optional<std::string> sfnt_problem(std::span<const std::uint8_t> data, std::uint32_t fontstart);

}  // namespace engine::text::detail
