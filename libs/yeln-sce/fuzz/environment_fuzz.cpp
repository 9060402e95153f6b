// Both environment block searches and their merge, over the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_sce/scene_environment.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    using namespace yeln_sce::scene_environment;
    auto merged = merge_scene_environment_blocks(find_sc2_environment_block(bytes), find_sce_environment_block(bytes));
    if (merged)
        for (const auto& r : merged->records) (void)classify_layer(r.token);
    return 0;
}
