#pragma once
// A loopback game server: the HTTP API (version manifest, website login,
// ticket login with the session cookie, session, account, character, social
// and rankings calls) and the world websocket, on one port of 127.0.0.1, with
// in-memory accounts and characters. Tests start it on a free port and script
// error answers; the command-line tool runs it beside the client.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "yeln_protocol/character.hpp"

namespace yeln_test_game {

struct Account {
    std::string email;
    std::string display_name;
    std::string password;    // held in memory only; never logged nor recorded
    std::string account_id;  // UUID text
    std::vector<yeln_protocol::character::CharacterDto> characters;
};

// One request as the server saw it. A password member of a login body is
// recorded as "***".
struct LoggedRequest {
    std::string method;
    std::string target;                          // path and query
    std::map<std::string, std::string> headers;  // names lower-cased; cookie values redacted
    std::string body;
};

// An answer given in place of the normal handling to the next `times`
// requests of that method and path (query ignored); times < 0: every one.
struct ScriptedAnswer {
    std::string method;
    std::string path;
    int status = 500;
    std::string body;
    int times = 1;
};

// The character id and name of the scripted second player (ServerOptions::scripted_peer).
inline constexpr const char* SCRIPTED_PEER_ID = "0b5e55ed-7a1c-4e2b-9d3f-5c0ffee0b0b0";
inline constexpr const char* SCRIPTED_PEER_NAME = "Visitor";
// The monster patrol's beast and ore vein (ServerOptions::monster_patrol).
inline constexpr const char* PATROL_MONSTER_ID = "sample-beast";
inline constexpr const char* PATROL_MONSTER_STEM = "mob_01000001";
inline constexpr const char* PATROL_VEIN_ID = "sample-vein";
inline constexpr const char* PATROL_VEIN_STEM = "mob_09007001";
// A world that lives while the client enters it (all off by default).
struct LivingWorld {
    // Every character added is stored in this scene (one the game data may lack).
    std::optional<std::string> stored_scene;
    // After a session's first "sceneReady": `wandering_mobs` monsters of the
    // character's scene appear, then this many position records, spread
    // round-robin over them...
    std::uint32_t wandering_mobs = 0;
    std::uint32_t position_records = 0;
    // ...then this many more monsters spawned at once, each with an id of
    // its own, as a hostile server floods them...
    std::uint32_t flood_mobs = 0;
    // ...and a steady flood beside them: this many new monsters a second, each
    // with an id of its own, for `steady_flood_seconds`...
    std::uint32_t steady_flood_per_second = 0;
    std::uint32_t steady_flood_seconds = 180;
    // ...then a server-ordered transition to this scene.
    std::optional<std::string> transition_scene;
};

// The frames a session gets after its first "sceneReady", in order.
std::vector<std::string> living_world_frames(const LivingWorld& world, const std::string& scene_path,
                                             std::uint32_t scene_id);
// The character as a living world stores it.
void store_in_living_world(const LivingWorld& world, yeln_protocol::character::CharacterDto& character);

// Who greets every session on the chat after its first "sceneReady", and how.
inline constexpr const char* CHAT_SPEAKER = "Gatekeeper";
inline constexpr const char* CHAT_GREETING = "Welcome, traveller. The gate ahead leads to the hills.";
// What CHAT_SPEAKER answers a player's chat line with, under `chat_echo`.
inline constexpr const char* CHAT_REPLY = "I hear you, traveller.";

// How often the bridge vein is struck, and how many times (zero: without end);
// after the last strike BRIDGE_MINER_NAME says BRIDGE_MINER_RESTS on the chat.
struct BridgeMinerPace {
    std::chrono::milliseconds every{1500};
    std::uint32_t strikes = 0;
};
inline constexpr const char* BRIDGE_MINER_NAME = "Miner";
inline constexpr const char* BRIDGE_MINER_RESTS = "Done for today.";

struct ServerOptions {
    std::uint16_t port = 0;  // 0: a free port
    LivingWorld living;
    std::string latest_version = "0.1.23";
    std::string minimum_version = "0.1.23";
    bool scripted_peer = false;  // a second player keeps visiting every session that shows its scene
    bool equipment_change = false;  // a few seconds after its scene shows, each session is dressed anew
    bool monster_patrol = false;  // a monster walks, dies and returns, and an ore vein breaks, for every session
    bool bridge_miner = false;    // an ore vein on the bridge is struck at `bridge_pace`, for every session
    BridgeMinerPace bridge_pace;
    bool refuse_transitions = false;
    bool party_companion = false;  // a second player beside the hero who joins parties and trades
    bool crafting_stations = false;  // a smith and a forge master in the arrival scene
    bool pvp_realms = false;  // PvP mode answers and the realm teleporter NPC
    bool mount_roster = false;  // four mounts sent with the scene; riding, renaming and colours answered
    // Content the sample game directory lacks: three backpack items without icons, a monster and an
    // NPC without bodies beside the arrival spot and a worn vest without its model; with the mount
    // roster, a first mount without its model.
    bool unknown_content = false;
    bool guild_registrar = false;  // a second quest NPC whose dialogue authorises founding a guild  // every "sceneTransition" is answered with a refusal
    // This long after a session's first "sceneReady" its hero is struck down (none: never).
    std::optional<std::chrono::milliseconds> death_after;
    // This long after a session's first "sceneReady" it gets a frame that is no JSON (none: never).
    std::optional<std::chrono::milliseconds> break_world_after;
    // A session's first this many "leaveWorld" requests are refused as if in combat.
    std::uint32_t leave_refusals = 0;
    // After a session's first "sceneReady": a greeting on the chat, then a line this often (zero: only the greeting).
    std::chrono::milliseconds chat_every{20000};
    // Right after the greeting, one chat line this many bytes long (zero: none), as a hostile server sends.
    std::size_t oversized_chat_bytes = 0;
    // A player's "chat" line comes back from the player's name on its channel, then CHAT_SPEAKER answers it.
    bool chat_echo = false;
};

class GameServer {
public:
    explicit GameServer(ServerOptions options = {});
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    std::uint16_t port() const;
    std::string base_url() const;       // "http://127.0.0.1:PORT"
    std::string websocket_url() const;  // "ws://127.0.0.1:PORT/world"

    void add_account(Account account);
    void script(ScriptedAnswer answer);

    std::vector<LoggedRequest> requests() const;
    // The text frames every world session received, in order.
    std::vector<std::string> world_frames() const;
    // When each of those frames arrived.
    std::vector<std::chrono::steady_clock::time_point> world_frame_times() const;
    // Websocket pings received over all sessions.
    int world_pings() const;
    // Close frames received from clients over all sessions.
    int world_close_frames() const;
    int open_world_sessions() const;
    // Sends a text frame to every open world session.
    void broadcast_world(const std::string& frame);
    // Ends every open world session from the server's side: a "worldClosed"
    // message with the code and reason, then the websocket close. (A session
    // answers each "sceneReady" with a "snapshot" of its character alone.)
    void close_world(std::uint16_t code, const std::string& reason);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A character record with the fields a new character gets.
yeln_protocol::character::CharacterDto make_character(std::string id, std::string name, std::int32_t class_index = 0);

// "Bearer"-free JSON helpers the server answers with, exposed for tests.
std::string error_body(std::string_view key, std::string_view code);

}  // namespace yeln_test_game
