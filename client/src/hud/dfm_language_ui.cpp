/*
 * Keeps a language button on the login form and carries a click on it through to whatever depends
 * on the language. ensure_login_language_button finds the form's root, derives a placement from
 * the form's own controls, then refreshes the existing button or spawns one with a caption child.
 * tick_login_language_toggle recognises that button's activations, advances and saves the
 * preference, and replaces the bundles and caption font language. The two sync functions watch the
 * preferences resource instead, so fonts also follow a change made without a click. The language
 * code in the preferences is the shared state from which the label, the next language and the font
 * languages are derived.
 */
#include "hud/dfm_language_ui.hpp"

#include <algorithm>

#include "core/game_keys.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/interaction.hpp"
#include "form_controllers/login_prefs_save.hpp"
#include "forms/dfm_loader.hpp"
#include "yeln_dfm_client/catalog_source.hpp"

namespace yeln_client::dfm_language_ui {

using yeln_dfm::DfmLanguageCode;
using yeln_dfm_client::controller::login::DfmLoginPreferences;
using yeln_dfm_client::widget::DfmCaption;
using yeln_dfm_client::widget::DfmControl;
using yeln_dfm_client::widget::DfmControlOwner;

namespace {

// The modulo keeps the index inside LABELS whatever value the code holds, so language_label can
// index without a check of its own.
std::size_t index_of(DfmLanguageCode code) {
    return static_cast<std::size_t>(code.code()) % DfmLanguageCode::COUNT;
}

// Either name is enough: a root counts as the login form when its form name or its object name
// matches.
bool is_login_root(const yeln_dfm_client::form::lifecycle::DfmFormRoot& root) {
    for (const std::string_view name : {std::string_view(root.form_name), std::string_view(root.object_name)}) {
        if (game_keys::same_form(name, game_keys::LOGIN_FORM)) return true;
    }
    return false;
}

bool is_anchor_name(std::string_view name) {
    return engine::text::ascii_iequals(name, "buttonexit") || engine::text::ascii_iequals(name, "buttonquit") ||
           engine::text::ascii_iequals(name, "buttoncancel");
}

// A percentage or automatic value gives nothing, which makes language_button_placement pass the
// control over instead of mixing units.
std::optional<float> pixels(const engine::Val& v) {
    if (v.kind != engine::Val::Kind::Px) return std::nullopt;
    return v.value;
}

// Overwrites the display, position type and geometry and keeps the other fields of the node passed
// in. Starting from the button's current node therefore compares equal when the placement has not
// moved.
engine::Node placed_node(engine::Node node, const ButtonPlacement& p) {
    node.display = engine::Display::Flex;
    node.position_type = engine::PositionType::Absolute;
    node.left = engine::px(p.left);
    node.top = engine::px(p.top);
    node.width = engine::px(p.width);
    node.height = engine::px(p.height);
    return node;
}

}  // namespace

DfmLanguageCode next_language(DfmLanguageCode code) {
    return DfmLanguageCode(static_cast<DfmLanguageCode::Code>((index_of(code) + 1) % DfmLanguageCode::COUNT));
}

std::string_view language_label(DfmLanguageCode code) {
    // The order must follow the numeric values of DfmLanguageCode::Code, since the code itself is
    // the index. A new language without an entry here would still compile and show an empty label.
    static constexpr std::array<std::string_view, DfmLanguageCode::COUNT> LABELS = {"EN", "FR", "DE", "ES", "PL",
                                                                                   "RU", "TH", "TW", "CN"};
    return LABELS[index_of(code)];
}

ButtonPlacement language_button_placement(std::span<const AnchorCandidate> controls) {
    const AnchorCandidate* anchor = nullptr;
    for (const auto& c : controls) {
        // The four dereferences below rely on this check: a candidate with even one missing
        // measure never becomes the anchor.
        if (!is_anchor_name(c.name) || !c.displayed || !c.left || !c.top || !c.width || !c.height) continue;
        // The comparison is strict, so of two candidates with the same left the earlier one stays.
        if (!anchor || *c.left > *anchor->left) anchor = &c;
    }
    if (!anchor) return {};
    // An anchor at left 900, 60 wide and 20 high gives left 964 and height 28. At left 950 the sum
    // would be 1014, so 980 is used.
    return ButtonPlacement{std::min(*anchor->left + *anchor->width + 4.0f, 980.0f), *anchor->top, 40.0f,
                           std::max(*anchor->height, 28.0f)};
}

void ensure_login_language_button(
    engine::Commands commands, engine::Res<DfmLoginPreferences> prefs,
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots, ControlNodes controls,
    LanguageButtons buttons, engine::Query<engine::Mut<DfmCaption>> captions) {
    std::optional<engine::Entity> login;
    for (auto [entity, root] : roots) {
        if (is_login_root(root)) {
            login = entity;
            break;
        }
    }
    if (!login) return;

    std::vector<AnchorCandidate> candidates;
    for (auto [entity, control, owner, node] : controls) {
        (void)entity;
        if (owner.form_root != *login || !is_anchor_name(control.name)) continue;
        // AnchorCandidate holds only a view of the name, so the list must not outlive this call.
        candidates.push_back({control.name, pixels(node.left), pixels(node.top), pixels(node.width),
                              pixels(node.height), node.display != engine::Display::None});
    }
    const ButtonPlacement placement = language_button_placement(candidates);
    const std::string label(language_label(prefs->language_code()));

    for (auto [entity, owner, node, children] : buttons) {
        (void)entity;
        if (owner.form_root != *login) continue;
        // Node and caption are written only when they differ, so a run that changes nothing does
        // not mark them as changed.
        node.set_if_neq(placed_node(*node, placement));
        if (children) {
            for (const auto child : children->entities()) {
                if (auto caption = captions.get(child); caption && (*caption)->text != label) {
                    caption->write().text = label;
                }
            }
        }
        // Leaving here is what keeps the button single; falling through would spawn another one on
        // each run.
        return;
    }

    // The id and name given here are the ones tick_login_language_toggle looks for, so they must
    // change together.
    const auto button =
        commands
            .spawn(DfmLanguageButton{},
                   DfmControl{.class_name = "GUIButton", .name = "ButtonLanguage",
                              .component_id = LANGUAGE_BUTTON_COMPONENT},
                   DfmControlOwner{*login}, yeln_dfm_client::widget::DfmButtonState{}, engine::Interaction::None,
                   placed_node(engine::Node{}, placement), engine::BackgroundColor{{0.03, 0.025, 0.018, 0.82}},
                   engine::ZIndex{1200}, engine::ChildOf{*login})
            .id();
    // The caption is a separate child that fills the button, and the refresh loop above finds it
    // through the button's children.
    commands.spawn(DfmCaption{.text = label,
                              .font_size = 12.0f,
                              .font = 1u,
                              .color = yeln_dfm_client::widget::pack_caption_color(255, 255, 255, 255),
                              .no_outline = false,
                              .alignment = 1,
                              .variant = 0},
                   engine::Node{.width = engine::percent(100), .height = engine::percent(100)}, engine::ChildOf{button});
}

void tick_login_language_toggle(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::ResOpt<scene_state::DurizIrirCatalog> game_data, LanguageOutputs out) {
    // An activation already is a completed click (press, then release over
    // the button), so it switches whenever it is read, whichever frame that is.
    bool clicked = false;
    // The loop reads all pending activations before acting, so two clicks read in the same run
    // advance the language by one step, not two.
    for (const auto& a : activations.read()) {
        if (!engine::text::ascii_iequals(a.form_name, "formlogin")) continue;
        if (a.component_id == LANGUAGE_BUTTON_COMPONENT || engine::text::ascii_iequals(a.control_name, "buttonlanguage")) {
            clicked = true;
        }
    }
    if (!clicked) return;

    const DfmLanguageCode next = next_language(out.prefs->language_code());
    // The preference is set and saved before the bundle is loaded, so the stored choice does not
    // depend on how the load turns out.
    out.prefs.write().set_language_code(next);
    login_prefs_save::save_login_preferences(*out.prefs);

    const yeln_dfm_client::catalog_source::CatalogDfmFileSource source(game_data ? game_data->archives.get() : nullptr);
    auto bundle = yeln_dfm::DfmResourceBundle::load(source, next);
    // The shared resource takes a copy first and the other one takes the original by move. In the
    // opposite order the copy would be made from a moved-from bundle.
    if (out.shared) out.shared.write().bundle = bundle;
    if (out.resources) out.resources.write().bundle = std::move(bundle);
    const auto caption_language = ui_fonts::caption_language_index(next);
    if (out.caption_fonts && out.caption_fonts->language != caption_language) {
        out.caption_fonts.write().language = caption_language;
    }
    engine::log::info(LOG_TARGET, "Language switched to {} ({})", dfm_loader::language_display_name(next), next.as_str());
}

void sync_language_from_login_preferences(
    engine::Res<DfmLoginPreferences> prefs,
    engine::ResMutOpt<yeln_dfm_client::tahoma_font::DfmTahomaFonts> caption_fonts) {
    // Preferences can change for reasons other than language, hence the second comparison before
    // the fonts are written.
    if (!prefs.is_changed() || !caption_fonts) return;
    const auto language = ui_fonts::caption_language_index(prefs->language_code());
    if (caption_fonts->language != language) caption_fonts.write().language = language;
}

// Unlike DfmTahomaFonts, which stores a caption language index, GameUiFonts stores the language
// code itself, so no conversion is needed.
void sync_ui_font_language_from_login_preferences(engine::Res<DfmLoginPreferences> prefs,
                                                  engine::ResMutOpt<ui_fonts::GameUiFonts> fonts) {
    if (!prefs.is_changed() || !fonts) return;
    const auto language = prefs->language_code();
    if (!(fonts->language == language)) fonts.write().language = language;
}

}  // namespace yeln_client::dfm_language_ui
