#pragma once
// Places the forms spawned outside the toggle flow (the HUD and the loading
// screen) on the real window from their design placement and the player's
// saved positions, once at start and again after every resize.

#include <optional>
#include <string_view>

#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "yeln_dfm/form_placement.hpp"
#include "yeln_dfm_client/form/layout_preferences.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_dfm_client::form::placement {

// On a form root once its first placement is done.
struct DfmInitialHudPlacementApplied {};

// The hotkey bars keep this strip free at the window's bottom.
inline constexpr float HOTKEY_BAR_BOTTOM_MARGIN = 11.0f;

// The form's design placement on a window of (width, height) logical pixels:
// absolute, its design size, tied to the edge or centre the placement names.
void apply_design_placement(engine::Node& node, const yeln_dfm::DfmFormPlacement& placement,
                            float window_width, float window_height);

// The node of a form placed on a window of (width, height) logical pixels.
engine::Node placed_form_node(engine::Node node, std::string_view form_name,
                              const yeln_dfm::DfmFormPlacement& placement,
                              std::optional<layout_preferences::DfmNormalizedPosition> saved,
                              float window_width, float window_height);

void apply_initial_form_placement(
    engine::Commands commands,
    engine::Query<engine::Entity, const lifecycle::DfmFormRoot&, engine::Mut<engine::Node>,
                  engine::Without<DfmInitialHudPlacementApplied>>
        roots,
    engine::Res<lifecycle::DfmFormRegistry> registry,
    engine::Res<layout_preferences::DfmUiLayoutPreferences> preferences,
    engine::Query<const engine::Window&> windows);

void reposition_forms_on_resize(
    engine::MessageReader<engine::WindowResized> resized,
    engine::Query<engine::Entity, const lifecycle::DfmFormRoot&, engine::Mut<engine::Node>> roots,
    engine::Res<lifecycle::DfmFormRegistry> registry,
    engine::Res<layout_preferences::DfmUiLayoutPreferences> preferences);

}  // namespace yeln_dfm_client::form::placement
