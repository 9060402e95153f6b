#include "diagnostics/scripted_input.hpp"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <tuple>
#include <unordered_set>

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include "characters/npc_activation.hpp"
#include "control/player_movement.hpp"
#include "core/client_panel.hpp"
#include "core/client_state.hpp"
#include "core/game_keys.hpp"
#include "core/remote_mob.hpp"
#include "core/remote_npc.hpp"
#include "core/remote_player.hpp"
#include "core/ui_press.hpp"
#include "engine/app/schedule.hpp"
#include "engine/assets/assets.hpp"
#include "engine/app/state.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/env.hpp"
#include "engine/core/text.hpp"
#include "engine/core/user_file.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/image.hpp"
#include "engine/render/render.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/drawn.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "engine/window/os_window.hpp"
#include "engine/window/window.hpp"
#include "control/third_person_camera.hpp"
#include "gm/game_master_ui.hpp"
#include "gm/gm_mesh_editor.hpp"
#include "hud/combat_text.hpp"
#include "gm/gm_npc_editor.hpp"
#include "hud/dfm_nameplate_ui.hpp"
#include "hud/resurrection_ui.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_roots.hpp"
#include "session/gameplay_leave.hpp"
#include "social/dfm_chat_palette_ui.hpp"
#include "world_objects/thing_zodiac.hpp"
#include "session/engine_splash.hpp"
#include "social/dfm_system_message_ui.hpp"
#include "quests/quest_markers.hpp"
#include "quests/quest_runtime.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/widget/skin_paint.hpp"

namespace yeln_client::scripted_input {

namespace {

constexpr std::string_view LOG = "yeln_client::scripted_input";
// Long enough for the splash fallback and a world entry on a slow machine.
constexpr double STEP_TIMEOUT_SECS = 120.0;

struct Command {
    std::string_view word;
    StepKind kind;
    std::uint8_t min_words, max_words;  // the words before any text
    bool text;                          // the rest of the line after the words is text, and needed
};
constexpr std::uint8_t MANY = 255;
constexpr Command COMMANDS[] = {
    {"wait_state", StepKind::WaitState, 1, 1, false},
    {"wait_control", StepKind::WaitControl, 2, 2, false},
    {"wait", StepKind::Wait, 1, 1, false},
    {"wait_frames", StepKind::WaitFrames, 1, 1, false},
    {"click", StepKind::Click, 2, 2, false},
    {"type", StepKind::Type, 0, 0, true},
    {"key", StepKind::Key, 1, 1, false},
    {"shot", StepKind::Shot, 1, 1, false},
    {"quit", StepKind::Quit, 0, 0, false},
    {"move", StepKind::Move, 2, 2, false},
    {"move_to", StepKind::MoveTo, 2, 2, false},
    {"press", StepKind::Press, 0, 1, false},
    {"release", StepKind::Release, 0, 1, false},
    {"quick_click", StepKind::QuickClick, 2, 3, false},
    {"quick_click_at", StepKind::QuickClickAt, 2, 3, false},
    {"double_click", StepKind::DoubleClick, 2, 3, false},
    {"wheel", StepKind::Wheel, 3, 3, false},
    {"wheel_at", StepKind::WheelAt, 3, 3, false},
    {"key_down", StepKind::KeyDown, 1, 1, false},
    {"key_up", StepKind::KeyUp, 1, 1, false},
    {"keys", StepKind::Keys, 1, MANY, false},
    {"fast_type", StepKind::FastType, 0, 0, true},
    {"click_world", StepKind::ClickWorld, 0, 0, true},
    {"double_click_world", StepKind::DoubleClickWorld, 0, 0, true},
    {"wait_shown", StepKind::WaitShown, 1, 1, false},
    {"wait_hidden", StepKind::WaitHidden, 1, 1, false},
    {"wait_caption", StepKind::WaitCaption, 2, 2, true},
    {"wait_caption_has", StepKind::WaitCaptionHas, 2, 2, true},
    {"expect_caption", StepKind::ExpectCaption, 2, 2, true},
    {"expect_shown", StepKind::ExpectShown, 1, 1, false},
    {"expect_hidden", StepKind::ExpectHidden, 1, 1, false},
    {"wait_text", StepKind::WaitText, 0, 0, true},
    {"expect_text", StepKind::ExpectText, 0, 0, true},
    {"click_and_type", StepKind::ClickAndType, 2, 2, true},
    {"tap_and_type", StepKind::TapAndType, 1, 1, true},
    {"wait_chat_line", StepKind::WaitChatLine, 0, 0, true},
    {"expect_chat_line_out", StepKind::ExpectChatLineOut, 0, 0, true},
    {"expect_no_chat_line", StepKind::ExpectNoChatLine, 0, 0, true},
    {"expect_camera_distance", StepKind::ExpectCameraDistance, 1, 1, false},
    {"click_text", StepKind::ClickText, 0, 0, true},
    {"wait_world", StepKind::WaitWorld, 0, 0, true},
    // The start-up splash lets presses through to the screens under it, so a
    // quick script gets ahead of what a player sees: this waits it out.
    {"wait_splash_gone", StepKind::WaitSplashGone, 0, 0, false},
    {"wait_walked", StepKind::WaitWalked, 0, 0, false},
    {"dump_layout", StepKind::DumpLayout, 1, 1, false},
    {"walk_to", StepKind::WalkTo, 4, 4, false},
    {"expect_live", StepKind::ExpectLive, 2, 2, false},
    {"terminate", StepKind::Terminate, 0, 0, false},
    {"expect_camera_yaw", StepKind::ExpectCameraYaw, 1, 1, false},
    {"click_empty", StepKind::ClickEmpty, 1, MANY, false},
    {"expect_ticked", StepKind::ExpectTicked, 2, 2, false},
    {"expect_unticked", StepKind::ExpectUnticked, 2, 2, false},
    {"expect_knob", StepKind::ExpectKnob, 3, 3, false},
    {"wait_ticked", StepKind::WaitTicked, 2, 2, false},
    {"wait_unticked", StepKind::WaitUnticked, 2, 2, false},
    {"wait_knob", StepKind::WaitKnob, 3, 3, false},
};

// A key as the keyboard reports it: where it is and what it means unshifted.
struct KeyName {
    std::string_view name;
    SDL_Scancode scancode;
    SDL_Keycode sym;
};
constexpr KeyName KEY_NAMES[] = {
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN},       {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB},               {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE},
    {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE},         {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER},
    {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT},      {"Home", SDL_SCANCODE_HOME, SDLK_HOME},
    {"End", SDL_SCANCODE_END, SDLK_END},               {"PageUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP},
    {"PageDown", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN}, {"ArrowUp", SDL_SCANCODE_UP, SDLK_UP},
    {"ArrowDown", SDL_SCANCODE_DOWN, SDLK_DOWN},       {"ArrowLeft", SDL_SCANCODE_LEFT, SDLK_LEFT},
    {"ArrowRight", SDL_SCANCODE_RIGHT, SDLK_RIGHT},    {"Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT},
    {"Control", SDL_SCANCODE_LCTRL, SDLK_LCTRL},       {"Alt", SDL_SCANCODE_LALT, SDLK_LALT},
    {"F1", SDL_SCANCODE_F1, SDLK_F1},                  {"F2", SDL_SCANCODE_F2, SDLK_F2},
    {"F3", SDL_SCANCODE_F3, SDLK_F3},                  {"F4", SDL_SCANCODE_F4, SDLK_F4},
    {"F5", SDL_SCANCODE_F5, SDLK_F5},                  {"F6", SDL_SCANCODE_F6, SDLK_F6},
    {"F7", SDL_SCANCODE_F7, SDLK_F7},                  {"F8", SDL_SCANCODE_F8, SDLK_F8},
    {"F9", SDL_SCANCODE_F9, SDLK_F9},                  {"F10", SDL_SCANCODE_F10, SDLK_F10},
    {"F11", SDL_SCANCODE_F11, SDLK_F11},               {"F12", SDL_SCANCODE_F12, SDLK_F12},
};

// The keys of a US keyboard's punctuation, unshifted and shifted, in the order of their scancodes.
constexpr std::string_view PUNCTUATION = "`-=[]\\;',./";
constexpr std::string_view SHIFTED_PUNCTUATION = "~_+{}|:\"<>?";
constexpr SDL_Scancode PUNCTUATION_KEYS[] = {
    SDL_SCANCODE_GRAVE,     SDL_SCANCODE_MINUS,      SDL_SCANCODE_EQUALS, SDL_SCANCODE_LEFTBRACKET,
    SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE,
    SDL_SCANCODE_COMMA,     SDL_SCANCODE_PERIOD,     SDL_SCANCODE_SLASH,
};
constexpr std::string_view SHIFTED_DIGITS = ")!@#$%^&*(";

SDL_Scancode digit_key(int d) {
    return d == 0 ? SDL_SCANCODE_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (d - 1));
}

std::optional<KeyName> key_named(std::string_view name) {
    for (const KeyName& k : KEY_NAMES)
        if (engine::text::ascii_iequals(k.name, name)) return k;
    if (name.size() != 1) return std::nullopt;
    const char c = name[0];
    if (c >= 'a' && c <= 'z')
        return KeyName{name, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')), static_cast<SDL_Keycode>(c)};
    if (c >= 'A' && c <= 'Z')
        return KeyName{name, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'A')),
                       static_cast<SDL_Keycode>(c - 'A' + 'a')};
    if (c >= '0' && c <= '9') return KeyName{name, digit_key(c - '0'), static_cast<SDL_Keycode>(c)};
    return std::nullopt;
}

// The key a typist presses for an ASCII character, and whether with Shift.
struct TypedKey {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    bool shift;
};
std::optional<TypedKey> typed_key(char c) {
    if (c >= 'a' && c <= 'z') return TypedKey{static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')), c, false};
    if (c >= 'A' && c <= 'Z')
        return TypedKey{static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'A')), c - 'A' + 'a', true};
    if (c >= '0' && c <= '9') return TypedKey{digit_key(c - '0'), c, false};
    if (c == ' ') return TypedKey{SDL_SCANCODE_SPACE, SDLK_SPACE, false};
    if (const auto at = SHIFTED_DIGITS.find(c); at != std::string_view::npos)
        return TypedKey{digit_key(static_cast<int>(at)), static_cast<SDL_Keycode>('0' + at), true};
    if (const auto at = PUNCTUATION.find(c); at != std::string_view::npos)
        return TypedKey{PUNCTUATION_KEYS[at], PUNCTUATION[at], false};
    if (const auto at = SHIFTED_PUNCTUATION.find(c); at != std::string_view::npos)
        return TypedKey{PUNCTUATION_KEYS[at], PUNCTUATION[at], true};
    return std::nullopt;
}

std::optional<PointerButton> button_named(std::string_view name) {
    if (name == "left") return PointerButton::Left;
    if (name == "right") return PointerButton::Right;
    if (name == "middle") return PointerButton::Middle;
    return std::nullopt;
}

struct Runner {
    std::vector<ScriptStep> steps;
    std::size_t next = 0;
    double step_started = -1.0;
    std::uint32_t phase = 0;  // within a step: a click moves first, then presses; frames waited
    // Shared with the read-back callback, which may outlive a moved resource.
    std::shared_ptr<bool> shot_pending = std::make_shared<bool>(false);
    std::filesystem::path shots;
    std::optional<engine::Entity> window;
    glm::vec2 pointer{0.0f};    // where the pushed motion left the pointer, in window pixels
    std::uint32_t held = 0;     // the pushed buttons still down, as SDL's button mask
    Uint16 mods = KMOD_NONE;    // the pushed modifier keys still down, as SDL's modifier state
    std::string failure;        // why an expectation failed
    WorldAim aim;               // the world point a click waits on to hold still
    float nearest = 0.0f;       // how near a walk_to has come to its point
};

enum class Outcome : std::uint8_t { Waiting, Done, Failed };

// The kinds of world entity an expectation can count.
enum class LiveKind : std::uint8_t { Rings, Effects, Numbers, Transients, Monsters };
constexpr std::pair<std::string_view, LiveKind> LIVE_KINDS[] = {
    {"rings", LiveKind::Rings},           {"effects", LiveKind::Effects},
    {"numbers", LiveKind::Numbers},       {"transients", LiveKind::Transients},
    {"monsters", LiveKind::Monsters},
};

std::optional<LiveKind> live_kind_named(std::string_view name) {
    for (const auto& [word, kind] : LIVE_KINDS)
        if (word == name) return kind;
    return std::nullopt;
}

template <class... Marks>
std::size_t entities_with_any(engine::World& world) {
    std::unordered_set<std::uint64_t> seen;
    const auto note = [&]<class Mark>() {
        for (engine::Entity e : engine::query<engine::Entity, engine::With<Mark>>(world))
            seen.insert((std::uint64_t{e.index} << 32) | e.generation);
    };
    (note.template operator()<Marks>(), ...);
    return seen.size();
}

std::size_t live_count(engine::World& world, LiveKind kind) {
    namespace cf = combat_feedback;
    switch (kind) {
        case LiveKind::Rings: return entities_with_any<thing_zodiac::ThingZodiacBinding>(world);
        case LiveKind::Effects:
            return entities_with_any<cf::TransientCombatEffect, cf::AttachedCombatEffect, cf::CombatSkillProjectile,
                                     cf::CombatSkillImpact>(world);
        case LiveKind::Numbers: return entities_with_any<cf::CombatDamageText>(world);
        case LiveKind::Transients: return entities_with_any<SceneTransient>(world);
        case LiveKind::Monsters: return entities_with_any<net::server_event_apply::RemoteMob>(world);
    }
    return 0;
}

// The exclusive player below cannot query; this keeps the window for it.
void remember_window(engine::Query<engine::Entity, engine::With<engine::PrimaryWindow>> windows,
                     engine::ResMut<Runner> runner) {
    if (runner->window) return;
    for (engine::Entity e : windows) {
        runner.write().window = e;
        return;
    }
}

std::optional<client_state::ClientState> state_named(std::string_view name) {
    using client_state::ClientState;
    for (ClientState s : {ClientState::Splash, ClientState::LoginScreen, ClientState::CharacterSelect,
                          ClientState::CharacterCreate, ClientState::Intro, ClientState::InGame})
        if (client_state::to_string(s) == name) return s;
    return std::nullopt;
}

// The resurrection dialog is no form: "click RESURRECTION weak" presses its button.
std::optional<glm::vec2> resurrection_button_centre(engine::World& world, std::string_view mode) {
    for (auto [choice, computed, transform] :
         engine::query<const dfm_resurrection_ui::ResurrectionChoice&, const engine::ComputedNode&,
                       const engine::UiGlobalTransform&>(world)) {
        if (choice.mode == mode && computed.visible && computed.size.x > 0.0f) return transform.translation;
    }
    return std::nullopt;
}

// Whether the node and every node above it is displayed.
bool displayed_with_ancestors(engine::World& world, engine::Entity e) {
    std::optional<engine::Entity> at = e;
    for (int depth = 0; at && depth < 256; ++depth) {
        if (const auto* node = world.get<engine::Node>(*at); node && node->display == engine::Display::None)
            return false;
        const auto* parent = world.get<engine::ChildOf>(*at);
        at = parent ? std::optional(parent->parent) : std::nullopt;
    }
    return !at;
}

// The root of the form when it is displayed.
std::optional<engine::Entity> shown_form(engine::World& world, std::string_view form) {
    const auto* registry = world.get_resource<yeln_dfm_client::form::lifecycle::DfmFormRegistry>();
    if (!registry) return std::nullopt;
    const auto instance = registry->get_instance(form);
    if (!instance || !world.is_alive(*instance)) return std::nullopt;
    if (const auto* node = world.get<engine::Node>(*instance); !node || node->display == engine::Display::None)
        return std::nullopt;
    return instance;
}

// The control, once its form is shown and it is displayed with every node
// above it (a control on a hidden page or tab is not there for a player to
// read or press). "NAME:N" is the Nth control of that name, for the rows'
// buttons that share one (the crafting window's plus and minus).
std::optional<engine::Entity> shown_control(engine::World& world, std::string_view form, std::string_view name) {
    const auto root = shown_form(world, form);
    if (!root) return std::nullopt;
    std::size_t nth = 1;
    if (const auto colon = name.rfind(':'); colon != std::string_view::npos && colon + 1 < name.size()) {
        const auto digits = name.substr(colon + 1);
        std::size_t n = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (error == std::errc{} && end == digits.data() + digits.size() && n > 0) {
            nth = n;
            name = name.substr(0, colon);
        }
    }
    // A form's controls first; then the client's own nodes inside the form by
    // their name (the mount's colour swatches, "MountChroma3"), which have no
    // control of their own.
    for (const bool by_node_name : {false, true}) {
        std::size_t left = nth;
        for (engine::Entity e : world.descendants(*root)) {
            const auto* control = world.get<yeln_dfm_client::widget::DfmControl>(e);
            const auto* node_name = world.get<engine::Name>(e);
            const bool named = by_node_name ? !control && node_name && engine::text::ascii_iequals(node_name->name, name)
                                            : control && engine::text::ascii_iequals(control->name, name);
            if (!named || --left > 0) continue;
            if (!displayed_with_ancestors(world, e)) return std::nullopt;
            return e;
        }
    }
    return std::nullopt;
}

// The up (or down) arrow of a scrollbar below `host`, once it is laid out.
std::optional<glm::vec2> scroll_arrow_below(engine::World& world, engine::Entity host, std::string_view which) {
    for (engine::Entity e : world.descendants(host)) {
        const auto* button = world.get<dfm_scrollbar::VerticalScrollLineButton>(e);
        const auto* computed = world.get<engine::ComputedNode>(e);
        const auto* transform = world.get<engine::UiGlobalTransform>(e);
        if (!button || !computed || !transform || !computed->visible || computed->size.x <= 0.0f) continue;
        if ((button->direction < 0) == (which == "up")) return transform->translation;
    }
    return std::nullopt;
}

// The chat log's scrollbar is no form either: "quick_click CHATBAR up" (or down) presses its arrow.
std::optional<glm::vec2> chat_arrow_centre(engine::World& world, std::string_view which) {
    for (engine::Entity track :
         engine::query<engine::Entity, engine::With<dfm_chat_palette_ui::ChatScrollBarTrack>>(world))
        if (const auto at = scroll_arrow_below(world, track, which)) return at;
    return std::nullopt;
}

// Nor is the system messages' panel: "quick_click MESSAGEBAR up" (or down)
// presses an arrow of its scrollbar, once the bar shows (it does while the
// lines overflow the panel).
std::optional<glm::vec2> message_arrow_centre(engine::World& world, std::string_view which) {
    const auto* kept = world.get_resource<dfm_system_message_ui::DfmSystemMessageState>();
    if (!kept || !kept->root || !kept->scrollbar || !world.is_alive(*kept->scrollbar)) return std::nullopt;
    const auto* shown = world.get<engine::InheritedVisibility>(*kept->scrollbar);
    if (!shown || !shown->visible) return std::nullopt;
    return scroll_arrow_below(world, *kept->root, which);
}

// A row's words as a script names them: without spaces and a closing colon
// ("Offset X" and "Gloves Tex: " are "OffsetX" and "GlovesTex").
std::string row_key(std::string_view shown) {
    std::string key;
    for (const char c : shown)
        if (c != ' ') key += c;
    if (key.ends_with(':')) key.pop_back();
    return key;
}

// The client's own panels (the game-master editors, menus, list rows) are
// no forms: "PANEL TEXT" is the centre of a displayed text or caption node
// showing TEXT, and "PANEL ROW/TEXT" that of the node showing TEXT in the
// row whose caption is ROW (row_key): the "+" of "Rotate Y", "RotateY/+".
std::optional<glm::vec2> panel_text_centre(engine::World& world, std::string_view text) {
    const auto laid_out_centre = [&](engine::Entity e) -> std::optional<glm::vec2> {
        const auto* computed = world.get<engine::ComputedNode>(e);
        const auto* transform = world.get<engine::UiGlobalTransform>(e);
        // A row scrolled out of its list's view is not there to click.
        if (!computed || !transform ||
            !computed->shows_at(*transform, world.get<engine::CalculatedClip>(e), transform->translation))
            return std::nullopt;
        if (!displayed_with_ancestors(world, e)) return std::nullopt;
        return transform->translation;
    };
    if (const auto slash = text.find('/'); slash != std::string_view::npos && slash > 0 && slash + 1 < text.size()) {
        const std::string_view row = text.substr(0, slash), item = text.substr(slash + 1);
        for (auto [caption, shown] : engine::query<engine::Entity, const engine::Text&>(world)) {
            const auto* parent = world.get<engine::ChildOf>(caption);
            if (!parent || row_key(shown.text) != row) continue;
            for (engine::Entity e : world.descendants(parent->parent)) {
                const auto* inner = world.get<engine::Text>(e);
                if (e == caption || !inner || (inner->text != item && row_key(inner->text) != item)) continue;
                if (const auto at = laid_out_centre(e)) return at;
            }
        }
        return std::nullopt;
    }
    // The whole text (or its words run together), then its first word: a
    // script's CTRL is one word.
    for (const bool whole : {true, false}) {
        const auto matches = [&](std::string_view shown) {
            return whole ? shown == text || row_key(shown) == text : shown.substr(0, shown.find(' ')) == text;
        };
        for (auto [e, shown] : engine::query<engine::Entity, const engine::Text&>(world))
            if (matches(shown.text))
                if (const auto at = laid_out_centre(e)) return at;
        for (auto [e, shown] : engine::query<engine::Entity, const yeln_dfm_client::widget::DfmCaption&>(world))
            if (matches(shown.text))
                if (const auto at = laid_out_centre(e)) return at;
    }
    return std::nullopt;
}

// Whether the frozen frame of a world left behind lies over the window.
bool left_world_covers(engine::World& world) {
    return engine::query<engine::Entity, engine::With<gameplay_leave::GameplayLeaveCover>>(world).count() > 0;
}

// A laid-out node's centre and size in physical pixels.
struct PlacedNode {
    glm::vec2 centre, size;
};
std::optional<PlacedNode> placed(engine::World& world, engine::Entity e) {
    const auto* computed = world.get<engine::ComputedNode>(e);
    const auto* transform = world.get<engine::UiGlobalTransform>(e);
    if (!computed || !transform || !computed->visible || computed->size.x <= 0.0f || computed->size.y <= 0.0f)
        return std::nullopt;
    return PlacedNode{transform->translation, computed->size};
}

// The knob of a slider, once laid out.
std::optional<PlacedNode> slider_knob(engine::World& world, engine::Entity bar) {
    for (engine::Entity e : world.descendants(bar))
        if (world.has<yeln_dfm_client::widget::DfmTrackBarThumb>(e)) return placed(world, e);
    return std::nullopt;
}

// How far along its slider the knob is drawn, in percent.
std::optional<double> knob_percent(engine::World& world, engine::Entity bar) {
    const auto track = placed(world, bar);
    const auto knob = slider_knob(world, bar);
    if (!track || !knob) return std::nullopt;
    return (knob->centre.x - (track->centre.x - track->size.x / 2.0f)) / track->size.x * 100.0;
}

// "NAME.P%": P from 0 to 100.
std::optional<float> along_percent(std::string_view suffix) {
    if (!suffix.ends_with('%')) return std::nullopt;
    const auto p = engine::text::parse_f64(suffix.substr(0, suffix.size() - 1));
    if (!p || !(*p >= 0.0 && *p <= 100.0)) return std::nullopt;
    return static_cast<float>(*p);
}

// The control's centre in physical pixels, once its form is shown and it is laid out.
std::optional<glm::vec2> control_centre(engine::World& world, std::string_view form, std::string_view name) {
    if (form == "RESURRECTION") return resurrection_button_centre(world, name);
    if (form == "CHATBAR") return chat_arrow_centre(world, name);
    if (form == "MESSAGEBAR") return message_arrow_centre(world, name);
    // A player clicks what they see: while the frozen frame of a world left
    // behind lies over the window, no control shows.
    if (left_world_covers(world)) return std::nullopt;
    if (form == "PANEL") return panel_text_centre(world, name);
    // "CONTROL.up" (or ".down") is an arrow of the scrollbar a screen put in the control.
    for (const std::string_view which : {"up", "down"}) {
        const std::string suffix = "." + std::string(which);
        if (!name.ends_with(suffix)) continue;
        const auto host = shown_control(world, form, name.substr(0, name.size() - suffix.size()));
        return host ? scroll_arrow_below(world, *host, which) : std::nullopt;
    }
    if (name.ends_with(".knob")) {
        const auto host = shown_control(world, form, name.substr(0, name.size() - 5));
        const auto knob = host ? slider_knob(world, *host) : std::nullopt;
        return knob ? std::optional(knob->centre) : std::nullopt;
    }
    // "NAME.P%", P a number that may hold a point of its own.
    for (auto dot = name.find('.'); name.ends_with('%') && dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
        const auto percent = along_percent(name.substr(dot + 1));
        if (!percent) continue;
        const auto host = shown_control(world, form, name.substr(0, dot));
        const auto at = host ? placed(world, *host) : std::nullopt;
        if (!at) return std::nullopt;
        return glm::vec2{at->centre.x + (*percent / 100.0f - 0.5f) * at->size.x, at->centre.y};
    }
    const auto e = shown_control(world, form, name);
    const auto at = e ? placed(world, *e) : std::nullopt;
    return at ? std::optional(at->centre) : std::nullopt;
}

// What the control shows as its caption: its own, or its caption nodes' in order.
std::optional<std::string> shown_caption(engine::World& world, std::string_view form, std::string_view name) {
    const auto e = shown_control(world, form, name);
    if (!e) return std::nullopt;
    using yeln_dfm_client::widget::DfmCaption;
    if (const auto* own = world.get<DfmCaption>(*e)) return own->text;
    // A control's own words are its caption nodes, or a plain text laid on
    // it (the login panel's error line).
    std::string text;
    if (const auto* children = world.get<engine::Children>(*e))
        for (engine::Entity child : *children) {
            if (world.has<yeln_dfm_client::widget::DfmControl>(child)) continue;
            if (const auto* caption = world.get<DfmCaption>(child)) {
                text += caption->text;
            } else if (const auto* plain = world.get<engine::Text>(child)) {
                text += plain->text;
            }
        }
    return text;
}

// Whether the node and every node above it are displayed.
bool displayed(engine::World& world, engine::Entity e) {
    // Interface trees are shallow; the bound only stops a broken parent loop.
    for (int depth = 0; depth < 256; ++depth) {
        if (const auto* node = world.get<engine::Node>(e); node && node->display == engine::Display::None) return false;
        const auto* parent = world.get<engine::ChildOf>(e);
        if (!parent) return true;
        e = parent->parent;
    }
    return false;
}

// Whether the newest chat row whose words hold `text` lies whole inside the
// log's view; none when no row holds it.
std::optional<bool> chat_line_shown(engine::World& world, std::string_view text) {
    namespace ui = dfm_chat_palette_ui;
    std::optional<engine::Entity> viewport;
    for (engine::Entity e : engine::query<engine::Entity, engine::With<ui::ChatViewport>>(world)) viewport = e;
    if (!viewport) return std::nullopt;
    const auto edges = [&](engine::Entity e) -> std::optional<std::pair<float, float>> {
        const auto* computed = world.get<engine::ComputedNode>(e);
        const auto* transform = world.get<engine::UiGlobalTransform>(e);
        if (!computed || !transform || !computed->visible) return std::nullopt;
        const float y = transform->translation.y, half = computed->size.y / 2;
        return std::pair{y - half, y + half};
    };
    std::optional<engine::Entity> newest;
    for (engine::Entity row : world.descendants(*viewport)) {
        if (!world.has<ui::RichChatItem>(row)) continue;
        std::string words;
        for (engine::Entity piece : world.descendants(row))
            if (const auto* t = world.get<engine::Text>(piece)) words += t->text;
        if (words.find(text) != std::string::npos) newest = row;
    }
    if (!newest) return std::nullopt;
    const auto view = edges(*viewport), row = edges(*newest);
    return view && row && row->first >= view->first - 0.5f && row->second <= view->second + 0.5f;
}

bool laid_out(engine::World& world, engine::Entity e) {
    const auto* computed = world.get<engine::ComputedNode>(e);
    return computed && computed->visible && computed->size.x > 0.0f && computed->size.y > 0.0f &&
           world.get<engine::UiGlobalTransform>(e);
}

// Whether a shown interface text holds `text`: a text node's own, or the
// texts of a line's children joined (a line of several colours).
bool text_shown(engine::World& world, std::string_view text) {
    std::vector<engine::Entity> lines;
    for (auto [e, shown] : engine::query<engine::Entity, const engine::Text&>(world)) {
        if (!displayed(world, e)) continue;
        // Panels that are no form hide by visibility (the system messages out of the world).
        if (const auto* visible = world.get<engine::InheritedVisibility>(e); visible && !visible->visible) continue;
        if (shown.text.find(text) != std::string::npos) return true;
        if (const auto* parent = world.get<engine::ChildOf>(e)) lines.push_back(parent->parent);
    }
    // Captions are interface text too, drawn as pictures rather than text
    // nodes: those of forms and of the client's panels (a tooltip's lines).
    for (auto [e, caption] : engine::query<engine::Entity, const yeln_dfm_client::widget::DfmCaption&>(world)) {
        if (caption.text.find(text) == std::string::npos || !displayed(world, e) || !laid_out(world, e)) continue;
        if (const auto* visible = world.get<engine::InheritedVisibility>(e); visible && !visible->visible) continue;
        return true;
    }
    for (engine::Entity line : lines) {
        std::string joined;
        if (const auto* children = world.get<engine::Children>(line))
            for (engine::Entity child : *children)
                if (const auto* part = world.get<engine::Text>(child)) joined += part->text;
        if (joined.find(text) != std::string::npos) return true;
    }
    return false;
}

// The node, or the row or button it sits in (up to three nodes above),
// that takes the pointer.
std::optional<engine::Entity> pressable_node(engine::World& world, engine::Entity e) {
    for (int depth = 0; depth < 4; ++depth) {
        if (world.get<engine::Interaction>(e)) return e;
        const auto* parent = world.get<engine::ChildOf>(e);
        if (!parent) return std::nullopt;
        e = parent->parent;
    }
    return std::nullopt;
}

// The centre, in physical pixels, of the shown text holding `text` that
// takes the pointer; labels that only show (nameplates) are passed over.
// A form's caption (a category button, a recipe row) is pressed at the
// centre of the button or row it names, where a player aims.
std::optional<glm::vec2> pressable_text_centre(engine::World& world, std::string_view text) {
    for (auto [e, shown] : engine::query<engine::Entity, const engine::Text&>(world)) {
        if (shown.text.find(text) == std::string::npos || !displayed(world, e) || !laid_out(world, e)) continue;
        if (!pressable_node(world, e)) continue;
        return world.get<engine::UiGlobalTransform>(e)->translation;
    }
    for (auto [e, shown] : engine::query<engine::Entity, const yeln_dfm_client::widget::DfmCaption&>(world)) {
        if (shown.text.find(text) == std::string::npos || !displayed(world, e)) continue;
        const auto pressed = pressable_node(world, e);
        if (!pressed || !laid_out(world, *pressed) || !displayed(world, *pressed)) continue;
        return world.get<engine::UiGlobalTransform>(*pressed)->translation;
    }
    return std::nullopt;
}

// Where the named NPC, monster or other player (or the editable scene mesh of
// that id) shows on screen, in logical pixels: a point at chest height,
// through the main camera. Nothing of the world shows while the loading
// screen or the frozen frame of a world left behind lies over the window.
std::optional<glm::vec2> world_entity_point(engine::World& world, std::string_view name, engine::Entity window) {
    namespace sea = net::server_event_apply;
    if (left_world_covers(world) || shown_form(world, game_keys::LOADING_FORM)) return std::nullopt;
    std::optional<glm::vec3> at;
    for (auto [global, npc] : engine::query<const engine::GlobalTransform&, const sea::RemoteNpc&>(world))
        if (!at && npc.display_name == name) at = global.translation();
    for (auto [global, mob] : engine::query<const engine::GlobalTransform&, const sea::RemoteMob&>(world))
        if (!at && mob.display_name == name) at = global.translation();
    for (auto [global, player] : engine::query<const engine::GlobalTransform&, const sea::RemotePlayer&>(world))
        if (!at && player.name == name) at = global.translation();
    for (auto [global, mesh] : engine::query<const engine::GlobalTransform&, const gm_mesh_editor::SceneMeshEditable&>(world))
        if (!at && mesh.mesh_id == name) at = global.translation();
    if (!at) return std::nullopt;
    const engine::Projection* projection = nullptr;
    const engine::Transform* camera = nullptr;
    for (auto [p, t] : engine::query<const engine::Projection&, const engine::Transform&,
                                     engine::With<MainCamera>>(world)) {
        projection = &p;
        camera = &t;
    }
    const auto* w = world.get<engine::Window>(window);
    if (!projection || !w) return std::nullopt;
    const glm::vec2 viewport{w->width(), w->height()};
    const auto p = engine::world_to_viewport(*projection, engine::GlobalTransform::from(*camera), viewport,
                                             *at + glm::vec3(0.0f, 1.0f, 0.0f));
    if (!p || p->x < 0.0f || p->y < 0.0f || p->x >= viewport.x || p->y >= viewport.y) return std::nullopt;
    return p;
}

// Window pixels, which the window system's events carry, from physical ones.
glm::vec2 window_pixels(engine::World& world, engine::Entity window, glm::vec2 physical) {
    const auto* w = world.get<engine::Window>(window);
    const float ratio = w ? w->resolution.base_scale_factor() : 1.0f;
    return ratio > 0.0f ? physical / ratio : physical;
}

// The window pixel a click on the step's world entity goes to, logged so a
// test can look at that spot in its screenshots.
std::optional<glm::vec2> world_entity_pixels(engine::World& world, Runner& r, const ScriptStep& step,
                                            engine::Entity window) {
    const auto point = r.aim.settled(world, step.first, window);
    if (!point) return std::nullopt;
    const auto* w = world.get<engine::Window>(window);
    const auto at = window_pixels(world, window, *point * w->scale_factor());
    engine::log::info(LOG, "[SCRIPT] line {} clicks {} at {:.0f} {:.0f}", step.line, step.first, at.x, at.y);
    return at;
}

void push(SDL_Event& event) {
    if (SDL_PushEvent(&event) < 0) engine::log::warn(LOG, "[SCRIPT] cannot push an event: {}", SDL_GetError());
}

void push_motion(Runner& r, std::uint32_t id, glm::vec2 to) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = id;
    ev.motion.state = r.held;
    ev.motion.x = static_cast<Sint32>(std::lround(to.x));
    ev.motion.y = static_cast<Sint32>(std::lround(to.y));
    ev.motion.xrel = ev.motion.x - static_cast<Sint32>(std::lround(r.pointer.x));
    ev.motion.yrel = ev.motion.y - static_cast<Sint32>(std::lround(r.pointer.y));
    r.pointer = to;
    push(ev);
}

void push_button(Runner& r, std::uint32_t id, PointerButton button, bool down, std::uint8_t clicks = 1) {
    const Uint8 sdl = button == PointerButton::Left    ? SDL_BUTTON_LEFT
                      : button == PointerButton::Right ? SDL_BUTTON_RIGHT
                                                       : SDL_BUTTON_MIDDLE;
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.windowID = id;
    ev.button.button = sdl;
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.button.clicks = clicks;
    ev.button.x = static_cast<Sint32>(std::lround(r.pointer.x));
    ev.button.y = static_cast<Sint32>(std::lround(r.pointer.y));
    if (down)
        r.held |= SDL_BUTTON(sdl);
    else
        r.held &= ~SDL_BUTTON(sdl);
    push(ev);
}

void push_click_at(Runner& r, std::uint32_t id, glm::vec2 at, PointerButton button, std::uint8_t clicks = 1) {
    push_motion(r, id, at);
    push_button(r, id, button, true, clicks);
    push_button(r, id, button, false, clicks);
}

void push_key(std::uint32_t id, SDL_Scancode scancode, SDL_Keycode sym, bool down, Uint16 mod = KMOD_NONE) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.windowID = id;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.scancode = scancode;
    ev.key.keysym.sym = sym;
    ev.key.keysym.mod = mod;
    push(ev);
}

// The modifier state SDL reports with a key, once the key itself is down or
// up: a chord's later keys carry the modifiers held before them.
Uint16 modifier_of(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
        case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
        case SDL_SCANCODE_LALT: return KMOD_LALT;
        default: return KMOD_NONE;
    }
}

void push_held_key(Runner& r, std::uint32_t id, const KeyName& key, bool down) {
    const Uint16 mod = modifier_of(key.scancode);
    r.mods = static_cast<Uint16>(down ? r.mods | mod : r.mods & ~mod);
    push_key(id, key.scancode, key.sym, down, r.mods);
}

void push_text(std::uint32_t id, std::string_view text) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    ev.text.windowID = id;
    const std::size_t n = std::min(text.size(), sizeof ev.text.text - 1);
    std::copy_n(text.data(), n, ev.text.text);
    push(ev);
}

// Each character as a typist's keyboard sends it: Shift when needed, the key
// down, its text, the key up. A character no key types comes as text alone,
// the way an input method commits it.
void push_typing(std::uint32_t id, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xc0) length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        length = std::min(length, text.size() - i);
        const std::string_view one = text.substr(i, length);
        i += length;
        const auto key = length == 1 ? typed_key(one[0]) : std::nullopt;
        if (!key) {
            push_text(id, one);
            continue;
        }
        const Uint16 mod = key->shift ? KMOD_LSHIFT : KMOD_NONE;
        if (key->shift) push_key(id, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true, mod);
        push_key(id, key->scancode, key->sym, true, mod);
        push_text(id, one);
        push_key(id, key->scancode, key->sym, false, mod);
        if (key->shift) push_key(id, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
    }
}

engine::Key logical_key(engine::KeyCode code, const std::optional<std::string>& text) {
    switch (code) {
        case engine::KeyCode::Enter:
            return engine::Key::of(engine::NamedKey::Enter);
        case engine::KeyCode::Tab:
            return engine::Key::of(engine::NamedKey::Tab);
        case engine::KeyCode::Escape:
            return engine::Key::of(engine::NamedKey::Escape);
        case engine::KeyCode::Backspace:
            return engine::Key::of(engine::NamedKey::Backspace);
        default:
            return text ? engine::Key::character(*text) : engine::Key::unidentified();
    }
}

// Down and up in one frame, as a quick tap arrives. The release names the
// same logical key as the press, as a keyboard's does; otherwise a letter once
// typed would stay held and never be "just pressed" again.
void tap(engine::World& world, engine::Entity window, engine::KeyCode code, std::optional<std::string> text) {
    const engine::Key key = logical_key(code, text);
    engine::inject_key(world, code, key, engine::ButtonState::Pressed, text, false, window);
    engine::inject_key(world, code, key, engine::ButtonState::Released, std::nullopt, false, window);
}

engine::KeyCode key_code_for(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return static_cast<engine::KeyCode>(static_cast<std::uint16_t>(engine::KeyCode::KeyA) + (c - 'A'));
    if (c >= '0' && c <= '9')
        return static_cast<engine::KeyCode>(static_cast<std::uint16_t>(engine::KeyCode::Digit0) + (c - '0'));
    if (c == ' ') return engine::KeyCode::Space;
    if (c == '-') return engine::KeyCode::Minus;
    if (c == '.') return engine::KeyCode::Period;
    return engine::KeyCode::Unidentified;
}

std::optional<engine::KeyCode> named_key(std::string_view name) {
    if (name == "Enter") return engine::KeyCode::Enter;
    if (name == "Tab") return engine::KeyCode::Tab;
    if (name == "Escape") return engine::KeyCode::Escape;
    if (name == "Backspace") return engine::KeyCode::Backspace;
    return std::nullopt;
}

void write_shot(const std::filesystem::path& path, const engine::Image& image) {
    const bool blue_first = image.format == engine::gpu::TextureFormat::Bgra8Unorm ||
                            image.format == engine::gpu::TextureFormat::Bgra8UnormSrgb;
    const auto rows = rgba_rows(image.data, blue_first);
    std::string bytes;
    for (std::uint32_t v : {image.width, image.height})
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
    bytes.append(reinterpret_cast<const char*>(rows.data()), rows.size());
    if (auto written = engine::write_file_atomically(path, bytes); !written)
        engine::log::warn(LOG, "[SCRIPT] cannot write {}: {}", path.string(), written.error());
    else
        engine::log::info(LOG, "[SCRIPT] shot {} ({}x{})", path.filename().string(), image.width,
                          image.height);
}

// The client's own panels that stand beside the forms, by their roots'
// markers, named as the layout dump calls them.
std::optional<std::string_view> panel_name(engine::World& world, engine::Entity e) {
    if (world.has<gm_npc_editor::GmNpcEditorRoot>(e)) return "GM NPC EDITOR";
    if (world.has<gm_mesh_editor::GmMeshEditorRoot>(e)) return "GM MESH EDITOR";
    if (world.has<game_master_ui::GameMasterTeleportRoot>(e)) return "GM TELEPORT";
    if (world.has<dfm_system_message_ui::SystemMessageRoot>(e)) return "SYSTEM MESSAGES";
    if (world.has<quest_runtime::QuestDialogueRoot>(e)) return "NPC DIALOGUE";
    return std::nullopt;
}

// The form and control a node belongs to: its own or its nearest ancestor's.
// The client's panels count as forms of their own; a nameplate's parts are
// the control "NAMEPLATE" of no form, a damage number's "NUMBER".
std::pair<std::string, std::string> owner_names(engine::World& world, engine::Entity e) {
    using yeln_dfm_client::form::lifecycle::DfmFormRoot;
    std::vector<engine::Entity> chain{e};
    const auto up = world.ancestors(e);
    chain.insert(chain.end(), up.begin(), up.end());
    std::string control = "-";
    for (engine::Entity at : chain) {
        if (const auto* root = world.get<DfmFormRoot>(at)) return {root->form_name, control};
        if (const auto panel = panel_name(world, at)) return {std::string(*panel), control};
        if (world.has<dfm_nameplate_ui::NameplateRoot>(at)) return {"-", "NAMEPLATE"};
        if (world.has<combat_feedback::CombatDamageTextRoot>(at)) return {"-", "NUMBER"};
        const auto* c = world.get<yeln_dfm_client::widget::DfmControl>(at);
        if (!c || control != "-") continue;
        control = c->name.empty() ? "?" : c->name;
        if (const auto* owner = world.get<yeln_dfm_client::widget::DfmControlOwner>(at))
            if (const auto* root = world.get<DfmFormRoot>(owner->form_root)) return {root->form_name, control};
    }
    return {"-", control};
}

// Where a text node's laid-out lines lie, in physical window pixels (their
// ink, as far as the layout tells it); none when nothing is laid out.
std::optional<std::pair<glm::vec2, glm::vec2>> text_extent(const engine::ComputedNode& computed,
                                                           const engine::UiGlobalTransform& transform,
                                                           const engine::ComputedTextLayout& layout) {
    if (layout.layout.lines.empty() || layout.layout.glyphs.empty()) return std::nullopt;
    const glm::vec2 origin = transform.translation - computed.size * 0.5f +
                             glm::vec2(computed.border.x + computed.padding.x, computed.border.z + computed.padding.z);
    float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
    for (const auto& line : layout.layout.lines) {
        if (line.glyph_count == 0) continue;
        left = std::min(left, line.x);
        right = std::max(right, line.x + line.width);
    }
    if (!(right > left)) return std::nullopt;
    return std::pair{origin + glm::vec2(left, 0.0f), origin + glm::vec2(right, layout.layout.height)};
}

bool under_global_z(engine::World& world, engine::Entity e) {
    if (world.has<engine::GlobalZIndex>(e)) return true;
    return std::ranges::any_of(world.ancestors(e), [&](engine::Entity a) { return world.has<engine::GlobalZIndex>(a); });
}

// Every drawn node that is shown this frame, in drawing order.
std::vector<LayoutLine> collect_layout(engine::World& world) {
    std::vector<LayoutLine> lines;
    const auto* images = world.get_resource<engine::Assets<engine::Image>>();
    // What the UI pass would draw of a node; a picture not loaded or too
    // faint to see is no line.
    const engine::UiDrawnParts parts(world);
    for (auto [e, computed, transform] :
         engine::query<engine::Entity, const engine::ComputedNode&, const engine::UiGlobalTransform&>(world)) {
        if (!computed.visible || computed.size.x <= 0.0f || computed.size.y <= 0.0f) continue;
        if (parts.boxes(e).empty()) continue;
        const auto* image = world.get<engine::ImageNode>(e);
        const auto* fill = world.get<engine::BackgroundColor>(e);
        const auto* caption = world.get<yeln_dfm_client::widget::DfmCaption>(e);
        LayoutLine line;
        line.kind = caption && image ? "caption" : image ? "image" : fill && fill->color.a > 0.01 ? "fill" : "";
        if (line.kind.empty()) continue;
        glm::vec2 min = transform.translation - computed.size * 0.5f, max = transform.translation + computed.size * 0.5f;
        if (const auto* clip = world.get<engine::CalculatedClip>(e)) {
            min = glm::max(min, clip->clip.min);
            max = glm::min(max, clip->clip.max);
            if (!(max.x > min.x && max.y > min.y)) continue;
        }
        const float s = computed.inverse_scale_factor;
        const glm::vec2 node_min = (transform.translation - computed.size * 0.5f) * s;
        const glm::vec2 node_size = computed.size * s;
        line.stack = computed.stack_index;
        std::tie(line.form, line.control) = owner_names(world, e);
        line.left = min.x * s;
        line.top = min.y * s;
        line.width = (max.x - min.x) * s;
        line.height = (max.y - min.y) * s;
        line.overlay = under_global_z(world, e);
        if (line.kind == "caption") {
            line.text = caption->text;
            const engine::Image* pixels = images ? images->get(image->image.id()) : nullptr;
            if (const auto ink = pixels ? ink_box(pixels->data, pixels->width, pixels->height) : std::nullopt) {
                const float kx = node_size.x / static_cast<float>(pixels->width);
                const float ky = node_size.y / static_cast<float>(pixels->height);
                line.ink_left = node_min.x + static_cast<float>(ink->left) * kx;
                line.ink_top = node_min.y + static_cast<float>(ink->top) * ky;
                line.ink_right = node_min.x + static_cast<float>(ink->right) * kx;
                line.ink_bottom = node_min.y + static_cast<float>(ink->bottom) * ky;
                std::string cut;
                // Left-aligned text may start at the edge; centred or right-aligned text only does when it overflows.
                if (ink->right == pixels->width || (ink->left == 0 && caption->alignment != 0)) cut += 'x';
                // An outline may touch one edge row; text filling both is taller than its box.
                if (ink->top == 0 && ink->bottom == pixels->height) cut += 'y';
                line.cut = cut.empty() ? "-" : cut;
            } else {
                continue;  // nothing drawn: no text to check
            }
        }
        lines.push_back(std::move(line));
    }
    // Plain text nodes (the chat log, the client's panels, the system
    // messages) after the fill or picture of their own node: the kind
    // "text", the box and ink the part of its lines the clip lets show, cut
    // where the clip or a window edge takes part of them.
    for (auto [e, computed, transform, text, layout] :
         engine::query<engine::Entity, const engine::ComputedNode&, const engine::UiGlobalTransform&,
                       const engine::Text&, const engine::ComputedTextLayout&>(world)) {
        if (!computed.visible || text.text.empty() || text.color.a <= 0.01) continue;
        const auto extent = text_extent(computed, transform, layout);
        if (!extent) continue;
        auto [min, max] = *extent;
        const auto [ink_min, ink_max] = *extent;
        if (const auto* clip = world.get<engine::CalculatedClip>(e)) {
            min = glm::max(min, clip->clip.min);
            max = glm::min(max, clip->clip.max);
        }
        if (!(max.x > min.x && max.y > min.y)) continue;  // scrolled or clipped out of sight
        const float s = computed.inverse_scale_factor;
        LayoutLine line;
        line.kind = "text";
        line.stack = computed.stack_index;
        std::tie(line.form, line.control) = owner_names(world, e);
        line.text = text.text.size() > 200 ? text.text.substr(0, 200) + "..." : text.text;
        line.left = line.ink_left = min.x * s;
        line.top = line.ink_top = min.y * s;
        line.width = (max.x - min.x) * s;
        line.height = (max.y - min.y) * s;
        line.ink_right = max.x * s;
        line.ink_bottom = max.y * s;
        // Half a pixel of rounding is no cut.
        std::string cut;
        if (min.x > ink_min.x + 0.5f || max.x < ink_max.x - 0.5f) cut += 'x';
        if (min.y > ink_min.y + 0.5f || max.y < ink_max.y - 0.5f) cut += 'y';
        line.cut = cut.empty() ? "-" : cut;
        line.overlay = under_global_z(world, e);
        lines.push_back(std::move(line));
    }
    // A node's text draws over its own fill: the text line comes second.
    std::ranges::stable_sort(lines, {}, &LayoutLine::stack);
    // World things that hang like labels (a quest marker's sign) go first:
    // the 3D world draws before every node. Their kind is "world".
    std::vector<LayoutLine> world_lines;
    for (auto [box, visibility] : engine::query<const quest_runtime::QuestMarkerScreenBox&, const engine::Visibility&>(world)) {
        if (box.under_panel || visibility == engine::Visibility::Hidden) continue;
        LayoutLine line;
        line.kind = "world";
        line.form = "-";
        line.control = "MARKER";
        line.left = box.min.x;
        line.top = box.min.y;
        line.width = box.max.x - box.min.x;
        line.height = box.max.y - box.min.y;
        world_lines.push_back(std::move(line));
    }
    lines.insert(lines.begin(), world_lines.begin(), world_lines.end());
    return lines;
}

// Where the interface takes a press, probed at points where no pointer is.
// A point that nothing at all is drawn on is the world's without asking (the
// interface takes only what it draws), which keeps a probe of a whole form
// cheap.
class PressProbe {
  public:
    explicit PressProbe(engine::World& world) : world_(world) {
        const engine::UiDrawnParts parts(world);
        for (engine::Entity e : engine::query<engine::Entity, engine::With<engine::ComputedNode>>(world))
            for (const engine::UiClipRect& box : parts.boxes(e)) drawn_.push_back(box);
    }
    // Whether a press at the physical point is the interface's.
    bool takes(glm::vec2 physical) const {
        if (std::ranges::none_of(drawn_, [&](const engine::UiClipRect& r) { return r.contains(physical); }))
            return false;
        return ui_press::interface_takes_at(world_, physical);
    }

  private:
    engine::World& world_;
    std::vector<engine::UiClipRect> drawn_;
};

// The boxes (logical pixels) of the shown forms and the client's panels, by
// the names the layout dump gives them.
std::vector<std::pair<std::string, engine::UiClipRect>> shown_form_boxes(engine::World& world) {
    std::vector<std::pair<std::string, engine::UiClipRect>> out;
    for (auto [e, computed, transform] :
         engine::query<engine::Entity, const engine::ComputedNode&, const engine::UiGlobalTransform&,
                       engine::Or<engine::With<yeln_dfm_client::form::lifecycle::DfmFormRoot>,
                                  engine::With<client_panel::ClientPanel>>>(world)) {
        if (!computed.visible || !(computed.size.x > 0.0f && computed.size.y > 0.0f)) continue;
        const float s = computed.inverse_scale_factor;
        const glm::vec2 half = computed.size * 0.5f;
        out.emplace_back(owner_names(world, e).first,
                         engine::UiClipRect{(transform.translation - half) * s, (transform.translation + half) * s});
    }
    return out;
}

// A press map step in logical pixels: fine enough for a caption's row.
constexpr float PRESS_PROBE_STEP = 4.0f;

// The form's point (window pixels) nearest its middle where a press reaches
// the world; none while the form is hidden, wholly drawn or the world covered.
std::optional<glm::vec2> empty_point_of(engine::World& world, std::string_view form, engine::Entity window) {
    if (left_world_covers(world) || shown_form(world, game_keys::LOADING_FORM)) return std::nullopt;
    const auto* w = world.get<engine::Window>(window);
    if (!w) return std::nullopt;
    const float scale = w->scale_factor();
    const PressProbe probe(world);
    for (const auto& [name, box] : shown_form_boxes(world)) {
        if (!engine::text::ascii_iequals(name, form) && !engine::text::ascii_iequals(name + ".DFM", form)) continue;
        const glm::vec2 middle = (box.min + box.max) * 0.5f;
        std::optional<glm::vec2> best;
        for (float y = box.min.y + PRESS_PROBE_STEP / 2; y < box.max.y; y += PRESS_PROBE_STEP)
            for (float x = box.min.x + PRESS_PROBE_STEP / 2; x < box.max.x; x += PRESS_PROBE_STEP) {
                const glm::vec2 at{x, y};
                if (x >= w->width() || y >= w->height() || probe.takes(at * scale)) continue;
                if (!best || glm::distance(at, middle) < glm::distance(*best, middle)) best = at;
            }
        if (best) return window_pixels(world, window, *best * scale);
    }
    return std::nullopt;
}

// The press map: for each shown form and client panel, whether a press on
// each point of a PRESS_PROBE_STEP grid over its box is the interface's, as
// "<form> <left> <top> <columns> <rows> <step> <bits>" with one '1' or '0'
// a point, row by row from the top left; a point lies at the middle of its
// cell.
std::string press_map(engine::World& world) {
    const PressProbe probe(world);
    float scale = 1.0f;
    for (const engine::Window& w : engine::query<const engine::Window&, engine::With<engine::PrimaryWindow>>(world))
        scale = w.scale_factor();
    std::string out;
    for (const auto& [name, box] : shown_form_boxes(world)) {
        const auto columns = static_cast<std::size_t>(std::max(0.0f, std::ceil((box.max.x - box.min.x) / PRESS_PROBE_STEP)));
        const auto rows = static_cast<std::size_t>(std::max(0.0f, std::ceil((box.max.y - box.min.y) / PRESS_PROBE_STEP)));
        std::string bits;
        bits.reserve(columns * rows);
        for (std::size_t j = 0; j < rows; ++j)
            for (std::size_t i = 0; i < columns; ++i) {
                const glm::vec2 at = box.min + (glm::vec2(static_cast<float>(i), static_cast<float>(j)) + 0.5f) *
                                                   PRESS_PROBE_STEP;
                bits += probe.takes(at * scale) ? '1' : '0';
            }
        out += fmt::format("{}\t{:.0f}\t{:.0f}\t{}\t{}\t{:.0f}\t{}\n", name, box.min.x, box.min.y, columns, rows,
                           PRESS_PROBE_STEP, bits);
    }
    return out;
}

void write_layout(const std::filesystem::path& path, engine::World& world) {
    std::string text;
    for (const LayoutLine& line : collect_layout(world)) text += format_layout_line(line);
    if (auto written = engine::write_file_atomically(path, text); !written)
        engine::log::warn(LOG, "[SCRIPT] cannot write {}: {}", path.string(), written.error());
    auto presses = path;
    presses.replace_extension(".presses");
    if (auto written = engine::write_file_atomically(presses, press_map(world)); !written)
        engine::log::warn(LOG, "[SCRIPT] cannot write {}: {}", presses.string(), written.error());
}

void finish(engine::World& world, int code) {
    if (auto* exits = world.get_resource_mut<engine::Messages<engine::AppExit>>())
        exits->write(engine::AppExit{code});
}

// How a box or a slider differs from what the step asks of it; none when it does not.
std::optional<std::string> control_state_differs(engine::World& world, const ScriptStep& step) {
    const auto e = shown_control(world, step.first, step.second);
    if (step.kind == StepKind::ExpectKnob || step.kind == StepKind::WaitKnob) {
        const auto percent = e ? knob_percent(world, *e) : std::nullopt;
        if (percent && std::abs(*percent - step.seconds) <= 1.5) return std::nullopt;
        return percent ? fmt::format("the knob of {} {} is at {:.1f} %, not {}", step.first, step.second, *percent,
                                     step.seconds)
                       : fmt::format("{} {} is no shown slider", step.first, step.second);
    }
    const bool want = step.kind == StepKind::ExpectTicked || step.kind == StepKind::WaitTicked;
    const auto* button = e ? world.get<yeln_dfm_client::widget::DfmButton>(*e) : nullptr;
    if (button && button->down == want) return std::nullopt;
    return button ? fmt::format("{} {} is {}", step.first, step.second, want ? "not ticked" : "ticked")
                  : fmt::format("{} {} is no shown box", step.first, step.second);
}

bool caption_matches(StepKind kind, const std::optional<std::string>& shown, std::string_view text) {
    if (!shown) return false;
    return kind == StepKind::WaitCaptionHas ? shown->find(text) != std::string::npos : *shown == text;
}

// The local player's spot on the ground (x, z).
std::optional<glm::vec2> local_player_ground(engine::World& world) {
    for (const engine::Transform& t : engine::query<const engine::Transform&, engine::With<PlayerCharacter>>(world))
        return glm::vec2{t.translation.x, t.translation.z};
    return std::nullopt;
}

// Holds the step's key until the local player stands near its point. The
// walk is judged by where the player is, not by how long the key is down,
// so a slow frame (whose step the engine cuts short) does not end it
// elsewhere.
Outcome walk_to(engine::World& world, Runner& r, const ScriptStep& step, std::uint32_t id) {
    const auto at = local_player_ground(world);
    if (!at) return Outcome::Waiting;
    const float left = glm::distance(*at, glm::vec2{step.x, step.y});
    const KeyName key = *key_named(step.first);
    const auto stop = [&](Outcome outcome) {
        if (r.phase == 1) push_held_key(r, id, key, false);
        engine::log::info(LOG, "[SCRIPT] line {} stops at {:.2f} {:.2f}", step.line, at->x, at->y);
        return outcome;
    };
    if (left <= step.reach) return stop(Outcome::Done);
    if (r.phase == 0) {
        push_held_key(r, id, key, true);
        r.phase = 1;
        r.nearest = left;
        return Outcome::Waiting;
    }
    r.nearest = std::min(r.nearest, left);
    if (left > r.nearest + step.reach) {
        r.failure = fmt::format("the walk passed {} {} no nearer than {:.2f}", step.x, step.y, r.nearest);
        return stop(Outcome::Failed);
    }
    return Outcome::Waiting;
}

// Plays a step that pushes window-system events; `id` is the OS window's.
Outcome play_pushed(engine::World& world, Runner& r, const ScriptStep& step, engine::Entity window,
                    std::uint32_t id) {
    const auto at_control = [&]() -> std::optional<glm::vec2> {
        const auto centre = control_centre(world, step.first, step.second);
        if (!centre) return std::nullopt;
        return window_pixels(world, window, *centre);
    };
    switch (step.kind) {
        case StepKind::Move: {
            const auto at = at_control();
            if (!at) return Outcome::Waiting;
            push_motion(r, id, *at);
            return Outcome::Done;
        }
        case StepKind::MoveTo:
            push_motion(r, id, {step.x, step.y});
            return Outcome::Done;
        case StepKind::Press:
        case StepKind::Release:
            push_button(r, id, step.button, step.kind == StepKind::Press);
            return Outcome::Done;
        case StepKind::QuickClick: {
            const auto at = at_control();
            if (!at) return Outcome::Waiting;
            push_click_at(r, id, *at, step.button);
            return Outcome::Done;
        }
        case StepKind::QuickClickAt:
            push_click_at(r, id, {step.x, step.y}, step.button);
            return Outcome::Done;
        case StepKind::DoubleClick: {
            if (r.phase == 1) {  // the second click, where the first one left the pointer
                push_button(r, id, step.button, true, 2);
                push_button(r, id, step.button, false, 2);
                return Outcome::Done;
            }
            const auto at = at_control();
            if (!at) return Outcome::Waiting;
            push_click_at(r, id, *at, step.button);
            r.phase = 1;
            return Outcome::Waiting;
        }
        case StepKind::Wheel:
        case StepKind::WheelAt: {
            const auto at = step.kind == StepKind::WheelAt ? std::optional<glm::vec2>(glm::vec2{step.x, step.y})
                                                           : at_control();
            if (!at) return Outcome::Waiting;
            push_motion(r, id, *at);
            SDL_Event ev{};
            ev.type = SDL_MOUSEWHEEL;
            ev.wheel.windowID = id;
            ev.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
            ev.wheel.y = static_cast<Sint32>(std::lround(step.lines));
            ev.wheel.preciseY = static_cast<float>(step.lines);
            ev.wheel.mouseX = static_cast<Sint32>(std::lround(at->x));
            ev.wheel.mouseY = static_cast<Sint32>(std::lround(at->y));
            push(ev);
            return Outcome::Done;
        }
        case StepKind::KeyDown:
        case StepKind::KeyUp: {
            const auto key = key_named(step.first);
            push_held_key(r, id, *key, step.kind == StepKind::KeyDown);
            return Outcome::Done;
        }
        case StepKind::Keys:
            for (bool down : {true, false})
                for (const auto& name : step.keys) push_held_key(r, id, *key_named(name), down);
            return Outcome::Done;
        case StepKind::FastType:
            push_typing(id, step.first);
            return Outcome::Done;
        case StepKind::ClickAndType: {
            const auto at = at_control();
            if (!at) return Outcome::Waiting;
            push_click_at(r, id, *at, PointerButton::Left);
            push_typing(id, step.text);
            return Outcome::Done;
        }
        case StepKind::TapAndType: {
            const auto key = key_named(step.first);
            push_key(id, key->scancode, key->sym, true);
            push_key(id, key->scancode, key->sym, false);
            push_typing(id, step.text);
            return Outcome::Done;
        }
        case StepKind::ClickText: {
            const auto centre = pressable_text_centre(world, step.first);
            if (!centre) return Outcome::Waiting;
            push_click_at(r, id, window_pixels(world, window, *centre), step.button);
            return Outcome::Done;
        }
        case StepKind::ClickWorld: {
            const auto at = world_entity_pixels(world, r, step, window);
            if (!at) return Outcome::Waiting;
            push_click_at(r, id, *at, step.button);
            return Outcome::Done;
        }
        case StepKind::ClickEmpty: {
            const auto at = empty_point_of(world, step.first, window);
            if (!at) return Outcome::Waiting;
            engine::log::info(LOG, "[SCRIPT] line {} clicks empty {} at {:.0f} {:.0f}", step.line, step.first, at->x,
                              at->y);
            push_click_at(r, id, *at, step.button);
            return Outcome::Done;
        }
        case StepKind::DoubleClickWorld: {
            if (r.phase == 1) {  // the second click, where the first one left the pointer
                push_button(r, id, step.button, true, 2);
                push_button(r, id, step.button, false, 2);
                return Outcome::Done;
            }
            const auto at = world_entity_pixels(world, r, step, window);
            if (!at) return Outcome::Waiting;
            push_click_at(r, id, *at, step.button);
            r.phase = 1;
            return Outcome::Waiting;
        }
        case StepKind::WalkTo:
            return walk_to(world, r, step, id);
        default:
            return Outcome::Done;
    }
}

bool pushes_events(StepKind kind) {
    switch (kind) {
        case StepKind::Move: case StepKind::MoveTo: case StepKind::Press: case StepKind::Release:
        case StepKind::QuickClick: case StepKind::QuickClickAt: case StepKind::DoubleClick: case StepKind::Wheel: case StepKind::WheelAt:
        case StepKind::KeyDown: case StepKind::KeyUp: case StepKind::Keys: case StepKind::FastType:
        case StepKind::ClickWorld: case StepKind::ClickAndType: case StepKind::TapAndType: case StepKind::ClickText:
        case StepKind::DoubleClickWorld: case StepKind::WalkTo: case StepKind::ClickEmpty:
            return true;
        default:
            return false;
    }
}

// Plays the current step; Done when it is done this frame.
Outcome play(engine::World& world, Runner& r, const ScriptStep& step, engine::Entity window) {
    const auto done = [](bool d) { return d ? Outcome::Done : Outcome::Waiting; };
    if (pushes_events(step.kind)) {
        const auto id = engine::os_window_id(world, window);
        if (!id) {
            r.failure = "no OS window to send input to";
            return Outcome::Failed;
        }
        return play_pushed(world, r, step, window, *id);
    }
    switch (step.kind) {
        case StepKind::WaitState: {
            const auto* state = world.get_resource<engine::State<client_state::ClientState>>();
            return done(state && state_named(step.first) == state->get());
        }
        case StepKind::WaitControl:
            return done(control_centre(world, step.first, step.second).has_value());
        case StepKind::Wait: {
            const double now = world.get_resource<engine::Time<>>()->elapsed_secs_f64();
            return done(now - r.step_started >= step.seconds);
        }
        case StepKind::WaitFrames:
            return done(r.phase++ >= step.frames);
        case StepKind::Click: {
            const auto centre = control_centre(world, step.first, step.second);
            if (!centre) return Outcome::Waiting;
            if (r.phase == 0) {  // the pointer arrives; picking sees it next frame
                world.get_mut<engine::Window>(window).write().set_physical_cursor_position(*centre);
                r.phase = 1;
                return Outcome::Waiting;
            }
            if (r.phase < 3) {  // rest a frame over the control, so it is hovered
                ++r.phase;
                return Outcome::Waiting;
            }
            if (r.phase == 3) {
                engine::inject_mouse_button(world, engine::MouseButton::Left, engine::ButtonState::Pressed,
                                            window);
                r.phase = 4;
                return Outcome::Waiting;
            }
            engine::inject_mouse_button(world, engine::MouseButton::Left, engine::ButtonState::Released,
                                        window);
            return Outcome::Done;
        }
        case StepKind::Type:
            for (char c : step.first) tap(world, window, key_code_for(c), std::string(1, c));
            return Outcome::Done;
        case StepKind::Key:
            tap(world, window, *named_key(step.first), std::nullopt);
            return Outcome::Done;
        case StepKind::Shot:
            if (r.phase == 0) {
                r.phase = 1;
                *r.shot_pending = true;
                const auto path = r.shots / (step.first + ".rgba");
                engine::request_screenshot(world, [path, pending = r.shot_pending](engine::Image image) {
                    write_shot(path, image);
                    *pending = false;
                });
                return Outcome::Waiting;
            }
            return done(!*r.shot_pending);
        case StepKind::DumpLayout:
            write_layout(r.shots / (step.first + ".layout"), world);
            return Outcome::Done;
        case StepKind::Quit:
            finish(world, 0);
            return Outcome::Done;
        case StepKind::Terminate:
            // The real signal through the process's own handler, not the flag behind it.
            (void)std::raise(SIGTERM);
            return Outcome::Done;
        case StepKind::WaitShown:
            return done(shown_form(world, step.first).has_value());
        case StepKind::WaitHidden:
            return done(!shown_form(world, step.first));
        case StepKind::WaitText:
            return done(text_shown(world, step.first));
        case StepKind::WaitWorld:
            return done(world_entity_point(world, step.first, window).has_value());
        case StepKind::WaitSplashGone:
            return done(engine::query<engine::Entity, engine::With<engine_splash::EngineSplashRoot>>(world).count() == 0);
        case StepKind::WaitWalked: {
            // First the walk the last input planned, then its end.
            const auto* walk = world.get_resource<player_movement::ClickToMoveState>();
            const bool walking = walk && (walk->destination || !walk->waypoints.empty());
            if (r.phase == 0) {
                if (walking) r.phase = 1;
                return Outcome::Waiting;
            }
            return done(!walking);
        }
        case StepKind::WaitCaption:
        case StepKind::WaitCaptionHas:
            return done(caption_matches(step.kind, shown_caption(world, step.first, step.second), step.text));
        case StepKind::ExpectCaption: {
            const auto shown = shown_caption(world, step.first, step.second);
            if (caption_matches(step.kind, shown, step.text)) return Outcome::Done;
            r.failure = shown ? fmt::format("{} {} shows \"{}\", not \"{}\"", step.first, step.second, *shown,
                                            step.text)
                              : fmt::format("{} {} is not shown", step.first, step.second);
            return Outcome::Failed;
        }
        case StepKind::ExpectText:
            if (text_shown(world, step.first)) return Outcome::Done;
            r.failure = fmt::format("no text on screen holds \"{}\"", step.first);
            return Outcome::Failed;
        case StepKind::WaitChatLine:
            return done(chat_line_shown(world, step.first).value_or(false));
        case StepKind::ExpectChatLineOut: {
            const auto shown = chat_line_shown(world, step.first);
            if (shown == false) return Outcome::Done;
            r.failure = shown ? fmt::format("the chat line \"{}\" shows whole", step.first)
                              : fmt::format("no chat line holds \"{}\"", step.first);
            return Outcome::Failed;
        }
        case StepKind::ExpectNoChatLine:
            if (!chat_line_shown(world, step.first)) return Outcome::Done;
            r.failure = fmt::format("a chat line holds \"{}\"", step.first);
            return Outcome::Failed;
        case StepKind::ExpectCameraDistance: {
            const auto* camera = world.get_resource<third_person_camera::ThirdPersonCameraState>();
            if (camera && std::abs(camera->distance - step.seconds) < 1e-3) return Outcome::Done;
            r.failure = camera ? fmt::format("the camera is {} away", camera->distance) : "no follow camera";
            return Outcome::Failed;
        }
        case StepKind::ExpectCameraYaw: {
            const auto* camera = world.get_resource<third_person_camera::ThirdPersonCameraState>();
            const double degrees = camera ? static_cast<double>(camera->yaw) * 180.0 / std::numbers::pi : 0.0;
            const double off = camera ? std::fmod(std::abs(degrees - step.seconds), 360.0) : 0.0;
            if (camera && std::min(off, 360.0 - off) < 0.01) return Outcome::Done;
            r.failure = camera ? fmt::format("the camera is turned {:.2f} degrees", std::fmod(degrees, 360.0))
                               : "no follow camera";
            return Outcome::Failed;
        }
        case StepKind::ExpectLive: {
            const std::size_t live = live_count(world, *live_kind_named(step.first));
            if (live <= step.frames) return Outcome::Done;
            r.failure = fmt::format("{} {} live, more than {}", live, step.first, step.frames);
            return Outcome::Failed;
        }
        case StepKind::WaitTicked:
        case StepKind::WaitUnticked:
        case StepKind::WaitKnob:
            return done(!control_state_differs(world, step));
        case StepKind::ExpectTicked:
        case StepKind::ExpectUnticked:
        case StepKind::ExpectKnob: {
            const auto differs = control_state_differs(world, step);
            if (!differs) return Outcome::Done;
            r.failure = *differs;
            return Outcome::Failed;
        }
        case StepKind::ExpectShown:
        case StepKind::ExpectHidden: {
            const bool want = step.kind == StepKind::ExpectShown;
            if (shown_form(world, step.first).has_value() == want) return Outcome::Done;
            r.failure = fmt::format("{} is {}", step.first, want ? "not shown" : "shown");
            return Outcome::Failed;
        }
        default:
            return Outcome::Done;
    }
}

void run_script(engine::World& world) {
    auto* r = world.get_resource_mut<Runner>();
    if (!r || r->next >= r->steps.size()) return;
    const auto window = r->window;
    if (!window) return;
    const double now = world.get_resource<engine::Time<>>()->elapsed_secs_f64();
    if (r->step_started < 0.0) r->step_started = now;
    const ScriptStep step = r->steps[r->next];
    switch (play(world, *r, step, *window)) {
        case Outcome::Done:
            engine::log::info(LOG, "[SCRIPT] line {} done", step.line);
            ++r->next;
            r->step_started = -1.0;
            r->phase = 0;
            r->aim.reset();
            // Steps joined with "+" reach the window system together, as a
            // player's burst of input does between two frames.
            while (r->next < r->steps.size() && r->steps[r->next].same_frame) {
                const ScriptStep joined = r->steps[r->next];
                if (play(world, *r, joined, *window) != Outcome::Done) return;
                engine::log::info(LOG, "[SCRIPT] line {} done", joined.line);
                ++r->next;
                r->phase = 0;
                r->aim.reset();
            }
            return;
        case Outcome::Failed:
            engine::log::error(LOG, "[SCRIPT] line {} failed: {}", step.line, r->failure);
            r->next = r->steps.size();
            finish(world, 4);
            return;
        case Outcome::Waiting:
            break;
    }
    // A count of frames ends by itself, however slow the frames are.
    if (step.kind != StepKind::WaitFrames && now - r->step_started > STEP_TIMEOUT_SECS) {
        const bool aims = step.kind == StepKind::ClickWorld || step.kind == StepKind::DoubleClickWorld;
        engine::log::error(LOG, "[SCRIPT] line {} timed out after {:.0f} s{}{}", step.line, STEP_TIMEOUT_SECS,
                           aims ? ", waiting for " : "", aims ? r->aim.waiting_for() : "");
        r->next = r->steps.size();
        finish(world, 3);
    }
}

}  // namespace

namespace {

std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == ' ' || text[at] == '\t') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

std::optional<float> window_coordinate(std::string_view word) {
    const auto v = engine::text::parse_f64(word);
    if (!v || !(*v >= 0.0) || !(*v <= 65535.0)) return std::nullopt;
    return static_cast<float>(*v);
}

// The arguments of one line into `step`; an error says what is wrong.
std::expected<void, std::string> parse_arguments(const Command& command, std::string_view rest, ScriptStep& step) {
    auto words = split_words(rest);
    std::string_view text;
    if (command.text) {
        // The words come first; the text is the rest of the line after them.
        std::size_t at = 0;
        for (std::uint8_t i = 0; i < command.min_words && i < words.size(); ++i)
            at = static_cast<std::size_t>(words[i].data() + words[i].size() - rest.data());
        if (words.size() > command.min_words) text = engine::text::trim(rest.substr(at));
        words.resize(std::min<std::size_t>(words.size(), command.min_words));
        if (words.size() < command.min_words || text.empty())
            return std::unexpected(command.min_words == 0
                                       ? fmt::format("'{}' needs its text", command.word)
                                       : fmt::format("'{}' needs {} word(s), then its text", command.word,
                                                     command.min_words));
    } else if (words.size() < command.min_words || words.size() > command.max_words) {
        return std::unexpected(
            command.min_words == command.max_words
                ? fmt::format("'{}' takes {} argument(s)", command.word, command.min_words)
                : command.max_words == MANY
                      ? fmt::format("'{}' takes at least {} argument(s)", command.word, command.min_words)
                      : fmt::format("'{}' takes {} to {} argument(s)", command.word, command.min_words,
                                    command.max_words));
    }
    const auto word = [&](std::size_t i) { return i < words.size() ? std::string(words[i]) : std::string(); };
    step.first = command.text && command.min_words == 0 ? std::string(text) : word(0);
    step.second = word(1);
    step.text = command.text && command.min_words > 0 ? std::string(text) : std::string();
    // The first two words as a window pixel, in place of a form and a control.
    const auto point_at = [&]() -> std::expected<void, std::string> {
        const auto x = window_coordinate(words[0]), y = window_coordinate(words[1]);
        if (!x || !y) return std::unexpected(fmt::format("bad window pixel '{}'", x ? words[1] : words[0]));
        step.x = *x;
        step.y = *y;
        step.first.clear();
        step.second.clear();
        return {};
    };
    const auto button_at = [&](std::size_t i) -> std::expected<void, std::string> {
        if (i >= words.size()) return {};
        const auto button = button_named(words[i]);
        if (!button) return std::unexpected(fmt::format("unknown button '{}'", words[i]));
        step.button = *button;
        return {};
    };
    switch (step.kind) {
        case StepKind::Wait:
        case StepKind::ExpectCameraDistance: {
            const auto seconds = engine::text::parse_f64(words[0]);
            if (!seconds || !(*seconds >= 0.0)) return std::unexpected(fmt::format("bad number '{}'", words[0]));
            step.seconds = *seconds;
            return {};
        }
        case StepKind::ExpectKnob:
        case StepKind::WaitKnob: {
            const auto percent = engine::text::parse_f64(words[2]);
            if (!percent || !(*percent >= 0.0 && *percent <= 100.0))
                return std::unexpected(fmt::format("bad percent '{}'", words[2]));
            step.seconds = *percent;
            return {};
        }
        case StepKind::ExpectCameraYaw: {
            const auto degrees = engine::text::parse_f64(words[0]);
            if (!degrees || !std::isfinite(*degrees)) return std::unexpected(fmt::format("bad number '{}'", words[0]));
            step.seconds = *degrees;
            return {};
        }
        case StepKind::WaitFrames: {
            const auto frames = engine::text::parse_int<std::uint32_t>(words[0]);
            if (!frames) return std::unexpected(fmt::format("bad frame count '{}'", words[0]));
            step.frames = *frames;
            return {};
        }
        case StepKind::ExpectLive: {
            if (!live_kind_named(words[0])) return std::unexpected(fmt::format("unknown kind '{}'", words[0]));
            const auto most = engine::text::parse_int<std::uint32_t>(words[1]);
            if (!most) return std::unexpected(fmt::format("bad count '{}'", words[1]));
            step.frames = *most;
            return {};
        }
        case StepKind::WaitState:
            if (!state_named(words[0])) return std::unexpected(fmt::format("unknown state '{}'", words[0]));
            return {};
        case StepKind::Key:
            if (!named_key(words[0])) return std::unexpected(fmt::format("unknown key '{}'", words[0]));
            return {};
        case StepKind::KeyDown:
        case StepKind::KeyUp:
        case StepKind::Keys:
        case StepKind::TapAndType:
            for (std::string_view name : words)
                if (!key_named(name)) return std::unexpected(fmt::format("unknown key '{}'", name));
            step.keys.assign(words.begin(), words.end());
            return {};
        case StepKind::MoveTo:
        case StepKind::QuickClickAt:
            if (auto point = point_at(); !point) return point;
            return button_at(2);
        case StepKind::Press:
        case StepKind::Release:
            step.first.clear();
            return button_at(0);
        case StepKind::QuickClick:
        case StepKind::DoubleClick:
            return button_at(2);
        case StepKind::ClickEmpty: {
            // A panel's name may hold spaces ("SYSTEM MESSAGES"); a button,
            // when given, is the last word.
            std::size_t name_words = words.size();
            if (name_words > 1 && button_named(words.back())) {
                if (auto b = button_at(name_words - 1); !b) return b;
                --name_words;
            }
            step.first.clear();
            for (std::size_t i = 0; i < name_words; ++i) step.first += (i ? " " : "") + std::string(words[i]);
            step.second.clear();
            return {};
        }
        case StepKind::Wheel:
        case StepKind::WheelAt: {
            const auto lines = engine::text::parse_f64(words[2]);
            if (!lines || !std::isfinite(*lines) || std::abs(*lines) > 1000.0)
                return std::unexpected(fmt::format("bad wheel lines '{}'", words[2]));
            step.lines = *lines;
            if (step.kind == StepKind::Wheel) return {};
            return point_at();
        }
        case StepKind::WaitCaption:
        case StepKind::ExpectCaption:
            if (step.text == "\"\"") step.text.clear();  // "" asks for an empty caption
            return {};
        case StepKind::WalkTo: {
            if (!key_named(words[0])) return std::unexpected(fmt::format("unknown key '{}'", words[0]));
            double v[3] = {};
            for (std::size_t i = 0; i < 3; ++i) {
                const auto n = engine::text::parse_f64(words[i + 1]);
                if (!n || !std::isfinite(*n) || std::abs(*n) > 1e6 || (i == 2 && !(*n > 0.0)))
                    return std::unexpected(fmt::format("bad {} '{}'", i == 2 ? "reach" : "world coordinate", words[i + 1]));
                v[i] = *n;
            }
            step.x = static_cast<float>(v[0]);
            step.y = static_cast<float>(v[1]);
            step.reach = static_cast<float>(v[2]);
            step.second.clear();
            return {};
        }
        case StepKind::ClickWorld:
        case StepKind::DoubleClickWorld: {
            // A last word naming a button is the button, when a name is left before it.
            const auto all = split_words(step.first);
            if (all.size() > 1)
                if (const auto button = button_named(all.back())) {
                    step.button = *button;
                    step.first = engine::text::trim(
                        std::string_view(step.first).substr(0, static_cast<std::size_t>(all.back().data() -
                                                                                          step.first.data())));
                }
            return {};
        }
        default:
            return {};
    }
}

}  // namespace

std::expected<std::vector<ScriptStep>, std::string> parse_script(std::string_view text) {
    std::vector<ScriptStep> steps;
    std::istringstream lines{std::string(text)};
    std::string line;
    for (std::size_t number = 1; std::getline(lines, line); ++number) {
        std::string_view trimmed = engine::text::trim(std::string_view(line).substr(0, line.find('#')));
        if (trimmed.empty()) continue;
        const bool same_frame = trimmed.starts_with('+');
        if (same_frame) trimmed = engine::text::trim(trimmed.substr(1));
        const std::size_t space = trimmed.find_first_of(" \t");
        const std::string_view word = trimmed.substr(0, space);
        const std::string_view rest =
            space == std::string_view::npos ? "" : engine::text::trim(trimmed.substr(space));
        const auto* command = std::ranges::find(COMMANDS, word, &Command::word);
        if (command == std::end(COMMANDS))
            return std::unexpected(fmt::format("line {}: unknown command '{}'", number, word));
        ScriptStep step{.kind = command->kind, .line = number, .same_frame = same_frame};
        if (auto parsed = parse_arguments(*command, rest, step); !parsed)
            return std::unexpected(fmt::format("line {}: {}", number, parsed.error()));
        // A double click takes two frames and a walk many, so nothing can join them.
        const auto two_frames = [](StepKind k) {
            return k == StepKind::DoubleClick || k == StepKind::DoubleClickWorld || k == StepKind::WalkTo;
        };
        if (same_frame && (!pushes_events(step.kind) || two_frames(step.kind) || steps.empty() ||
                           !pushes_events(steps.back().kind) || two_frames(steps.back().kind)))
            return std::unexpected(fmt::format("line {}: '+' joins only input to the input before it", number));
        steps.push_back(std::move(step));
    }
    return steps;
}

std::optional<InkBox> ink_box(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || rgba.size() / 4 / width < height) return std::nullopt;
    std::optional<InkBox> box;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            if (rgba[(std::size_t{y} * width + x) * 4 + 3] == 0) continue;
            if (!box) box = InkBox{x, y, x + 1, y + 1};
            box->left = std::min(box->left, x);
            box->right = std::max(box->right, x + 1);
            box->top = std::min(box->top, y);
            box->bottom = std::max(box->bottom, y + 1);
        }
    return box;
}

std::string format_layout_line(const LayoutLine& l) {
    // Tabs keep a text's spaces; a text's own tabs and line breaks become spaces.
    std::string text = l.text;
    std::ranges::replace_if(text, [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return fmt::format("{}\t{}\t{}\t{}\t{:.0f}\t{:.0f}\t{:.0f}\t{:.0f}\t{}\t{:.0f}\t{:.0f}\t{:.0f}\t{:.0f}\t{}\t{}\n",
                       l.kind, l.stack, l.form.empty() ? "-" : l.form, l.control.empty() ? "-" : l.control,
                       l.left, l.top, l.width, l.height, l.overlay ? 1 : 0, l.ink_left, l.ink_top, l.ink_right,
                       l.ink_bottom, l.cut, text);
}

std::vector<std::uint8_t> rgba_rows(std::span<const std::uint8_t> pixels, bool blue_first) {
    std::vector<std::uint8_t> out(pixels.begin(), pixels.end());
    if (blue_first)
        for (std::size_t i = 0; i + 3 < out.size(); i += 4) std::swap(out[i], out[i + 2]);
    return out;
}

std::optional<glm::vec2> WorldAim::settled(engine::World& world, std::string_view name, engine::Entity window) {
    const auto point = world_entity_point(world, name, window);
    const engine::Transform* camera = nullptr;
    for (const engine::Transform& t : engine::query<const engine::Transform&, engine::With<MainCamera>>(world))
        camera = &t;
    if (!point || !camera) {
        reset();
        return std::nullopt;
    }
    // Half a pixel on screen, a millimetre, a thousandth of a degree: what a
    // settled view repeats, and less than any frame of a moving one.
    const glm::quat turned = camera->rotation - camera_turn_;
    const bool still = point_ && glm::distance(*point, *point_) <= 0.5f &&
                       glm::distance(camera->translation, camera_at_) <= 1e-3f &&
                       glm::length(glm::vec4(turned.x, turned.y, turned.z, turned.w)) <= 1e-5f;
    still_ = still ? still_ + 1 : 0;
    point_ = point;
    camera_at_ = camera->translation;
    camera_turn_ = camera->rotation;
    if (still_ < STILL_FRAMES) return std::nullopt;
    return point;
}

void plugin(engine::App& app) {
    const auto path = engine::env::var("YELN_SCRIPTED_INPUT");
    if (!path || path->empty()) return;
    Runner runner;
    // A script is a few hundred lines; a FIFO or a device is refused, not read.
    constexpr std::uint64_t MAX_SCRIPT_BYTES = 1024 * 1024;
    const auto text = engine::read_user_file(*path, MAX_SCRIPT_BYTES);
    auto steps = text ? parse_script(*text) : std::unexpected(text.error().message());
    if (!steps) {
        engine::log::error(LOG, "[SCRIPT] {}: {}; no input is scripted", *path, steps.error());
        return;
    }
    runner.steps = std::move(*steps);
    runner.shots = engine::env::var("YELN_SCRIPTED_INPUT_SHOTS")
                       .value_or(std::filesystem::path(*path).parent_path().string());
    engine::log::info(LOG, "[SCRIPT] playing {} steps from {}", runner.steps.size(), *path);
    app.insert_resource(std::move(runner));
    app.add_systems(engine::First, engine::chain(remember_window, run_script));
}

}  // namespace yeln_client::scripted_input
