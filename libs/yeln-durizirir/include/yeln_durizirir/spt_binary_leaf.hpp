#pragma once
// Byte-level test of a tree file's leaf-texture section: whether some leaf
// texture is drawn as a mesh. Never reads past the payload; a section cut
// short ends its scan.

#include <cstdint>
#include <span>

namespace yeln_durizirir::spt_binary_leaf {

bool has_mesh_leaf_textures(std::span<const std::uint8_t> payload);

}  // namespace yeln_durizirir::spt_binary_leaf
