// Guild management: the member menu, the leave button and the confirmation
// in the shared message box.

#include "social/dfm_guild_management_ui.hpp"

#include <algorithm>
#include <cmath>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/ui/image.hpp"
#include "forms/dfm_caption_util.hpp"
#include "social/single_window.hpp"
#include "yeln_dds/dds.hpp"
#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/window/drag.hpp"

namespace yeln_client::dfm_guild_management_ui {

namespace {

namespace guild = yeln_protocol::guild;
namespace c2s = yeln_protocol::client_to_server;
namespace dialog = yeln_dfm_client::controller::dialog;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;
using yeln_dfm_client::widget::DfmCaption;

// Turns a right click on a guild member, or a press of the leave button, into one pending action
// and sends it to the server once the player confirms it. GuildManagementState carries the work
// from step to step: a context request becomes an open menu, a chosen entry or the leave button
// sets the pending action, and the confirmation system asks about it in a message box that other
// screens also use. That box has one owner at a time, so a question may have to wait for it. The
// systems depend on their order within a frame, and the end of the world session resets the whole
// state.
constexpr std::string_view MESSAGE_BOX_FORM = "FORMMESSAGEBOX.DFM";
constexpr std::string_view MENU_SKIN = "INTERFACE\\GCGENERAL\\GCTIP.DDS";
constexpr std::uint32_t GUILD_PAGE = 3;
// Compared with the kind of a report row, so this is a tag for guild member rows and not a number
// of rows.
constexpr std::uint8_t GUILD_MEMBER_ROWS = 3;
constexpr std::uint32_t MENU_TEXT_COLOR = 0xFFD0EFF8u;
constexpr std::uint32_t PROMPT_COLOR = 0xFFB8E2F5u;
constexpr std::uint32_t WHITE = 0xFFFFFFFFu;
constexpr engine::gpu::Color HOVERED_ENTRY{0.49, 0.37, 0.14, 0.72};

// Looks in the cache first, so a skin built earlier is returned even when the archives or the
// image store are absent. A failed load is not cached, and the next menu that opens tries again.
// The caller treats an empty result as a menu without a skin.
std::optional<engine::Handle<engine::Image>> menu_skin(std::uint32_t height, const scene_state::DurizIrirCatalog* data,
                                                       engine::Assets<engine::Image>* images,
                                                       GuildContextSkinCache& cache) {
    const std::pair key{static_cast<std::uint32_t>(MENU_WIDTH), height};
    if (const auto found = cache.images.find(key); found != cache.images.end()) return found->second;
    if (!data || !data->archives || !images) return std::nullopt;
    const auto bytes = data->archives->read_file_by_path(MENU_SKIN);
    if (!bytes) return std::nullopt;
    const auto decoded = yeln_dds::decode_dds_to_rgba(*bytes);
    if (!decoded) return std::nullopt;
    yeln_dfm_client::skin::nine_slice_compositor::NineSliceSpec slices;
    // The shortest menu, one entry at 42 high, still leaves 14 between a top and a bottom slice of
    // 14 each.
    slices.left = slices.right = slices.top = slices.bottom = 14.0f;
    slices.center_width = slices.center_height = 2.0f;
    slices.width = key.first;
    slices.height = height;
    const auto handle = images->add(yeln_dfm_client::skin::nine_slice_compositor::build_nine_slice_image(
        decoded->rgba, decoded->width, decoded->height, slices));
    cache.images.emplace(key, handle);
    return handle;
}

// A root whose display is None counts as not shown, so callers can tell an open box from one that
// exists but is hidden.
std::optional<engine::Entity> shown_message_box(const ConfirmationQueries& q) {
    for (auto [e, root, node] : q.roots)
        if (engine::text::ascii_iequals(root.form_name, MESSAGE_BOX_FORM) && node.display != engine::Display::None)
            return e;
    return std::nullopt;
}

// The owner test keeps the search inside one form; a control of the same name in another form must
// not be picked up.
std::optional<engine::Entity> find_control(engine::Entity root, std::string_view name, const ConfirmationQueries& q) {
    for (auto [e, c, owner] : q.controls)
        if (owner.form_root == root && engine::text::ascii_iequals(c.name, name)) return e;
    return std::nullopt;
}

// Runs again on each pass while the question is unanswered, so the box follows the pending action
// if that changes. A control the form lacks is skipped and the others are still filled.
void fill_message_box(engine::Commands& commands, engine::Entity box, const PendingGuildAction& action,
                      ConfirmationQueries& q) {
    const auto caption = [&](engine::Entity control, std::string text, std::uint32_t color, std::uint8_t variant) {
        dfm_caption_util::upsert_caption_if_changed(
            commands, q.children, q.caption_entities, q.captions, control,
            DfmCaption{.text = std::move(text), .font_size = 12.0f, .color = color, .alignment = 1, .variant = variant});
    };
    for (const std::string_view name : {"Info1", "button1", "button2"}) {
        const auto control = find_control(box, name, q);
        if (!control) continue;
        // Reads the display before asking for write access, so a control that is already visible
        // is not marked as changed on every pass.
        if (auto node = q.control_nodes.get(*control); node && (*node)->display != engine::Display::Flex)
            node->write().display = engine::Display::Flex;
        if (name == "Info1") caption(*control, confirmation_text(action), PROMPT_COLOR, 3);
        // Fixed words: the general texts at 2 and 3 are "Close" and "Login"
        // in every language, which would invert what the buttons do.
        else if (name == "button1") caption(*control, "Confirm", WHITE, 0);
        else caption(*control, "Cancel", WHITE, 0);
    }
}

}  // namespace

// Gives both the menu entry and the first line of the confirmation, so a new wording shows in both
// places. The views point at string literals and stay valid; a value outside the enum gives an
// empty label.
std::string_view member_action_label(MemberAction action) {
    switch (action) {
        case MemberAction::PromoteDeputy: return "Appoint Deputy Guild Leader";
        case MemberAction::DismissDeputy: return "Dismiss Deputy Guild Leader";
        case MemberAction::TransferLeadership: return "Appoint Guild Leader";
        case MemberAction::Kick: return "Kick from Guild";
    }
    return {};
}

// The order here is the order on screen. An empty list means that no menu opens, as for a plain
// member's own role or a leader as target. A leader gets no Kick for a deputy: the deputy has to
// be dismissed to member first.
std::vector<MemberAction> menu_entries(Role own, Role target) {
    if (own == Role::Leader && target == Role::Deputy) return {MemberAction::DismissDeputy, MemberAction::TransferLeadership};
    if (own == Role::Leader && target == Role::Member)
        return {MemberAction::PromoteDeputy, MemberAction::TransferLeadership, MemberAction::Kick};
    if (own == Role::Deputy && target == Role::Member) return {MemberAction::Kick};
    return {};
}

// 20 is the menu's padding of 10 above and below, and 22 is the height of one entry; both must
// match the nodes spawned in open_guild_context_menu. Three entries give 20 + 66 = 86.
float menu_height(std::size_t entries) { return 20.0f + 22.0f * static_cast<float>(entries); }

// Keeps a margin of 6 to the window's edges. With a window 600 high and a menu of 86, the lowest
// top is 600 - 86 - 6 = 508, so a click at 590 opens the menu at 508. Without a window size the
// request is used as it is.
glm::vec2 clamp_menu_position(glm::vec2 request, float height, std::optional<glm::vec2> window_logical) {
    if (!window_logical) return request;
    // The lower bound of 6 keeps the maximum from falling below the minimum, which std::clamp does
    // not allow. A window 80 high would give 80 - 86 - 6 = -12; the menu then sits at 6 and runs
    // over the bottom edge.
    const float max_x = std::max(6.0f, window_logical->x - (MENU_WIDTH + 6.0f));
    const float max_y = std::max(6.0f, window_logical->y - height - 6.0f);
    return {std::clamp(request.x, 6.0f, max_x), std::clamp(request.y, 6.0f, max_y)};
}

// Compares parsed ids, and a member whose id does not parse is passed over. The result points into
// the guild's member list, so it must not be kept once that list can change.
const guild::GuildMemberDto* find_member(const guild::GuildDto& g, const yeln_types::CharacterId& id) {
    for (const auto& m : g.members)
        if (const auto parsed = yeln_types::CharacterId::parse(m.character_id); parsed && *parsed == id) return &m;
    return nullptr;
}

// Returns either an action to confirm or a refusal to show, and changes nothing itself. A leader
// who is the last member disbands the guild instead of leaving it; with two or more members the
// leader is refused, and so is a deputy whatever the size.
std::variant<PendingGuildAction, std::string_view> leave_outcome(const guild::GuildDto& g,
                                                                 const guild::GuildMemberDto& own) {
    switch (own.role) {
        case Role::Leader:
            if (g.members.size() == 1) return PendingGuildAction{DisbandGuild{}};
            return std::string_view("Appoint another Guild Leader before leaving a Guild that still has members.");
        case Role::Deputy: return std::string_view("A Deputy Guild Leader must resign their position before leaving the Guild.");
        case Role::Member: break;
    }
    return PendingGuildAction{LeaveGuild{}};
}

// The first line is the title and the question follows after the line break. The std::get below
// throws if the variant holds anything else, so a new kind of action needs its own branch before
// it.
std::string confirmation_text(const PendingGuildAction& action) {
    if (std::holds_alternative<LeaveGuild>(action)) return "Leave Guild\nAre you sure you want to leave the Guild?";
    if (std::holds_alternative<DisbandGuild>(action))
        return "Dismiss Guild\nAre you sure you want to dismiss the Guild? This permanently deletes it.";
    const auto& m = std::get<MemberActionChoice>(action);
    std::string question;
    switch (m.action) {
        case MemberAction::PromoteDeputy: question = "Are you sure you want to appoint " + m.name + " as Deputy Guild Leader?"; break;
        case MemberAction::DismissDeputy: question = "Are you sure you want to dismiss " + m.name + " as Deputy Guild Leader?"; break;
        case MemberAction::TransferLeadership: question = "Are you sure you want to give Guild leadership to " + m.name + "?"; break;
        case MemberAction::Kick: question = "Are you sure you want to kick " + m.name + " from the Guild?"; break;
    }
    return std::string(member_action_label(m.action)) + "\n" + question;
}

c2s::ClientToServer request_for(const PendingGuildAction& action) {
    if (std::holds_alternative<LeaveGuild>(action)) return {c2s::ClientPayload{c2s::GuildLeave{}}};
    if (std::holds_alternative<DisbandGuild>(action)) return {c2s::ClientPayload{c2s::GuildDisband{}}};
    const auto& m = std::get<MemberActionChoice>(action);
    // The action crosses over by its number, so MemberAction and GuildMemberActionKind must keep
    // equal values for equal actions; reordering one of them would send a different action than
    // the one confirmed. The member's name is for display and is not sent.
    return {c2s::ClientPayload{guild::GuildMemberActionRequest{
        m.character_id, static_cast<guild::GuildMemberActionKind>(static_cast<std::uint8_t>(m.action))}}};
}

// Records what was clicked and leaves the opening to the next system in the chain. The id and name
// are copied, so the request does not depend on the roster staying unchanged. The position is in
// logical units, as is the window size it is later clamped to.
void request_guild_context_menu(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                engine::Res<dialog::DfmMsnState> msn, engine::ResMut<GuildManagementState> state,
                                engine::Query<engine::Entity, const dfm_msn_ui::MsnReportRow&> rows,
                                ui_press::UiPointerHits pointer) {
    if (!mouse->just_pressed(engine::MouseButton::Right) || msn->page != GUILD_PAGE) return;
    const auto cursor = pointer.pointer();
    if (!cursor) return;
    for (auto [e, row] : rows) {
        if (row.kind != GUILD_MEMBER_ROWS || !row.index || !pointer.on(e)) continue;
        // A row may still carry an index from a longer roster, so the index is checked before use;
        // such a click does nothing.
        if (!msn->guild || *row.index >= msn->guild->members.size()) return;
        const auto& m = msn->guild->members[*row.index];
        state.write().context_request = ContextRequest{m.character_id, m.name, cursor->logical};
        return;
    }
}

void open_guild_context_menu(engine::Commands commands, engine::ResMut<GuildManagementState> state,
                             engine::Res<dialog::DfmMsnState> msn,
                             engine::Res<yeln_net_client::SelectedCharacterSession> session,
                             engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                             engine::ResMutOpt<engine::Assets<engine::Image>> images,
                             engine::ResMut<GuildContextSkinCache> skins, Windows windows) {
    if (!state->context_request) return;
    auto& s = state.write();
    // Takes the request out before any check, so one that cannot be served is dropped instead of
    // being tried again every frame. The old menu is closed at this point too, even if no new one
    // follows.
    const ContextRequest request = *std::exchange(s.context_request, std::nullopt);
    if (s.menu) commands.entity(*std::exchange(s.menu, std::nullopt)).try_despawn();
    if (!msn->guild || !session->character_id) return;
    const auto* own = find_member(*msn->guild, *session->character_id);
    const auto target_id = yeln_types::CharacterId::parse(request.character_id);
    // A click on the own row opens nothing. An id that does not parse skips this comparison, but
    // must still match a roster entry as text just below.
    if (!own || (target_id && *target_id == *session->character_id)) return;
    // The request carries no role, so the target's role is read from the roster, and a member who
    // is no longer there gets no menu.
    const auto target = std::ranges::find(msn->guild->members, request.character_id, &guild::GuildMemberDto::character_id);
    if (target == msn->guild->members.end()) return;
    const auto entries = menu_entries(own->role, target->role);
    if (entries.empty()) return;
    const float height = menu_height(entries.size());
    const glm::vec2 at = clamp_menu_position(request.position, height, single_window::logical_size(windows));
    const auto skin = menu_skin(static_cast<std::uint32_t>(std::ceil(height)), game_data ? &*game_data : nullptr,
                                images ? &images.bypass_change_detection() : nullptr, skins.bypass_change_detection());

    // The dark background is set whether or not the skin loads, so the entries stay readable
    // without it.
    auto menu = commands.spawn(GuildContextMenu{},
                               engine::Node{.position_type = engine::PositionType::Absolute,
                                            .left = engine::px(at.x),
                                            .top = engine::px(at.y),
                                            .width = engine::px(MENU_WIDTH),
                                            .height = engine::px(height),
                                            .padding = engine::UiRect::all(engine::px(10.0f)),
                                            .flex_direction = engine::FlexDirection::Column},
                               engine::BackgroundColor{{0.07, 0.055, 0.03, 0.96}},
                               engine::GlobalZIndex{MENU_Z});
    if (skin) {
        engine::ImageNode image(*skin);
        menu.insert(std::move(image));
    }
    const engine::Entity root = menu.id();
    for (const MemberAction action : entries) {
        const engine::Entity entry =
            commands
                .spawn(engine::Interaction::None, GuildContextButton{request.character_id, request.name, action},
                       engine::Node{.width = engine::percent(100.0f),
                                    .height = engine::px(22.0f),
                                    .align_items = engine::AlignItems::Center,
                                    .padding = engine::UiRect::px(5.0f, 5.0f, 0.0f, 0.0f)},
                       engine::BackgroundColor{}, engine::ChildOf{root})
                .id();
        // The caption ignores the pointer so that hover and press reach the entry beneath it,
        // which holds the Interaction and the action to run.
        commands.spawn(engine::Node{.width = engine::percent(100.0f), .height = engine::percent(100.0f)},
                       DfmCaption{.text = std::string(member_action_label(action)),
                                  .font_size = 12.0f,
                                  .color = MENU_TEXT_COLOR,
                                  .alignment = 0,
                                  .variant = 3},
                       engine::Pickable::ignore(), engine::ChildOf{entry});
    }
    // Kept so that a later request, a choice, Escape, a left click or the end of the session can
    // despawn this menu.
    s.menu = root;
}

// A chosen entry comes before Escape, and Escape before a plain left click. Pressing an entry is
// itself a left click, so testing the click first would close the menu and lose the choice.
void handle_guild_context_actions(
    engine::Commands commands, engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
    engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys, engine::ResMut<GuildManagementState> state,
    engine::Query<const GuildContextButton&, const engine::Interaction&, engine::Mut<engine::BackgroundColor>> entries) {
    std::optional<MemberActionChoice> chosen;
    for (auto [button, interaction, background] : entries) {
        background.set_if_neq(interaction == engine::Interaction::Hovered ? engine::BackgroundColor{HOVERED_ENTRY}
                                                                          : engine::BackgroundColor{});
        if (interaction == engine::Interaction::Pressed)
            chosen = MemberActionChoice{button.character_id, button.name, button.action};
    }
    const auto close_menu = [&] {
        if (!state->menu) return;
        commands.entity(*std::exchange(state.write().menu, std::nullopt)).try_despawn();
    };
    if (chosen) {
        // Replaces an action that is still waiting. If the box is already up for the earlier one,
        // its text changes to the new question on a later pass.
        state.write().pending_action = std::move(*chosen);
        close_menu();
    } else if (keys->just_pressed(engine::KeyCode::Escape)) {
        // One Escape does one thing: closing the menu uses it up, so the
        // window under the menu stays open.
        if (state->menu) keys.write().clear_just_pressed(engine::KeyCode::Escape);
        close_menu();
    } else if (mouse->just_pressed(engine::MouseButton::Left)) {
        close_menu();
    }
}

void handle_leave_button(engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
                         engine::Res<dialog::DfmMsnState> msn,
                         engine::Res<yeln_net_client::SelectedCharacterSession> session,
                         engine::ResMut<GuildManagementState> state,
                         engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages) {
    // Several activations in one frame count as a single press, and the loop still reads them to
    // the end so none is left over for the next frame.
    bool pressed = false;
    for (const auto& a : activations.read())
        if (!pressed && engine::text::ascii_iequals(a.form_name, "formmsn") && a.component_id == 73u && a.tag == 5u)
            pressed = true;
    if (!pressed || !session->character_id) return;
    if (!msn->guild) {
        messages.write().push("You are not in a Guild.");
        return;
    }
    const auto* own = find_member(*msn->guild, *session->character_id);
    // The own character may be absent from the roster; without a role there is nothing to decide,
    // so the press is dropped silently.
    if (!own) return;
    const auto outcome = leave_outcome(*msn->guild, *own);
    // A refusal goes out as a system message and leaves any pending action alone; otherwise the
    // outcome waits for confirmation.
    if (const auto* refusal = std::get_if<std::string_view>(&outcome)) messages.write().push(*refusal);
    else state.write().pending_action = std::get<PendingGuildAction>(outcome);
}

// Moves one pending action through three stages over several frames: claim the box and open it,
// keep the question filled in until there is an answer, then send or drop the action and release
// the box.
void handle_guild_action_confirmation(engine::Commands commands, engine::ResMut<GuildManagementState> state,
                                      engine::ResMut<dialog::DfmDialogState> dialog_res,
                                      engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
                                      engine::MessageWriter<DfmFormToggled> toggles,
                                      engine::MessageWriter<yeln_net_client::SendWorldMessage> sends,
                                      ConfirmationQueries q) {
    bool box_closed = false;
    // Read before the early returns, so a close from a time without a pending action is used up
    // and cannot be taken later as a refusal.
    for (const auto& c : closed.read()) box_closed |= engine::text::ascii_iequals(c.form_name, MESSAGE_BOX_FORM);
    if (!state->pending_action) {
        // An action given up elsewhere (a new session) lets go of the box.
        if (state->awaiting_confirmation) state.write().awaiting_confirmation = false;
        return;
    }
    const auto shown = shown_message_box(q);
    const bool held = dialog::holds_message_box(*dialog_res, MESSAGE_BOX_OWNER);
    // Also entered when the claim was lost while asking: the action is kept, and the question is
    // put again once the box has no owner.
    if (!state->awaiting_confirmation || !held) {
        // Another screen's question stays up; ours waits for the box.
        if (dialog_res->message_box_owner && !held) return;
        // Changes a copy and stores it if it differs, so the dialog state is not marked as changed
        // without need.
        auto next = *dialog_res;
        dialog::claim_message_box(next, MESSAGE_BOX_OWNER);
        dialog_res.set_if_neq(std::move(next));
        state.write().awaiting_confirmation = true;
        // Asked from the messenger, the box stays over it and closes with it.
        std::optional<engine::Entity> messenger;
        for (auto [e, root, node] : q.roots)
            if (engine::text::ascii_iequals(root.form_name, "FORMMSN.DFM") && node.display != engine::Display::None)
                messenger = e;
        // The message toggles the form, so sending it for a box that is already shown would close
        // it. The captions are filled on a later pass, when the box is found on screen.
        if (!shown) toggles.write({std::string(MESSAGE_BOX_FORM), messenger});
        return;
    }
    const auto finish = [&] {
        auto next = *dialog_res;
        dialog::release_message_box(next, MESSAGE_BOX_OWNER);
        dialog_res.set_if_neq(std::move(next));
        auto& s = state.write();
        s.pending_action.reset();
        s.awaiting_confirmation = false;
    };
    // Checked before the close, so a box that closes in the same frame as its answer counts as
    // answered and not as refused. While the box is neither shown nor closed, as just after the
    // toggle, the action simply waits.
    const auto answer = dialog_res->confirm_answer;
    if (!answer) {
        // Closed without an answer: a refusal. Still open: the question is kept up.
        if (box_closed) finish();
        else if (shown) fill_message_box(commands, *shown, *state->pending_action, q);
        return;
    }
    // The request is built before finish, which clears the pending action it is made from. A
    // negative answer sends nothing and goes through the same cleanup.
    if (*answer) sends.write({request_for(*state->pending_action)});
    finish();
    // Toggles the box only while it is still open; after a close in this frame the toggle would
    // bring it back.
    if (shown && !box_closed) toggles.write({std::string(MESSAGE_BOX_FORM), std::nullopt});
}

// Drops the menu, the pending action and the wait for an answer, so a question from one session
// cannot be confirmed in the next. The skin cache is kept, as it does not depend on the session.
void end_guild_management_session(engine::Commands commands,
                                  engine::MessageReader<yeln_net_client::WorldDisconnected> ended,
                                  engine::ResMut<GuildManagementState> state,
                                  engine::ResMut<dialog::DfmDialogState> dialog_res) {
    if (ended.read().is_empty()) return;
    // Must come before the reset, which clears the only handle to the menu kept in the state.
    if (state->menu) commands.entity(*state->menu).try_despawn();
    state.set_if_neq(GuildManagementState{});
    // Releases the box only when guild management holds it, so another screen's question keeps its
    // claim.
    if (dialog::holds_message_box(*dialog_res, MESSAGE_BOX_OWNER)) {
        auto next = *dialog_res;
        dialog::release_message_box(next, MESSAGE_BOX_OWNER);
        dialog_res.set_if_neq(std::move(next));
    }
}

void plugin(engine::App& app) {
    app.add_message<yeln_net_client::WorldDisconnected>();
    app.add_systems(engine::Update, end_guild_management_session);
    app.init_resource<GuildManagementState>();
    app.init_resource<GuildContextSkinCache>();
    app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
    app.init_resource<yeln_net_client::SelectedCharacterSession>();
    // The chain lets a right click open its menu in the same frame. The last system must run
    // before tick_escape_close, or the Escape that closes the menu would be seen there before it
    // is cleared.
    app.add_systems(engine::Update,
                    engine::chain(request_guild_context_menu, open_guild_context_menu,
                                  engine::system(handle_guild_context_actions)
                                      .before(yeln_dfm_client::window::tick_escape_close)));
    app.add_systems(engine::Update, handle_leave_button);
    // Runs after both systems that set a pending action, so a choice is taken up in the frame it
    // is made, and after the dialog controller where that is registered.
    app.add_systems(engine::Update,
                    engine::system(handle_guild_action_confirmation)
                        .after(handle_guild_context_actions)
                        .after(handle_leave_button)
                        .after(engine::optional_target(yeln_dfm_client::controller::dialog::tick_dialog_controller)));
}

}  // namespace yeln_client::dfm_guild_management_ui
