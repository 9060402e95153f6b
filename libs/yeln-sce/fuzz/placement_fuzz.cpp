// Placement block search, bounds and transforms over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_sce/compact_placement.hpp>
#include <yeln_sce/object_placement.hpp>
#include <yeln_sce/placement_transform.hpp>

// Searches the bytes for a placement block, builds a transform for each placement found, and
// checks the names. The domain test runs on the raw bytes whether or not a block turned up.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto block = yeln_sce::object_placement::find_sce_object_placement_block(bytes)) {
        for (const auto& p : block->placements) {
            (void)yeln_sce::placement_transform::create_placement_transform(p, yeln_sce::SceneWorldConfig::wide());
            // The name is optional, so it is tested before being dereferenced.
            if (p.definition_name) (void)yeln_sce::compact_placement::is_compact_thing_repeat_submesh_name(*p.definition_name);
        }
    }
    (void)yeln_sce::object_placement::is_compact_placement_domain(bytes);
    return 0;
}
