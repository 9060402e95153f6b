#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace yeln_dfm {
inline namespace close_controls {

// Whether activating this control closes its own form; the id is the
// control's ComponentId as the activation carries it.
bool is_close_control(std::optional<std::uint32_t> component_id, std::string_view control_name);

}  // namespace close_controls
}  // namespace yeln_dfm
