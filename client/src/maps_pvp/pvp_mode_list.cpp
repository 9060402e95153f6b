/*
 * Keeps the drop-down of PvP modes in step with an open flag and the player's profile. When the
 * selector is open and PvP is enabled, sync_pvp_selector replaces the rows of the form's list
 * control with its own entries, and it despawns them again on closing. The two systems after it
 * work on the buttons spawned there: one repaints them as the pointer moves, the other turns a
 * press into a message to the server. They meet in PvpSelectorState: the press clears the open
 * flag, and sync_pvp_selector then removes the entries. The highlighted mode is read from the
 * profile and is not set here.
 */
#include "maps_pvp/pvp_mode_list.hpp"

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "engine/ui/image.hpp"
#include "hud/hud_nodes.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_client::dfm_pvp_ui {

namespace widget = yeln_dfm_client::widget;
namespace c2s = yeln_protocol::client_to_server;

namespace {

// This pair colours a caption as it is spawned; the lit and plain pair below takes over once
// sync_pvp_mode_button_visuals repaints it.
constexpr std::uint32_t CURRENT_CAPTION_COLOR = 0xFFB4ECFFu;
constexpr std::uint32_t OTHER_CAPTION_COLOR = 0xFFD3E5E8u;
constexpr std::uint32_t LIT_CAPTION_COLOR = widget::pack_caption_color(255, 215, 112, 255);
constexpr std::uint32_t PLAIN_CAPTION_COLOR = widget::pack_caption_color(232, 229, 211, 255);
constexpr engine::gpu::Color ENTRY_BORDER{0.3, 0.27, 0.21, 0.78};

// Counts code points, not bytes, by skipping UTF-8 continuation bytes, whose top two bits are 10.
// An "é" is stored as C3 A9: the first byte counts, the second does not, so it adds 1. The text is
// not checked for validity.
std::size_t scalar_count(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    return n;
}

// Spawns one row: a button with an optional icon and a caption as its children. The index must lie
// inside PVP_MODES, as it is used without a check.
void spawn_entry(engine::Commands& commands, engine::Entity root, std::size_t index, std::string label,
                 const std::optional<ImageHandle>& icon, bool current) {
    const PvpMode mode = PVP_MODES[index].first;
    // The minimum height and the zero shrink factor hold a row at 36 px when the column runs short
    // of space; nine such rows fill the 324 px of the entries root.
    const auto button = commands
                            .spawn(engine::Node{.width = engine::percent(100),
                                                .height = engine::px(36),
                                                .min_height = engine::px(36),
                                                .align_items = engine::AlignItems::Center,
                                                .justify_content = engine::JustifyContent::Center,
                                                .border = engine::UiRect::all(engine::px(1)),
                                                .flex_shrink = 0.0f},
                                   engine::Interaction::None, PvpModeButton{mode},
                                   engine::BackgroundColor{entry_background(current ? EntryLook::Current : EntryLook::Other)},
                                   engine::BorderColor{ENTRY_BORDER})
                            .id();
    // A mode whose icon could not be loaded still gets its row, with the caption alone.
    if (icon) {
        engine::Node at{.position_type = engine::PositionType::Absolute,
                        .right = engine::px(1),
                        .top = engine::px(2),
                        .width = engine::px(32),
                        .height = engine::px(32)};
        // The icon and the caption ignore picking, so that the pointer acts on the button beneath,
        // which holds the Interaction the other systems read.
        commands.spawn(at, engine::ImageNode(*icon), engine::Pickable::ignore(), engine::ZIndex{1},
                       engine::ChildOf{button});
    }
    widget::DfmCaption caption;
    // The size has to be worked out before the next line moves the label away.
    caption.font_size = mode_entry_font_size(label);
    caption.text = std::move(label);
    caption.font = 2;
    caption.color = current ? CURRENT_CAPTION_COLOR : OTHER_CAPTION_COLOR;
    caption.alignment = 1;
    caption.variant = 0;
    // The caption ends 79 px from the left, which leaves the right end of the 114 px row to the 32
    // px icon.
    commands.spawn(hud_nodes::absolute_px(3, 8, 76, 20), PvpModeCaption{}, std::move(caption), engine::Pickable::ignore(),
                   engine::ZIndex{2}, engine::ChildOf{button});
    commands.entity(root).add_child(button);
}

}  // namespace

// After the first attempt a number sits in exactly one of the two cache sets, and both are asked
// before any file is read. The result is empty for a missing icon, and callers go on without it.
std::optional<ImageHandle> load_pvp_mode_icon(std::uint8_t number, const dfm_gameplay_map_ui::MapTextureSource& source,
                                              ImageStore& images, PvpUiTextureCache& cache) {
    if (const auto it = cache.loaded.find(number); it != cache.loaded.end()) return it->second;
    if (cache.missing.contains(number)) return std::nullopt;
    dfm_gameplay_map_ui::TextureSlot slot;
    // Two digits with a leading zero: number 7 gives PKTYPE07.DDS.
    const std::string file = fmt::format("PKTYPE{:02}.DDS", number);
    const auto image = dfm_gameplay_map_ui::load_interface_texture(slot, file, "PvP mode icon is missing: " + file,
                                                                   source.read, source.decode, images, LOG_TARGET);
    if (image) cache.loaded.emplace(number, *image);
    else cache.missing.insert(number);
    return image;
}

// The index counts from 0, unlike the icon numbers, which start at 1. An index past the table
// gives an empty string.
std::string mode_entry_label(const yeln_dfm::DfmResourceBundle& bundle, std::size_t index) {
    if (index >= PVP_MODES.size()) return {};
    if (const auto text = bundle.resolve("uihero", static_cast<std::uint32_t>(index))) return std::string(*text);
    return std::string(PVP_MODES[index].second);
}

// Measuring characters keeps accented labels from shrinking too early: 12 letters of which two
// take two bytes are 14 bytes long, yet still get size 12.
float mode_entry_font_size(std::string_view label) { return scalar_count(label) <= 12 ? 12.0f : 10.0f; }

// The pointer state outranks the current mode, so the current entry under the pointer looks like
// any other hovered one.
EntryLook entry_look(engine::Interaction interaction, bool current) {
    if (interaction == engine::Interaction::Pressed) return EntryLook::Pressed;
    if (interaction == engine::Interaction::Hovered) return EntryLook::Hovered;
    return current ? EntryLook::Current : EntryLook::Other;
}

// Other leaves the switch and shares the final return, so a value outside the enumeration gets a
// colour as well.
engine::gpu::Color entry_background(EntryLook look) {
    switch (look) {
        case EntryLook::Pressed: return {0.23, 0.15, 0.05, 0.94};
        case EntryLook::Hovered: return {0.16, 0.12, 0.07, 0.9};
        case EntryLook::Current: return {0.12, 0.08, 0.04, 0.9};
        case EntryLook::Other: break;
    }
    return {0.01, 0.01, 0.012, 0.78};
}

// Pressed, Hovered and Current share the lit colour; only their backgrounds tell them apart.
std::uint32_t entry_caption_color(EntryLook look) {
    return look == EntryLook::Other ? PLAIN_CAPTION_COLOR : LIT_CAPTION_COLOR;
}

// Brings the list control in line with the state on each run: it sets the control's display, then
// despawns the entries, leaves them alone or builds them. Without the list control it does
// nothing.
void sync_pvp_selector(engine::Commands commands, engine::Res<PvpSelectorState> state, Profile profile,
                       engine::Res<yeln_dfm_client::form::DfmSharedResources> shared, ModeListImages icons,
                       Registry registry, HeroControls controls,
                       engine::Query<engine::Mut<engine::Node>, engine::Opt<engine::Mut<engine::BackgroundColor>>> nodes,
                       ChildLists children, engine::Query<engine::Entity, engine::With<PvpSelectorEntriesRoot>> roots) {
    const auto list = find_hero_control(*registry, controls, HeroPvpControl::ModeList);
    if (!list) return;
    // Both conditions count, so entries also vanish when PvP is switched off in the profile while
    // the open flag is still set.
    const bool shown = state->open && profile->pvp_enabled;
    if (auto found = nodes.get(*list)) {
        auto& [node, background] = *found;
        // The change is made on a copy and written back only if it differs, so an unchanged node
        // is not marked as changed.
        engine::Node next = *node;
        next.display = shown ? engine::Display::Flex : engine::Display::None;
        next.overflow = engine::Overflow::clip();
        node.set_if_neq(next);
        if (background) background.set_if_neq(engine::BackgroundColor{{0.0, 0.0, 0.0, 0.0}});
    }
    if (!shown) {
        // The entries are removed, not hidden, so the next opening builds them anew with the
        // labels and the mode of that moment.
        for (const engine::Entity root : roots) commands.entity(root).despawn();
        return;
    }
    // An existing root means that the list is already built. Without this test each run with the
    // selector open would add another set of entries.
    if (!roots.is_empty()) return;
    // The form's own list rows make way for the entries.
    if (const auto kids = children.get(*list))
        for (const engine::Entity child : **kids) commands.entity(child).despawn();
    const auto source =
        dfm_gameplay_map_ui::catalog_texture_source(icons.catalog ? icons.catalog->archives.get() : nullptr);
    std::array<std::optional<ImageHandle>, PVP_MODES.size()> images;
    // Slot i holds icon i + 1: images[0] comes from PKTYPE01.DDS.
    for (std::size_t i = 0; i < images.size(); ++i)
        images[i] = load_pvp_mode_icon(static_cast<std::uint8_t>(i + 1), source, icons.images.bypass_change_detection(),
                                       icons.cache.bypass_change_detection());
    engine::Node at = hud_nodes::absolute_px(0, 0, 114, 324);
    at.flex_direction = engine::FlexDirection::Column;
    // A dropdown: it hangs below the faceplate over whatever HUD form is
    // there (the party frame), so it leaves the form bands.
    const auto root = commands
                          .spawn(at, PvpSelectorEntriesRoot{}, engine::Pickable::ignore(), engine::ZIndex{2},
                                 engine::GlobalZIndex{yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z})
                          .id();
    const PvpMode current = profile_pvp_mode(*profile);
    for (std::size_t i = 0; i < PVP_MODES.size(); ++i)
        spawn_entry(commands, root, i, mode_entry_label(shared->bundle, i), images[i], PVP_MODES[i].first == current);
    // The root joins the list only after the old rows were gathered for removal, so it is not
    // among them.
    commands.entity(*list).add_child(root);
}

// Visits only buttons whose Interaction or mode component has changed. The background is set on
// the button itself, the text colour on its caption child.
void sync_pvp_mode_button_visuals(
    Profile profile,
    engine::Query<const engine::Interaction&, const PvpModeButton&, engine::Opt<const engine::Children&>,
                  engine::Mut<engine::BackgroundColor>,
                  engine::Or<engine::Changed<engine::Interaction>, engine::Changed<PvpModeButton>>>
        buttons,
    engine::Query<engine::Mut<widget::DfmCaption>, engine::With<PvpModeCaption>> captions) {
    const PvpMode current = profile_pvp_mode(*profile);
    for (auto [interaction, button, kids, background] : buttons) {
        const EntryLook look = entry_look(interaction, button.mode == current);
        background.set_if_neq(engine::BackgroundColor{entry_background(look)});
        if (!kids) continue;
        for (const engine::Entity child : *kids) {
            auto caption = captions.get(child);
            // The icon is a child too, but it carries no PvpModeCaption and is passed over here.
            if (!caption) continue;
            // Copying the whole caption keeps its text, font and size while the colour alone is
            // replaced.
            widget::DfmCaption next = **caption;
            next.color = entry_caption_color(look);
            caption->set_if_neq(std::move(next));
        }
    }
}

void handle_pvp_mode_buttons(
    engine::Query<const engine::Interaction&, const PvpModeButton&, engine::Changed<engine::Interaction>> buttons,
    engine::ResMut<PvpSelectorState> state, Profile profile,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send) {
    for (auto [interaction, button] : buttons) {
        // The query also reports changes to hovered or to none, which must not select a mode.
        if (interaction != engine::Interaction::Pressed) continue;
        // The list closes on a press even if PvP has been disabled meanwhile; in that case no
        // request goes out.
        state.write().open = false;
        // Only the request is sent, and the profile stays as it is. Pressing the mode that is
        // already current sends a request too.
        if (profile->pvp_enabled) send.write({c2s::ClientToServer{c2s::SetPvpMode{button.mode}}});
    }
}

}  // namespace yeln_client::dfm_pvp_ui
