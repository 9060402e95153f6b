/*
 * Looks up entities below a form root with one shared tree walk; the three lookups differ only in
 * the test they hand to it. The two single lookups end the walk at the first match, while the
 * listing refuses each control so that the whole tree is covered. Nothing is stored between calls.
 */
#include "forms/dfm_control_query.hpp"

#include "engine/core/text.hpp"

namespace yeln_client::dfm_control_query {

namespace {

using yeln_dfm_client::widget::DfmControl;

// Calls `visit` on each control in search order until it returns true.
template <class Visit>
std::optional<engine::Entity> search(engine::Entity root, const ChildrenQuery& children,
                                     const ControlQuery& controls, Visit&& visit) {
    std::vector<engine::Entity> stack{root};
    while (!stack.empty()) {
        const engine::Entity entity = stack.back();
        stack.pop_back();
        // An entity without a child list is a leaf; the walk goes on with what is left on the
        // stack.
        const engine::Children* list = children.get(entity).value_or(nullptr);
        if (list == nullptr) continue;
        for (const engine::Entity child : *list) {
            if (const DfmControl* control = controls.get(child).value_or(nullptr);
                control && visit(child, *control)) {
                return child;
            }
            // Children that carry no DfmControl are pushed too, so controls nested under plain
            // layout nodes are still reached.
            stack.push_back(child);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<engine::Entity> find_control_by_name(engine::Entity root, std::string_view name,
                                                   const ChildrenQuery& children,
                                                   const ControlQuery& controls) {
    const std::string wanted = engine::text::ascii_upper(name);
    return search(root, children, controls, [&](engine::Entity, const DfmControl& control) {
        return engine::text::ascii_upper(control.name) == wanted;
    });
}

std::optional<engine::Entity> find_control_by_component_and_tag(engine::Entity root,
                                                                std::uint32_t component_id, std::uint32_t tag,
                                                                const ChildrenQuery& children,
                                                                const ControlQuery& controls) {
    return search(root, children, controls, [&](engine::Entity, const DfmControl& control) {
        // An empty optional never equals a number, so a control without a tag does not match even
        // tag 0.
        return control.component_id == component_id && control.tag == tag;
    });
}

std::vector<std::pair<engine::Entity, std::optional<std::uint32_t>>> find_form_controls_by_component_id(
    engine::Entity root, std::uint32_t component_id, const ChildrenQuery& children,
    const ControlQuery& controls) {
    std::vector<std::pair<engine::Entity, std::optional<std::uint32_t>>> found;
    // The visitor's false keeps the walk going to the end, so the search result is always empty
    // and is dropped.
    search(root, children, controls, [&](engine::Entity entity, const DfmControl& control) {
        if (control.component_id == component_id) found.emplace_back(entity, control.tag);
        return false;
    });
    return found;
}

}  // namespace yeln_client::dfm_control_query
