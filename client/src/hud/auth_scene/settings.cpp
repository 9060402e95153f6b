/*
 * Reads the per-screen settings files and dresses the login scene with them: sky, fog, light and
 * music. Text is cut into comment-free lines, grouped by section header, turned into typed
 * settings and then into an environment block from which the sky layers and the global light are
 * loaded. The presentation system does this once per change of presented screen, using the screen
 * stored on the terrain as its marker, then replaces the spawned environment, fog and audio in
 * place. The line and word helpers return views, so the source text has to outlive them.
 */
#include "hud/auth_scene/settings.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "scene/scene_audio.hpp"
#include "scene/scene_environment.hpp"
#include "scene/scene_lighting.hpp"

namespace yeln_client::auth_scene {

using client_state::ClientState;

namespace env = yeln_sce::scene_environment;
using scene_loader::AuthSceneEnvironment;

namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

// The words are views into `line`. Runs of blanks count as one gap, and a blank line gives no
// words.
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

std::optional<double> decimal(std::string_view word) {
    const auto value = engine::text::parse_f64(word);
    // Infinity and NaN are treated like text that is no number.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<std::string> read_text(const Catalog& catalog, std::string_view path, std::string_view missing) {
    // A file absent from the catalog and one that fails to read both end in a warning and none;
    // bad UTF-8 does not, as it is replaced below.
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

namespace {

std::optional<double> first_number(const std::vector<std::string_view>& values) {
    if (values.empty()) return std::nullopt;
    // Only the first word of the first line counts: a section holding "12.5 noon" gives 12.5, and
    // "noon 12.5" gives none.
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
    const std::uint32_t channel = (colour >> shift) & 0xFFu;
    return std::min<std::uint32_t>(engine::saturating_round<std::uint32_t>(channel * 0.5), 255u) << shift;
}

// Alpha is kept and the three colour channels are halved: 0xFF204060 becomes 0xFF102030.
std::uint32_t darkened(std::uint32_t colour) {
    return (colour & 0xFF000000u) | half_channel(colour, 16) | half_channel(colour, 8) | half_channel(colour, 0);
}

env::FogRange pulled_in(env::FogRange range) {
    const auto far = engine::saturating_round<std::uint32_t>(static_cast<double>(range.end) * 0.84);
    // The near distance is held at 30 percent of the far one or more: 100 to 1000 gives far 840
    // and near max(84, 252) = 252, while 500 to 1000 gives near 420.
    const double near = std::max(std::round(static_cast<double>(range.start) * 0.84), 0.3 * static_cast<double>(far));
    return {engine::saturating_cast<std::uint32_t>(near), far};
}

}  // namespace

DfmScreenState presented_screen(DfmScreenState screen) {
    // Server select shows the login screen's dressing, so moving between the two changes nothing
    // in the scene.
    return screen == DfmScreenState::ServerSelect ? DfmScreenState::Login : screen;
}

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

std::vector<std::string_view> auth_setting_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The comment is cut before trimming, so a line that holds only a comment becomes empty
        // and is dropped.
        if (const std::size_t comment = line.find("//"); comment != std::string_view::npos)
            line = line.substr(0, comment);
        line = engine::text::trim(line);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

bool is_auth_section_header(std::string_view line) {
    // A lone word such as "fog" or "layer2" is a header; a space, dot, quote or leading digit
    // makes the line a value, so "sky.dds" inside a section does not open a new one.
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (line.empty() || !letter(line.front())) return false;
    return std::all_of(line.begin(), line.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

AuthEnvironmentSettings parse_auth_environment_settings(std::string_view text) {
    std::map<std::string, std::vector<std::string_view>, std::less<>> sections;
    // Lines before the first header have no section and are dropped. The pointer stays valid as
    // sections are added because map nodes do not move, and a repeated header appends to its first
    // list.
    std::vector<std::string_view>* current = nullptr;
    for (const std::string_view line : auth_setting_lines(text)) {
        if (is_auth_section_header(line))
            current = &sections[engine::text::ascii_lower(line)];
        else if (current)
            current->push_back(line);
    }
    const auto values = [&](std::string_view name) -> const std::vector<std::string_view>& {
        // A static empty list lets the lambda return a reference for an absent section too.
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
    if (const auto& fog = values("fog"); !fog.empty()) {
        // Only the first fog line is read. A word that is no integer is left out and the numbers
        // after it move up one place.
        for (const std::string_view word : words_of(fog.front()))
            if (const auto n = engine::text::parse_int<std::uint32_t>(word)) out.fog.push_back(*n);
    }
    return out;
}

env::SceneEnvironmentBlock auth_environment_block(const AuthEnvironmentSettings& settings) {
    env::SceneEnvironmentBlock block;
    // At most three cloud textures are used; the layer's index picks its record kind.
    const std::size_t layers = std::min<std::size_t>(settings.cloud_textures.size(), 3);
    for (std::size_t i = 0; i < layers; ++i) {
        const std::string& name = settings.cloud_textures[i];
        block.records.push_back({name, 0, name.size(), 0, env::KIND_FIRST + static_cast<std::uint32_t>(i)});
        block.tokens.push_back(name);
        block.layer_tokens.push_back(name);
    }
    // Fewer than five numbers leave the fog unset. The order is start, end, red, green, blue: "100
    // 900 10 20 30" gives colour 0xFF0A141E, and a channel above 255 keeps only its low eight
    // bits.
    if (settings.fog.size() >= 5) {
        const auto& f = settings.fog;
        const std::uint32_t colour = 0xFF000000u | (f[2] & 0xFFu) << 16 | (f[3] & 0xFFu) << 8 | (f[4] & 0xFFu);
        block.fog_color = block.fog_color_raw = block.fallback_fog_color = block.fallback_fog_color_raw = colour;
        block.fog_range = block.fallback_fog_range = env::FogRange{f[0], f[1]};
    }
    // The sun needs both angles; with one missing, the other is not used.
    if (settings.sun_yaw && settings.sun_pitch)
        block.sun_angles = env::SunAngles{static_cast<float>(*settings.sun_pitch), static_cast<float>(*settings.sun_yaw)};
    block.fixed_time = settings.fixed_time ? engine::saturating_cast<std::uint32_t>(*settings.fixed_time)
                                           : env::NO_FIXED_TIME;
    block.sce_0302_flag = true;
    return block;
}

void adjust_auth_environment(env::SceneEnvironmentBlock& block) {
    // The raw colours stay as written. Each call darkens and pulls in again, so a block must pass
    // through here once only.
    if (block.fog_color) block.fog_color = darkened(*block.fog_color);
    if (block.fallback_fog_color) block.fallback_fog_color = darkened(*block.fallback_fog_color);
    if (block.fog_range) block.fog_range = pulled_in(*block.fog_range);
    if (block.fallback_fog_range) block.fallback_fog_range = pulled_in(*block.fallback_fog_range);
}

std::optional<AuthSceneEnvironment> read_auth_environment(const Catalog& catalog, DfmScreenState screen,
                                                          std::string_view scene_path) {
    const std::string_view path = auth_settings_path(screen);
    const auto text = read_text(catalog, path, "Missing auth environment setting file: ");
    // Only a missing or unreadable settings file gives none; a failed sky or light load below
    // leaves that part unset and keeps the rest.
    if (!text) return std::nullopt;
    const AuthEnvironmentSettings settings = parse_auth_environment_settings(*text);
    AuthSceneEnvironment out;
    out.block = auth_environment_block(settings);

    auto loaded = env::load_scene_environment_assets(catalog, out.block);
    if (!loaded) {
        engine::log::warn(LOG_TARGET, "[AUTH SCENE] Sky layers of {} did not load: {}", path, loaded.error().message());
    } else if (*loaded) {
        // The adjustment is made on the loaded environment's block, so the light below still works
        // from the unadjusted out.block.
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

void customize_auth_environment(const Catalog& catalog, DfmScreenState screen,
                                yeln_sce::terrain_scene::TerrainSceneAssets& scene) {
    // With no settings the scene keeps the environment it already has.
    if (auto dressing = read_auth_environment(catalog, screen, scene.scene_path)) std::move(*dressing).insert_into(scene);
}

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

namespace {

std::optional<DfmScreenState> dressed_screen(const engine::ResOpt<engine::State<ClientState>>& state,
                                             const engine::ResOpt<yeln_dfm_client::controller::screen_state::DfmCurrentScreen>& screen) {
    if (!state || !is_pre_game(state->get()) || !screen) return std::nullopt;
    if (screen->screen == DfmScreenState::Gameplay) return std::nullopt;
    return screen->screen;
}

}  // namespace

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
    // auth_screen remembers which dressing is on, so the costly work below runs once per change,
    // not every frame.
    if (!scene_state::scene_paths_match(terrain->scene_path, LOGIN_SCENE) || terrain->auth_screen == wanted) return;

    auto& scene = terrain.write();
    customize_auth_environment(*catalog->archives, wanted, scene.terrain);
    // Set even if the settings could not be read, so a failed load is not tried again each frame.
    scene.auth_screen = wanted;

    scene_environment::despawn_scene_environment(commands, environments);
    // Queued work runs later, behind the despawn, so it looks the terrain up in the world again
    // and does not hold a reference from here.
    commands.queue([](engine::World& world) {
        if (const auto* t = world.get_resource<scene_loader::SceneTerrain>())
            scene_environment::spawn_scene_environment(world, t->terrain.environment, t->extent[1], t->extent[3]);
    });

    if (const auto camera = cameras.single()) {
        // A screen without fog must take the component off, or the last screen's fog would remain.
        if (auto fog = scene_lighting::scene_distance_fog(scene.terrain))
            commands.entity(*camera).insert(std::move(*fog));
        else
            commands.entity(*camera).remove<engine::DistanceFog>();
    }

    scene_audio::despawn_scene_audio(commands, audio);
    // If the track does not load, music stays empty and the scene's other sounds are still
    // spawned.
    std::optional<yeln_sce::scene_sound::SceneAudioClip> music;
    if (auto bgm = load_auth_bgm_override(*catalog->archives, wanted))
        music = yeln_sce::scene_sound::SceneAudioClip{std::move(bgm->first), std::move(bgm->second)};
    // The closure owns the track's bytes because it runs after this function's locals are gone;
    // mutable lets it move them out.
    commands.queue([music = std::move(music)](engine::World& world) mutable {
        if (const auto* t = world.get_resource<scene_loader::SceneTerrain>())
            scene_audio::spawn_scene_audio(world, t->terrain.audio, t->terrain.shore_strips, std::move(music));
    });
    engine::log::info(LOG_TARGET, "[AUTH SCENE] Switched MAP\\100 presentation in place for {}",
                      yeln_dfm_client::controller::screen_state::to_string(wanted));
}

}  // namespace yeln_client::auth_scene
