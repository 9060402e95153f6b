#include "skills/dfm_hotkey_ui.hpp"

#include <array>

#include "engine/core/text.hpp"
#include "forms/dfm_loader.hpp"

namespace yeln_client::dfm_hotkey_ui {

namespace {

constexpr std::string_view COMPACT_HOTBAR = "FORMNEWHOTKEY.DFM";
// The target faceplate is not among them: the HUD shows it only with a
// target, after this rule has run.
constexpr std::array<std::string_view, 8> HUD_FORMS{
    COMPACT_HOTBAR,   "FORMSYSHOTKEY.DFM", "FORMMISCHOTKEY.DFM", "FORMHERO.DFM",
    "FORMCHAT.DFM",   "FORMRADAR.DFM",     "FORMEXPBAR.DFM",     "FORMSTATUS.DFM"};

}  // namespace

std::optional<bool> hud_form_shown(std::string_view form_name, bool in_game, bool classic_bars) {
    for (const std::string_view hud : HUD_FORMS) {
        if (!engine::text::ascii_iequals(form_name, hud)) continue;
        if (!in_game) return false;
        return hud != COMPACT_HOTBAR || !classic_bars;
    }
    return std::nullopt;
}

void tick_hotkey_display_mode(
    engine::ResOpt<engine::State<client_state::ClientState>> state,
    engine::ResOpt<yeln_dfm_client::controller::hotkey::DfmHotkeyState> hotkeys,
    engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&, engine::Mut<engine::Node>> roots) {
    const bool in_game = state && state->get() == client_state::ClientState::InGame;
    const bool classic_bars = hotkeys && hotkeys->classic_bars;
    for (auto [root, node] : roots) {
        const auto shown = hud_form_shown(root.form_name, in_game, classic_bars);
        if (!shown) continue;
        const engine::Display wanted = *shown ? engine::Display::Flex : engine::Display::None;
        // Written only on a change, so the layout is not redone every frame.
        if (node->display != wanted) node.write().display = wanted;
    }
}

void add_systems(engine::App& app) {
    app.add_systems(engine::Update,
                    engine::system(tick_hotkey_display_mode).after(dfm_loader::apply_dfm_ui_visibility));
}

}  // namespace yeln_client::dfm_hotkey_ui
