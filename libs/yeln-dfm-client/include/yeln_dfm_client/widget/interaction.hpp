#pragma once
// What the pointer does to the legacy widgets: a click is a press and a
// release over the same control; button groups latch one button down; combo
// boxes open a dropdown list (or, on the options form, cycle); track bars
// follow a held pointer; captions of gray-when-up buttons dim.

#include "engine/app/app.hpp"
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/node_hits.hpp"
#include "engine/window/window.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/widget/skin_paint.hpp"

namespace yeln_dfm_client::widget::interaction {

using form::lifecycle::DfmControlActivated;
using form::lifecycle::DfmFormRoot;

// On the root node of an open dropdown list.
struct DfmComboBoxDropdown {
    engine::Entity combo;
    bool operator==(const DfmComboBoxDropdown&) const = default;
};

// On each item row of a dropdown list.
struct DfmComboBoxDropdownItem {
    engine::Entity combo;
    std::uint32_t index = 0;
    bool operator==(const DfmComboBoxDropdownItem&) const = default;
};

struct DfmGroupClick {
    engine::Entity button;
    std::uint32_t group_index = 0;
    engine::Entity owner;
    bool operator==(const DfmGroupClick&) const = default;
};

// The frame's clicks on grouped buttons, between the click handling and the
// group effects.
struct DfmGroupClicks {
    std::vector<DfmGroupClick> clicks;
    bool operator==(const DfmGroupClicks&) const = default;
};

struct DfmActiveTrackBarDrag {
    std::optional<engine::Entity> entity;
    bool operator==(const DfmActiveTrackBarDrag&) const = default;
};

inline constexpr float DISABLED_TINT_ALPHA = 0.62f;
inline constexpr std::uint32_t GRAY_UP_CAPTION = pack_caption_color(0x84, 0x84, 0x80, 0xff);
inline constexpr std::uint32_t WHITE_CAPTION = pack_caption_color(0xff, 0xff, 0xff, 0xff);
inline constexpr std::int32_t DROPDOWN_Z = 10000;

// The skin frame a control shows: 0 normal, 1 disabled, 2 hovered, 3
// pressed, 4 down.
std::uint8_t skin_frame(bool enabled, const DfmButtonState* state, const DfmButton* button);
// The source rectangle a skin image shows for a frame; none leaves it as it
// is (nine-slice images, bar pieces without their slices).
std::optional<engine::ImageRect> skin_rect(const DfmSkinPaint& paint, const DfmHorzSegment* segment,
                                           DfmSkinState frame);

// A grouped button latches down; clicking it again keeps it down unless all
// may be up. Returns whether the click is a group click to apply.
bool apply_button_click(DfmButton& button);

// The combo boxes of the options form cycle on a click instead of opening.
bool cycles_on_click(std::string_view form_name);
// The next selection of a cycling combo box; none for an empty list.
std::optional<std::size_t> next_cycled_selection(const DfmComboBox& combo);

// The track bar's position for a cursor at `local_x` from the bar's centre.
std::optional<double> trackbar_position_at(const DfmTrackBar& bar, float local_x, float width);

using FormRoots = engine::Query<const DfmFormRoot&>;
using ChildrenQuery = engine::Query<const engine::Children&>;

// The buttons a caption's click may stand for.
using CaptionedButtons =
    engine::Query<engine::Entity, const DfmControl&, const DfmControlOwner&, engine::Mut<DfmButton>>;

void tick_control_interactions(
    engine::Query<engine::Entity, const engine::Interaction&, const DfmControl&, const DfmControlOwner&,
                  engine::Opt<engine::Mut<DfmButton>>, engine::Opt<engine::Mut<DfmButtonState>>,
                  engine::Opt<engine::Mut<DfmComboBox>>, engine::Opt<const DfmCaptionFor&>,
                  engine::Changed<engine::Interaction>>
        controls,
    FormRoots roots, engine::MessageWriter<DfmControlActivated> activated, engine::ResMut<DfmGroupClicks> groups,
    engine::ResOpt<engine::ButtonInput<engine::MouseButton>> mouse, CaptionedButtons captioned);

void apply_group_toggle_effects(engine::ResMut<DfmGroupClicks> groups,
                                engine::Query<engine::Entity, engine::Mut<DfmButton>, const DfmControlOwner&> buttons);

// Repaints the skin images of controls whose state changed (new controls
// included): the frame for the state, dimmed when disabled.
void tick_skin_paint(
    engine::Query<const engine::Children&, const DfmControl&, engine::Opt<const DfmButton&>,
                  engine::Opt<const DfmButtonState&>,
                  engine::Or<engine::Changed<DfmControl>, engine::Changed<DfmButton>, engine::Changed<DfmButtonState>>>
        controls,
    engine::Query<const DfmSkinPaint&, engine::Mut<engine::ImageNode>, engine::Opt<const DfmHorzSegment&>> skins);

void sync_gray_when_up_caption_colors(engine::Query<const engine::Children&, const DfmButton&> buttons,
                                      engine::Query<engine::Mut<DfmCaption>> captions);

void tick_trackbar_dragging(
    engine::ResMut<DfmActiveTrackBarDrag> drag, engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows, FormRoots roots,
    engine::MessageWriter<DfmControlActivated> activated,
    engine::Query<engine::Entity, engine::Mut<DfmTrackBar>, const DfmControl&, const DfmControlOwner&,
                  const engine::UiGlobalTransform&, const engine::ComputedNode&, const engine::Interaction&>
        bars);

// Queues the despawn of `entity` after its children's, each a no-op when
// the entity is already gone.
void despawn_recursive(engine::Commands& commands, const ChildrenQuery& children, engine::Entity entity);

using DropdownRoots = engine::Query<engine::Entity, const DfmComboBoxDropdown&>;

void sync_combobox_dropdown_ui(
    engine::Commands commands,
    engine::Query<engine::Entity, const DfmComboBox&, const DfmControlOwner&,
                  engine::Opt<const engine::UiGlobalTransform&>, engine::Opt<const engine::ComputedNode&>,
                  engine::Changed<DfmComboBox>>
        combos,
    engine::Query<const engine::UiGlobalTransform&, const engine::ComputedNode&, engine::With<DfmFormRoot>> forms,
    DropdownRoots dropdowns, ChildrenQuery children);

void tick_dropdown_item_interactions(
    engine::Query<const engine::Interaction&, const DfmComboBoxDropdownItem&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>>
        items,
    engine::Query<engine::Mut<DfmComboBox>, engine::Opt<const DfmControl&>, engine::Opt<const DfmControlOwner&>>
        combos,
    engine::MessageWriter<DfmControlActivated> activated, FormRoots roots, DropdownRoots dropdowns,
    ChildrenQuery children, engine::Commands commands);

// A left press anywhere but on a shown list or its box closes the list (one
// of a window under another is not under the pointer). An Escape that
// closes a list is used up (later readers see no press).
void close_dropdowns_on_outside_clicks(engine::Commands commands,
                                       engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                       engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys,
                                       engine::Query<engine::Mut<DfmComboBox>> combos, DropdownRoots dropdowns,
                                       ChildrenQuery children, engine::UiNodeHits hits);

// Adds this module's systems to the frame (the form plugin calls it).
void add_systems(engine::App& app);

}  // namespace yeln_dfm_client::widget::interaction
