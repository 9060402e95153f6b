/*
 * Turns pointer state into widget behaviour: clicks, button groups, trackbar drags, drop-down
 * lists and the skin frame that shows each state. The click system updates button states, queues
 * group clicks and toggles a combo box's open flag; later systems in the same chain raise the
 * other buttons of the group, repaint, and build the list from that flag. Activations are reported
 * as DfmControlActivated messages. Many writes compare first, because change detection drives
 * repainting and list building.
 */
#include "yeln_dfm_client/widget/interaction.hpp"

#include "engine/app/schedule.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/text.hpp"
#include "engine/ui/text.hpp"
#include "yeln_dfm_client/skin/fixed_image.hpp"

#include <glm/common.hpp>

namespace yeln_dfm_client::widget::interaction {

namespace {

// An owner that the query does not find gives an empty name, so activations are still sent.
std::string form_name_of(const FormRoots& roots, engine::Entity owner) {
    const auto* root = roots.get(owner).value_or(nullptr);
    return root ? root->object_name : std::string();
}

DfmControlActivated activation_of(const FormRoots& roots, engine::Entity entity, const DfmControl& control,
                                  engine::Entity owner) {
    return DfmControlActivated{form_name_of(roots, owner), control.class_name, control.name, control.component_id,
                               control.tag,          owner,              entity};
}

engine::gpu::Color rgba(double r, double g, double b, double a) { return {r, g, b, a}; }

const engine::gpu::Color TRANSPARENT = rgba(0, 0, 0, 0);
const engine::gpu::Color ITEM_HOVER = rgba(0.25, 0.35, 0.6, 0.9);

// Matches by the combo stored on each list root, so it does nothing when no list is open.
void close_dropdowns_of(engine::Commands& commands, const DropdownRoots& dropdowns, const ChildrenQuery& children,
                        engine::Entity combo) {
    for (auto [root, dropdown] : dropdowns)
        if (dropdown.combo == combo) despawn_recursive(commands, children, root);
}

// The cursor in physical pixels when it is inside the window.
std::optional<glm::vec2> cursor_inside(const engine::Window& window) {
    const auto cursor = window.physical_cursor_position();
    if (!cursor) return std::nullopt;
    // The far edges are exclusive: in a window 800 pixels wide, x = 799.5 is inside and x = 800 is
    // not.
    if (cursor->x < 0.0f || cursor->y < 0.0f || cursor->x >= static_cast<float>(window.physical_width()) ||
        cursor->y >= static_cast<float>(window.physical_height()))
        return std::nullopt;
    return cursor;
}

}  // namespace

// The order of the tests is the priority: disabled, pressed, down, hovered, normal. A button that
// is down shows 4 even under the pointer and 3 while pressed. The numbers are cast to DfmSkinState
// by tick_skin_paint, so they must match that enum.
std::uint8_t skin_frame(bool enabled, const DfmButtonState* state, const DfmButton* button) {
    if (!enabled) return 1;
    const bool pressed = state && state->pressed;
    const bool hovered = state && state->hovered;
    if (pressed) return 3;
    if (button && button->down) return 4;
    return hovered ? 2 : 0;
}

// Finds the part of the image to show for a state. An empty result tells tick_skin_paint to keep
// the rectangle the image already has.
std::optional<engine::ImageRect> skin_rect(const DfmSkinPaint& paint, const DfmHorzSegment* segment,
                                           DfmSkinState frame) {
    if (paint.kind == DfmSkinKind::FixedImage) {
        const auto [dx, dy] = skin::fixed_image::compute_fixed_image_offset(paint.grid, frame, paint.frames,
                                                                           paint.frame_width, paint.frame_height);
        const glm::vec2 a{paint.frame_x + dx, paint.frame_y + dy};
        const glm::vec2 b = a + glm::vec2{paint.frame_width, paint.frame_height};
        // Sorting the corners gives a valid rectangle even if a frame width or height is negative.
        return engine::ImageRect{glm::min(a, b), glm::max(a, b)};
    }
    // A sliced skin needs both its segment and its slice sizes; any other kind also ends here.
    if (paint.kind != DfmSkinKind::HorizontalSlice || !segment || !paint.slices) return std::nullopt;
    const float step = static_cast<float>(skin::fixed_image::generic_frame_index(frame, paint.frames));
    // Frames advance along one axis only. With frame_x 10, frame_width 50 and step 2, a horizontal
    // strip starts at 110.
    const float x = paint.frames.horizontal ? paint.frame_x + step * paint.frame_width : paint.frame_x;
    const float y = paint.frames.horizontal ? paint.frame_y : paint.frame_y + step * paint.frame_height;
    const auto& slices = *paint.slices;
    // Starts out as the left segment; the branches below shift it for the others. With x = 110,
    // left = 8 and middle = 30, the right segment begins at 148.
    float from = x, width = slices.left;
    if (*segment == DfmHorzSegment::Middle) {
        from = x + slices.left;
        width = slices.middle;
    } else if (*segment == DfmHorzSegment::Right) {
        from = x + slices.left + slices.middle;
        width = slices.right;
    }
    return engine::ImageRect{{from, y}, {from + width, y + slices.height}};
}

// Visits only controls whose DfmControl, DfmButton or DfmButtonState changed. A new input to
// skin_frame or skin_rect needs a filter here too, or its changes will not be painted.
void tick_skin_paint(
    engine::Query<const engine::Children&, const DfmControl&, engine::Opt<const DfmButton&>,
                  engine::Opt<const DfmButtonState&>,
                  engine::Or<engine::Changed<DfmControl>, engine::Changed<DfmButton>, engine::Changed<DfmButtonState>>>
        controls,
    engine::Query<const DfmSkinPaint&, engine::Mut<engine::ImageNode>, engine::Opt<const DfmHorzSegment&>> skins) {
    for (auto [children, control, button, state] : controls) {
        const auto frame = static_cast<DfmSkinState>(skin_frame(control.enabled, state, button));
        // Disabled controls are faded as well as switched to their own frame.
        const engine::gpu::Color tint{1.0, 1.0, 1.0, frame == DfmSkinState::Disabled ? double{DISABLED_TINT_ALPHA} : 1.0};
        for (engine::Entity child : children) {
            auto skin = skins.get(child);
            if (!skin) continue;
            auto& [paint, image, segment] = *skin;
            // Edits a copy so that set_if_neq can leave the image unmarked when nothing differs.
            engine::ImageNode next = *image;
            next.color = tint;
            if (const auto rect = skin_rect(paint, segment, frame)) next.rect = rect;
            image.set_if_neq(next);
        }
    }
}

// Updates the down flag and returns true when the other buttons of the group have to come up.
// Plain buttons, with no group and neither flag set, are left as they are.
bool apply_button_click(DfmButton& button) {
    if (button.group_index) {
        // A second click releases the button only where the group may be entirely up. Nothing else
        // in the group has to change then, so the result is false.
        if (button.allow_all_up && button.down) {
            button.down = false;
            return false;
        }
        // Without allow_all_up, clicking a button that is already down leaves it down.
        button.down = true;
        return true;
    }
    if (button.allow_all_up || button.exclusive) button.down = !button.down;
    return false;
}

bool cycles_on_click(std::string_view form_name) {
    // The suffix is removed only in capitals, while the name after it is compared without regard
    // to ASCII case.
    if (form_name.ends_with(".DFM")) form_name.remove_suffix(4);
    return engine::text::ascii_iequals(form_name, "FormOptionPlus");
}

std::optional<std::size_t> next_cycled_selection(const DfmComboBox& combo) {
    if (combo.items.empty()) return std::nullopt;
    // Wraps at the end: with 3 items, index 2 goes to 0. No selection starts at 0. The empty check
    // above also keeps the modulo from dividing by zero.
    return combo.selected ? (*combo.selected + 1) % combo.items.size() : 0;
}

// Maps a point measured from the bar's centre to a value. With width 200 and local_x 50, t is (50
// + 100) / 200 = 0.75, so a range of 0 to 10 gives 7.5. Points beyond the ends clamp to min or
// max.
std::optional<double> trackbar_position_at(const DfmTrackBar& bar, float local_x, float width) {
    // Written as a negation so that a NaN width is refused along with zero and negative ones.
    if (!(width > 0.0f)) return std::nullopt;
    const double t = std::clamp((double{local_x} + width / 2.0) / width, 0.0, 1.0);
    // std::clamp passes NaN through, so it has to be caught separately.
    if (std::isnan(t)) return std::nullopt;
    return bar.min + (bar.max - bar.min) * t;
}

// A button's click: its down flag as its group rules say, and the group's
// other buttons come up after it.
void press_button(engine::Mut<DfmButton>& button, engine::Entity entity, engine::Entity owner,
                  engine::ResMut<DfmGroupClicks>& groups) {
    // The rules run on a copy, so a click that changes nothing does not mark the button as
    // changed.
    DfmButton next = *button;
    const bool group_click = apply_button_click(next);
    button.set_if_neq(next);
    // Reading group_index is valid here because apply_button_click returns true only when it is
    // set.
    if (group_click) groups.write().clicks.push_back({entity, *next.group_index, owner});
}

// Detects clicks from changes of Interaction. A click is a release over the control, seen as
// Pressed followed by Hovered; moving off before the release gives None and no click.
void tick_control_interactions(
    engine::Query<engine::Entity, const engine::Interaction&, const DfmControl&, const DfmControlOwner&,
                  engine::Opt<engine::Mut<DfmButton>>, engine::Opt<engine::Mut<DfmButtonState>>,
                  engine::Opt<engine::Mut<DfmComboBox>>, engine::Opt<const DfmCaptionFor&>,
                  engine::Changed<engine::Interaction>>
        controls,
    FormRoots roots, engine::MessageWriter<DfmControlActivated> activated, engine::ResMut<DfmGroupClicks> groups,
    engine::ResOpt<engine::ButtonInput<engine::MouseButton>> mouse, CaptionedButtons captioned) {
    // Caption clicks are gathered here and resolved after the loop, where the named control is
    // looked up through a separate query.
    std::vector<std::pair<engine::Entity, std::string>> caption_clicks;  // (form root, control name)
    for (auto [entity, interaction, control, owner, button, state, combo, caption_for] : controls) {
        if (!control.enabled) continue;
        if (!state) continue;  // only controls that keep a button state click
        // Must be read before the state is overwritten below, since it is the only record of the
        // previous frame's press.
        const bool was_pressed = state->pressed;
        // A press and release in one frame show as Pressed now and as Hovered
        // only next frame, when the pointer may have moved on: it clicks now.
        const bool quick = interaction == engine::Interaction::Pressed && mouse &&
                           mouse->just_pressed(engine::MouseButton::Left) &&
                           mouse->just_released(engine::MouseButton::Left) &&
                           !mouse->pressed(engine::MouseButton::Left);
        // Written even when equal: the skin painter repaints on every change.
        state.write() = DfmButtonState{.hovered = interaction != engine::Interaction::None,
                                       .pressed = interaction == engine::Interaction::Pressed && !quick};
        // Passes either a press and release within one frame or an ordinary release. For the quick
        // case pressed was stored as false, so the Hovered that follows does not count as a second
        // click.
        if (!quick && !(was_pressed && interaction == engine::Interaction::Hovered)) continue;

        // The caption's click is its control's; the label itself reports none.
        if (caption_for) {
            caption_clicks.emplace_back(owner.form_root, caption_for->control);
            continue;
        }
        const std::string form_name = form_name_of(roots, owner.form_root);
        if (engine::text::ascii_iequals(control.class_name, "GUICOMBOBOX")) {
            if (!combo) continue;
            // On such a form a click selects the next item and reports it at once, without opening
            // a list.
            if (cycles_on_click(form_name)) {
                const auto next = next_cycled_selection(*combo);
                // An empty combo box neither changes nor reports an activation.
                if (!next) continue;
                auto& value = combo.write();
                value.selected = next;
                value.open = false;
                activated.write(activation_of(roots, entity, control, owner.form_root));
            } else {
                // Only flips the flag. sync_combobox_dropdown_ui sees the change later in the
                // chain and builds or removes the list; no activation is sent until an item is
                // picked.
                combo.write().open = !combo->open;
            }
            continue;
        }
        activated.write(activation_of(roots, entity, control, owner.form_root));
        if (button) press_button(button, entity, owner.form_root, groups);
    }
    for (const auto& [form_root, name] : caption_clicks) {
        for (auto [entity, control, owner, button] : captioned) {
            // Control names are matched within one form, so equal names on other forms are not
            // clicked.
            if (owner.form_root != form_root || !engine::text::ascii_iequals(control.name, name)) continue;
            if (control.enabled) {
                activated.write(activation_of(roots, entity, control, owner.form_root));
                press_button(button, entity, owner.form_root, groups);
            }
            // Stops at the first control with that name, whether or not it was enabled.
            break;
        }
    }
}

// Raises the other buttons of each clicked button's group. It runs after the clicks are collected
// and before painting, so both changes appear together.
void apply_group_toggle_effects(engine::ResMut<DfmGroupClicks> groups,
                                engine::Query<engine::Entity, engine::Mut<DfmButton>, const DfmControlOwner&> buttons) {
    // Leaves before taking write access, so an idle frame does not mark the queue as changed.
    if (groups->clicks.empty()) return;
    const auto clicks = std::move(groups.write().clicks);
    // A moved-from vector has an unspecified content, so it is cleared to make sure no click is
    // handled twice.
    groups.write().clicks.clear();
    for (const auto& click : clicks) {
        for (auto [entity, button, owner] : buttons) {
            // The clicked button keeps its state, and equal group numbers on different forms stay
            // independent.
            if (entity == click.button || owner.form_root != click.owner) continue;
            if (button->group_index != click.group_index || !button->down) continue;
            button.write().down = false;
        }
    }
}

// Visits every button with children, with no change filter, so it compares colours before writing.
void sync_gray_when_up_caption_colors(engine::Query<const engine::Children&, const DfmButton&> buttons,
                                      engine::Query<engine::Mut<DfmCaption>> captions) {
    for (auto [children, button] : buttons) {
        if (!button.gray_when_up) continue;
        const std::uint32_t color = button.down ? WHITE_CAPTION : GRAY_UP_CAPTION;
        for (engine::Entity child : children) {
            auto caption = captions.get(child);
            // Captions with a variant above 1 keep their own colour.
            if (!caption || (*caption)->variant > 1) continue;
            if ((*caption)->color != color) caption->write().color = color;
        }
    }
}

// Follows one bar at a time. The bar is remembered in DfmActiveTrackBarDrag, so the drag continues
// when the pointer slides off it, until the left button is released.
void tick_trackbar_dragging(
    engine::ResMut<DfmActiveTrackBarDrag> drag, engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows, FormRoots roots,
    engine::MessageWriter<DfmControlActivated> activated,
    engine::Query<engine::Entity, engine::Mut<DfmTrackBar>, const DfmControl&, const DfmControlOwner&,
                  const engine::UiGlobalTransform&, const engine::ComputedNode&, const engine::Interaction&>
        bars) {
    const auto window = windows.single();
    if (!window) return;
    // Tested before the press, so a press and release within one frame starts no drag.
    if (mouse->just_released(engine::MouseButton::Left)) {
        drag.set_if_neq(DfmActiveTrackBarDrag{});
        return;
    }
    if (mouse->just_pressed(engine::MouseButton::Left)) {
        for (auto [entity, bar, control, owner, transform, node, interaction] : bars) {
            if (interaction == engine::Interaction::Pressed) {
                drag.set_if_neq(DfmActiveTrackBarDrag{entity});
                break;
            }
        }
    }
    if (!drag->entity) return;
    const auto cursor = cursor_inside(**window);
    // Outside the window the value stays where it was, but the drag is kept and resumes when the
    // cursor returns.
    if (!cursor) return;
    auto item = bars.get(*drag->entity);
    if (!item) {
        // The bar no longer matches the query, for example because its form was despawned, so the
        // drag is dropped.
        drag.write().entity.reset();
        return;
    }
    auto& [entity, bar, control, owner, transform, node, interaction] = *item;
    const auto local = transform.inverse_transform_point(*cursor);
    if (!local) return;
    // The cursor and node.size are both in physical pixels, so no scale factor is needed for the
    // ratio.
    const auto position = trackbar_position_at(*bar, local->x, node.size.x);
    // A pointer at rest sends no activations. The negated comparison also stops when the
    // difference is NaN.
    if (!position || !(std::abs(bar->position - *position) > 0.00001)) return;
    bar.write().position = *position;
    activated.write(activation_of(roots, entity, control, owner.form_root));
}

// Goes depth first, so children are queued for removal before their parent. An entity without
// children is simply despawned.
void despawn_recursive(engine::Commands& commands, const ChildrenQuery& children, engine::Entity entity) {
    if (const auto* kids = children.get(entity).value_or(nullptr)) {
        // A copy: the list is the world's and the walk must not depend on it.
        const std::vector<engine::Entity> list(kids->begin(), kids->end());
        for (engine::Entity child : list) despawn_recursive(commands, children, child);
    }
    commands.entity(entity).try_despawn();
}

// Rebuilds the list of each combo box that changed. The open flag is the source of truth: other
// code sets it, and this system makes the entities follow.
void sync_combobox_dropdown_ui(
    engine::Commands commands,
    engine::Query<engine::Entity, const DfmComboBox&, const DfmControlOwner&,
                  engine::Opt<const engine::UiGlobalTransform&>, engine::Opt<const engine::ComputedNode&>,
                  engine::Changed<DfmComboBox>>
        combos,
    engine::Query<const engine::UiGlobalTransform&, const engine::ComputedNode&, engine::With<DfmFormRoot>> forms,
    DropdownRoots dropdowns, ChildrenQuery children) {
    for (auto [combo_entity, combo, owner, combo_transform, combo_node] : combos) {
        // Runs even when the box is still open, so that a change of items or selection replaces
        // the list instead of adding a second one.
        close_dropdowns_of(commands, dropdowns, children, combo_entity);
        // A box that has no transform or computed node cannot be placed, so it gets no list in
        // this run.
        if (!combo.open || !combo_transform || !combo_node) continue;
        auto form = forms.get(owner.form_root);
        if (!form) continue;
        const auto& [form_transform, form_node] = *form;
        // Converts physical to logical pixels, the unit engine::px takes below.
        const float k = combo_node->inverse_scale_factor;
        const glm::vec2 combo_size = combo_node->size * k;
        const glm::vec2 form_size = form_node.size * k;
        // Translations are node centres, so this is the distance from the form's centre to the
        // box's centre.
        const glm::vec2 offset = (combo_transform->translation - form_transform.translation) * k;
        // Turns the centre offset into a left edge within the form. For an 800 by 600 form and a
        // 100 by 20 box offset by (-200, -100), left is -200 + 400 - 50 = 150.
        const float left = offset.x + form_size.x / 2.0f - combo_size.x / 2.0f;
        // Adds half the box height to reach its lower edge: in the same example -100 + 300 + 10 =
        // 210.
        const float top = offset.y + form_size.y / 2.0f + combo_size.y / 2.0f;

        // A child of the form root, because left and top are relative to the form.
        const engine::Entity root =
            commands
                .spawn(DfmComboBoxDropdown{combo_entity}, engine::ZIndex{DROPDOWN_Z},
                       engine::Node{.position_type = engine::PositionType::Absolute,
                                    .left = engine::px(left),
                                    .top = engine::px(top),
                                    .width = engine::px(combo_size.x),
                                    .border = engine::UiRect::all(engine::px(1)),
                                    .flex_direction = engine::FlexDirection::Column},
                       engine::BorderColor{rgba(0.4, 0.4, 0.5, 1.0)},
                       engine::BackgroundColor{rgba(0.12, 0.12, 0.18, 0.98)}, engine::ChildOf{owner.form_root})
                .id();
        for (std::size_t i = 0; i < combo.items.size(); ++i) {
            // Each row carries its index in items, which becomes the selection when it is pressed.
            const engine::Entity row =
                commands
                    .spawn(DfmComboBoxDropdownItem{combo_entity, static_cast<std::uint32_t>(i)},
                           engine::Interaction::None,
                           engine::Node{.width = engine::percent(100),
                                        .height = engine::px(20),
                                        .align_items = engine::AlignItems::Center,
                                        .padding = engine::UiRect::axes(engine::px(5), engine::px(0))},
                           engine::BackgroundColor{TRANSPARENT}, engine::ChildOf{root})
                    .id();
            engine::Text text(combo.items[i]);
            text.font_size = 11.0f;
            text.weight = 400;
            text.color = rgba(1, 1, 1, 1);
            // The label ignores picking so that the pointer reaches the row beneath it, which
            // holds the Interaction.
            commands.spawn(std::move(text), engine::Node{}, engine::Pickable::ignore(), engine::ChildOf{row});
        }
    }
}

void tick_dropdown_item_interactions(
    engine::Query<const engine::Interaction&, const DfmComboBoxDropdownItem&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>>
        items,
    engine::Query<engine::Mut<DfmComboBox>, engine::Opt<const DfmControl&>, engine::Opt<const DfmControlOwner&>>
        combos,
    engine::MessageWriter<DfmControlActivated> activated, FormRoots roots, DropdownRoots dropdowns,
    ChildrenQuery children, engine::Commands commands) {
    for (auto [interaction, item, background] : items) {
        switch (interaction) {
            case engine::Interaction::Hovered: background.set_if_neq(engine::BackgroundColor{ITEM_HOVER}); break;
            case engine::Interaction::None: background.set_if_neq(engine::BackgroundColor{TRANSPARENT}); break;
            // An item is chosen on the press itself, unlike buttons, which wait for the release.
            case engine::Interaction::Pressed: {
                // If the combo box is gone, nothing is selected, but the list is still removed
                // below.
                if (auto combo = combos.get(item.combo)) {
                    auto& [box, control, owner] = *combo;
                    auto& value = box.write();
                    value.selected = item.index;
                    value.open = false;
                    // A box without a control or owner still takes the selection; only the message
                    // is left out, since it needs both.
                    if (control && owner)
                        activated.write(activation_of(roots, item.combo, *control, owner->form_root));
                }
                // Removed directly, because sync_combobox_dropdown_ui has already run in this
                // frame's chain.
                close_dropdowns_of(commands, dropdowns, children, item.combo);
                break;
            }
        }
    }
}

// Escape closes every open list; a left press closes those that the pointer is not over.
void close_dropdowns_on_outside_clicks(engine::Commands commands,
                                       engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                       engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys,
                                       engine::Query<engine::Mut<DfmComboBox>> combos, DropdownRoots dropdowns,
                                       ChildrenQuery children, engine::UiNodeHits hits) {
    const bool escape = keys->just_pressed(engine::KeyCode::Escape);
    const bool left = mouse->just_pressed(engine::MouseButton::Left);
    if (!escape && !left) return;
    bool closed_any = false;
    for (auto [root, dropdown] : dropdowns) {
        // A press on the box itself is left to the click system. If the list closed here on the
        // press, the release would flip the flag and open it again.
        if (!escape && left && (hits.under_pointer(root) || hits.under_pointer(dropdown.combo))) continue;
        despawn_recursive(commands, children, root);
        // The flag has to follow the list, or the next click on the box would only close what is
        // already gone. It is written only when set, to avoid a needless change.
        if (auto combo = combos.get(dropdown.combo); combo && (*combo)->open) combo->write().open = false;
        closed_any = true;
    }
    // One Escape does one thing: closing a list uses it up, so no form
    // closes and no menu opens with the same press.
    if (escape && closed_any) keys.write().clear_just_pressed(engine::KeyCode::Escape);
}

// The list is built before the two systems that can close it, so the flags they clear are picked
// up by sync_combobox_dropdown_ui on its next run.
void add_systems(engine::App& app) {
    // One chain, so a click's group effect, repaint and list appear in the
    // frame of the click.
    app.add_systems(engine::Update,
                    engine::chain(tick_control_interactions, apply_group_toggle_effects, tick_skin_paint,
                                  tick_trackbar_dragging,
                                  sync_combobox_dropdown_ui, tick_dropdown_item_interactions,
                                  close_dropdowns_on_outside_clicks));
}

}  // namespace yeln_dfm_client::widget::interaction
