#pragma once
// Finds the controls of a spawned form by what its form file says about
// them: the object name, or the ComponentId and Tag pair. Every call walks the
// form's tree again: all children of a node are tested before anything below
// them, and the last child's subtree is searched first.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ecs/query.hpp"
#include "engine/ecs/world.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_control_query {

using ChildrenQuery = engine::Query<const engine::Children&>;
using ControlQuery = engine::Query<const yeln_dfm_client::widget::DfmControl&>;

// Names compared ignoring ASCII letter case. The root itself is never tested.
std::optional<engine::Entity> find_control_by_name(engine::Entity root, std::string_view name,
                                                   const ChildrenQuery& children,
                                                   const ControlQuery& controls);

// Both identifiers must be present and equal.
std::optional<engine::Entity> find_control_by_component_and_tag(engine::Entity root,
                                                                std::uint32_t component_id, std::uint32_t tag,
                                                                const ChildrenQuery& children,
                                                                const ControlQuery& controls);

// Every control with the id, with its tag as stored, in search order.
std::vector<std::pair<engine::Entity, std::optional<std::uint32_t>>> find_form_controls_by_component_id(
    engine::Entity root, std::uint32_t component_id, const ChildrenQuery& children,
    const ControlQuery& controls);

}  // namespace yeln_client::dfm_control_query
