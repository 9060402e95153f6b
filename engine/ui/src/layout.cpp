#include "engine/ui/ui.hpp"

namespace engine {
void update_ui_layout(World&) {}
namespace detail {
void build_ui_layout(App&) {}
}  // namespace detail
}  // namespace engine
