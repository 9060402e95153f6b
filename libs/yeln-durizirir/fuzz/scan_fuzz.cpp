// Hostile scene and tree bytes through the byte-level readers of the bridge.
#include <cstddef>
#include <cstdint>
#include <span>

#include "yeln_durizirir/procedural_cache.hpp"
#include "yeln_durizirir/sce_placement.hpp"
#include "yeln_durizirir/spt_binary_leaf.hpp"
#include "yeln_durizirir/spt_textures.hpp"

// Called once per input. The results are dropped on purpose: a reader fails here only by crashing
// or tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A view, not a copy; every reader gets the same bytes.
    const std::span<const std::uint8_t> bytes(data, size);
    (void)yeln_durizirir::sce_placement::find_sce_durizirir_blocks(bytes);
    (void)yeln_durizirir::spt_textures::parse_spt_texture_metadata(bytes, "fuzz");
    (void)yeln_durizirir::spt_binary_leaf::has_mesh_leaf_textures(bytes);
    (void)yeln_durizirir::procedural_cache::needs_procedural_geometry(bytes);
    // Zero lets libFuzzer keep the input in its corpus.
    return 0;
}
