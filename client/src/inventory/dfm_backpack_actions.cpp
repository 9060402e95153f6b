/*
 * Carries out what the player does to backpack icons with the mouse: dragging to move, equip,
 * forge or delete, and right-clicking to use. The drag state links the systems: a drop that no
 * form takes leaves a pending delete in it, which the confirmation system turns into a question in
 * the shared message box and, on a yes, a request. Changes go to the server as messages; the
 * backpack contents are only read here. Most steps edit a copy of a resource and store it with
 * set_if_neq, so that change detection sees real changes only. Leaving the session clears the
 * drag, the question and their visuals.
 */
#include "inventory/dfm_backpack_actions.hpp"

#include <algorithm>
#include <array>

#include "engine/core/text.hpp"
#include "engine/ui/image.hpp"
#include "forms/dfm_caption_util.hpp"

namespace yeln_client::dfm_backpack_ui {

namespace {

namespace c2s = yeln_protocol::client_to_server;
namespace dialog = yeln_dfm_client::controller::dialog;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;

// Ties a control on the equipment form to the slot key it stands for. The keys are compared as
// text with those in contains_rules and with "weapon", so the spelling must agree in each place.
struct PanelKey {
    std::string_view panel;
    std::string_view slot_key;
};
// Panel names are in upper case because equipment_panel_slot_key upper-cases the control's name
// before comparing; a lower-case entry would never match.
constexpr std::array<PanelKey, 10> EQUIPMENT_PANELS{{{"PANELHANDR", "weapon"},
                                                     {"PANELARMOR", "armor"},
                                                     {"PANELHELMET", "helmet"},
                                                     {"PANELGLOVE", "gloves"},
                                                     {"PANELBOOT", "boots"},
                                                     {"PANELBELT", "belt"},
                                                     {"PANELCLOAK", "cape"},
                                                     {"PANELKNEEL", "knee_left"},
                                                     {"PANELKNEER", "knee_right"},
                                                     {"PANELHANDL", "shield"}}};

// These are matched whole, not as parts of a longer type, which is why "bow" and "long bow" both
// stand here. Entries must be lower case, as the type is lowered before the search.
constexpr std::array<std::string_view, 14> WEAPON_TYPES{
    "long sword",    "magic wand", "magic sword",   "cleric's hammer", "cleric hammer",  "axe",
    "long bow",      "bow",        "gathering pick", "lance",           "gathering axe", "gathering tool",
    "skinning knife", "gathering gloves"};

// If a type contains one of the words, the item may go to any of the keys.
struct ContainsRule {
    std::vector<std::string_view> words;
    std::vector<std::string_view> keys;
};

// Order matters, since the first rule with a matching word wins. The table is built once, and its
// views point at string literals, so keys copied out of it stay valid.
const std::vector<ContainsRule>& contains_rules() {
    static const std::vector<ContainsRule> rules{
        {{"knee guard"}, {"knee_left", "knee_right"}},
        {{"light plate", "armor", "armour", "robe"}, {"armor"}},
        {{"helmet", "helm"}, {"helmet"}},
        {{"glove"}, {"gloves"}},
        {{"boot"}, {"boots"}},
        {{"belt"}, {"belt"}},
        {{"cape", "cloak"}, {"cape"}},
        {{"shield"}, {"shield"}},
    };
    return rules;
}

c2s::ClientToServer message(c2s::ClientPayload payload) { return c2s::ClientToServer{std::move(payload)}; }

// An entity that is not a form root gives an empty name. The result is a view into the form's own
// name, so it is for use at once, not for keeping.
std::string_view owner_form(const DragQueries& q, engine::Entity root) {
    const auto item = q.roots.get(root);
    return item ? std::string_view(std::get<1>(*item).form_name) : std::string_view();
}

// The shown form drawn topmost under the pointer: a drop belongs to it
// alone, never to a window it covers. With `pages_only`, the topmost
// backpack page.
std::optional<engine::Entity> topmost_form_at_pointer(const DragQueries& q, bool pages_only = false) {
    std::optional<engine::Entity> top;
    std::uint32_t top_stack = 0;
    for (auto [root, form, node, computed] : q.roots) {
        // Hidden forms and forms without a computed layout cannot take a drop.
        if (node.display == engine::Display::None || !computed) continue;
        if (pages_only && !is_backpack_page(form.form_name)) continue;
        if (!q.hits.under_pointer(root)) continue;
        // The higher stack index wins: with forms at 12 and 30 under the pointer, 30 is returned
        // whichever comes first in the query. On equal indices the later one replaces the earlier.
        if (top && computed->stack_index < top_stack) continue;
        top = root;
        top_stack = computed->stack_index;
    }
    return top;
}

// The slot control under the pointer on the topmost form, with its drop slot.
std::optional<std::pair<engine::Entity, std::uint32_t>> hovered_slot(const DragQueries& q) {
    const auto top = topmost_form_at_pointer(q);
    if (!top) return std::nullopt;
    for (auto [entity, control, owner] : q.controls) {
        // Requiring the topmost form as owner keeps a slot of a covered window from taking the
        // drop, although the pointer is inside its box too.
        if (control.component_id != SLOT_COMPONENT_ID || !control.tag || owner.form_root != *top) continue;
        if (!q.hits.under_pointer(entity)) continue;
        if (const auto slot = drop_slot_index_for(owner_form(q, owner.form_root), *control.tag))
            return std::pair{entity, *slot};
    }
    return std::nullopt;
}

// The 40 pixel square is centred on the cursor: at (300, 200) its corner is (280, 180). The drag
// system subtracts the same 20 when it moves the preview, so both must change together or the
// picture jumps after its first frame.
engine::Entity spawn_preview(engine::Commands& commands, glm::vec2 logical, const engine::Handle<engine::Image>& image) {
    // Above every form band, and invisible to the pointer so the slots below still see it.
    return commands
        .spawn(DfmBackpackDragPreview{},
               engine::Node{.position_type = engine::PositionType::Absolute,
                            .left = engine::px(logical.x - 20.0f),
                            .top = engine::px(logical.y - 20.0f),
                            .width = engine::px(40.0f),
                            .height = engine::px(40.0f)},
               engine::ImageNode(image), engine::Pickable::ignore(), engine::ZIndex{10000},
               engine::GlobalZIndex{yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z})
        .id();
}

// The handle is cleared with the despawn so that a second call does nothing instead of despawning
// the entity again.
void despawn_preview(engine::Commands& commands, DfmBackpackDragState& drag) {
    if (drag.preview) commands.entity(*drag.preview).despawn();
    drag.preview.reset();
}

// A drop away from every backpack slot, on the topmost form under the
// pointer: an equipment panel, the forge, a page's body, else outside.
void drop_elsewhere(const DragQueries& q, const std::pair<std::string, std::uint32_t>& dragged,
                    const DfmBackpackState& backpack, DfmBackpackDragState& drag,
                    engine::ResMut<dfm_forging_ui::ForgingUiState>& forging, BackpackRequests& out) {
    const auto top = topmost_form_at_pointer(q);
    const std::string_view top_form = top ? owner_form(q, *top) : std::string_view();
    if (engine::text::ascii_iequals(top_form, EQUIPMENT_FORM)) {
        for (auto [entity, control, owner] : q.controls) {
            if (owner.form_root != *top || !q.hits.under_pointer(entity)) continue;
            const auto panel_key = equipment_panel_slot_key(control.name);
            if (!panel_key) continue;
            const auto found = backpack.items.find(dragged.second);
            // The item may have left its slot during the drag, or may not be equipment at all;
            // either way the drop on a panel ends without a request and without a delete question.
            if (found == backpack.items.end() || !found->second.equipment) return;
            const auto keys = equipment_slot_keys(found->second.equipment->equipment_type);
            // The panel must be one the item's type allows: a knee guard passes on either knee
            // panel, a helmet on neither. The request itself carries only the instance id.
            if (keys && std::ranges::find(*keys, *panel_key) != keys->end())
                out.sends.write({message(c2s::EquipItem{dragged.first})});
            return;
        }
    }
    if (engine::text::ascii_iequals(top_form, FORGE_FORM)) {
        for (auto [entity, control, owner] : q.controls) {
            if (control.component_id != FORGE_ITEM_SLOT_COMPONENT_ID || owner.form_root != *top ||
                !q.hits.under_pointer(entity))
                continue;
            // The selection is tried on a copy and stored only if accepted. The drop ends here
            // even when it is refused, so an unsuitable item dropped on the forge slot does not
            // lead to a delete question.
            auto next = *forging;
            if (dfm_forging_ui::select_equipment_instance(next, backpack, dragged.first))
                forging.set_if_neq(std::move(next));
            return;
        }
    }
    // A drop on a page's body, between the slots, just puts the item back.
    if (is_backpack_page(top_form)) return;
    // Reached with no form under the pointer, with some other form there, or on the equipment or
    // forge form away from a matching panel or slot. Nothing is deleted yet: this only records the
    // wish, together with the page the item came from, for tick_backpack_delete_confirmation to
    // ask about.
    drag.pending_delete = dragged.first;
    drag.delete_page = drag.source_page;
}

// Shared by both ways out of a session. Calling it with nothing in progress changes nothing in the
// drag state.
void end_session_actions(engine::Commands& commands, engine::ResMut<DfmBackpackDragState>& drag,
                         engine::ResMut<dialog::DfmDialogState>& dialog_state,
                         engine::ResMut<dfm_loader::DfmFormRequests>& forms, const HighlightQuery& highlights) {
    clear_drag_slot_highlights(commands, highlights);
    DfmBackpackDragState next = *drag;
    despawn_preview(commands, next);
    next.dragging.reset();
    next.source_page.reset();
    next.pending_delete.reset();
    next.delete_page.reset();
    drag.set_if_neq(std::move(next));
    // The box is shared with other screens, so it is released and closed only while the delete
    // prompt holds it; another screen's question stays open.
    if (dialog::holds_message_box(*dialog_state, DELETE_PROMPT_OWNER)) {
        auto state = *dialog_state;
        dialog::release_message_box(state, DELETE_PROMPT_OWNER);
        dialog_state.set_if_neq(std::move(state));
        forms.write().close(MESSAGE_BOX_FORM);
    }
}

}  // namespace

// The whole-name weapon test has to run before the word rules: "gathering gloves" is a weapon, but
// the word "glove" would send it to the gloves slot. "  Leather Boots " is trimmed and lowered,
// then matches "boot" and gives "boots". An unknown type gives nullopt, which the drop code treats
// as fitting no panel.
std::optional<std::vector<std::string_view>> equipment_slot_keys(std::string_view equipment_type) {
    const std::string type = engine::text::ascii_lower(engine::text::trim_ascii(equipment_type));
    if (std::ranges::find(WEAPON_TYPES, std::string_view(type)) != WEAPON_TYPES.end())
        return std::vector<std::string_view>{"weapon"};
    for (const auto& rule : contains_rules())
        for (const std::string_view word : rule.words)
            if (type.find(word) != std::string::npos) return rule.keys;
    return std::nullopt;
}

std::optional<std::string_view> equipment_panel_slot_key(std::string_view control_name) {
    const std::string upper = engine::text::ascii_upper(control_name);
    for (const auto& [panel, key] : EQUIPMENT_PANELS)
        if (upper == panel) return key;
    return std::nullopt;
}

// Items are keyed by slot, so the instance is found by a scan. An item shown as Rope gives "Delete
// Rope forever?"; one that is no longer in the backpack gives "Delete this item forever?".
std::string delete_prompt_text(const DfmBackpackState& backpack, std::string_view instance_id) {
    std::string name = "this item";
    for (const auto& [slot, item] : backpack.items)
        if (item.instance_id == instance_id) {
            name = item.display_name;
            break;
        }
    return "Delete " + name + " forever?";
}

void clear_drag_slot_highlights(engine::Commands& commands, const HighlightQuery& highlights) {
    for (const engine::Entity e : highlights) commands.entity(e).despawn();
}

void tick_backpack_item_drag_drop(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                  engine::ResMut<DfmBackpackDragState> drag,
                                  engine::ResMut<dfm_forging_ui::ForgingUiState> forging,
                                  engine::Res<DfmBackpackState> backpack, DragQueries q, BackpackImages images,
                                  engine::Commands commands, BackpackRequests out,
                                  engine::Local<inventory_load_backoff::LoadBackoff> backoff,
                                  engine::Local<stand_in_icon::StandInIcon> stand_in) {
    // Runs before the early return so that the backoff counts idle frames as well.
    backoff->next_frame();
    const bool pressed = mouse->just_pressed(engine::MouseButton::Left);
    const bool released = mouse->just_released(engine::MouseButton::Left);
    // Nothing to do between drags: the common frame costs two reads.
    if (!pressed && !released && !drag->dragging && !drag->preview && q.highlights.is_empty()) return;
    // The whole run works on this copy, stored once at the end. A return added in between would
    // lose the changes while the commands already issued still take effect.
    DfmBackpackDragState next = *drag;
    const scene_state::DurizIrirCatalog* catalog = images.game_data ? &*images.game_data : nullptr;
    // The store and the atlas are reached without marking them changed, since this system runs
    // through here on every frame of a drag.
    engine::Assets<engine::Image>* store = images.images ? &images.images.bypass_change_detection() : nullptr;
    auto& atlas = images.atlas.bypass_change_detection();

    const auto cursor = q.hits.pointer();
    if (pressed) {
        despawn_preview(commands, next);
        next.dragging.reset();
        next.source_page.reset();
        for (auto [icon, interaction] : q.icons) {
            // Bags cannot be dragged; they answer only to the right click.
            if (interaction == engine::Interaction::None || icon.item_kind == BAG_KIND) continue;
            // Both parts are needed later: the instance id goes into the requests, and the slot
            // index finds the item in the backpack and tells whether the drop slot is a different
            // one.
            next.dragging = std::pair{icon.instance_id, icon.slot_index};
            // The press is the icon's, so its page is the topmost one under
            // the cursor (a tooltip drawn over it is no page).
            if (cursor) next.source_page = topmost_form_at_pointer(q, true);
            break;
        }
    }

    if (!next.dragging) {
        // Also covers a preview left over when the drag is already gone.
        despawn_preview(commands, next);
    } else if (const auto found = backpack->items.find(next.dragging->second);
               found != backpack->items.end() && cursor) {
        // If the item is missing from its slot or there is no cursor, this branch is skipped: the
        // drag goes on and the preview stays where it was.
        const glm::vec2 at = cursor->logical - glm::vec2(20.0f);
        bool moved = false;
        if (next.preview)
            for (auto node : q.previews) {
                node.write().left = engine::px(at.x);
                node.write().top = engine::px(at.y);
                moved = true;
            }
        // Either there was no preview yet or its node no longer exists. The old handle is dropped
        // before a new preview is made; if no picture is available now, the next frame tries
        // again.
        if (!moved) {
            next.preview.reset();
            if (const auto picture = item_picture(found->second.icon_path, catalog, store, atlas, *backoff, *stand_in))
                next.preview = spawn_preview(commands, cursor->logical, picture->image);
        }
    }

    // Worked out once, so that the slot highlighted and the slot that takes the drop in this frame
    // are the same.
    const auto hovered = cursor ? hovered_slot(q) : std::nullopt;
    // The highlight is rebuilt on each pass instead of being moved. One spawned in the frame of
    // the release is removed on the next pass, which the highlight test in the early return above
    // lets through.
    clear_drag_slot_highlights(commands, q.highlights);
    if (next.dragging && hovered && catalog && catalog->archives && store && backoff->may_try(SLOT_HIGHLIGHT_SKIN)) {
        const auto image =
            atlas.load_white_keyed_overlay_cropped_scaled(SLOT_HIGHLIGHT_SKIN, *catalog->archives, *store, 42, 42);
        if (image) {
            // As a child of the slot control, the highlight is placed relative to that slot and
            // needs no window position.
            commands.spawn(DfmBackpackDragSlotHighlight{},
                           engine::Node{.position_type = engine::PositionType::Absolute,
                                        .left = engine::px(4.0f),
                                        .top = engine::px(4.0f),
                                        .width = engine::px(42.0f),
                                        .height = engine::px(42.0f)},
                           engine::ImageNode(*image), engine::ZIndex{24}, engine::ChildOf{hovered->first});
        } else {
            // Records the failure for the may_try test above, so that a skin that cannot be loaded
            // is not read again on every frame of the drag.
            backoff->failed(SLOT_HIGHLIGHT_SKIN);
        }
    }

    // Comes after the press handling, so a press and release within one frame starts and ends a
    // drag in the same run.
    if (released) {
        despawn_preview(commands, next);
        const auto dragged = std::exchange(next.dragging, std::nullopt);
        // A release with no cursor position cancels the drag: no request and no delete question.
        if (dragged && cursor) {
            if (hovered) {
                // A drop on the item's own slot sends nothing, which is also how a plain click on
                // an icon ends.
                if (hovered->second != dragged->second)
                    out.sends.write({message(c2s::MoveInventoryItem{dragged->first, hovered->second})});
            } else {
                // Gets the copy, not the resource, so a pending delete set there is stored with
                // the rest below.
                drop_elsewhere(q, *dragged, *backpack, next, forging, out);
            }
        }
        // Must come after the drop, which copies the source page into the delete request.
        next.source_page.reset();
    }
    drag.set_if_neq(std::move(next));
}

// Moves one pending delete through its stages over several frames: wait until the box is free,
// claim and open it, keep the question's text shown until there is an answer, then send or drop
// the request. Each stage is told from the stored state, not from a step counter.
void tick_backpack_delete_confirmation(engine::Commands commands, engine::ResMut<DfmBackpackDragState> drag,
                                       engine::ResMut<dialog::DfmDialogState> dialog_state,
                                       engine::Res<DfmBackpackState> backpack,
                                       engine::ResMut<dfm_loader::DfmFormRequests> forms, PromptQueries q,
                                       engine::MessageWriter<yeln_net_client::SendWorldMessage> sends) {
    if (!drag->pending_delete) return;
    if (!dialog::holds_message_box(*dialog_state, DELETE_PROMPT_OWNER)) {
        // Another screen's question stays untouched; the delete waits for the box.
        if (dialog_state->message_box_owner) return;
        // This check runs only before the box is claimed. A delete without a recorded page skips
        // it and is asked about directly.
        if (const auto page = drag->delete_page) {
            const auto node = q.nodes.get(*page);
            if (!node || (*node)->display == engine::Display::None) {
                // Its page closed while it waited: a question now would ask
                // about a window the player no longer sees.
                auto next = *drag;
                next.pending_delete.reset();
                next.delete_page.reset();
                drag.set_if_neq(std::move(next));
                return;
            }
        }
        auto next = *dialog_state;
        // The claim is stored in the same run as the open request, so the next run sees the box as
        // held and goes on to the answer instead of opening it again.
        dialog::claim_message_box(next, DELETE_PROMPT_OWNER);
        dialog_state.set_if_neq(std::move(next));
        forms.write().open(MESSAGE_BOX_FORM, drag->delete_page);
        return;
    }
    if (const auto answer = dialog_state->confirm_answer) {
        // The id is copied because pending_delete is cleared before the message is written.
        const std::string id = *drag->pending_delete;
        auto next = *dialog_state;
        dialog::release_message_box(next, DELETE_PROMPT_OWNER);
        dialog_state.set_if_neq(std::move(next));
        drag.write().pending_delete.reset();
        drag.write().delete_page.reset();
        // A no takes the same path as a yes, closing the box and forgetting the item, but sends
        // nothing.
        if (*answer) sends.write({message(c2s::DeleteInventoryItem{id})});
        forms.write().close(MESSAGE_BOX_FORM);
        return;
    }
    const std::string prompt = delete_prompt_text(*backpack, *drag->pending_delete);
    // Writes only when the control is not already shown, so the repeated runs while the question
    // stands do not mark the node as changed.
    const auto show = [&](engine::Entity e) {
        if (const auto node = q.nodes.get(e); node && (*node)->display != engine::Display::Flex)
            node->write().display = engine::Display::Flex;
    };
    // The form may not exist yet after the open request; the loop then finds nothing and the next
    // run tries again. The same holds for a form whose "Info1" control is not found.
    for (auto [root, form] : q.roots) {
        if (form.form_name != MESSAGE_BOX_FORM) continue;
        const auto info = find_control_by_name(root, "Info1", q.children, q.controls);
        if (!info) continue;
        show(*info);
        for (const std::string_view button : {"button1", "button2"})
            if (const auto b = find_control_by_name(root, button, q.children, q.controls)) show(*b);
        dfm_caption_util::upsert_caption_if_changed(
            commands, q.children, q.captions, q.caption_values, *info,
            yeln_dfm_client::widget::DfmCaption{.text = prompt,
                                                .font_size = 13.0f,
                                                .color = yeln_dfm_client::widget::pack_caption_color(255, 255, 255, 255),
                                                .alignment = 1,
                                                .variant = 3});
    }
}

// Closes the two extra pages whenever the main page closes, so that they do not stay open without
// it. Nothing happens the other way round: closing an extra page leaves the main page alone.
void close_extra_pages_with_main_page(engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
                                      engine::ResMut<dfm_loader::DfmFormRequests> forms) {
    for (const auto& c : closed.read()) {
        if (!engine::text::ascii_iequals(c.form_name, MAIN_PAGE)) continue;
        forms.write().close(EXTRA_PAGE);
        forms.write().close(SECOND_EXTRA_PAGE);
    }
}

void use_backpack_item_on_right_click(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, IconQuery icons,
                                      engine::Res<DfmBackpackState> backpack,
                                      engine::ResMut<dfm_forging_ui::ForgingUiState> forging,
                                      engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                                      engine::Query<const engine::Node&> nodes, BackpackRequests out) {
    if (!mouse->just_pressed(engine::MouseButton::Right)) return;
    for (auto [icon, interaction] : icons) {
        // The first icon with any interaction takes the click, and every path from there on
        // returns, so one click acts on one item.
        if (interaction == engine::Interaction::None) continue;
        // Only a bag lying in one of the two bag slots toggles a page. A bag anywhere else goes on
        // to the forge and use steps like other items.
        if (icon.item_kind == BAG_KIND && (icon.slot_index == FIRST_BAG_SLOT || icon.slot_index == SECOND_BAG_SLOT)) {
            const std::string_view page = icon.slot_index == FIRST_BAG_SLOT ? EXTRA_PAGE : SECOND_EXTRA_PAGE;
            out.toggles.write(DfmFormToggled{std::string(page), std::nullopt});
            return;
        }
        if (const auto forge = registry->get_instance(FORGE_FORM)) {
            const auto node = nodes.get(*forge);
            // The forge can be registered while hidden, so its display is checked as well; a
            // hidden forge must not swallow the click.
            if (node && (*node)->display != engine::Display::None) {
                auto next = *forging;
                // An item the forge does not accept falls through and is used as if the forge were
                // closed.
                if (dfm_forging_ui::select_equipment_instance(next, *backpack, icon.instance_id)) {
                    forging.set_if_neq(std::move(next));
                    return;
                }
            }
        }
        out.sends.write({message(c2s::UseInventoryItem{icon.instance_id})});
        return;
    }
}

void end_backpack_actions(engine::Commands commands, engine::ResMut<DfmBackpackDragState> drag,
                          engine::ResMut<dialog::DfmDialogState> dialog_state,
                          engine::ResMut<dfm_loader::DfmFormRequests> forms, HighlightQuery highlights) {
    end_session_actions(commands, drag, dialog_state, forms, highlights);
}

// Does the same clean-up when the world connection drops.
void end_backpack_actions_on_disconnect(engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                        engine::Commands commands, engine::ResMut<DfmBackpackDragState> drag,
                                        engine::ResMut<dialog::DfmDialogState> dialog_state,
                                        engine::ResMut<dfm_loader::DfmFormRequests> forms,
                                        HighlightQuery highlights) {
    const auto read = disconnected.read();
    if (read.is_empty()) return;
    // Several disconnects read together count as one. Marking them read keeps the next run from
    // ending a drag or question started since.
    read.mark_all_read();
    end_session_actions(commands, drag, dialog_state, forms, highlights);
}

}  // namespace yeln_client::dfm_backpack_ui
