#pragma once
// The skin set table: nine source rectangles per skin image, read from the
// script-like text CONFIG\UISKINFORMIMAGESET.NUT.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "yeln_dfm/archive.hpp"

namespace yeln_dfm {
inline namespace skin_config {

inline constexpr std::string_view SKIN_CONFIG_PATH = "CONFIG\\UISKINFORMIMAGESET.NUT";

// Stored as written: negative values included.
struct DfmSkinRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const DfmSkinRect&) const = default;
};

// Normalized image key -> exactly nine rectangles, in row order.
using DfmSkinSetMap = std::unordered_map<std::string, std::vector<DfmSkinRect>>;

// Never fails: a missing or unusable file gives an empty map.
DfmSkinSetMap load_skin_config(const DfmFileSource& source);
// The same over already decoded text (comments still in it).
DfmSkinSetMap parse_skin_config_text(std::string_view text);

// File name of the path, without ".dds" (any case), fully upper-cased.
std::string normalize_skin_config_key(std::string_view path_or_key);

// The text without `suffix` when it ends with it (A-Z folded), else nothing.
std::optional<std::string_view> strip_suffix_ignore_case(std::string_view text, std::string_view suffix);

}  // namespace skin_config
}  // namespace yeln_dfm
