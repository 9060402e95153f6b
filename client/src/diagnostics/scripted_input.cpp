#include "diagnostics/scripted_input.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "core/client_state.hpp"
#include "engine/app/schedule.hpp"
#include "engine/app/state.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/env.hpp"
#include "engine/core/text.hpp"
#include "engine/core/user_file.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/render/render.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "hud/resurrection_ui.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::scripted_input {

namespace {

constexpr std::string_view LOG = "yeln_client::scripted_input";
// Long enough for the splash fallback and a world entry on a slow machine.
constexpr double STEP_TIMEOUT_SECS = 120.0;

struct Command {
    std::string_view word;
    StepKind kind;
    int arguments;  // 0, 1 or 2 words; -1: the rest of the line as text
};
constexpr Command COMMANDS[] = {
    {"wait_state", StepKind::WaitState, 1},
    {"wait_control", StepKind::WaitControl, 2},
    {"wait", StepKind::Wait, 1},
    {"wait_frames", StepKind::WaitFrames, 1},
    {"click", StepKind::Click, 2},
    {"type", StepKind::Type, -1},
    {"key", StepKind::Key, 1},
    {"shot", StepKind::Shot, 1},
    {"quit", StepKind::Quit, 0},
};

struct Runner {
    std::vector<ScriptStep> steps;
    std::size_t next = 0;
    double step_started = -1.0;
    std::uint32_t phase = 0;  // within a step: a click moves first, then presses; frames waited
    // Shared with the read-back callback, which may outlive a moved resource.
    std::shared_ptr<bool> shot_pending = std::make_shared<bool>(false);
    std::filesystem::path shots;
    std::optional<engine::Entity> window;
};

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
        if (choice.mode == mode && computed.size.x > 0.0f) return transform.translation;
    }
    return std::nullopt;
}

// The control's centre in physical pixels, once its form is shown and it is laid out.
std::optional<glm::vec2> control_centre(engine::World& world, std::string_view form, std::string_view name) {
    if (form == "RESURRECTION") return resurrection_button_centre(world, name);
    const auto* registry = world.get_resource<yeln_dfm_client::form::lifecycle::DfmFormRegistry>();
    if (!registry) return std::nullopt;
    const auto instance = registry->get_instance(form);
    if (!instance) return std::nullopt;
    if (const auto* node = world.get<engine::Node>(*instance);
        !node || node->display == engine::Display::None)
        return std::nullopt;
    for (engine::Entity e : world.descendants(*instance)) {
        const auto* control = world.get<yeln_dfm_client::widget::DfmControl>(e);
        if (!control || !engine::text::ascii_iequals(control->name, name)) continue;
        const auto* computed = world.get<engine::ComputedNode>(e);
        const auto* transform = world.get<engine::UiGlobalTransform>(e);
        if (!computed || !transform || computed->size.x <= 0.0f || computed->size.y <= 0.0f)
            return std::nullopt;
        if (const auto* node = world.get<engine::Node>(e); node && node->display == engine::Display::None)
            return std::nullopt;
        return transform->translation;
    }
    return std::nullopt;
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

void finish(engine::World& world, int code) {
    if (auto* exits = world.get_resource_mut<engine::Messages<engine::AppExit>>())
        exits->write(engine::AppExit{code});
}

// Plays the current step; true when it is done this frame.
bool play(engine::World& world, Runner& r, const ScriptStep& step, engine::Entity window) {
    switch (step.kind) {
        case StepKind::WaitState: {
            const auto* state = world.get_resource<engine::State<client_state::ClientState>>();
            return state && state_named(step.first) == state->get();
        }
        case StepKind::WaitControl:
            return control_centre(world, step.first, step.second).has_value();
        case StepKind::Wait: {
            const double now = world.get_resource<engine::Time<>>()->elapsed_secs_f64();
            return now - r.step_started >= step.seconds;
        }
        case StepKind::WaitFrames:
            return r.phase++ >= step.frames;
        case StepKind::Click: {
            const auto centre = control_centre(world, step.first, step.second);
            if (!centre) return false;
            if (r.phase == 0) {  // the pointer arrives; picking sees it next frame
                world.get_mut<engine::Window>(window).write().set_physical_cursor_position(*centre);
                r.phase = 1;
                return false;
            }
            if (r.phase < 3) {  // rest a frame over the control, so it is hovered
                ++r.phase;
                return false;
            }
            if (r.phase == 3) {
                engine::inject_mouse_button(world, engine::MouseButton::Left, engine::ButtonState::Pressed,
                                            window);
                r.phase = 4;
                return false;
            }
            engine::inject_mouse_button(world, engine::MouseButton::Left, engine::ButtonState::Released,
                                        window);
            return true;
        }
        case StepKind::Type:
            for (char c : step.first) tap(world, window, key_code_for(c), std::string(1, c));
            return true;
        case StepKind::Key:
            tap(world, window, *named_key(step.first), std::nullopt);
            return true;
        case StepKind::Shot:
            if (r.phase == 0) {
                r.phase = 1;
                *r.shot_pending = true;
                const auto path = r.shots / (step.first + ".rgba");
                engine::request_screenshot(world, [path, pending = r.shot_pending](engine::Image image) {
                    write_shot(path, image);
                    *pending = false;
                });
                return false;
            }
            return !*r.shot_pending;
        case StepKind::Quit:
            finish(world, 0);
            return true;
    }
    return true;
}

void run_script(engine::World& world) {
    auto* r = world.get_resource_mut<Runner>();
    if (!r || r->next >= r->steps.size()) return;
    const auto window = r->window;
    if (!window) return;
    const double now = world.get_resource<engine::Time<>>()->elapsed_secs_f64();
    if (r->step_started < 0.0) r->step_started = now;
    const ScriptStep step = r->steps[r->next];
    if (play(world, *r, step, *window)) {
        engine::log::info(LOG, "[SCRIPT] line {} done", step.line);
        ++r->next;
        r->step_started = -1.0;
        r->phase = 0;
        return;
    }
    // A count of frames ends by itself, however slow the frames are.
    if (step.kind != StepKind::WaitFrames && now - r->step_started > STEP_TIMEOUT_SECS) {
        engine::log::error(LOG, "[SCRIPT] line {} timed out after {:.0f} s", step.line, STEP_TIMEOUT_SECS);
        r->next = r->steps.size();
        finish(world, 3);
    }
}

}  // namespace

std::expected<std::vector<ScriptStep>, std::string> parse_script(std::string_view text) {
    std::vector<ScriptStep> steps;
    std::istringstream lines{std::string(text)};
    std::string line;
    for (std::size_t number = 1; std::getline(lines, line); ++number) {
        const std::string_view trimmed = engine::text::trim(std::string_view(line).substr(0, line.find('#')));
        if (trimmed.empty()) continue;
        const std::size_t space = trimmed.find(' ');
        const std::string_view word = trimmed.substr(0, space);
        const std::string_view rest =
            space == std::string_view::npos ? "" : engine::text::trim(trimmed.substr(space));
        const auto* command = std::ranges::find(COMMANDS, word, &Command::word);
        if (command == std::end(COMMANDS))
            return std::unexpected(fmt::format("line {}: unknown command '{}'", number, word));
        ScriptStep step{.kind = command->kind, .line = number};
        std::istringstream words{std::string(rest)};
        std::string a, b, extra;
        words >> a >> b >> extra;
        const int given = a.empty() ? 0 : b.empty() ? 1 : extra.empty() ? 2 : 3;
        if (command->arguments >= 0 && given != command->arguments)
            return std::unexpected(
                fmt::format("line {}: '{}' takes {} argument(s)", number, word, command->arguments));
        if (command->arguments < 0 && rest.empty())
            return std::unexpected(fmt::format("line {}: '{}' needs its text", number, word));
        step.first = command->arguments < 0 ? std::string(rest) : a;
        step.second = b;
        if (step.kind == StepKind::Wait) {
            const auto seconds = engine::text::parse_f64(a);
            if (!seconds || !(*seconds >= 0.0))
                return std::unexpected(fmt::format("line {}: bad seconds '{}'", number, a));
            step.seconds = *seconds;
        }
        if (step.kind == StepKind::WaitFrames) {
            const auto frames = engine::text::parse_int<std::uint32_t>(a);
            if (!frames) return std::unexpected(fmt::format("line {}: bad frame count '{}'", number, a));
            step.frames = *frames;
        }
        if (step.kind == StepKind::WaitState && !state_named(a))
            return std::unexpected(fmt::format("line {}: unknown state '{}'", number, a));
        if (step.kind == StepKind::Key && !named_key(a))
            return std::unexpected(fmt::format("line {}: unknown key '{}'", number, a));
        steps.push_back(std::move(step));
    }
    return steps;
}

std::vector<std::uint8_t> rgba_rows(std::span<const std::uint8_t> pixels, bool blue_first) {
    std::vector<std::uint8_t> out(pixels.begin(), pixels.end());
    if (blue_first)
        for (std::size_t i = 0; i + 3 < out.size(); i += 4) std::swap(out[i], out[i + 2]);
    return out;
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
