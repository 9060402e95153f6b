// yeln-test-game-server [--port N] [--email E] [--password P] [--scripted-peer] [--monster-patrol] [--bridge-miner]
// [--strike-every MS] [--strikes N]
// [--scene PATH] [--wandering-mobs N] [--mob-flood N] [--transition PATH] [--equipment-change] [--refuse-transitions]
// [--game-master] [--spawn-at X Z] [--spawn-height Y]: runs the
// loopback game server with
// one account and one character until stopped; --scripted-peer has a second
// player visit, --monster-patrol a monster walk and die by the huts beside an
// ore vein that breaks, --bridge-miner an ore vein on the bridge struck every
// 1.5 s (--strike-every MS, --strikes N: that often, that many times); --scene, --wandering-mobs and --transition make its world live (the character stored in
// PATH, N monsters sending 1200 positions each after the first "sceneReady",
// then a server-ordered transition); --mob-flood N spawns N monsters of ids of
// their own at once after the first "sceneReady"; --mob-flood-rate N spawns N
// a second for 180 s (--mob-flood-seconds S: for S); --oversized-chat BYTES sends a
// chat line that long after the greeting; --equipment-change dresses the player
// anew a few seconds after its scene shows; --refuse-transitions answers every
// portal's request with a refusal; --game-master makes the character a game
// master, whose teleport panel opens once its scene shows; --die-after MS
// strikes the hero down MS milliseconds after its scene shows (a "resurrect"
// brings it back); --break-world-after MS sends a world frame that is no JSON
// MS milliseconds after its scene shows; --refuse-leave N refuses the first N "leaveWorld" requests
// as if in combat; --list-unavailable N answers the first N requests for the
// character list 503 (the server unavailable); --pvp-realms answers PvP mode requests and puts the realm
// teleporter beside the arrival spot; --mount-roster gives the character four
// horses to ride, rename and recolour; --chat-echo sends a player's chat line
// back and has the gatekeeper answer it; --unknown-content sends what no game
// directory holds: three backpack items without icons, a monster and an NPC
// without bodies beside the arrival spot and a worn vest without its model (with
// --mount-roster, the first mount has no model either); --spawn-at X Z puts the
// character's spawn at world (X, Z), on the terrain or off it; --spawn-height Y
// stores the spawn at height Y (0 lies under the sample's ground), which the
// server reports as it is for the character and the party companion beside
// it, as a server that knows no terrain does.
// The password is a setting with a default; this tool never prints it.

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "engine/core/text.hpp"
#include "yeln_test_game/server.hpp"

namespace {
std::atomic<bool> stop{false};
void on_signal(int) { stop = true; }
}  // namespace

int main(int argc, char** argv) {
    yeln_test_game::ServerOptions options;
    yeln_test_game::Account account{"newcomer@example.test", "Newcomer", "yeln-newcomer", {}, {}};
    bool game_master = false;
    int list_unavailable = 0;
    std::optional<std::pair<float, float>> spawn_at;
    std::optional<float> spawn_height;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--port" && has_value) {
            const auto port = engine::text::parse_int<std::uint16_t>(argv[++i]);
            if (!port) {
                std::fprintf(stderr, "not a port: %s\n", argv[i]);
                return 2;
            }
            options.port = *port;
        } else if (arg == "--email" && has_value) {
            account.email = argv[++i];
        } else if (arg == "--password" && has_value) {
            account.password = argv[++i];
        } else if (arg == "--scripted-peer") {
            options.scripted_peer = true;
        } else if (arg == "--equipment-change") {
            options.equipment_change = true;
        } else if (arg == "--party-companion") {
            options.party_companion = true;
        } else if (arg == "--monster-patrol") {
            options.monster_patrol = true;
        } else if (arg == "--bridge-miner") {
            options.bridge_miner = true;
        } else if (arg == "--strike-every" && has_value) {
            options.bridge_pace.every = std::chrono::milliseconds(
                std::clamp<std::uint32_t>(engine::text::parse_int<std::uint32_t>(argv[++i]).value_or(1500), 20, 3600000));
        } else if (arg == "--strikes" && has_value) {
            options.bridge_pace.strikes = engine::text::parse_int<std::uint32_t>(argv[++i]).value_or(0);
        } else if (arg == "--unknown-content") {
            options.unknown_content = true;
        } else if (arg == "--mount-roster") {
            options.mount_roster = true;
        } else if (arg == "--crafting-stations") {
            options.crafting_stations = true;
        } else if (arg == "--pvp-realms") {
            options.pvp_realms = true;
        } else if (arg == "--guild-registrar") {
            options.guild_registrar = true;
        } else if (arg == "--chat-echo") {
            options.chat_echo = true;
        } else if (arg == "--scene" && has_value) {
            options.living.stored_scene = argv[++i];
        } else if (arg == "--wandering-mobs" && has_value) {
            // Bounded, so the position count below cannot wrap.
            options.living.wandering_mobs =
                std::min<std::uint32_t>(engine::text::parse_int<std::uint32_t>(argv[++i]).value_or(0), 100000);
            options.living.position_records = options.living.wandering_mobs * 1200;
        } else if (arg == "--mob-flood" && has_value) {
            options.living.flood_mobs =
                std::min<std::uint32_t>(engine::text::parse_int<std::uint32_t>(argv[++i]).value_or(0), 1000000);
        } else if (arg == "--mob-flood-rate" && has_value) {
            options.living.steady_flood_per_second =
                std::min<std::uint32_t>(engine::text::parse_int<std::uint32_t>(argv[++i]).value_or(0), 100000);
        } else if (arg == "--mob-flood-seconds" && has_value) {
            options.living.steady_flood_seconds =
                std::min<std::uint32_t>(engine::text::parse_int<std::uint32_t>(argv[++i]).value_or(0), 86400);
        } else if (arg == "--oversized-chat" && has_value) {
            options.oversized_chat_bytes =
                std::min<std::size_t>(engine::text::parse_int<std::size_t>(argv[++i]).value_or(0), 256u << 20);
        } else if (arg == "--refuse-transitions") {
            options.refuse_transitions = true;
        } else if (arg == "--game-master") {
            game_master = true;
        } else if (arg == "--die-after" && has_value) {
            options.death_after = std::chrono::milliseconds(
                std::min<std::uint32_t>(engine::text::parse_int<std::uint32_t>(argv[++i]).value_or(0), 3600000));
        } else if (arg == "--break-world-after" && has_value) {
            options.break_world_after = std::chrono::milliseconds(
                std::min<std::uint32_t>(engine::text::parse_int<std::uint32_t>(argv[++i]).value_or(0), 3600000));
        } else if (arg == "--refuse-leave" && has_value) {
            options.leave_refusals = engine::text::parse_int<std::uint32_t>(argv[++i]).value_or(0);
        } else if (arg == "--list-unavailable" && has_value) {
            list_unavailable = std::min<int>(engine::text::parse_int<int>(argv[++i]).value_or(0), 1000000);
        } else if (arg == "--spawn-at" && i + 2 < argc) {
            const auto x = engine::text::parse_f32(argv[i + 1]), z = engine::text::parse_f32(argv[i + 2]);
            if (!x || !z || !std::isfinite(*x) || !std::isfinite(*z)) {
                std::fprintf(stderr, "not a spot: %s %s\n", argv[i + 1], argv[i + 2]);
                return 2;
            }
            spawn_at = {*x, *z};
            i += 2;
        } else if (arg == "--spawn-height" && has_value) {
            const auto y = engine::text::parse_f32(argv[++i]);
            if (!y || !std::isfinite(*y)) {
                std::fprintf(stderr, "not a height: %s\n", argv[i]);
                return 2;
            }
            spawn_height = *y;
        } else if (arg == "--transition" && has_value) {
            options.living.transition_scene = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--port N] [--email E] [--password P] [--scripted-peer] [--monster-patrol] [--bridge-miner] [--strike-every MS] [--strikes N] [--guild-registrar] [--pvp-realms] [--mount-roster] [--crafting-stations] [--scene PATH] "
                         "[--wandering-mobs N] [--mob-flood N] [--mob-flood-rate N] [--mob-flood-seconds S] [--oversized-chat BYTES] "
                         "[--transition PATH] [--equipment-change] [--refuse-transitions] [--game-master] "
                         "[--die-after MS] [--break-world-after MS] [--refuse-leave N] [--list-unavailable N] [--party-companion] "
                         "[--spawn-at X Z] [--spawn-height Y]\n",
                         argv[0]);
            return 2;
        }
    }
    account.characters.push_back(
        yeln_test_game::make_character("5f0c8a1e-2b4d-4c6e-8f10-0a1b2c3d4e5f", "Wanderer"));
    account.characters.back().is_game_master = game_master;
    if (spawn_at) {
        account.characters.back().spawn.x = spawn_at->first;
        account.characters.back().spawn.z = spawn_at->second;
    }
    if (spawn_height) account.characters.back().spawn.y = *spawn_height;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    yeln_test_game::GameServer server(options);
    server.add_account(account);
    if (list_unavailable > 0) server.script({"GET", "/api/game/characters", 503, "", list_unavailable});
    std::printf("Loopback game server at %s (world %s), account %s\n", server.base_url().c_str(),
                server.websocket_url().c_str(), account.email.c_str());
    std::fflush(stdout);
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
