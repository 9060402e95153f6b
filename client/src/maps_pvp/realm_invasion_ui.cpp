/*
 * Runs the form on which the player picks a realm to invade. A shared state holds whether the form
 * is wanted and whether this code counts it as open; one system compares that with what is
 * displayed and sends toggle messages. Once the form shows, a second system sizes it, writes its
 * labels and builds the realm rows and a close button, a third keeps the rows in step with the
 * player's own realm and the pointer, and a fourth turns activations into invade messages. The
 * first runs before the form toggles are handled, the other three after them, in that order.
 */
#include "maps_pvp/realm_invasion_ui.hpp"

#include "core/client_state.hpp"
#include "engine/core/text.hpp"
#include "forms/dfm_caption_util.hpp"
#include "hud/hud_nodes.hpp"
#include "forms/dfm_loader.hpp"

namespace yeln_client::realm_invasion_ui {

namespace widget = yeln_dfm_client::widget;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
namespace c2s = yeln_protocol::client_to_server;
using engine::text::ascii_iequals;

namespace {

constexpr std::string_view TITLE = "Realm Teleporter";
constexpr std::string_view WARNING =
    "Choose the realm you want to invade. Players in the destination realm may attack you at any time.";
constexpr std::uint32_t OTHER_CAPTION_COLOR = widget::pack_caption_color(244, 235, 207, 255);
constexpr std::uint32_t OWN_CAPTION_COLOR = widget::pack_caption_color(166, 166, 154, 255);
constexpr engine::gpu::Color OWN_BACKGROUND{0.11, 0.105, 0.085, 0.82};
constexpr engine::gpu::Color CLOSE_BACKGROUND{0.09, 0.085, 0.065, 0.94};

// A form that is instantiated but has no node or has display None counts as not shown, so callers
// leave hidden forms alone.
std::optional<engine::Entity> shown_instance(const lifecycle::DfmFormRegistry& registry,
                                             const engine::Query<engine::Mut<engine::Node>>& nodes) {
    const auto root = registry.get_instance(REALM_FORM);
    if (!root) return std::nullopt;
    const auto node = nodes.get(*root);
    if (!node || (*node)->display == engine::Display::None) return std::nullopt;
    return root;
}

// A button of the module's own on the form, with its one caption child.
engine::Entity spawn_button(engine::Commands& commands, engine::Entity form_root, engine::Entity parent,
                            widget::DfmControl control, bool down, engine::Node node, engine::gpu::Color background,
                            engine::Node caption_node, widget::DfmCaption caption) {
    widget::DfmButton button;
    button.down = down;
    const auto e = commands
                       .spawn(std::move(control), widget::DfmControlOwner{form_root}, button, widget::DfmButtonState{},
                              engine::Interaction::None, node, engine::BackgroundColor{background})
                       .id();
    // The caption ignores picking so that the pointer reaches the button beneath it, and its
    // z-index keeps the text above the button's background.
    commands.spawn(caption_node, std::move(caption), engine::ZIndex{2}, engine::Pickable::ignore(), engine::ChildOf{e});
    commands.entity(parent).add_child(e);
    return e;
}

// Called on every pass while the form shows, so it goes through the helper that only touches a
// caption that differs.
void write_label(engine::Commands& commands, const DecorationQueries& q, engine::Entity control, std::string_view text,
                 std::uint32_t color, float size) {
    dfm_caption_util::upsert_caption_if_changed(
        commands, q.children, q.caption_entities, q.captions, control,
        widget::DfmCaption{.text = std::string(text), .font_size = size, .color = color, .alignment = 0, .variant = 3});
}

}  // namespace

std::string_view realm_name(std::int32_t index) {
    // The range is checked while the index is still signed; cast first, -1 would become a huge
    // unsigned value.
    if (index < 0 || index >= static_cast<std::int32_t>(REALM_NAMES.size())) return "Unknown Realm";
    return REALM_NAMES[static_cast<std::size_t>(index)];
}

std::string destination_row_text(std::int32_t index, bool own) {
    std::string text(realm_name(index));
    if (own) text += "  \u2014  Current realm";
    return text;
}

std::uint32_t destination_caption_color(bool own) { return own ? OWN_CAPTION_COLOR : OTHER_CAPTION_COLOR; }

engine::gpu::Color destination_background(engine::Interaction interaction, bool own) {
    // Own realm is tested before the interaction, so that row never shows a hover or press colour.
    if (own) return OWN_BACKGROUND;
    if (interaction == engine::Interaction::Pressed) return {0.3, 0.22, 0.09, 0.96};
    if (interaction == engine::Interaction::Hovered) return {0.2, 0.16, 0.08, 0.93};
    return {0.035, 0.05, 0.065, 0.76};
}

// Decides what an activation means without touching any state. Close gives close alone, a foreign
// realm gives close and invade, and everything else gives an empty result. With own_realm 2, a row
// tagged 1 yields close plus invade 1, while the row tagged 2 yields nothing and the form stays as
// it is.
RealmClick realm_click(std::optional<std::uint32_t> component_id, std::optional<std::uint32_t> tag,
                       std::int32_t own_realm) {
    if (component_id == CLOSE_BUTTON_ID) return {.close = true};
    // The tag is bounds-checked here because it is later used as a realm index; a row without a
    // tag is ignored.
    if (component_id != DESTINATION_ROW_ID || !tag || *tag >= REALM_NAMES.size()) return {};
    const auto realm = static_cast<std::int32_t>(*tag);
    if (realm == own_realm) return {};
    return {.close = true, .invade = realm};
}

// Matches on the owning form as well as the name, since the query can hold controls of other
// forms. Case is ignored and the first match wins.
std::optional<engine::Entity> find_owned_control(engine::Entity form_root, std::string_view name,
                                                 const Controls& controls) {
    for (auto [e, c, owner] : controls)
        if (owner.form_root == form_root && ascii_iequals(c.name, name)) return e;
    return std::nullopt;
}

// Brings the form in line with the requested flag. Not requested and showing: close it, but only
// if form_open is set. Requested and showing: just record it as open. Requested and hidden or not
// yet instantiated: ask for it once.
void request_original_realm_form(engine::ResMut<RealmInvasionUiState> state, Registry registry,
                                 engine::Query<const engine::Node&> nodes,
                                 engine::MessageReader<lifecycle::DfmFormClosed> closed,
                                 engine::MessageWriter<lifecycle::DfmFormToggled> toggles) {
    for (const auto& c : closed.read()) {
        if (!ascii_iequals(c.form_name, REALM_FORM)) continue;
        // The reset comes before the checks below, so they already work with the cleared state in
        // this same pass.
        state.set_if_neq(RealmInvasionUiState{});
        // Later closes wait for the next frame.
        break;
    }
    // The same message is sent to open and to close, so the branches below look at the display and
    // form_open before sending it.
    const auto toggle = [&] { toggles.write({std::string(REALM_FORM), std::nullopt}); };
    const auto root = registry->get_instance(REALM_FORM);
    const auto node = root ? nodes.get(*root) : std::nullopt;
    if (root && node) {
        const bool showing = (*node)->display != engine::Display::None;
        if (!state->requested) {
            // A form some other feature opened is left alone.
            if (showing && state->form_open) {
                toggle();
                state.write().form_open = false;
            }
            return;
        }
        if (showing) {
            // A form that is already showing when the request arrives is taken over, so
            // withdrawing the request later closes it too.
            if (!state->form_open) state.write().form_open = true;
            return;
        }
    } else if (!state->requested) {
        return;
    }
    // Setting form_open together with the toggle keeps this to one message while the form has yet
    // to appear. As long as the flag stays set, a hidden form is not asked for again.
    if (!state->form_open) {
        toggle();
        state.write().form_open = true;
    }
}

// Runs each frame while the form shows. Size, labels and backgrounds are applied again every time
// and written only where they differ; the buttons are built once per form instance.
void decorate_original_realm_form(engine::Commands commands, Profile profile, Registry registry,
                                  DecorationQueries q) {
    const auto root = shown_instance(*registry, q.nodes);
    if (!root) return;
    if (auto node = q.nodes.get(*root)) {
        engine::Node sized = **node;
        sized.width = engine::px(366);
        sized.height = engine::px(400);
        node->set_if_neq(sized);
    }
    // This marker is set before the controls are looked up, so it does not prove that the rows
    // exist. The row_owners check further down guards against building them twice.
    if (!q.decorated.contains(*root)) commands.entity(*root).insert(RealmInvasionFormDecorated{});
    const auto title = find_owned_control(*root, "LabelTitle", q.controls);
    const auto message = find_owned_control(*root, "LayoutMsg", q.controls);
    const auto list = find_owned_control(*root, "ReportList", q.controls);
    const auto panel = find_owned_control(*root, "PanelSelection", q.controls);
    // All four controls are needed. If one is missing nothing is written to any of them, and the
    // next frame tries again.
    if (!title || !message || !list || !panel) return;
    write_label(commands, q, *title, TITLE, 0xFFACE2F4u, 14.0f);
    write_label(commands, q, *message, WARNING, 0xFFDEE8E8u, 12.0f);
    if (auto node = q.nodes.get(*message)) {
        engine::Node clipped = **node;
        clipped.height = engine::px(96);
        clipped.overflow = engine::Overflow::clip();
        node->set_if_neq(clipped);
    }
    if (auto background = q.backgrounds.get(*list))
        background->set_if_neq(engine::BackgroundColor{{0.0, 0.0, 0.0, 0.0}});
    // One owner found for this root means the buttons are there already; without this return a new
    // set would be spawned every frame.
    for (const auto& owner : q.row_owners)
        if (owner.form_root == *root) return;

    // If region_index matches no entry of REALM_NAMES, no row is marked as own and all of them are
    // enabled.
    const std::int32_t own_realm = profile->region_index;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(REALM_NAMES.size()); ++i) {
        const bool own = i == own_realm;
        // All rows share one component id, so the tag carries the realm index that realm_click
        // reads back.
        widget::DfmControl control{.class_name = "GUIButton",
                                   .name = "RealmDestination" + std::to_string(i),
                                   .component_id = DESTINATION_ROW_ID,
                                   .tag = static_cast<std::uint32_t>(i),
                                   .enabled = !own,
                                   .visible = true};
        engine::Node caption_node{.position_type = engine::PositionType::Absolute,
                                  .left = engine::px(10),
                                  .right = engine::px(6),
                                  .top = engine::px(0),
                                  .height = engine::percent(100)};
        // Rows are 27 pixels apart and 24 high, which leaves a gap of 3: row 0 covers 3 to 27, row
        // 1 covers 30 to 54. The own realm's button is spawned in the down state.
        const auto row = spawn_button(
            commands, *root, *list, std::move(control), own, hud_nodes::absolute_px(6, 27.0f * static_cast<float>(i) + 3, 328, 24),
            destination_background(engine::Interaction::None, own), caption_node,
            widget::DfmCaption{.text = destination_row_text(i, own),
                               .font_size = 12.0f,
                               .color = destination_caption_color(own),
                               .alignment = 0,
                               .variant = 0});
        // sync_realm_destination_rows finds the row and its realm through this component, while
        // clicks go by the control's tag.
        commands.entity(row).insert(RealmDestinationButton{i});
    }
    engine::Node full{.position_type = engine::PositionType::Absolute,
                      .width = engine::percent(100),
                      .height = engine::percent(100)};
    const auto close = spawn_button(
        commands, *root, *panel,
        widget::DfmControl{.class_name = "GUIButton", .name = "BtnCloseRealmTeleporter", .component_id = CLOSE_BUTTON_ID},
        false, hud_nodes::absolute_px(129, 6, 90, 28), CLOSE_BACKGROUND, full,
        widget::DfmCaption{.text = "Close", .font_size = 12.0f, .color = OTHER_CAPTION_COLOR, .alignment = 1, .variant = 0});
    commands.entity(close).insert(RealmInvasionCloseButton{});
}

// Since rows are built only once, this pass carries later changes of region_index and of the
// pointer into them. Each value is copied, altered and compared before writing, so an unchanged
// row is not marked as changed.
void sync_realm_destination_rows(
    Profile profile,
    engine::Query<const RealmDestinationButton&, const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                  engine::Mut<widget::DfmControl>, engine::Mut<widget::DfmButton>, engine::Opt<const engine::Children&>>
        rows,
    engine::Query<engine::Mut<widget::DfmCaption>> captions) {
    for (auto [row, interaction, background, control, button, kids] : rows) {
        const bool own = row.realm_index == profile->region_index;
        widget::DfmControl next_control = *control;
        next_control.enabled = !own;
        control.set_if_neq(std::move(next_control));
        widget::DfmButton next_button = *button;
        next_button.down = own;
        button.set_if_neq(next_button);
        background.set_if_neq(engine::BackgroundColor{destination_background(interaction, own)});
        if (!kids) continue;
        for (const engine::Entity child : *kids) {
            auto caption = captions.get(child);
            if (!caption) continue;
            // Starting from a copy keeps the font size and alignment given at spawn; only text and
            // colour follow the realm.
            widget::DfmCaption next = **caption;
            next.text = destination_row_text(row.realm_index, own);
            next.color = destination_caption_color(own);
            caption->set_if_neq(std::move(next));
        }
    }
}

void handle_realm_destination_clicks(engine::ResMut<RealmInvasionUiState> state, Profile profile, Registry registry,
                                     engine::MessageReader<lifecycle::DfmControlActivated> activated,
                                     engine::MessageWriter<lifecycle::DfmFormToggled> toggles,
                                     engine::MessageWriter<yeln_net_client::SendWorldMessage> send) {
    const auto root = registry->get_instance(REALM_FORM);
    if (!root) return;
    for (const auto& a : activated.read()) {
        // Activations of every form arrive here, and component ids are only meaningful within this
        // one.
        if (a.owner != *root) continue;
        const RealmClick click = realm_click(a.component_id, a.tag, profile->region_index);
        // This tests whether a realm is present, not its value, so realm index 0 is sent like any
        // other.
        if (click.invade)
            send.write({c2s::ClientToServer{
                c2s::InvadeRealm{*click.invade, std::string(REALM_INVASION_NPC_ID)}}});
        if (!click.close) continue;
        state.write().requested = false;
        toggles.write({std::string(REALM_FORM), std::nullopt});
    }
}

// Runs on leaving the game state, so a pending request does not carry over into the next session.
// It only resets the state and sends no toggle.
void end_realm_invasion_session(engine::ResMut<RealmInvasionUiState> state) {
    state.set_if_neq(RealmInvasionUiState{});
}

void plugin(engine::App& app) {
    app.init_resource<RealmInvasionUiState>();
    app.add_message<yeln_net_client::SendWorldMessage>();
    // The opening toggle takes effect this frame; the dressing and the clicks
    // see the form as the framework left it.
    const auto toggles = engine::optional_target(dfm_loader::handle_dfm_form_toggle);
    app.add_systems(engine::Update, engine::system(request_original_realm_form).before(toggles));
    app.add_systems(engine::Update,
                    engine::chain(decorate_original_realm_form, sync_realm_destination_rows,
                                  handle_realm_destination_clicks)
                        .after(toggles));
    app.add_systems(engine::OnExit{client_state::ClientState::InGame}, end_realm_invasion_session);
}

}  // namespace yeln_client::realm_invasion_ui
