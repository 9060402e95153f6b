// Hostile tree files through the whole decode: the runtime's geometry
// flattened by the shim, then checked and copied by the client side. Every
// index handed out must lie inside its part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include <engine/log/log.hpp>

#include "yeln_durizirir/ffi.hpp"

namespace {

void check(const yeln_durizirir::ffi::SdkMeshPart& p) {
    const std::size_t n = p.positions.size() / 3;
    for (const std::uint32_t i : p.indices)
        if (i >= n) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::log::set_filter(engine::log::Filter(engine::log::Level::Warn));
        return true;
    }();
    (void)quiet;
    const auto tree = yeln_durizirir::ffi::decode_spt(std::span(data, size), "fuzz");
    if (!tree) return 0;
    check(tree->branches);
    check(tree->fronds);
    check(tree->leaves);
    const std::size_t cards = tree->card_leaves.card_centers.size() / 3;
    for (const std::uint32_t i : tree->card_leaves.card_indices)
        if (i >= cards) std::abort();
    return 0;
}
