/*
 * Runs the screens before the game: it keeps the login scene loaded, shows the form of the current
 * screen, and dresses the scene with that screen's fog, sky, light, music and camera path. The
 * looks and the camera keys come from one settings text per screen, which is split into sections
 * and parsed here. Four chained systems do the work in order: forms and scene request,
 * presentation swap, camera keys, camera movement. The terrain resource remembers which screen it
 * is dressed for and AuthCameraPlayback which screen its keys belong to, so files are read on a
 * change and not every frame. The plugin gives the same readers to the scene loader.
 */
#include "hud/auth_scene.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "scene/scene_audio.hpp"
#include "scene/scene_environment.hpp"
#include "scene/scene_lighting.hpp"

namespace yeln_client::auth_scene {

using client_state::ClientState;


// Character select and character create share one form; hero_select_panel_placement then tells
// their panels apart. Gameplay has no form here, which makes sync_auth_screen_flow stop early.
std::optional<std::string_view> form_of_screen(DfmScreenState screen) {
    switch (screen) {
        case DfmScreenState::Login: return game_keys::LOGIN_FORM;
        case DfmScreenState::ServerSelect: return game_keys::SERVER_LIST_FORM;
        case DfmScreenState::CharacterSelect:
        case DfmScreenState::CharacterCreate: return game_keys::HERO_SELECT_FORM;
        case DfmScreenState::Gameplay: return std::nullopt;
    }
    return std::nullopt;
}

// None means the control is not one of these panels and must be left as it is. A panel that
// belongs to the other of the two screens gets an empty placement, and one of the current screen
// gets its anchors.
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
        if (panel.on_create != create) return PanelPlacement{};
        return PanelPlacement{true, panel.left, panel.right, panel.bottom};
    }
    return std::nullopt;
}

// An absent tag compares unequal to all four numbers, so untagged controls stay visible.
bool is_hidden_login_tag(std::optional<std::uint32_t> tag) {
    return tag == 502u || tag == 503u || tag == 504u || tag == 1000u;
}

namespace {

bool is_pre_game(ClientState state) {
    return state == ClientState::LoginScreen || state == ClientState::CharacterSelect ||
           state == ClientState::CharacterCreate;
}

// Calls write() only when the value differs, so running it every frame does not touch a node that
// is already right.
void set_display(engine::Mut<engine::Node>& node, engine::Display display) {
    if (node->display != display) node.write().display = display;
}

engine::Val px_or_auto(std::optional<float> value) { return value ? engine::px(*value) : engine::auto_val(); }

}  // namespace

// Works towards the wanted state on each run instead of reacting to a screen change, so a form or
// panel that appears late is still put right. The memory carries what was already asked for or
// warned about from run to run.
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
    const bool loaded = scene.terrain && scene_state::scene_paths_match(scene.terrain->scene_path,
                                                                        game_keys::LOGIN_SCENE_PATH);
    // A request moves from pending to progress to terrain. Only when it is in none of the three
    // can it have ended without a scene.
    const bool requested = scene.pending->path &&
                           scene_state::scene_paths_match(*scene.pending->path, game_keys::LOGIN_SCENE_PATH);
    const bool loading =
        scene.progress && scene.progress->active && scene.progress->scene_path &&
        scene_state::scene_paths_match(*scene.progress->scene_path, game_keys::LOGIN_SCENE_PATH);
    // A request the loader took and ended without the scene (a broken or
    // missing file) is retried with back-off, not every frame.
    if (loaded) {
        // Success clears the back-off, so a later loss of the scene is requested at once. The
        // warning flag is kept, and the message is logged once.
        memory->scene_requested = false;
        memory->scene_backoff = 0;
        memory->scene_wait = 0;
    } else if (!requested && !loading) {
        // The wait counts runs of this system, not seconds. The waits double from
        // SCENE_RETRY_FIRST_FRAMES: with 30 they would be 30, 60, 120 and so on, up to
        // SCENE_RETRY_MAX_FRAMES.
        if (memory->scene_wait > 0) {
            --memory->scene_wait;
        } else if (memory->scene_requested) {
            memory->scene_requested = false;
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
            // The request is queued on a copy, and set_if_neq stores it only when it differs from
            // what is pending.
            scene_state::PendingSceneLoad login = *scene.pending;
            scene_state::queue_initial_scene(login, std::string(game_keys::LOGIN_SCENE_PATH));
            scene.pending.set_if_neq(std::move(login));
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
        // insert() reports true only the first time, so one toggle is sent. Once the form exists
        // its name is erased below, and a form that goes away later is asked for again.
        if (memory->requested.insert(wanted).second) toggles.write({wanted, std::nullopt});
        if (registry->record(wanted) == nullptr && memory->warned.insert(wanted).second) {
            engine::log::warn(LOG_TARGET, "[AUTH SCENE] Pre-game form is not among the loaded forms: {}", wanted);
        }
    } else {
        memory->requested.erase(wanted);
    }

    // 4 and 5. The login form's hidden controls; the hero-select panels.
    const auto login = registry->get_instance(game_keys::LOGIN_FORM);
    const auto hero = registry->get_instance(game_keys::HERO_SELECT_FORM);
    if (hero) {
        if (auto node = nodes.get(*hero)) {
            auto& [entity, root] = *node;
            (void)entity;
            // The root spans its parent's full width from the left edge; right is auto so that
            // left and width alone decide the box.
            engine::Node placed = *root;
            placed.position_type = engine::PositionType::Absolute;
            placed.left = engine::px(0);
            placed.right = engine::auto_val();
            placed.width = engine::percent(100);
            root.set_if_neq(placed);
        }
    }
    for (auto [entity, control, owner] : controls) {
        // This has to come before the hero-select check, which skips every control that another
        // form owns.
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
        // Only panels with a bottom anchor are moved. The others, such as PANELDESC, are just
        // shown and keep the position they have.
        if (placement->bottom) {
            placed.position_type = engine::PositionType::Absolute;
            placed.left = px_or_auto(placement->left);
            placed.right = px_or_auto(placement->right);
            placed.bottom = px_or_auto(placement->bottom);
            // The unused sides become auto, so PANEL_HEROSELECT hangs on right 14 and bottom 14
            // alone, whatever left and top it had before.
            placed.top = engine::auto_val();
        }
        panel.set_if_neq(placed);
    }
}

// ---- settings files ------------------------------------------------------------

namespace {

namespace env = yeln_sce::scene_environment;
using scene_loader::AuthSceneEnvironment;

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Runs of white space count as one gap, so no word is empty. The words are views into the line and
// must not outlive its text.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_ascii_space(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_ascii_space(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Finite decimal numbers only: "nan" and "inf" are not positions or times.
std::optional<double> decimal(std::string_view word) {
    const auto value = engine::text::parse_f64(word);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Takes the first word of a section's first line and ignores the rest: the lines "12.5 x" and "30"
// give 12.5. If that word is no number the result is none, even when a later one would do.
std::optional<double> first_number(const std::vector<std::string_view>& values) {
    if (values.empty()) return std::nullopt;
    const auto words = words_of(values.front());
    return words.empty() ? std::nullopt : decimal(words.front());
}

std::string_view trim_quotes(std::string_view text) {
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return text;
}

// Colour channels and distances as the darkening and pull-in give them.
std::uint32_t half_channel(std::uint32_t colour, int shift) {
    // The halved channel goes back to its own place in the colour, so darkened() can join the
    // three: 0xFF804020 becomes 0xFF402010, with the top byte untouched.
    const std::uint32_t channel = (colour >> shift) & 0xFFu;
    return std::min<std::uint32_t>(engine::saturating_round<std::uint32_t>(channel * 0.5), 255u) << shift;
}

std::uint32_t darkened(std::uint32_t colour) {
    return (colour & 0xFF000000u) | half_channel(colour, 16) | half_channel(colour, 8) | half_channel(colour, 0);
}

env::FogRange pulled_in(env::FogRange range) {
    // Both distances shrink to 84 percent, but the near one never falls below 30 percent of the
    // new far one: 100 to 1000 becomes 252 to 840, because 84 is less than 252, while 500 to 1000
    // becomes 420 to 840.
    const auto far = engine::saturating_round<std::uint32_t>(static_cast<double>(range.end) * 0.84);
    const double near = std::max(std::round(static_cast<double>(range.start) * 0.84), 0.3 * static_cast<double>(far));
    return {engine::saturating_cast<std::uint32_t>(near), far};
}

// Both ways to fail, no such file and an unreadable one, are logged with the caller's words and
// give none. The text is a copy of its own, so the archive's bytes may go when this returns.
std::optional<std::string> read_text(const Catalog& catalog, std::string_view path, std::string_view missing) {
    if (!catalog.has_file_by_path(path)) {
        engine::log::warn(LOG_TARGET, "{}{}", missing, path);
        return std::nullopt;
    }
    auto bytes = catalog.read_file_by_path(path);
    if (!bytes) {
        engine::log::warn(LOG_TARGET, "{}{}: {}", missing, path, bytes.error().message());
        return std::nullopt;
    }
    return engine::text::to_valid_utf8_lossy(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace

// The server list is shown over the login look. Folding the two together keeps
// sync_auth_scene_presentation from rebuilding the scene when the player goes from one to the
// other.
DfmScreenState presented_screen(DfmScreenState screen) {
    return screen == DfmScreenState::ServerSelect ? DfmScreenState::Login : screen;
}

// Login and the server list share the default file. The same file holds the environment and the
// camera keys.
std::string_view auth_settings_path(DfmScreenState screen) {
    switch (screen) {
        case DfmScreenState::CharacterSelect: return "CONFIG\\LOGINSETTING2.TXT";
        case DfmScreenState::CharacterCreate: return "CONFIG\\LOGINSETTING3.TXT";
        default: return "CONFIG\\LOGINSETTING1.TXT";
    }
}

std::string_view auth_bgm_path(DfmScreenState screen) {
    switch (screen) {
        case DfmScreenState::CharacterSelect: return "AUDIO\\BGM\\11000.MP3";
        case DfmScreenState::CharacterCreate: return "AUDIO\\BGM\\10300.MP3";
        default: return "AUDIO\\BGM\\LOGIN.MP3";
    }
}

// Cuts the comment before trimming, so "5 // x" leaves "5" and a line with only a comment
// disappears. The results are views into the text, which must outlive them.
std::vector<std::string_view> auth_setting_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a further line break the rest of the text was the last line, and the empty view
        // ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (const std::size_t comment = line.find("//"); comment != std::string_view::npos)
            line = line.substr(0, comment);
        line = engine::text::trim(line);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// A header is one word of ASCII letters and digits that starts with a letter. Numbers, quoted
// names and names with a dot therefore count as values, but a bare word such as SKY1 would open a
// new section.
bool is_auth_section_header(std::string_view line) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (line.empty() || !letter(line.front())) return false;
    return std::all_of(line.begin(), line.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// Section names are matched in lower case. A header that occurs twice adds to the same section,
// and lines before the first header are dropped. The sections hold views into the text, while the
// result holds its own strings and numbers.
AuthEnvironmentSettings parse_auth_environment_settings(std::string_view text) {
    std::map<std::string, std::vector<std::string_view>, std::less<>> sections;
    std::vector<std::string_view>* current = nullptr;
    for (const std::string_view line : auth_setting_lines(text)) {
        if (is_auth_section_header(line))
            current = &sections[engine::text::ascii_lower(line)];
        else if (current)
            current->push_back(line);
    }
    const auto values = [&](std::string_view name) -> const std::vector<std::string_view>& {
        // The lambda returns a reference, so the empty list for an absent section must outlive the
        // call.
        static const std::vector<std::string_view> none;
        const auto it = sections.find(name);
        return it == sections.end() ? none : it->second;
    };
    AuthEnvironmentSettings out;
    out.fixed_time = first_number(values("fixedtime"));
    out.sun_yaw = first_number(values("sunlightyaw"));
    out.sun_pitch = first_number(values("sunlightpitch"));
    for (const std::string_view line : values("cloudtexture")) {
        const std::string_view name = trim_quotes(engine::text::trim(line));
        if (!name.empty()) out.cloud_textures.push_back(engine::text::ascii_upper(name));
    }
    // Only the first fog line is used. auth_environment_block reads its numbers as start, end,
    // red, green and blue.
    if (const auto& fog = values("fog"); !fog.empty()) {
        for (const std::string_view word : words_of(fog.front()))
            if (const auto n = engine::text::parse_int<std::uint32_t>(word)) out.fog.push_back(*n);
    }
    return out;
}

env::SceneEnvironmentBlock auth_environment_block(const AuthEnvironmentSettings& settings) {
    env::SceneEnvironmentBlock block;
    // At most three cloud textures become sky layers; each takes the record kind that follows the
    // previous one's, starting at KIND_FIRST.
    const std::size_t layers = std::min<std::size_t>(settings.cloud_textures.size(), 3);
    for (std::size_t i = 0; i < layers; ++i) {
        const std::string& name = settings.cloud_textures[i];
        block.records.push_back({name, 0, name.size(), 0, env::KIND_FIRST + static_cast<std::uint32_t>(i)});
        block.tokens.push_back(name);
        block.layer_tokens.push_back(name);
    }
    // With fewer than five numbers the block gets no fog at all. Each channel keeps its low byte:
    // "100 1000 255 128 64" gives the range 100 to 1000 and the colour 0xFFFF8040.
    if (settings.fog.size() >= 5) {
        const auto& f = settings.fog;
        const std::uint32_t colour = 0xFF000000u | (f[2] & 0xFFu) << 16 | (f[3] & 0xFFu) << 8 | (f[4] & 0xFFu);
        block.fog_color = block.fog_color_raw = block.fallback_fog_color = block.fallback_fog_color_raw = colour;
        block.fog_range = block.fallback_fog_range = env::FogRange{f[0], f[1]};
    }
    // A yaw or a pitch alone is not used. SunAngles takes the pitch first, the reverse of the
    // order in which the settings are parsed.
    if (settings.sun_yaw && settings.sun_pitch)
        block.sun_angles = env::SunAngles{static_cast<float>(*settings.sun_pitch), static_cast<float>(*settings.sun_yaw)};
    block.fixed_time = settings.fixed_time ? engine::saturating_cast<std::uint32_t>(*settings.fixed_time)
                                           : env::NO_FIXED_TIME;
    block.sce_0302_flag = true;
    return block;
}

// Changes the fog colours and ranges but leaves the raw colours as written. It must run once per
// block, since a second pass would halve the colours and shorten the distances again.
void adjust_auth_environment(env::SceneEnvironmentBlock& block) {
    if (block.fog_color) block.fog_color = darkened(*block.fog_color);
    if (block.fallback_fog_color) block.fallback_fog_color = darkened(*block.fallback_fog_color);
    if (block.fog_range) block.fog_range = pulled_in(*block.fog_range);
    if (block.fallback_fog_range) block.fallback_fog_range = pulled_in(*block.fallback_fog_range);
}

// Gives none only when the settings text cannot be read. If the sky or the light fails, a warning
// is logged, that part stays unset and the rest is still returned.
std::optional<AuthSceneEnvironment> read_auth_environment(const Catalog& catalog, DfmScreenState screen,
                                                          std::string_view scene_path) {
    const std::string_view path = auth_settings_path(screen);
    const auto text = read_text(catalog, path, "Missing auth environment setting file: ");
    if (!text) return std::nullopt;
    const AuthEnvironmentSettings settings = parse_auth_environment_settings(*text);
    AuthSceneEnvironment out;
    out.block = auth_environment_block(settings);

    // There are three outcomes: an error, which is logged; success without assets, which leaves
    // the environment unset silently; and assets, whose own block is adjusted. The block in out
    // keeps the written fog.
    auto loaded = env::load_scene_environment_assets(catalog, out.block);
    if (!loaded) {
        engine::log::warn(LOG_TARGET, "[AUTH SCENE] Sky layers of {} did not load: {}", path, loaded.error().message());
    } else if (*loaded) {
        adjust_auth_environment((*loaded)->block);
        out.environment = std::move(**loaded);
    }

    // The light follows the written time with its fraction, not the block's whole number.
    env::SceneEnvironmentBlock untimed = out.block;
    untimed.fixed_time = env::NO_FIXED_TIME;
    const float time =
        settings.fixed_time ? static_cast<float>(*settings.fixed_time) : yeln_sce::scene_global_light::DEFAULT_TIME;
    auto light = yeln_sce::scene_global_light::load_scene_global_light_asset(catalog, scene_path, std::nullopt,
                                                                             time, &untimed);
    if (!light)
        engine::log::warn(LOG_TARGET, "[AUTH SCENE] Global light of {} did not load: {}", scene_path,
                          light.error().message());
    else if (*light)
        out.global_light = std::move(**light);
    return out;
}

// When the settings cannot be read, the scene keeps the environment it already has.
void customize_auth_environment(const Catalog& catalog, DfmScreenState screen,
                                yeln_sce::terrain_scene::TerrainSceneAssets& scene) {
    if (auto dressing = read_auth_environment(catalog, screen, scene.scene_path)) std::move(*dressing).insert_into(scene);
}

// Returns the music's bytes together with the path they came from. On failure it logs and gives
// none, and the caller goes on without an override.
std::optional<std::pair<yeln_archive::Bytes, std::string>> load_auth_bgm_override(const Catalog& catalog,
                                                                                  DfmScreenState screen) {
    std::string path(auth_bgm_path(screen));
    auto bytes = catalog.read_file_by_path(path);
    if (!bytes) {
        engine::log::warn(LOG_TARGET, "Failed to load auth BGM override for {} from {}: {}",
                          yeln_dfm_client::controller::screen_state::to_string(screen), path,
                          bytes.error().message());
        return std::nullopt;
    }
    return std::pair{std::move(*bytes), std::move(path)};
}

// ---- camera path ----------------------------------------------------------------

glm::vec3 LegacyToWorld::operator()(glm::vec3 legacy) const {
    // All axes are divided by the scale and x is also mirrored. With scale 100 and mirror_x 50,
    // the legacy point (1000, 200, 3000) becomes (40, 2, 30).
    return {mirror_x - legacy.x / scale, legacy.y / scale, legacy.z / scale};
}

LegacyToWorld legacy_to_world(const scene_loader::TerrainExtent& extent) {
    // A broken scale must not divide by zero; the fog reads it the same way.
    const float scale = std::isfinite(extent[0]) ? std::max(extent[0], 0.0001f) : 1.0f;
    // Mirroring about the sum swaps the two bounds: with 10 and 30, an x of 10 becomes 30 and an x
    // of 30 becomes 10.
    return {scale, extent[1] + extent[2]};
}

// Reads the lines of the camera section, one key per line: time, field of view, three numbers for
// the position and three for the target. Keys stay in file order, and sample_auth_camera_path
// relies on their times rising.
std::vector<AuthCameraFrame> parse_auth_camera_frames(std::string_view text, DfmScreenState screen,
                                                      const LegacyToWorld& to_world) {
    // On the login and server screens the target is one legacy unit lower. It is subtracted before
    // the conversion, so in the world it is 1 divided by the scale.
    const float lowered = presented_screen(screen) == DfmScreenState::Login ? 1.0f : 0.0f;
    const auto finite = [](glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    std::vector<AuthCameraFrame> frames;
    bool in_camera = false;
    for (const std::string_view line : auth_setting_lines(text)) {
        if (is_auth_section_header(line)) {
            in_camera = engine::text::ascii_iequals(line, "camera");
            continue;
        }
        if (!in_camera) continue;
        std::vector<float> n;
        for (const std::string_view word : words_of(line)) {
            const auto value = decimal(word);
            // The limit lies just under the largest float, so the narrowing cast cannot overflow.
            // Words that are no numbers are skipped.
            if (value && std::abs(*value) <= 3.0e38) n.push_back(static_cast<float>(*value));
        }
        // A short line ends the whole path instead of being skipped; the keys before it are kept.
        // Numbers after the eighth are ignored.
        if (n.size() < 8) break;
        AuthCameraFrame frame{n[0], n[1], to_world({n[2], n[3], n[4]}), to_world({n[5], n[6] - lowered, n[7]})};
        // A key that lands outside float range is as broken as a short one.
        if (!finite(frame.position) || !finite(frame.target)) break;
        frames.push_back(frame);
    }
    return frames;
}

// Blends linearly between the two keys around the elapsed time and holds the first key before the
// path and the last one after it. With keys of 40 degrees at time 0 and 60 at time 4, time 1 gives
// u = 0.25 and 45 degrees. Only an empty path gives none.
std::optional<AuthCameraFrame> sample_auth_camera_path(std::span<const AuthCameraFrame> frames, float elapsed) {
    if (frames.empty()) return std::nullopt;
    if (frames.size() == 1 || elapsed <= frames.front().time) return frames.front();
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const AuthCameraFrame& a = frames[i - 1];
        const AuthCameraFrame& b = frames[i];
        if (!(elapsed <= b.time)) continue;
        // The floor keeps the divisor above zero when two keys lie at nearly the same time.
        const float span = std::max(b.time - a.time, 1.1920929e-7f);
        const float u = std::clamp((elapsed - a.time) / span, 0.0f, 1.0f);
        AuthCameraFrame out;
        out.time = elapsed;
        out.fov_degrees = a.fov_degrees + (b.fov_degrees - a.fov_degrees) * u;
        out.position = a.position + (b.position - a.position) * u;
        out.target = a.target + (b.target - a.target) * u;
        return out;
    }
    return frames.back();
}

// ---- systems --------------------------------------------------------------------

namespace {

// The screen whose look the scene should have, or none when the client is not in a pre-game state
// or there is no screen to dress for.
std::optional<DfmScreenState> dressed_screen(const engine::ResOpt<engine::State<ClientState>>& state,
                                             const engine::ResOpt<yeln_dfm_client::controller::screen_state::DfmCurrentScreen>& screen) {
    if (!state || !is_pre_game(state->get()) || !screen) return std::nullopt;
    if (screen->screen == DfmScreenState::Gameplay) return std::nullopt;
    return screen->screen;
}

// Puts the camera at `position` looking at `target` with +Y up; the fly
// camera's angles follow so it takes over from the same view.
void place_camera(AuthCameras::Item camera, glm::vec3 position, glm::vec3 target, float fov_degrees) {
    auto& [transform, projection, fly] = camera;
    engine::Transform placed;
    placed.translation = position;
    placed.rotation = transform->rotation;
    placed = placed.looking_at(target);
    transform.set_if_neq(placed);
    if (projection) {
        if (const auto* perspective = std::get_if<engine::PerspectiveProjection>(&projection->kind)) {
            const float fov = fov_degrees * 0.017453292f;
            // The angle is compared before write(), so a still camera does not touch its
            // projection each frame. The factor turns degrees into radians: 60 becomes about
            // 1.047.
            if (perspective->fov != fov) std::get<engine::PerspectiveProjection>(projection.write().kind).fov = fov;
        }
    }
    const glm::vec3 offset = target - position;
    // With the target at the camera's own position there is no direction; normalizing a zero
    // vector would put NaN into the angles.
    if (fly && glm::dot(offset, offset) > 0.0f) {
        const glm::vec3 direction = glm::normalize(offset);
        fly_camera::FlyCamera angles = *fly;
        // Yaw is measured from +Z towards +X, so looking along +X gives a quarter turn. The clamp
        // below catches a y that rounding has pushed just past 1, for which asin gives NaN.
        angles.yaw = std::atan2(direction.x, direction.z);
        angles.pitch = std::asin(std::clamp(direction.y, -1.0f, 1.0f));
        fly.set_if_neq(angles);
    }
}

}  // namespace

// Redresses the loaded login scene for another screen without loading it again. The new
// environment is written into the terrain first; the queued spawns read it from there when the
// commands are applied.
void sync_auth_scene_presentation(
    engine::Commands commands, engine::ResOpt<engine::State<ClientState>> state,
    engine::ResOpt<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog, engine::ResMutOpt<scene_loader::SceneTerrain> terrain,
    engine::Query<engine::Entity, engine::With<SceneEnvironmentRoot>> environments,
    engine::Query<engine::Entity, engine::With<SceneAudioRoot>> audio,
    engine::Query<engine::Entity, engine::With<MainCamera>> cameras) {
    const auto shown = dressed_screen(state, screen);
    if (!shown || !terrain || !catalog || !catalog->archives) return;
    const DfmScreenState wanted = presented_screen(*shown);
    // These checks only read the terrain. write() is called after them, so a frame without a
    // screen change leaves the resource alone.
    if (!scene_state::scene_paths_match(terrain->scene_path, game_keys::LOGIN_SCENE_PATH) ||
        terrain->auth_screen == wanted)
        return;

    auto& scene = terrain.write();
    customize_auth_environment(*catalog->archives, wanted, scene.terrain);
    // Set even when the settings could not be read, so that a missing file is tried once per
    // change and not every frame.
    scene.auth_screen = wanted;

    scene_environment::despawn_scene_environment(commands, environments);
    // Queued behind the despawn, so the old sky goes before the new one comes. The terrain is
    // looked up again because the closure runs later, when the resource may be gone.
    commands.queue([](engine::World& world) {
        if (const auto* t = world.get_resource<scene_loader::SceneTerrain>())
            scene_environment::spawn_scene_environment(world, t->terrain.environment, t->extent[1], t->extent[3]);
    });

    if (const auto camera = cameras.single()) {
        if (auto fog = scene_lighting::scene_distance_fog(scene.terrain))
            commands.entity(*camera).insert(std::move(*fog));
        else
            commands.entity(*camera).remove<engine::DistanceFog>();
    }

    // The music is read now, while the catalog is at hand, and moved into the closure, which is
    // mutable so that it can move the clip on. Without an override the clip is none and the
    // scene's audio is still spawned.
    scene_audio::despawn_scene_audio(commands, audio);
    std::optional<yeln_sce::scene_sound::SceneAudioClip> music;
    if (auto bgm = load_auth_bgm_override(*catalog->archives, wanted))
        music = yeln_sce::scene_sound::SceneAudioClip{std::move(bgm->first), std::move(bgm->second)};
    commands.queue([music = std::move(music)](engine::World& world) mutable {
        if (const auto* t = world.get_resource<scene_loader::SceneTerrain>())
            scene_audio::spawn_scene_audio(world, t->terrain.audio, t->terrain.shore_strips, std::move(music));
    });
    engine::log::info(LOG_TARGET, "[AUTH SCENE] Switched MAP\\100 presentation in place for {}",
                      yeln_dfm_client::controller::screen_state::to_string(wanted));
}

// Reads the camera keys once for each screen and rewinds the playback. Outside the pre-game states
// it empties the playback instead, so coming back to the login screen loads the path again.
void load_auth_camera_frames(engine::ResOpt<engine::State<ClientState>> state,
                             engine::ResOpt<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
                             engine::ResOpt<scene_loader::SceneTerrain> terrain,
                             engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                             engine::ResMut<AuthCameraPlayback> playback) {
    if (!state || !is_pre_game(state->get())) {
        // The reset is made on a copy and stored only if it differs, so during play the resource
        // is not written every frame.
        AuthCameraPlayback reset = *playback;
        reset.frames.clear();
        reset.finished = true;
        reset.screen.reset();
        reset.focus.reset();
        reset.scene_path.reset();
        playback.set_if_neq(std::move(reset));
        return;
    }
    if (!terrain || terrain->scene_path != game_keys::LOGIN_SCENE_PATH || !screen || !catalog ||
        !catalog->archives)
        return;
    const DfmScreenState current = screen->screen;
    if (current == DfmScreenState::Gameplay) return;
    // The plain screen is compared here, not the presented one, so going from login to the server
    // list starts the path anew although both use the same file.
    if (playback->screen == current && playback->scene_path == game_keys::LOGIN_SCENE_PATH) return;

    const std::string_view path = auth_settings_path(current);
    std::vector<AuthCameraFrame> frames;
    if (const auto text = read_text(*catalog->archives, path, "Missing auth camera setting file: "))
        frames = parse_auth_camera_frames(*text, current, legacy_to_world(terrain->extent));
    if (!frames.empty())
        engine::log::info(LOG_TARGET, "[AUTH SCENE] Camera path for {}: {} keys from {}",
                          yeln_dfm_client::controller::screen_state::to_string(current), frames.size(), path);
    if (current == DfmScreenState::CharacterCreate && !frames.empty()) {
        // The create screen holds still on the path's last key.
        AuthCameraFrame still = frames.back();
        // With its time at 0 the single key is reached on the first tick, which places the camera
        // once and marks the playback finished.
        still.time = 0.0f;
        frames = {still};
    }
    auto& next = playback.write();
    // The screen is noted even when no keys were found. The file is then not read again each
    // frame, and finished keeps the tick from using the empty path.
    next.screen = current;
    next.scene_path = terrain->scene_path;
    next.elapsed = 0.0f;
    next.finished = frames.empty();
    // Until the first tick the focus is the target of the last key. It is read here because the
    // next line moves the frames away.
    next.focus = frames.empty() ? std::nullopt : std::optional<glm::vec3>(frames.back().target);
    next.frames = std::move(frames);
}

// Moves the camera either by the create screen's own view or along the loaded path. While the view
// is active the path's clock stands still; without a camera, or with position and target less than
// 0.001 apart, the path goes on instead.
void tick_auth_camera_playback(engine::Res<engine::Time<>> time, engine::ResOpt<engine::State<ClientState>> state,
                               engine::Res<AuthCreateViewState> view, engine::ResMut<AuthCameraPlayback> playback,
                               AuthCameras cameras) {
    if (state && state->get() == ClientState::CharacterCreate && view->active) {
        const glm::vec3 v = view->position - view->target;
        const float d = glm::length(v);
        auto camera = cameras.single();
        if (d >= 0.001f && camera) {
            // The factor scales the distance along the line from target to position: for a target
            // (0, 1, 0), a position (0, 1, 10) and a factor of 0.5 the camera stands at (0, 1, 5).
            place_camera(*camera, view->target + v * view->distance_factor, view->target, view->fov_degrees);
            if (playback->focus != view->target) playback.write().focus = view->target;
            return;
        }
    }
    // A finished path no longer places the camera, so it stays where it was last put.
    if (playback->finished || playback->frames.empty()) return;
    auto& p = playback.write();
    p.elapsed += time->delta_secs();
    const auto sample = sample_auth_camera_path(p.frames, p.elapsed);
    // The sample can be used unchecked because the empty path was ruled out above.
    p.focus = sample->target;
    // Marked only after sampling, so the run that passes the end still places the camera exactly
    // on the last key.
    if (p.elapsed >= p.frames.back().time) p.finished = true;
    if (auto camera = cameras.single()) place_camera(*camera, sample->position, sample->target, sample->fov_degrees);
}

void plugin(engine::App& app) {
    app.init_resource<scene_loader::SceneLoaderSeams>();
    auto& seams = *app.world().get_resource_mut<scene_loader::SceneLoaderSeams>();
    seams.read_auth_environment = read_auth_environment;
    // This hook returns only a path, so the bytes are dropped; reading them still makes sure that
    // an unreadable track gives none.
    seams.load_auth_bgm_override = [](const Catalog& catalog, DfmScreenState screen) -> std::optional<std::string> {
        auto music = load_auth_bgm_override(catalog, screen);
        if (!music) return std::nullopt;
        return std::move(music->second);
    };
    // The order matters: new keys are loaded before the tick, so a changed screen shows its own
    // first view in the same frame and not one more step of the old path.
    app.add_systems(engine::Update, engine::chain(sync_auth_screen_flow, sync_auth_scene_presentation,
                                                  load_auth_camera_frames, tick_auth_camera_playback)
                                        .in_set<AuthCameraSystems>());
}

}  // namespace yeln_client::auth_scene
