#pragma once
// Colours and text runs of the game masters' plain-node panels.

#include <string>
#include <utility>

#include "engine/gpu/types.hpp"
#include "engine/ui/text.hpp"

namespace yeln_client::gm_panel_text {

inline engine::gpu::Color srgb(double r, double g, double b, double a) { return {r, g, b, a}; }

inline engine::Text text_of(std::string s, float size, engine::gpu::Color color) {
    engine::Text t(std::move(s));
    t.font_size = size;
    t.color = color;
    return t;
}

}  // namespace yeln_client::gm_panel_text
