/*
 * Opens, fills and closes the menu that a right press brings up on a party panel, the player's own
 * faceplate or a friend row. The two request functions pass to PartyUiState who was hit and where;
 * sync_party_context_menu takes that request, removes the menu on show and spawns a new one whose
 * rows carry the player and the action. handle_party_context_menu then carries out a pressed row
 * and closes the menu, or closes it on Escape or a left press elsewhere. The root entity kept in
 * PartyUiState ties these steps together.
 */
#include "social/party_context_menu.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/ui/image.hpp"
#include "social/single_window.hpp"
#include "yeln_dds/dds.hpp"
#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "core/client_panel.hpp"

namespace yeln_client::dfm_party_ui {

namespace {

using engine::Entity;
using engine::text::ascii_iequals;
using yeln_dfm_client::widget::DfmCaption;
namespace nine = yeln_dfm_client::skin::nine_slice_compositor;

constexpr engine::gpu::Color MENU_BACKGROUND{0.07, 0.055, 0.03, 0.95};
constexpr engine::gpu::Color CLEAR{0.0, 0.0, 0.0, 0.0};

// Skins are kept by size in whole pixels, so menus with the same number of rows share one image. A
// failed read is not remembered: the next menu tries again, and the caller leaves the image out so
// that the plain background colour shows.
std::optional<engine::Handle<engine::Image>> menu_skin(std::uint32_t height, const scene_state::DurizIrirCatalog* data,
                                                       engine::Assets<engine::Image>& images,
                                                       PartyContextMenuSkinCache& cache) {
    const std::pair key{static_cast<std::uint32_t>(MENU_WIDTH), height};
    if (const auto found = cache.images.find(key); found != cache.images.end()) return found->second;
    if (!data || !data->archives) return std::nullopt;
    const auto bytes = data->archives->read_file_by_path(MENU_SKIN);
    if (!bytes) return std::nullopt;
    const auto decoded = yeln_dds::decode_dds_to_rgba(*bytes);
    if (!decoded) return std::nullopt;
    nine::NineSliceSpec slices;
    // The 14-pixel edges keep their size while the middle fills the rest, so menus of different
    // heights have the same frame.
    slices.left = slices.right = slices.top = slices.bottom = 14.0f;
    slices.center_width = slices.center_height = 2.0f;
    slices.width = key.first;
    slices.height = key.second;
    const auto handle = images.add(nine::build_nine_slice_image(decoded->rgba, decoded->width, decoded->height, slices));
    cache.images.emplace(key, handle);
    return handle;
}

// Taking the root out of the state in the same step makes a second call do nothing, so callers
// need not check whether a menu is open.
void close_menu(engine::Commands& commands, PartyUiState& state) {
    if (const auto root = std::exchange(state.context_menu_root, std::nullopt)) commands.entity(*root).try_despawn();
}

void push_system_line(PartyContextMenuParams& p, std::string text) {
    p.chat.write().push_incoming_message_with_flags("system", "System: " + std::move(text),
                                                    p.time->elapsed_secs_f64(), 0);
}

// Gives the chat state and the edit box the same text, the name after a slash and a space ready
// for the message, then moves the focus to the box. Without an editchat box the chat state is
// still set.
void whisper(PartyContextMenuParams& p, const std::string& name) {
    auto& chat = p.chat.write();
    chat.channel = "tell";
    chat.input_text = "/" + name + " ";
    for (auto [e, control, edit] : p.edits) {
        if (!ascii_iequals(control.name, "editchat")) continue;
        auto next = *edit;
        next.text = chat.input_text;
        edit.set_if_neq(std::move(next));
        p.focus.set_if_neq(yeln_dfm_client::focus::DfmFocusTarget{e});
        return;
    }
}

void carry_out(const PartyContextMenuButton& row, PartyUiState& state, PartyContextMenuParams& p) {
    using A = PartyContextAction;
    const auto selected = p.session ? p.session->character_id : std::nullopt;
    const auto same_name = [&](const auto& entry) { return ascii_iequals(entry.name, row.name); };
    switch (row.action) {
        case A::AddFriend: {
            // The lists change and the chat says so only once the server was asked.
            if (!send_social_relation_request(selected, row.character_id, "friend", p.social_relations)) return;
            // The name test ignores ASCII case and keeps a repeated request from adding a second
            // entry; the request and the chat line go out all the same.
            if (std::ranges::none_of(p.msn->friends, same_name)) {
                yeln_dfm_client::controller::dialog::DfmMsnFriendEntry entry;
                entry.character_id = row.character_id;
                entry.name = row.name;
                // A player met through the menu is in the world now: listed online until the server's list says.
                entry.online = true;
                p.msn.write().friends.push_back(std::move(entry));
            }
            push_system_line(p, row.name + " was added to your friends list.");
            return;
        }
        case A::Blacklist: {
            if (!send_social_relation_request(selected, row.character_id, "blacklist", p.social_relations)) return;
            if (std::ranges::none_of(p.msn->blocked, same_name))
                p.msn.write().blocked.push_back({row.character_id, row.name});
            push_system_line(p, row.name + " was added to your blacklist.");
            return;
        }
        case A::DeleteFriend: {
            const auto target = yeln_types::CharacterId::parse(row.character_id);
            if (!selected || !target) return;
            p.social_relation_removals.write({*selected, *target, "friend"});
            auto& msn = p.msn.write();
            // Matched by id, where the additions above look for the name, so another entry with
            // the same name stays.
            std::erase_if(msn.friends, [&](const auto& f) { return same_character(f.character_id, row.character_id); });
            // The selection is a position in friends. After entry 1 of three is erased, the old
            // entry 2 sits at 1, so a kept selection could point at another player or past the
            // end.
            msn.selected_friend.reset();
            push_system_line(p, row.name + " was removed from your friends list.");
            return;
        }
        case A::PrivateMessage: whisper(p, row.name); return;
        case A::Observation:
            // Set even when the form is open already: ensure_form_open then sends nothing, and the
            // new target is all that changes.
            state.observe_target = std::pair{row.character_id, row.name};
            ensure_form_open("FORMWATCHPLAYER.DFM", *p.registry, p.form_nodes, p.toggles);
            return;
        default:
            if (auto message = action_message(row.action, row.character_id))
                p.send_world.write({std::move(*message)});
            return;
    }
}

}  // namespace

void request_context_menu_from_party_hud(MouseButtons mouse,
                                         engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                                         engine::ResOpt<yeln_dfm_client::controller::hud::DfmHeroHudState> hero,
                                         engine::ResMut<PartyUiState> state, PartyMenuPanelHit hits) {
    if (!mouse->just_pressed(engine::MouseButton::Right)) return;
    const auto cursor = hits.pointer.pointer();
    if (!cursor) return;
    for (auto [e, panel] : hits.panels) {
        if (!hits.pointer.on(e)) continue;
        state.write().open_player_context_menu(panel.character_id, panel.name, cursor->logical.x, cursor->logical.y);
        return;
    }
    for (auto [e, root] : hits.forms) {
        // Beside the faceplate's pieces the press is the world's (a player standing there).
        if (!ascii_iequals(root.form_name, HERO_FORM) || !hits.pointer.on(e)) continue;
        // The player's own menu needs a party and a selected character. The hero's state is
        // optional; without it the request still goes out, with an empty name.
        if (!state->party || !session || !session->character_id) return;
        state.write().open_player_context_menu(session->character_id->to_string(), hero ? hero->name : std::string(),
                                               cursor->logical.x, cursor->logical.y);
        return;
    }
}

void sync_party_context_menu(engine::Commands commands, engine::ResMut<PartyUiState> state,
                             engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                             engine::ResOpt<yeln_dfm_client::controller::pet::DfmPetState> pets,
                             engine::Res<yeln_dfm_client::form::DfmResources> resources,
                             engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                             engine::ResMut<engine::Assets<engine::Image>> images,
                             engine::ResMut<PartyContextMenuSkinCache> skins, Windows windows) {
    if (!state->context_request) return;
    auto& s = state.write();
    // Taken out at once, so a request is handled one time even when a return below builds no menu.
    // The menu on show closes in any case.
    const PartyContextRequest request = *std::exchange(s.context_request, std::nullopt);
    close_menu(commands, s);
    const auto own = session ? session->character_id : std::nullopt;
    if (!own) return;
    const bool riding = pets && pets->active_mount_id.has_value();
    const auto entries = menu_entries(menu_facts(request, s, own, riding));
    if (entries.empty()) return;

    // The number of entries fixes the height, and the clamp needs that height, so the actions must
    // be known before the menu is placed.
    const float height = menu_height(entries.size());
    const glm::vec2 at = clamp_menu_position({request.x, request.y}, height, single_window::logical_size(windows));
    // Rounded up because the skin cache is keyed by whole pixels: a height of 93.5 asks for a
    // 94-pixel skin. The cache is filled past change detection, so opening a menu does not count
    // as a change to it.
    const auto skin = menu_skin(engine::saturating_cast<std::uint32_t>(std::ceil(height)), catalog ? &*catalog : nullptr,
                                images.write(), skins.bypass_change_detection());
    engine::Node node{.position_type = engine::PositionType::Absolute,
                      .left = engine::px(at.x),
                      .top = engine::px(at.y),
                      .width = engine::px(MENU_WIDTH),
                      .height = engine::px(height)};
    node.padding = engine::UiRect::all(engine::px(10));
    node.flex_direction = engine::FlexDirection::Column;
    auto root = commands.spawn(PartyContextMenuRoot{}, client_panel::ClientPanel{}, node, engine::BackgroundColor{MENU_BACKGROUND},
                               engine::ZIndex{MENU_Z},
                               engine::GlobalZIndex{yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z});
    if (skin) root.insert(engine::ImageNode(*skin));
    const Entity menu = root.id();
    for (const PartyContextAction action : entries) {
        engine::Node row{.width = engine::percent(100), .height = engine::px(MENU_ROW_HEIGHT)};
        row.padding = engine::UiRect{engine::px(5), engine::px(5), engine::px(0), engine::px(0)};
        row.align_items = engine::AlignItems::Center;
        // The button keeps its own copy of the player and the action, since the request is already
        // gone when the press comes.
        const Entity button = commands
                                  .spawn(PartyContextMenuButton{request.character_id, request.name, action}, row,
                                         engine::BackgroundColor{CLEAR}, engine::Interaction::None,
                                         engine::ChildOf{menu})
                                  .id();
        DfmCaption caption;
        caption.text = resolve_action_label(resources->bundle, action);
        caption.variant = 3;
        caption.font_size = 12.0f;
        caption.color = MENU_TEXT_COLOR;
        // The caption covers the whole button; ignoring the pointer lets presses and hovering
        // reach the button beneath.
        commands.spawn(caption, engine::Node{.width = engine::percent(100), .height = engine::percent(100)},
                       engine::Pickable::ignore(), engine::ChildOf{button});
    }
    s.context_menu_root = menu;
}

void update_party_context_menu_hover(
    engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>, engine::With<PartyContextMenuButton>>
        rows) {
    // A pressed row is not Hovered and so turns clear. Rows whose colour stays the same are not
    // marked as changed.
    for (auto [interaction, background] : rows)
        background.set_if_neq(engine::BackgroundColor{interaction == engine::Interaction::Hovered ? MENU_HOVER : CLEAR});
}

// True means the request was written, not that the server agreed. A missing own id or a target
// that does not parse writes nothing and gives false, on which carry_out leaves the lists and the
// chat alone.
bool send_social_relation_request(const std::optional<yeln_types::CharacterId>& selected, std::string_view target_id,
                                  std::string_view relation,
                                  engine::MessageWriter<yeln_net_client::SocialRelationRequested>& writer) {
    const auto target = yeln_types::CharacterId::parse(target_id);
    if (!selected || !target) return false;
    writer.write({*selected, *target, std::string(relation)});
    return true;
}

// The message is a toggle and could close a form already on show, so it is sent only when there is
// no instance, no node or a node with Display::None.
void ensure_form_open(std::string_view form_name, const yeln_dfm_client::form::lifecycle::DfmFormRegistry& registry,
                      const FormNodes& nodes,
                      engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled>& toggles) {
    if (const auto root = registry.get_instance(form_name))
        if (const auto node = nodes.get(*root); node && (*node)->display != engine::Display::None) return;
    toggles.write({std::string(form_name), std::nullopt});
}

void handle_party_context_menu(
    engine::Commands commands, MouseButtons mouse, engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys,
    engine::ResMut<PartyUiState> state,
    engine::Query<const PartyContextMenuButton&, const engine::Interaction&, engine::Changed<engine::Interaction>> rows,
    PartyContextMenuParams p) {
    // The query visits rows whose interaction changed. A pressed row is handled before the keys
    // and the mouse, so it wins over an Escape in the same run.
    for (auto [row, interaction] : rows) {
        if (interaction != engine::Interaction::Pressed) continue;
        const PartyContextMenuButton pressed = row;
        auto& s = state.write();
        carry_out(pressed, s, p);
        close_menu(commands, s);
        return;
    }
    if (keys->just_pressed(engine::KeyCode::Escape)) {
        // With no menu open the key is left for other windows.
        if (!state->context_menu_root) return;
        close_menu(commands, state.write());
        // One Escape does one thing: the window under the menu stays.
        keys.write().clear_just_pressed(engine::KeyCode::Escape);
        return;
    }
    if (!mouse->just_pressed(engine::MouseButton::Left) || !state->context_menu_root) return;
    // A row that has just become hovered means the pointer is on the menu, so the menu stays.
    for (auto [row, interaction] : rows)
        if (interaction != engine::Interaction::None) return;
    close_menu(commands, state.write());
}

}  // namespace yeln_client::dfm_party_ui

namespace yeln_client::dfm_msn_ui {

// Works on page 0 of the messenger alone. The friend is also selected, so the list and the menu
// agree on whom the action concerns.
void request_friend_context_menu(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                 engine::ResMut<yeln_dfm_client::controller::dialog::DfmMsnState> msn,
                                 engine::ResMut<party_ui::PartyUiState> state,
                                 engine::Query<engine::Entity, const MsnReportRow&> rows,
                                 ui_press::UiPointerHits pointer) {
    if (!mouse->just_pressed(engine::MouseButton::Right) || msn->page != 0) return;
    const auto cursor = pointer.pointer();
    if (!cursor) return;
    for (auto [e, row] : rows) {
        // Friend rows are the messenger's rows of kind 0 that carry an index.
        if (row.kind != 0 || !row.index || !pointer.on(e)) continue;
        // A row's index must still fit the list: with three friends, index 3 ends the search
        // without a menu.
        if (*row.index >= msn->friends.size()) return;
        const auto& entry = msn->friends[*row.index];
        const std::string id = entry.character_id, name = entry.name;
        msn.write().selected_friend = *row.index;
        state.write().open_friend_context_menu(id, name, cursor->logical.x, cursor->logical.y);
        return;
    }
}

}  // namespace yeln_client::dfm_msn_ui
