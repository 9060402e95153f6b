#include "engine/ui/ui.hpp"

namespace engine::detail {
void build_ui_draw(App&) {}
}  // namespace engine::detail
