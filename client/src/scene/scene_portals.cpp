/*
 * Turns the game's text tables into portals with trigger rectangles, then carries one scene change
 * from the player's step into a rectangle to the scene load. Table text is parsed into lines,
 * filtered to the current scene and resolved to mesh paths. A frame check turns the player's
 * position into a transition, which a server acceptance completes in game and which is complete
 * from the start otherwise. The hand-over then passes scene and spawn to the pending-load
 * resources once. These steps share the armed flag and the optional transition in ScenePortals,
 * and answers are matched to the transition by its id.
 */
#include "scene/scene_portals.hpp"

#include <algorithm>
#include <cmath>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "engine/transform/transform.hpp"

namespace yeln_client::scene_portals {

namespace {
// Leaves scene_to_load and spawn_override empty and the grace count at its default, so a
// transition made here has nothing to load until accept_server_transition fills it in.
PortalTransition fresh_transition(std::string id, std::string target, double now) {
    PortalTransition t;
    t.transition_id = std::move(id);
    t.target_scene_path = std::move(target);
    t.started_at = now;
    return t;
}
}  // namespace

// Creates the transition if none is running, then fills in the destination. A running transition
// keeps its started_at, so the load delay counts from the trigger and not from the answer:
// triggered at 10.0 and accepted at 10.5, it is held back at 11.0 and may pass at 11.5.
void ScenePortals::accept_server_transition(const yeln_protocol::session::SceneTransitionAcceptedEvent& accepted,
                                            double now) {
    if (!transition) transition = fresh_transition(accepted.transition_id, accepted.scene_path, now);
    // A transition created on the line before passes this test because it took the accepted id.
    // The test stops a late answer to a replaced transition from redirecting the current one.
    if (transition->transition_id != accepted.transition_id) return;
    const auto& p = accepted.position;
    engine::log::info(LOG_TARGET, "Portal transition accepted: {} -> {} at ({:.1f}, {:.1f}, {:.1f}) yaw {:.1f}",
                      transition->transition_id, accepted.scene_path, p.x, p.y, p.z, accepted.yaw_degrees);
    PortalTransition& t = *transition;
    t.target_scene_path = accepted.scene_path;
    t.scene_to_load = accepted.scene_path;
    t.spawn_override =
        scene_state::GameplaySpawnOverride{accepted.scene_path, accepted.scene_id, {p.x, p.y, p.z}, accepted.yaw_degrees};
    // The hand-over state starts again here. If a hand-over already ran before the answer, it had
    // no scene to give and left load_requested set; without clearing it the accepted scene would
    // never be handed over.
    t.grace_frames = TRANSITION_GRACE_FRAMES;
    t.load_requested = false;
    t.loaded_at.reset();
}

void ScenePortals::reject_server_transition(std::string_view transition_id, std::string_view /*reason*/) {
    if (!transition || transition->transition_id != transition_id) return;
    transition.reset();
    // The player may still stand in the zone that fired. With the transition gone, an armed portal
    // would fire again on the next check and repeat the rejected request.
    armed = false;
}

// Replaces any running transition, so an answer carrying the old id no longer matches. The
// destination scene is not queued here: it waits for an acceptance with the id given.
void ScenePortals::begin_game_master_transition(std::string target_scene_path, std::string transition_id,
                                                double now) {
    armed = false;
    transition = fresh_transition(std::move(transition_id), std::move(target_scene_path), now);
}

// The armed flag keeps its value. After a portal fired it is already false, so the player must
// still leave the trigger zones before another one can fire.
void ScenePortals::drop_transition() { transition.reset(); }

namespace {
namespace text = engine::text;

// Unsigned decimal with an optional "+"; a minus sign never parses.
std::optional<std::uint32_t> parse_u32(std::string_view piece) {
    if (!piece.empty() && piece.front() == '-') return std::nullopt;
    return text::parse_int<std::uint32_t>(piece);
}

std::optional<float> parse_real(std::string_view piece) { return text::parse_f32(piece); }

// Lines split at "\n" with a "\r" before it removed; bad UTF-8 replaced.
std::vector<std::string> table_lines(std::string_view bytes) {
    const std::string valid = text::to_valid_utf8_lossy(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The bound includes valid.size() so that text after the last newline, even none, counts as a
    // line: "a\r\nb\n" gives "a", "b" and "", and empty input gives one empty line.
    while (start <= valid.size()) {
        const std::size_t end = valid.find('\n', start);
        std::string line = valid.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Splits the trimmed line at commas and trims each piece. An empty piece still holds its place, so
// later columns do not shift. There is no quoting, so a comma inside a token would start a new
// column.
std::optional<PortalLine> parse_portal_line(std::string_view line, std::size_t index) {
    const std::string_view used = text::trim(line);
    if (used.empty() || used.front() == '#') return std::nullopt;
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = used.find(',', start);
        pieces.push_back(text::trim(used.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Thirteen columns are needed before the readers below may index the pieces; further columns
    // are ignored.
    if (pieces.size() < 13) return std::nullopt;
    PortalLine out;
    out.line_index = index;
    // Column numbers are counted from 1, hence col - 1. The target is written only on success, and
    // the result lets the chain below stop at the first bad column.
    const auto u = [&](std::size_t col, std::uint32_t& into) {
        const auto v = parse_u32(pieces[col - 1]);
        if (v) into = *v;
        return v.has_value();
    };
    const auto f = [&](std::size_t col, float& into) {
        const auto v = parse_real(pieces[col - 1]);
        if (v) into = *v;
        return v.has_value();
    };
    // Column 8 is missing from this chain because it is text, taken afterwards as pieces[7]. One
    // column that fails to parse discards the whole line.
    if (!u(1, out.scene) || !f(2, out.x) || !f(3, out.z) || !u(4, out.target_scene) || !f(5, out.target_x) ||
        !f(6, out.target_z) || !f(7, out.target_yaw) || !u(9, out.effect_index) || !f(10, out.ax) || !f(11, out.az) ||
        !f(12, out.bx) || !f(13, out.bz))
        return std::nullopt;
    out.token = std::string(pieces[7]);
    return out;
}

// An extent without size (a terrain that did not say) or a reversed one clamps nothing.
float clamp_into(float v, const scene_loader::TerrainExtent& extent) {
    // The same two bounds serve x and z. With bounds 0 and 512, -3 becomes 0 and 600 becomes 512.
    // The check for lo < hi must come first, since std::clamp is undefined when the bounds are
    // reversed.
    const float lo = extent[1], hi = extent[2];
    if (!(lo < hi) || std::isnan(v)) return v;
    return std::clamp(v, lo, hi);
}

// min/max where a NaN result takes the first corner's value.
float pick(float value, float a) { return std::isnan(value) ? a : value; }
}  // namespace

std::string new_transition_id() {
    // One generator per thread is kept between calls, which avoids seeding a new one each time and
    // needs no lock, as no two threads share an instance.
    thread_local boost::uuids::random_generator generator;
    return boost::uuids::to_string(generator());
}

// The index passed on is the position among all lines, so with a comment on the first line the
// portal on the second gets index 1. Portal ids are built from it.
std::vector<PortalLine> parse_portal_table(std::string_view text) {
    std::vector<PortalLine> out;
    const auto lines = table_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (auto line = parse_portal_line(lines[i], i)) out.push_back(std::move(*line));
    return out;
}

// Reads a leading number and the first quoted text after it: 7 "GATE" "GLOW" gives 7 and GATE. A
// line with no white space after its first word, a bad number or an unclosed quote gives nothing.
std::optional<std::pair<std::uint32_t, std::string>> parse_model_effect_line(std::string_view line) {
    const std::string_view used = text::trim(line);
    std::size_t word_end = 0;
    // Steps by whole code points, so a white space character of several bytes also ends the word
    // and word_end never falls inside a character.
    while (word_end < used.size()) {
        std::size_t pos = word_end;
        const auto cp = text::decode_utf8(used, pos);
        if (cp && text::is_unicode_whitespace(*cp)) break;
        word_end = pos;
    }
    if (word_end >= used.size()) return std::nullopt;  // no white space after trimming
    const auto index = parse_u32(used.substr(0, word_end));
    if (!index) return std::nullopt;
    const std::size_t open = used.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = used.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::pair{*index, std::string(used.substr(open + 1, close - open - 1))};
}

std::map<std::uint32_t, std::string> parse_model_effect_table(std::string_view text) {
    std::map<std::uint32_t, std::string> out;
    for (const auto& line : table_lines(text))
        if (auto entry = parse_model_effect_line(line)) out.insert_or_assign(entry->first, std::move(entry->second));
    return out;
}

// The order of the two loops matters: "gate.obj.OBJ" loses both endings and becomes "GATE",
// because the upper-case ending is taken off first.
std::string normalize_asset_token(std::string_view token) {
    std::string_view t = text::trim(token);
    while (t.ends_with(".OBJ")) t.remove_suffix(4);
    while (t.ends_with(".obj")) t.remove_suffix(4);
    return text::ascii_upper(t);
}

// Compares the rectangle's sides, with 0.001 of slack so that rounding does not pick a winner.
// Corners (10, 20) and (14, 20.5) give dx 4 and dz 0.5, so the result is 0; a rectangle longer in
// z gets a quarter turn, -π/2. Equal sides fall through to the arrival yaw, negated and converted
// to radians: 90 degrees gives about -1.571.
float portal_visual_rotation_y(const PortalLine& line) {
    const float dx = std::fabs(line.bx - line.ax);
    const float dz = std::fabs(line.bz - line.az);
    if (dx > dz + 0.001f) return 0.0f;
    if (dz > dx + 0.001f) return -1.5707964f;
    return -line.target_yaw * 0.017453292f;
}

// The first candidate the catalog holds wins, from the most specific folder to the bare name. For
// "gate.obj" the first try is EFFECT\EFM\GATE.OBJ and the last is GATE.OBJ.
std::optional<std::string> resolve_effect_mesh_path(const CatalogReads& reads, std::string_view token) {
    const std::string n = normalize_asset_token(token);
    for (std::string path : {"EFFECT\\EFM\\" + n + ".OBJ", "EFM\\" + n + ".OBJ", "EFFECT\\" + n + ".OBJ", n + ".OBJ"})
        if (reads(path)) return path;
    return std::nullopt;
}

// The three generic tokens say only that this is a teleport, so the effect table, looked up by
// index, gets the first say on the mesh. If that finds no file, indices 126 and 125 have fixed
// substitutes. Any token left unresolved is then tried as an effect name itself and last as an
// article mesh; an empty result means none of the paths exists.
std::optional<std::string> find_portal_mesh_path(const CatalogReads& reads,
                                                 const std::map<std::uint32_t, std::string>& effects,
                                                 std::string_view token, std::uint32_t effect_index) {
    const std::string t = normalize_asset_token(token);
    if (t == "REGION_TELEPORT" || t == "ZONE_TELEPORT" || t == "TELEPORT") {
        if (auto it = effects.find(effect_index); it != effects.end())
            if (auto path = resolve_effect_mesh_path(reads, it->second)) return path;
        if (effect_index == 126)
            if (auto path = resolve_effect_mesh_path(reads, "ZONE_TELEPORT")) return path;
        if (effect_index == 125)
            if (auto path = resolve_effect_mesh_path(reads, "REGION_TELEPORT")) return path;
    }
    if (auto path = resolve_effect_mesh_path(reads, token)) return path;
    std::string article = "MESH\\ARTICLE\\" + t + ".OBJ";
    if (reads(article)) return article;
    return std::nullopt;
}

std::vector<ScenePortal> build_scene_portals(std::string_view portal_table, const PortalScene& scene,
                                             const std::map<std::uint32_t, std::string>& effects,
                                             const CatalogReads& reads) {
    // A path that yields no number makes this 0, and then only lines whose own scene column is 0
    // can match.
    const std::uint32_t current =
        text::parse_int<std::uint32_t>(scene_state::scene_id_from_path(scene.scene_path)).value_or(0);
    std::vector<ScenePortal> out;
    for (const PortalLine& line : parse_portal_table(portal_table)) {
        if (line.target_scene == 0 || line.scene != current) continue;
        ScenePortal p;
        // Uses the coordinates as parsed, before clamping, and the line index, so two otherwise
        // identical lines still get different ids.
        p.id = fmt::format("portal:{}:{}:{}:{}:{}", scene.scene_path, line.line_index, text::format_shortest(line.x),
                           text::format_shortest(line.z), line.target_scene);
        p.display_name = scene.display_name ? scene.display_name(line.target_scene) : std::string();
        p.effect_index = line.effect_index;
        p.model_token = line.token;
        const float x = clamp_into(line.x, scene.extent), z = clamp_into(line.z, scene.extent);
        // Height is sampled at the clamped point, so the query stays within the bounds when the
        // extent has a size. Without a height callback the portal sits at 0.
        p.source_position = {x, scene.ground_height ? scene.ground_height(x, z) : 0.0f, z};
        p.target_scene_id = line.target_scene;
        p.target_position = {clamp_into(line.target_x, scene.extent), clamp_into(line.target_z, scene.extent)};
        p.target_yaw_degrees = line.target_yaw;
        const float ax = clamp_into(line.ax, scene.extent), az = clamp_into(line.az, scene.extent);
        const float bx = clamp_into(line.bx, scene.extent), bz = clamp_into(line.bz, scene.extent);
        // The table's corners may come in any order: ax 14 and bx 10 give a minimum of 10 and a
        // maximum of 14. portal_at relies on min not exceeding max.
        p.trigger_min = {pick(std::fmin(ax, bx), ax), pick(std::fmin(az, bz), az)};
        p.trigger_max = {pick(std::fmax(ax, bx), ax), pick(std::fmax(az, bz), az)};
        p.visual_rotation_y = portal_visual_rotation_y(line);
        p.mesh_path = find_portal_mesh_path(reads, effects, line.token, line.effect_index);
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<ScenePortal> load_scene_portals(const yeln_archive::catalog::LpqCatalog& catalog, const PortalScene& scene) {
    // The second path is tried only if the first cannot be read; a first file that reads as empty
    // still wins. An empty returned path, not empty text, is what marks both as missing.
    const auto read_first = [&](std::string_view first, std::string_view second) -> std::pair<std::string, std::string> {
        for (std::string_view path : {first, second})
            if (auto bytes = catalog.read_file_by_path(path))
                return {std::string(path), std::string(bytes->begin(), bytes->end())};
        return {};
    };
    const auto [table_path, table] = read_first(PORTAL_TABLE, PORTAL_TABLE_FALLBACK);
    if (table_path.empty()) return {};
    // Missing effect tables leave an empty map and do not stop the load; portals then find their
    // mesh through the fixed substitutes or their own token.
    const auto effects = parse_model_effect_table(read_first(EFFECT_TABLE, EFFECT_TABLE_FALLBACK).second);
    const CatalogReads reads = [&](std::string_view path) { return catalog.read_file_by_path(path).has_value(); };
    auto portals = build_scene_portals(table, scene, effects, reads);
    for (const auto& p : portals)
        engine::log::trace(LOG_TARGET, "Loaded portal from {}: {} -> {} at ({}, {})", table_path, p.id,
                           p.target_scene_id, p.source_position.x, p.source_position.z);
    return portals;
}

// Both edges count as inside: a side from 10 to 12 holds 9.5 through 12.5. Where zones overlap the
// earlier table line wins. The pointer refers into the given vector and is valid only while that
// vector is unchanged.
const ScenePortal* portal_at(const std::vector<ScenePortal>& portals, float x, float z) {
    for (const ScenePortal& p : portals) {
        if (p.trigger_min.x - TRIGGER_MARGIN <= x && x <= p.trigger_max.x + TRIGGER_MARGIN &&
            p.trigger_min.y - TRIGGER_MARGIN <= z && z <= p.trigger_max.y + TRIGGER_MARGIN)
            return &p;
    }
    return nullptr;
}

// Works on the state it is given and sends nothing: the caller must send the request and store the
// changed state. It does not look at a running transition and would overwrite it, so the caller
// checks for one first.
std::optional<PortalTrigger> check_portals(ScenePortals& portals, std::string_view current_scene_path,
                                           glm::vec3 player, bool in_game, double now, std::string transition_id) {
    const ScenePortal* portal = portal_at(portals.portals, player.x, player.z);
    if (!portal) {
        if (!portals.armed) {
            engine::log::info(LOG_TARGET, "Portal: player at ({:.1f},{:.1f},{:.1f}) left all trigger zones; re-arming",
                              player.x, player.y, player.z);
            portals.armed = true;
        }
        return std::nullopt;
    }
    // Standing in a zone after it fired does nothing until a check finds the player outside all of
    // them, which prevents a new transition on every frame.
    if (!portals.armed) return std::nullopt;
    const std::string target = fmt::format("MAP\\{}.SCE", portal->target_scene_id);
    const glm::vec3 arrival{portal->target_position.x, ARRIVAL_HEIGHT, portal->target_position.y};
    PortalTrigger out;
    if (in_game) {
        yeln_protocol::client_to_server::SceneTransition request;
        request.position = {arrival.x, arrival.y, arrival.z};
        request.scene_id = portal->target_scene_id;
        request.scene_path = target;
        request.source_position = {player.x, player.y, player.z};
        request.source_scene_id =
            text::parse_int<std::uint32_t>(scene_state::scene_id_from_path(current_scene_path)).value_or(0);
        request.source_scene_path = std::string(current_scene_path);
        request.yaw_degrees = portal->target_yaw_degrees;
        // Copied here because the id is moved into the transition further down. Both must carry
        // the same id, or the server's answer would not match.
        request.transition_id = transition_id;
        out.request = std::move(request);
    }
    portals.armed = false;
    engine::log::info(LOG_TARGET, "Portal triggered: player at ({:.1f},{:.1f},{:.1f}) -> {} (armed={})", player.x,
                      player.y, player.z, target, portals.armed);
    out.transition.transition_id = std::move(transition_id);
    out.transition.target_scene_path = target;
    out.transition.started_at = now;
    // With no server to answer, the fields that accept_server_transition would set are filled in
    // now. In game they stay empty, so the load waits for the acceptance.
    if (!in_game) {
        out.transition.scene_to_load = target;
        out.transition.spawn_override =
            scene_state::GameplaySpawnOverride{target, portal->target_scene_id, arrival, portal->target_yaw_degrees};
    }
    engine::log::info(LOG_TARGET, "Portal transition: {} -> {} ({})", current_scene_path, target, portal->display_name);
    portals.transition = out.transition;
    return out;
}

// Succeeds once per load: the grace count must have reached 0, the delay must have passed and no
// other scene load may be pending. It changes the state only when it returns a value, and the
// transition itself stays in place afterwards.
std::optional<PortalHandOver> portal_scene_hand_over(ScenePortals& portals, double now, bool pending_scene_empty) {
    if (!portals.transition) return std::nullopt;
    PortalTransition& t = *portals.transition;
    if (t.grace_frames != 0 || t.load_requested || !(now - t.started_at >= LOAD_DELAY_SECS) || !pending_scene_empty)
        return std::nullopt;
    t.load_requested = true;
    return PortalHandOver{t.scene_to_load, t.spawn_override};
}

void check_player_portal_transition(engine::Res<engine::Time<>> time, engine::ResMut<ScenePortals> portals,
                                    engine::ResOpt<scene_loader::SceneTerrain> terrain, PlayerQuery players,
                                    engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                                    engine::ResOpt<yeln_net_client::NetConnectionState> connection) {
    // The portal list must belong to the terrain on screen; while the two paths differ, the player
    // would be tested against another scene's rectangles. A running transition also freezes the
    // armed flag.
    if (portals->transition || !terrain || portals->scene_path != terrain->scene_path) return;
    auto only = players.single();
    if (!only) return;
    const glm::vec3 at = (*only)->translation;
    const bool in_game = connection && *connection == yeln_net_client::NetConnectionState::InGame;
    // Only a change of the zone state writes the resource.
    ScenePortals next = *portals;
    auto fired = check_portals(next, terrain->scene_path, at, in_game, time->elapsed_secs_f64(), new_transition_id());
    if (fired && fired->request)
        send.write(yeln_net_client::SendWorldMessage{yeln_protocol::client_to_server::ClientToServer{*fired->request}});
    if (next.armed != portals->armed || fired) portals.set_if_neq(std::move(next));
}

// The hand-over runs on a copy, which can be discarded when nothing is due because it is then
// unchanged. Scene and spawn are handled separately, as a transition still waiting for its answer
// may hand over neither.
void apply_portal_scene_load(engine::Res<engine::Time<>> time, engine::ResMut<ScenePortals> portals,
                             engine::ResMut<scene_state::PendingSceneLoad> pending,
                             engine::ResMutOpt<scene_state::PendingGameplaySpawnOverride> spawn_override) {
    if (!portals->transition) return;
    ScenePortals next = *portals;
    auto hand_over = portal_scene_hand_over(next, time->elapsed_secs_f64(), !pending->path.has_value());
    if (!hand_over) return;
    portals.set_if_neq(std::move(next));
    if (hand_over->scene) {
        engine::log::info(LOG_TARGET, "Portal transition: requesting scene load {}", *hand_over->scene);
        pending.write().path = *hand_over->scene;
    }
    if (hand_over->spawn && spawn_override)
        spawn_override.set_if_neq(scene_state::PendingGameplaySpawnOverride{hand_over->spawn});
}

void mirror_portal_transition(engine::Res<ScenePortals> portals,
                              engine::ResMut<net::server_event_apply::SceneTransitionInProgress> in_progress) {
    const bool running = portals->transition.has_value();
    // Reads before writing, so the resource is written only when the flag really changes.
    if (in_progress->portal_transition != running) in_progress.write().portal_transition = running;
}

void drop_transition_on_leaving_game(engine::ResMut<ScenePortals> portals) {
    if (portals->transition) portals.write().drop_transition();
}

void drop_transition_on_disconnect(engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                   engine::ResMut<ScenePortals> portals) {
    if (disconnected.is_empty()) return;
    // Done before the transition check, so a disconnect seen while nothing was running cannot drop
    // a transition that begins later.
    disconnected.mark_all_read();
    if (!portals->transition) return;
    engine::log::warn(LOG_TARGET, "Portal transition to {} dropped: the world session closed",
                      portals->transition->target_scene_path);
    portals.write().drop_transition();
}

}  // namespace yeln_client::scene_portals
