#pragma once
// Texture names a tree file embeds as plain text, and the ordered candidate
// lists of its branch, frond and leaf textures.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_dds/dds.hpp>

namespace yeln_durizirir::spt_textures {

// One loaded tree texture: where it was read and its RGBA mip chain.
struct DurizIrirTexture {
    std::string path;
    yeln_dds::DecodedDdsMipChain image;
};

struct SptTextureMetadata {
    std::vector<std::string> embedded;  // logical paths, each once, in order of appearance
    std::optional<std::string> bark;
    std::optional<std::string> diffuse;
};

SptTextureMetadata parse_spt_texture_metadata(std::span<const std::uint8_t> payload,
                                              std::string_view tree_name);
// The matched text's last component, in the tree folder, upper-cased.
std::optional<std::string> to_logical_texture_path(std::string_view matched);
std::string path_file_name(std::string_view path);
std::vector<std::string> dedupe_paths(std::vector<std::string> paths);

std::vector<std::string> branch_texture_candidates(const SptTextureMetadata& metadata,
                                                   std::string_view tree_name);
std::vector<std::string> frond_texture_candidates(const SptTextureMetadata& metadata,
                                                  std::string_view tree_name);
std::vector<std::string> leaf_texture_candidates(const SptTextureMetadata& metadata,
                                                 std::string_view tree_name);

}  // namespace yeln_durizirir::spt_textures
