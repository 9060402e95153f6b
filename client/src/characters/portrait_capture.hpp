#pragma once
// The images the portrait cameras render into, read by the faceplates and
// the preview windows.

#include <array>
#include <cstdint>

#include "engine/assets/assets.hpp"
#include "engine/render/image.hpp"

namespace yeln_client::portrait_capture {

struct PortraitRenderTarget {
    std::array<engine::Handle<engine::Image>, 7> party_portraits;
    engine::Handle<engine::Image> hero_portrait;
    engine::Handle<engine::Image> target_portrait;
    engine::Handle<engine::Image> equipment_preview;
    engine::Handle<engine::Image> second_preview;
    engine::Handle<engine::Image> selection_preview;
};

// One of the seven party-portrait cameras; `slot` is 0 to 6.
struct PartyPortraitCamera {
    std::uint32_t slot = 0;
};

}  // namespace yeln_client::portrait_capture
