/*
 * Recognises the PvP controls of the hero form, turns their activations into changes of
 * PvpSelectorState, and writes the player profile back into what the form shows. A click is
 * classified by control, tried on a copy of the state and stored only if it was handled. The
 * caption and the licence controls follow the profile, whose pvp_enabled flag stands for holding a
 * licence. The selector state is shared by the chained systems and goes back to its defaults on a
 * disconnect and on leaving the game state.
 */
#include "maps_pvp/dfm_pvp_ui.hpp"

#include "core/client_state.hpp"
#include "engine/core/text.hpp"
#include "forms/dfm_caption_util.hpp"
#include "maps_pvp/pvp_licence.hpp"
#include "maps_pvp/pvp_mode_list.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_pvp_ui {

namespace widget = yeln_dfm_client::widget;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
using engine::text::ascii_iequals;

namespace {

constexpr std::uint32_t MODE_BUTTON_ID = 40;
constexpr std::uint32_t MODE_LIST_ID = 50;
constexpr std::uint32_t LICENCE_BUTTON_ID = 300;
constexpr std::uint32_t LICENCED_ONLY_ID = 400;
constexpr std::uint32_t MODE_CAPTION_COLOR = 0xFFE1F0F0u;

// Either the name, in any letter case, or the id is enough. A control with another name but id 40
// still counts as the mode button, so a new control must not reuse one of these ids.
bool matches(const widget::DfmControl& c, std::string_view name, std::uint32_t id) {
    return ascii_iequals(c.name, name) || c.component_id == id;
}

}  // namespace

// The profile's number is an index into PVP_MODES, not a PvpMode value: 3 gives Legion, 9 falls
// back to Peace. Reordering the table therefore changes which mode a stored number means, not just
// the order on screen.
PvpMode profile_pvp_mode(const yeln_dfm_client::controller::player_profile::DfmPlayerProfile& profile) {
    return profile.pvp_mode < PVP_MODES.size() ? PVP_MODES[profile.pvp_mode].first : PvpMode::Peace;
}

std::string_view pvp_mode_label(PvpMode mode) {
    for (const auto& [m, label] : PVP_MODES)
        if (m == mode) return label;
    return PVP_MODES[0].second;
}

// The first match wins, which decides the role when a control's name fits one role and its id
// another. The licence-only controls are known by id alone.
HeroPvpControl classify_hero_control(const widget::DfmControl& c) {
    if (matches(c, "pklicensebtn", LICENCE_BUTTON_ID)) return HeroPvpControl::LicenceButton;
    if (matches(c, "BtnSelectAtkType", MODE_BUTTON_ID)) return HeroPvpControl::ModeButton;
    if (matches(c, "ListBoxAtkType", MODE_LIST_ID)) return HeroPvpControl::ModeList;
    if (c.component_id == LICENCED_ONLY_ID) return HeroPvpControl::LicencedOnly;
    return HeroPvpControl::Other;
}

// Stricter than matches(): the exact name and the id must both fit, so another control that
// happens to share one of them keeps reacting to the pointer.
bool is_decorative_logo(const widget::DfmControl& c) { return c.name == "button1" && c.component_id == 20u; }

bool apply_selector_click(PvpSelectorState& state, bool holds_licence, HeroPvpControl control) {
    switch (control) {
        case HeroPvpControl::LicenceButton:
            // A pending mode blocks the button as well as an open confirmation does, so a second
            // click cannot start another request while one is under way.
            if (holds_licence || state.confirmation_open || state.pending_mode) return false;
            state.open = false;
            state.pending_mode = PvpMode::Peace;
            return true;
        case HeroPvpControl::ModeButton:
            // With a licence the click flips the list. Without one the result is false whatever
            // the state was, so a list left open from before closes too.
            state.open = holds_licence && !state.open;
            return true;
        default: return false;
    }
}

// The licence is checked before the mode number, so a number still held in the profile does not
// show: mode 3 reads "Legion" with a licence and "Peace" without.
std::string_view mode_button_text(const yeln_dfm_client::controller::player_profile::DfmPlayerProfile& profile) {
    return profile.pvp_enabled ? pvp_mode_label(profile_pvp_mode(profile)) : PVP_MODES[0].second;
}

std::optional<bool> licence_control_shown(HeroPvpControl control, bool holds_licence) {
    if (control == HeroPvpControl::LicenceButton) return !holds_licence;
    if (control == HeroPvpControl::LicencedOnly) return holds_licence;
    return std::nullopt;
}

std::optional<engine::Entity> find_hero_control(const lifecycle::DfmFormRegistry& registry,
                                                const HeroControls& controls, HeroPvpControl role) {
    const auto hero = registry.get_instance(HERO_FORM);
    if (!hero) return std::nullopt;
    // The query spans the controls of all forms, so the owner is compared with the hero form's
    // root before the role is worked out.
    for (auto [e, c, owner] : controls)
        if (owner.form_root == *hero && classify_hero_control(c) == role) return e;
    return std::nullopt;
}

void lock_pvp_decorative_logo(engine::Commands commands, Registry registry, HeroControls controls,
                              engine::Query<engine::Entity, engine::With<PvpDecorativeLogoLocked>> locked) {
    const auto hero = registry->get_instance(HERO_FORM);
    if (!hero) return;
    for (auto [e, c, owner] : controls) {
        if (owner.form_root != *hero || !is_decorative_logo(c)) continue;
        // The marker limits the insert to one time per entity. A logo spawned anew with a rebuilt
        // form has no marker yet and is locked in its turn.
        if (!locked.contains(e))
            commands.entity(e).insert(PvpDecorativeLogoLocked{}, engine::Pickable::ignore(), engine::Interaction::None,
                                      widget::DfmButtonState{});
        // The search ends at the first logo found, whether it was locked just now or earlier.
        return;
    }
}

void handle_pvp_selector_clicks(engine::MessageReader<lifecycle::DfmControlActivated> activated,
                                engine::ResMut<PvpSelectorState> state, Profile profile,
                                engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages) {
    for (const auto& a : activated.read()) {
        // Activations carry the form name without the extension, unlike HERO_FORM, which the close
        // messages are compared with.
        if (!ascii_iequals(a.form_name, "formhero")) continue;
        // The classifier reads only the name and the id, so a temporary control holding these two
        // is enough and no entity has to be looked up.
        widget::DfmControl c;
        c.name = a.control_name;
        c.component_id = a.component_id;
        HeroPvpControl role = classify_hero_control(c);
        // The activation names only the two buttons; the list host and the
        // licence-only controls do nothing when clicked.
        if (role != HeroPvpControl::LicenceButton && role != HeroPvpControl::ModeButton) continue;
        // The click is tried on a copy, so write access to the shared state is taken only for a
        // click that was handled.
        PvpSelectorState next = *state;
        if (apply_selector_click(next, profile->pvp_enabled, role)) state.write() = next;
        // The hint depends on the licence alone, not on the state. Where the message resource does
        // not exist, the click is handled without it.
        if (role == HeroPvpControl::ModeButton && !profile->pvp_enabled && messages)
            messages.write().push(MODE_NEEDS_LICENCE);
    }
}

void close_pvp_selector_with_hero_form(engine::MessageReader<lifecycle::DfmFormClosed> closed,
                                       engine::ResMut<PvpSelectorState> state) {
    for (const auto& c : closed.read()) {
        if (!ascii_iequals(c.form_name, HERO_FORM)) continue;
        // Only the list is closed. A licence confirmation lives in the message box, so its flag
        // and the pending mode outlast the hero form.
        state.write().open = false;
        return;
    }
}

void sync_pvp_button_caption(engine::Commands commands, Profile profile, Registry registry, HeroControls controls,
                             ChildLists children, CaptionEntities caption_entities, CaptionValues captions) {
    const auto button = find_hero_control(*registry, controls, HeroPvpControl::ModeButton);
    if (!button) return;
    widget::DfmCaption caption;
    caption.text = std::string(mode_button_text(*profile));
    caption.variant = 0;
    caption.alignment = 1;
    caption.color = MODE_CAPTION_COLOR;
    caption.font_size = 12.0f;
    // Written each frame, so it follows the profile at once; an equal caption is left as it is.
    dfm_caption_util::upsert_caption_if_changed(commands, children, caption_entities, captions, *button, caption);
}

void sync_pvp_license_controls(Profile profile, Registry registry, HeroControls controls,
                               engine::Query<engine::Mut<engine::Node>> nodes) {
    const auto hero = registry->get_instance(HERO_FORM);
    if (!hero) return;
    for (auto [e, c, owner] : controls) {
        if (owner.form_root != *hero) continue;
        const auto shown = licence_control_shown(classify_hero_control(c), profile->pvp_enabled);
        // An empty result means the control has no licence rule; its display must stay as it is
        // and not be taken for hidden.
        if (!shown) continue;
        auto node = nodes.get(e);
        if (!node) continue;
        // Copying the whole node keeps its other layout values, and set_if_neq leaves a node alone
        // whose display is already right.
        engine::Node next = **node;
        next.display = *shown ? engine::Display::Flex : engine::Display::None;
        node->set_if_neq(next);
    }
}

void end_pvp_selector_session(engine::ResMut<PvpSelectorState> state,
                              engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
                              Registry registry, engine::Query<const engine::Node&> nodes,
                              engine::MessageWriter<lifecycle::DfmFormToggled> toggles) {
    namespace dialogs = yeln_dfm_client::controller::dialog;
    // The message box is shared between owners. One held by another owner is neither released nor
    // closed here.
    if (dialogs::holds_message_box(*dialog, MESSAGE_BOX_OWNER)) {
        auto next = *dialog;
        dialogs::release_message_box(next, MESSAGE_BOX_OWNER);
        dialog.set_if_neq(std::move(next));
        const auto box = registry->get_instance(MESSAGE_BOX_FORM);
        const auto* node = box ? nodes.get(*box).value_or(nullptr) : nullptr;
        // The message toggles the form, so it is written only when the box exists and is
        // displayed; a hidden box must not receive it.
        if (state->confirmation_open && node && node->display != engine::Display::None)
            toggles.write({std::string(MESSAGE_BOX_FORM), std::nullopt});
    }
    // The reset comes last because the check above still needs confirmation_open.
    state.set_if_neq(PvpSelectorState{});
}

namespace {

void end_pvp_selector_on_disconnect(engine::MessageReader<yeln_net_client::WorldDisconnected> lost,
                                    engine::ResMut<PvpSelectorState> state,
                                    engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
                                    Registry registry, engine::Query<const engine::Node&> nodes,
                                    engine::MessageWriter<lifecycle::DfmFormToggled> toggles) {
    // Several disconnects read in one run lead to a single reset.
    if (!lost.read().is_empty())
        end_pvp_selector_session(std::move(state), std::move(dialog), std::move(registry), std::move(nodes),
                                 std::move(toggles));
}

}  // namespace

// The profile and the form registry are required by the systems but not set up here, so they must
// come from another plugin. Within the chain, clicks run before closes, so a list opened and a
// form closed in the same frame end with the list closed.
void plugin(engine::App& app) {
    app.init_resource<PvpSelectorState>();
    app.init_resource<PvpUiTextureCache>();
    app.init_resource<yeln_dfm_client::controller::dialog::DfmDialogState>();
    app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
    app.add_message<yeln_net_client::WorldDisconnected>();
    app.add_message<yeln_net_client::SendWorldMessage>();
    // One chain: the entries the list spawns are there for the two systems after it.
    app.add_systems(engine::Update,
                    engine::chain(lock_pvp_decorative_logo, handle_pvp_selector_clicks, close_pvp_selector_with_hero_form,
                                  sync_pvp_button_caption, sync_pvp_license_controls, sync_pvp_selector,
                                  sync_pvp_mode_button_visuals, handle_pvp_mode_buttons, sync_pvp_warning));
    app.add_systems(engine::Update, end_pvp_selector_on_disconnect);
    // Leaving the game state without a disconnect needs the same reset. If both happen, the second
    // run finds the defaults already in place.
    app.add_systems(engine::OnExit{client_state::ClientState::InGame}, end_pvp_selector_session);
}

}  // namespace yeln_client::dfm_pvp_ui
