#pragma once
// The node every HUD piece is placed with: absolute, in logical pixels or
// any other length.

#include "engine/ui/node.hpp"

namespace yeln_client::hud_nodes {

inline engine::Node absolute(engine::Val left, engine::Val top, engine::Val width, engine::Val height) {
    return engine::Node{
        .position_type = engine::PositionType::Absolute, .left = left, .top = top, .width = width, .height = height};
}

inline engine::Node absolute_px(float left, float top, float width, float height) {
    return absolute(engine::px(left), engine::px(top), engine::px(width), engine::px(height));
}

}  // namespace yeln_client::hud_nodes
