#include "engine/ui/ui.hpp"

namespace engine::detail {
void build_ui_picking(App&) {}
}  // namespace engine::detail
