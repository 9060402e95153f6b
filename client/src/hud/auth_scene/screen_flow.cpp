/*
 * Keeps the forms and the scene behind the pre-game screens in step with the current screen. Each
 * run checks that the login scene is loaded or on its way, shows the current screen's form and
 * hides the others, asks for that form if it has no instance, then lays out the hero-select panels
 * and hides tagged login controls. FormRequestMemory carries requests, warnings and back-off from
 * one run to the next; the rest is worked out afresh, so a form that appears later is picked up by
 * the next run.
 */
#include "hud/auth_scene/screen_flow.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"

namespace yeln_client::auth_scene {

using client_state::ClientState;

std::optional<std::string_view> form_of_screen(DfmScreenState screen) {
    switch (screen) {
        case DfmScreenState::Login: return LOGIN_FORM;
        case DfmScreenState::ServerSelect: return SERVER_LIST_FORM;
        case DfmScreenState::CharacterSelect:
        // Select and create share one form; its panels tell them apart.
        case DfmScreenState::CharacterCreate: return HERO_SELECT_FORM;
        case DfmScreenState::Gameplay: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<PanelPlacement> hero_select_panel_placement(std::string_view control_name, DfmScreenState screen) {
    struct Panel {
        std::string_view name;
        bool on_create;
        std::optional<float> left, right, bottom;
    };
    static constexpr std::array<Panel, 7> PANELS = {{
        {"PANEL_HEROSELECT", false, std::nullopt, 14.0f, 14.0f},
        {"PANEL_HEROINFO", false, 14.0f, std::nullopt, 14.0f},
        {"PANELLASTLOGIN", false, 14.0f, std::nullopt, 200.0f},
        {"PANELCREATE", true, std::nullopt, 14.0f, 14.0f},
        {"PANELDESC", true, std::nullopt, std::nullopt, std::nullopt},
        {"PANEL_OPERATE", true, std::nullopt, std::nullopt, std::nullopt},
        {"PANELDESCREGION", true, std::nullopt, std::nullopt, std::nullopt},
    }};
    for (const auto& panel : PANELS) {
        if (!engine::text::ascii_iequals(control_name, panel.name)) continue;
        const bool create = screen == DfmScreenState::CharacterCreate;
        // The name matched but the panel belongs to the other mode, so it is hidden: PANELCREATE
        // on character select gives shown = false, while an unknown name gives none and is left
        // alone.
        if (panel.on_create != create) return PanelPlacement{};
        return PanelPlacement{true, panel.left, panel.right, panel.bottom};
    }
    return std::nullopt;
}

bool is_hidden_login_tag(std::optional<std::uint32_t> tag) {
    // An absent tag equals none of these numbers, so untagged controls are not hidden.
    return tag == 502u || tag == 503u || tag == 504u || tag == 1000u;
}

namespace {

void set_display(engine::Mut<engine::Node>& node, engine::Display display) {
    // Reads first and writes only on a difference, as this runs for the same nodes again and
    // again.
    if (node->display != display) node.write().display = display;
}

engine::Val px_or_auto(std::optional<float> value) { return value ? engine::px(*value) : engine::auto_val(); }

}  // namespace

void sync_auth_screen_flow(
    engine::ResOpt<engine::State<ClientState>> state,
    engine::Res<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen, AuthScreenScene scene,
    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
    engine::Query<engine::Entity, engine::Mut<engine::Node>> nodes,
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&>
        controls,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
    engine::Local<FormRequestMemory> memory) {
    if (!state || !is_pre_game(state->get())) return;
    const auto current = screen->screen;
    const auto screen_form = form_of_screen(current);
    if (!screen_form) return;

    // 1. The login scene stays loaded, requested or being loaded.
    const bool loaded = scene.terrain && scene_state::scene_paths_match(scene.terrain->scene_path, LOGIN_SCENE);
    // With neither a pending nor an active load, an earlier request has ended, which is how the
    // failure case below is told from one still under way.
    const bool requested = scene.pending->path && scene_state::scene_paths_match(*scene.pending->path, LOGIN_SCENE);
    const bool loading = scene.progress && scene.progress->active && scene.progress->scene_path &&
                         scene_state::scene_paths_match(*scene.progress->scene_path, LOGIN_SCENE);
    // A request the loader took and ended without the scene (a broken or
    // missing file) is retried with back-off, not every frame.
    if (loaded) {
        // Success clears the back-off, so a later loss of the scene is answered at once. The
        // warning flag stays set.
        memory->scene_requested = false;
        memory->scene_backoff = 0;
        memory->scene_wait = 0;
    } else if (!requested && !loading) {
        if (memory->scene_wait > 0) {
            --memory->scene_wait;
        } else if (memory->scene_requested) {
            memory->scene_requested = false;
            // The wait doubles with each failed request: 30, 60, 120, 240, 480, 960, then 1800
            // frames, as 1920 is cut to the maximum.
            memory->scene_backoff = memory->scene_backoff == 0
                                        ? SCENE_RETRY_FIRST_FRAMES
                                        : std::min(memory->scene_backoff * 2, SCENE_RETRY_MAX_FRAMES);
            memory->scene_wait = memory->scene_backoff;
            if (!memory->scene_warned) {
                memory->scene_warned = true;
                engine::log::warn(LOG_TARGET, "[AUTH SCENE] The login scene did not load; retrying: {}",
                                  scene.pending->error.value_or("no error given"));
            }
        } else {
            scene_state::PendingSceneLoad login = *scene.pending;
            scene_state::queue_initial_scene(login, std::string(LOGIN_SCENE));
            scene.pending.set_if_neq(std::move(login));
            // This flag marks the next idle frame as a failure if the scene is still absent.
            memory->scene_requested = true;
        }
    }

    // 2. Exactly the screen's form is shown.
    for (const auto form : game_keys::PRE_GAME_FORMS) {
        const auto instance = registry->get_instance(form);
        if (!instance) continue;
        if (auto node = nodes.get(*instance)) {
            auto& [entity, root] = *node;
            (void)entity;
            set_display(root, form == *screen_form ? engine::Display::Flex : engine::Display::None);
        }
    }

    // 3. A missing screen form is asked for once, not every frame; one that
    // cannot open because no such form was loaded is reported once.
    const std::string wanted(*screen_form);
    if (!registry->get_instance(wanted)) {
        // insert reports whether the name was new, so the toggle goes out once until the form
        // exists.
        if (memory->requested.insert(wanted).second) toggles.write({wanted, std::nullopt});
        if (registry->record(wanted) == nullptr && memory->warned.insert(wanted).second) {
            engine::log::warn(LOG_TARGET, "[AUTH SCENE] Pre-game form is not among the loaded forms: {}", wanted);
        }
    } else {
        // Once the form exists its request is forgotten, so it is asked for again if the instance
        // later goes away.
        memory->requested.erase(wanted);
    }

    // 4 and 5. The login form's hidden controls; the hero-select panels.
    const auto login = registry->get_instance(LOGIN_FORM);
    const auto hero = registry->get_instance(HERO_SELECT_FORM);
    if (hero) {
        if (auto node = nodes.get(*hero)) {
            auto& [entity, root] = *node;
            (void)entity;
            // The node is changed on a copy and compared as a whole, so a layout already in place
            // causes no write.
            engine::Node placed = *root;
            placed.position_type = engine::PositionType::Absolute;
            placed.left = engine::px(0);
            placed.right = engine::auto_val();
            placed.width = engine::percent(100);
            root.set_if_neq(placed);
        }
    }
    for (auto [entity, control, owner] : controls) {
        // The tags count only under the login form's own root; the same tag elsewhere is not
        // touched.
        if (login && owner.form_root == *login && is_hidden_login_tag(control.tag)) {
            if (auto node = nodes.get(entity)) set_display(std::get<1>(*node), engine::Display::None);
            continue;
        }
        if (!hero || owner.form_root != *hero) continue;
        const auto placement = hero_select_panel_placement(control.name, current);
        if (!placement) continue;
        auto node = nodes.get(entity);
        if (!node) continue;
        auto& panel = std::get<1>(*node);
        if (!placement->shown) {
            set_display(panel, engine::Display::None);
            continue;
        }
        engine::Node placed = *panel;
        placed.display = engine::Display::Flex;
        // Without a bottom offset the form's own position stays. PANEL_HEROSELECT gets right 14
        // and bottom 14, with left and top set to auto so that old offsets do not stretch or pull
        // it.
        if (placement->bottom) {
            placed.position_type = engine::PositionType::Absolute;
            placed.left = px_or_auto(placement->left);
            placed.right = px_or_auto(placement->right);
            placed.bottom = px_or_auto(placement->bottom);
            placed.top = engine::auto_val();
        }
        panel.set_if_neq(placed);
    }
}

}  // namespace yeln_client::auth_scene
