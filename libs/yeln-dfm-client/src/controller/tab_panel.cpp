/*
 * Switches tabbed pages by showing the controls whose tag equals the pressed button's tag and
 * hiding their siblings. Pages are either tagged panels directly under the form or controls
 * sharing a component id at any depth, and the mail form has its own pair of page groups. The tick
 * picks the scheme from the component id and form name. Tab buttons are updated only after the
 * pages accepted the tag, so the pressed button and the visible page stay in step.
 */
#include "yeln_dfm_client/controller/tab_panel.hpp"

#include "engine/app/schedule.hpp"

#include <algorithm>

#include "engine/core/text.hpp"

namespace yeln_dfm_client::controller::tab_panel {

namespace {

// The mail pages are told apart by component id, 21 for page 0 and 41 for page 1, whereas
// elsewhere pages share one id and differ by tag.
constexpr std::uint32_t MAIL_TAB = 1, MAIL_PAGE_0 = 21, MAIL_PAGE_1 = 41;
constexpr std::uint32_t PANEL_TAB = 10, PANEL_TAB_ALT = 100, PAGE_TAB = 20, PAGE = 30;

// Entities without a node are skipped, and the node is written only when the display really
// changes.
void set_shown(engine::Entity e, bool shown, TabQueries& q) {
    auto node = q.nodes.get(e);
    if (!node) return;
    const auto display = shown ? engine::Display::Flex : engine::Display::None;
    if ((*node)->display != display) node->write().display = display;
}

// A control without a tag equals no page number and is hidden along with the others.
void show_only(const std::vector<TaggedControl>& group, std::uint32_t tag, TabQueries& q) {
    for (const auto& [entity, control_tag] : group) set_shown(entity, control_tag == tag, q);
}

// Compares the ending exactly, including case, which is why the caller strips both spellings.
std::string_view strip_suffix(std::string_view name, std::string_view suffix) {
    if (name.ends_with(suffix)) name.remove_suffix(suffix.size());
    return name;
}

}  // namespace

std::vector<engine::Entity> collect_form_control_entities_by_component_id(engine::Entity form,
                                                                         std::uint32_t component_id,
                                                                         const TabQueries& q) {
    std::vector<engine::Entity> found;
    for (const auto& [entity, tag] : collect_form_controls_by_component_id(form, component_id, q))
        found.push_back(entity);
    return found;
}

// Walks the whole tree below the form and returns the matches with their tags, which may be empty.
// The form entity itself is not tested. Because of the stack the result is not in strict tree
// order, so callers should rely on tags rather than positions.
std::vector<TaggedControl> collect_form_controls_by_component_id(engine::Entity form, std::uint32_t component_id,
                                                                 const TabQueries& q) {
    std::vector<TaggedControl> found;
    std::vector<engine::Entity> stack{form};
    // Bounded by the entity count: a cycle cannot occur in the hierarchy,
    // and the explicit stack keeps deep forms off the call stack.
    while (!stack.empty()) {
        const engine::Entity at = stack.back();
        stack.pop_back();
        const auto* children = q.children.get(at).value_or(nullptr);
        if (!children) continue;
        for (engine::Entity child : *children) {
            if (auto item = q.controls.get(child)) {
                const auto& [control, owner] = *item;
                // The owner check leaves out controls that sit below this form in the tree but
                // belong to another one.
                if (control.component_id == component_id && owner.form_root == form)
                    found.emplace_back(child, control.tag);
            }
            // Pushed whether or not it matched or is a control at all, so matches below plain
            // entities are found too.
            stack.push_back(child);
        }
    }
    return found;
}

// Looks one level down only, so panels nested inside a page are not mistaken for pages themselves.
std::vector<std::pair<engine::Entity, std::uint32_t>> collect_direct_child_tagged_panels(engine::Entity form,
                                                                                       const TabQueries& q) {
    std::vector<std::pair<engine::Entity, std::uint32_t>> panels;
    const auto* children = q.children.get(form).value_or(nullptr);
    if (!children) return panels;
    for (engine::Entity child : *children) {
        auto item = q.controls.get(child);
        if (!item) continue;
        const auto& [control, owner] = *item;
        if (owner.form_root != form || !control.tag || !engine::text::ascii_iequals(control.class_name, "GUIPANEL"))
            continue;
        panels.emplace_back(child, *control.tag);
    }
    return panels;
}

// Puts down the buttons with this tag and releases the others in the group; a button without a tag
// is released.
void update_tab_button_selection_by_component(engine::Entity form, std::uint32_t tag, std::uint32_t component_id,
                                              TabQueries& q) {
    for (const auto& [entity, control_tag] : collect_form_controls_by_component_id(form, component_id, q)) {
        auto button = q.buttons.get(entity);
        if (!button) continue;
        const bool down = control_tag == tag;
        if ((*button)->down != down) button->write().down = down;
    }
}

void sync_component_pages(engine::Entity form, std::uint32_t tag, std::uint32_t component_id, TabQueries& q) {
    show_only(collect_form_controls_by_component_id(form, component_id, q), tag, q);
}

bool handle_component_page_activation(engine::Entity form, std::uint32_t tag, std::uint32_t page_component_id,
                                      bool select_buttons, std::uint32_t button_component_id, TabQueries& q) {
    const auto pages = collect_form_controls_by_component_id(form, page_component_id, q);
    // Checked before anything is hidden: a tag without a page would otherwise leave the form
    // blank.
    if (std::ranges::none_of(pages, [&](const TaggedControl& p) { return p.second == tag; })) return false;
    show_only(pages, tag, q);
    if (select_buttons) update_tab_button_selection_by_component(form, tag, button_component_id, q);
    return true;
}

bool handle_tagged_root_panel_activation(engine::Entity form, std::uint32_t tag, TabQueries& q) {
    const auto panels = collect_direct_child_tagged_panels(form, q);
    // A single panel is no set of tabs, and an unknown tag would hide them all; in both cases
    // nothing is touched.
    if (panels.size() < 2 || std::ranges::none_of(panels, [&](const auto& p) { return p.second == tag; }))
        return false;
    for (const auto& [entity, panel_tag] : panels) set_shown(entity, panel_tag == tag, q);
    return true;
}

bool sync_mail_pages(engine::Entity form, std::uint32_t page, TabQueries& q) {
    // The tag comes straight from the pressed button, and there are just pages 0 and 1.
    if (page > 1) return false;
    const auto first = collect_form_control_entities_by_component_id(form, MAIL_PAGE_0, q);
    const auto second = collect_form_control_entities_by_component_id(form, MAIL_PAGE_1, q);
    for (engine::Entity e : first) set_shown(e, page == 0, q);
    for (engine::Entity e : second) set_shown(e, page == 1, q);
    // Whatever pages exist have been shown or hidden by now, but false tells the caller that the
    // form is not complete yet. The buttons are then left alone.
    if (first.empty() || second.empty()) return false;
    update_tab_button_selection_by_component(form, page, MAIL_TAB, q);
    return true;
}

// Opens each mail form on page 0 once; forms that already carry the marker are left out by the
// query.
void initialize_mail_tabs(
    engine::Commands commands,
    engine::Query<engine::Entity, const form::lifecycle::DfmFormRoot&, engine::Without<DfmMailTabsInitialized>> roots,
    TabQueries q) {
    for (auto [entity, root] : roots) {
        if (!engine::text::ascii_iequals(root.form_name, "FORMMAIL.DFM")) continue;
        // The marker is added only on success, so a form whose pages are not all there is tried
        // again on a later run.
        if (sync_mail_pages(entity, 0, q)) commands.entity(entity).insert(DfmMailTabsInitialized{});
    }
}

void tick_tab_panel_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                               engine::Query<const form::lifecycle::DfmFormRoot&> roots,
                               engine::ResMutOpt<equipment::DfmEquipState> equip, TabQueries q) {
    for (const auto& activation : activations.read()) {
        if (!activation.tag) continue;
        const std::uint32_t tag = *activation.tag;
        const auto* root = roots.get(activation.owner).value_or(nullptr);
        // Mail comes first and ends the handling here even if the page was refused, so its tabs do
        // not reach the general rules below.
        if (root && engine::text::ascii_iequals(root->form_name, "FORMMAIL.DFM") &&
            activation.component_id == MAIL_TAB) {
            sync_mail_pages(activation.owner, tag, q);
            continue;
        }
        if (!activation.component_id) continue;
        const std::uint32_t id = *activation.component_id;
        if (id == PANEL_TAB || id == PANEL_TAB_ALT) {
            // Removes either spelling of the ending, so "FormPet.DFM" and "FormPet" are treated
            // alike.
            const std::string_view name = strip_suffix(strip_suffix(activation.form_name, ".DFM"), ".dfm");
            // The pet form switches its first three panels itself.
            if (engine::text::ascii_iequals(name, "FORMPET") && id == PANEL_TAB && tag >= 1 && tag <= 3) continue;
            if (engine::text::ascii_iequals(name, "FORMSPCTRL") && id == PANEL_TAB_ALT) continue;
            // The buttons change only if the panels did; a press that matches no panel leaves the
            // old tab selected.
            if (handle_tagged_root_panel_activation(activation.owner, tag, q))
                update_tab_button_selection_by_component(activation.owner, tag, id, q);
        } else if (id == PAGE_TAB) {
            // A button with component id 20 shows the control with id 30 and the same tag. On the
            // equipment form the page is also stored in the shared state, if that resource exists.
            if (handle_component_page_activation(activation.owner, tag, PAGE, true, PAGE_TAB, q) &&
                engine::text::ascii_iequals(activation.form_name, "FORMEQUIP") && equip) {
                if (equip->page != tag) equip.write().page = tag;
            }
        }
    }
}

// Inserts no resource of its own. The equipment state is an optional parameter of the tick, so
// tabs on other forms work without it.
void plugin(engine::App& app) {
    // A freshly opened mail form has its tabs before the controller sees it.
    app.add_systems(engine::Update, engine::system(initialize_mail_tabs).before(tick_tab_panel_controller));
    app.add_systems(engine::Update, tick_tab_panel_controller);
}

}  // namespace yeln_dfm_client::controller::tab_panel
