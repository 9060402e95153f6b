#pragma once
// The one game window's logical size, for screens that place overlays
// against it; nothing when there is no window or more than one.

#include <cstddef>
#include <optional>

#include <glm/vec2.hpp>

#include "engine/ecs/query.hpp"
#include "engine/window/window.hpp"

namespace yeln_client::single_window {

using Windows = engine::Query<const engine::Window&>;

inline std::optional<glm::vec2> logical_size(const Windows& windows) {
    std::optional<glm::vec2> size;
    std::size_t count = 0;
    for (const auto& w : windows) {
        ++count;
        size = glm::vec2(w.physical_width(), w.physical_height()) / w.scale_factor();
    }
    return count == 1 ? size : std::nullopt;
}

}  // namespace yeln_client::single_window
