// g++ 12 misreads the coroutine frame allocator as a mismatched new/delete
// pair; the frames are allocated and freed by the same class.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "yeln_test_game/server.hpp"

#include "game_master.hpp"
#include "gm_editing.hpp"
#include "backpack.hpp"
#include "combat_hits.hpp"
#include "crafting.hpp"
#include "equipment_screens.hpp"
#include "guild_and_legion.hpp"
#include "pvp_realms.hpp"
#include "yeln_test_game/party.hpp"
#include "quests.hpp"
#include "npcs_and_equipment.hpp"
#include "monster_patrol.hpp"
#include "living_world.hpp"
#include "mount_roster.hpp"
#include "scripted_peer.hpp"
#include "social_lists.hpp"
#include "travel_and_chat.hpp"
#include "hero_fate.hpp"
#include "skill_learning.hpp"
#include "summons.hpp"
#include "world_message.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/json/document.hpp"
#include "engine/json/record.hpp"
#include "engine/json/writer.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/session.hpp"
#include "yeln_protocol/snapshot.hpp"

namespace yeln_test_game {

namespace {
// A frame cut off mid-object: what a broken server or network hands over.
constexpr std::string_view MALFORMED_WORLD_FRAME = "{\"type\":\"snapshot\",\"players\":[{\"characterId\"";
}  // namespace

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;
using yeln_protocol::character::CharacterDto;

namespace {

// ticket_login sets the cookie under this name and cookie_value looks for the same one, so both
// sides have to use this constant.
constexpr std::string_view COOKIE_NAME = "yeln_session";
// With this token an awaited operation returns its error code as the first tuple element instead
// of throwing, so the coroutines below end on a plain check of ec.
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

// A reply before it becomes a Beast response. serve adds the JSON content type and the payload
// length itself, so headers holds only extras such as Set-Cookie.
struct Answer {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

Answer json(int status, std::string body) { return Answer{status, std::move(body), {}}; }

// Without a '?' find gives npos and substr keeps the whole target. "/world?characterId=7" becomes
// "/world".
std::string path_of(std::string_view target) { return std::string(target.substr(0, target.find('?'))); }

// The first pair with the key wins and its value comes back as it stands in the target, with no
// percent-decoding. A pair without '=' is passed over. "characterId=" gives an empty string, while
// a missing key gives nullopt.
std::optional<std::string> query_value(std::string_view target, std::string_view key) {
    const auto q = target.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    std::string_view rest = target.substr(q + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const auto pair = rest.substr(0, amp);
        const auto eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == key) return std::string(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return std::nullopt;
}

// Expects the header names in lower case, as serve stores them. Items in a Cookie header are
// parted by "; ", so each one is trimmed before its name is compared; the first match wins.
std::optional<std::string> cookie_value(const std::map<std::string, std::string>& headers) {
    const auto it = headers.find("cookie");
    if (it == headers.end()) return std::nullopt;
    std::string_view rest = it->second;
    while (!rest.empty()) {
        const auto semi = rest.find(';');
        const auto item = engine::text::trim_ascii(rest.substr(0, semi));
        const auto eq = item.find('=');
        if (eq != std::string_view::npos && item.substr(0, eq) == COOKIE_NAME) return std::string(item.substr(eq + 1));
        if (semi == std::string_view::npos) break;
        rest = rest.substr(semi + 1);
    }
    return std::nullopt;
}

// Gives nullopt alike for a root that is no object, a missing member and a member of another kind,
// so callers need only one fallback.
std::optional<std::string> string_member(const engine::json::Document& doc, std::string_view key) {
    if (!doc.root().is_object()) return std::nullopt;
    auto v = doc.root().find(key);
    if (!v || v->kind() != engine::json::Kind::String) return std::nullopt;
    return std::string(v->as_string());
}

std::optional<std::int32_t> int_member(const engine::json::Document& doc, std::string_view key) {
    if (!doc.root().is_object()) return std::nullopt;
    auto v = doc.root().find(key);
    if (!v || !v->is_number()) return std::nullopt;
    // C++ leaves a plain cast of an out-of-range floating-point number to an integer undefined, so
    // the client's figure goes through saturating_cast.
    return engine::saturating_cast<std::int32_t>(v->number());
}

// The body as recorded: a password member's value is replaced, so the log
// never holds one in the clear.
std::string redacted_body(const std::string& body) {
    auto doc = engine::json::Document::parse(body);
    if (!doc || !doc->root().is_object() || !doc->root().find("password")) return body;
    std::string out = "{";
    bool first = true;
    // The object is written anew member by member, so its spacing and number format may differ
    // from what the client sent. Only the log gets this text; the handlers work on the original
    // body.
    for (const auto& [key, value] : doc->root().members()) {
        if (!first) out += ',';
        first = false;
        engine::json::append_string(out, key.as_string());
        out += ':';
        if (key.as_string() == "password") {
            engine::json::append_string(out, "***");
        } else if (value.is_string()) {
            engine::json::append_string(out, value.as_string());
        } else if (value.is_number()) {
            engine::json::append_f64(out, value.number());
        } else if (value.kind() == engine::json::Kind::Bool) {
            engine::json::append_bool(out, value.as_bool());
        } else {
            // Nested objects and arrays are recorded as null too: {"password":"x","a":[1]} becomes
            // {"password":"***","a":null}.
            out += "null";
        }
    }
    return out + "}";
}

// Gives 32 hex digits. The generator is static and so shared by every GameServer in the process,
// while each server has a mutex of its own; that is why this function carries a separate lock.
std::string random_token() {
    static std::mutex mutex;
    static std::mt19937_64 rng{std::random_device{}()};
    std::lock_guard lock(mutex);
    constexpr std::string_view HEX = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 32; ++i) out += HEX[rng() % 16];
    return out;
}

// Cuts the 32 digits into groups of 8, 4, 4, 4 and 12. Digit 12 opens the third group, where a
// UUID carries its version, and 4 is the version for random ones.
std::string random_uuid() {
    std::string t = random_token();
    t[12] = '4';
    return t.substr(0, 8) + "-" + t.substr(8, 4) + "-" + t.substr(12, 4) + "-" + t.substr(16, 4) + "-" +
           t.substr(20, 12);
}

// Character ids, character names and account emails are compared through this. The guilds map
// folds its keys with the same ascii_lower, so both ways of matching an id agree.
bool iequals(std::string_view a, std::string_view b) {
    return engine::text::ascii_lower(std::string(a)) == engine::text::ascii_lower(std::string(b));
}

}  // namespace

// Builds a complete level 1 character that callers then adjust: create_character adds the chosen
// looks, and the scripted peer gets its own level and hit points.
CharacterDto make_character(std::string id, std::string name, std::int32_t class_index) {
    CharacterDto c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.class_index = class_index;
    // The id counts from one where the index counts from zero, so class index 0 has class id 1.
    c.class_id = class_index + 1;
    c.level = 1;
    // Alive: a hero at no hit points lies dead in the world.
    c.stats.current_hp = c.stats.max_hp = 100;
    c.stats.current_mp = c.stats.max_mp = 50;
    give_starting_figures(c);
    // Id and path name the same scene and have to change together. The scripted peer's scene
    // constants hold the same pair, so the visit takes place where a new character starts.
    c.scene_id = 10300;
    c.scene_path = "MAP\\10300.SCE";
    c.last_zone = "Sample World";  // where the character was last, as the select screen names it
    // On the sample scenes' ground in front of their huts, where the sample's cameras look.
    c.spawn = {128.0f, 2.5f, 110.0f, 0.0f};
    give_starting_skills(c);
    return c;
}

// Writes an object with a single string member, such as {"message":"not_found"}. website_login
// also uses it for its success answer, with "token" as the key.
std::string error_body(std::string_view key, std::string_view code) {
    std::string out = "{";
    engine::json::append_string(out, key);
    out += ':';
    engine::json::append_string(out, code);
    return out + "}";
}

// One open world websocket.
struct WorldSession {
    explicit WorldSession(tcp::socket socket) : stream(std::move(socket)) {}
    ws::stream<tcp::socket> stream;
    // While writing is set, the front element is the text the socket is reading from, so it may be
    // removed only when that write completes. New frames go to the back.
    std::deque<std::string> outgoing;
    // Beast allows one outstanding write per websocket stream. This flag makes write_next leave a
    // new frame queued while another is under way.
    bool writing = false;
    // Kept in the spelling the client used, so compare it with iequals rather than ==.
    std::string character_id;  // from the upgrade's query
    // A client reports "sceneReady" again after each scene change. This flag and the similar ones
    // below are set on first use, so that their part of the arrival is not repeated within the
    // session.
    bool visited = false;      // the scripted peer came by
    bool patrolled = false;    // the monster patrol started
    bool mined = false;        // the bridge miner started
    bool living = false;        // the living world's frames were sent
    bool redressed = false;     // the equipment change was scheduled
    bool greeted = false;       // the chat lines started
    bool guilded = false;       // the guild snapshot was sent
    bool gm_panel = false;      // a game master's teleport panel was opened
    bool stocked = false;       // the backpack and wallet were sent
    bool dressed = false;       // the worn items and cosmetics were sent (unless the server redresses)
    LoopbackBackpack backpack;
    LoopbackEquipment equipment;
    // Points into Impl::guilds and is null until the first "sceneReady". The nodes of a std::map
    // stay where they are when others are added, so the pointer outlives later insertions.
    LoopbackGuild* guild = nullptr;  // the character's, kept by the server beyond the session
    std::optional<LoopbackParty> party;  // with --party-companion
    LoopbackCombat combat;
    LoopbackQuests quests;
    LoopbackStations stations;
    LoopbackSummons summons;
    // Empty until the first readable report, and emptied again when a transition or teleport is
    // accepted, so it belongs to the scene the character is in.
    std::optional<yeln_types::WorldPosition> last_position;  // the client's last "position"
    std::optional<LoopbackMounts> mounts;  // with --mount-roster
    bool quested = false;       // the first quest state was sent
    bool struck = false;        // the hero's death was scheduled
    bool broken = false;        // the frame that is no JSON was scheduled
    std::uint32_t leave_refusals = 0;  // "leaveWorld" requests still to refuse
    // Sent last: the session closes once the queue is written.
    std::optional<ws::close_reason> closing;
};

// The frame's "type" member, when the frame is a JSON object that has one.
std::optional<std::string> frame_type(const std::string& frame) {
    auto doc = engine::json::Document::parse(frame);
    if (!doc) return std::nullopt;
    return string_member(*doc, "type");
}


// The server's state and all its handlers. One thread runs io, and the HTTP and websocket
// coroutines interleave on it only where they co_await. The public GameServer methods come from
// other threads: they take the mutex for the accounts and logs, read the atomics directly, and
// post to io for anything that touches an open session.
struct GameServer::Impl {
    ServerOptions options;
    // Declared before the acceptor, which is constructed from it; members are initialised in the
    // order of declaration.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;

    // Not recursive. handle holds it for the whole request, so the helpers it calls must not lock
    // it again. with_stored_character, self_player_for and world_allowed do lock it and must be
    // called without it.
    mutable std::mutex mutex;
    std::vector<Account> accounts;
    // Searched from the front, so of two scripted answers for the same method and path the one
    // added first is used up first.
    std::vector<ScriptedAnswer> scripted;
    std::vector<LoggedRequest> log;
    std::vector<std::string> frames;
    // Runs parallel to frames: both are appended under one lock, so the time at index i belongs to
    // the frame at index i.
    std::vector<std::chrono::steady_clock::time_point> frame_times;
    // Maps a ticket to an index into accounts. Indices stay valid because accounts are only ever
    // appended.
    std::map<std::string, std::size_t> tickets;   // one use each
    std::map<std::string, std::size_t> sessions;  // cookie value -> account index
    SocialBook social;
    std::atomic<int> pings{0};
    std::atomic<int> close_frames{0};
    std::set<std::shared_ptr<WorldSession>> world;  // touched on the server's thread only
    LoopbackGmEditing gm_editing;  // the scene-mesh overrides and NPC edits every session shares
    // Each character's guild by lower-case character id, so a change the server answered
    // outlasts the session (touched on the server's thread only).
    std::map<std::string, LoopbackGuild> guilds;
    // The number of sessions in world, kept as an atomic so that other threads can read it without
    // touching the set.
    std::atomic<int> world_count{0};

    // The caller must hold the mutex. A missing cookie and one that names no session both give
    // nullopt.
    std::optional<std::size_t> session_account(const std::map<std::string, std::string>& headers) const {
        const auto cookie = cookie_value(headers);
        if (!cookie) return std::nullopt;
        const auto it = sessions.find(*cookie);
        if (it == sessions.end()) return std::nullopt;
        return it->second;
    }

    std::string login_body(const Account& a) const {
        std::string out = "{";
        engine::json::append_string(out, "accountId");
        out += ':';
        engine::json::append_string(out, a.account_id);
        out += ',';
        engine::json::append_string(out, "displayName");
        out += ':';
        engine::json::append_string(out, a.display_name);
        return out + "}";
    }

    // First half of the login: checks the password and hands out a ticket under "token". The
    // client sends that value back as "ticket" to ticket_login, which trades it for the session
    // cookie.
    Answer website_login(const std::string& body) {
        auto doc = engine::json::Document::parse(body);
        if (!doc) return json(400, error_body("error", "bad_request"));
        // "identifier" comes first, then "email", then an empty string. A member of the wrong kind
        // counts as missing.
        const auto identifier = string_member(*doc, "identifier").value_or(string_member(*doc, "email").value_or(""));
        const auto password = string_member(*doc, "password").value_or("");
        std::vector<std::size_t> matches;
        for (std::size_t i = 0; i < accounts.size(); ++i) {
            // An email match settles the search and drops the display-name matches gathered so
            // far. Display names may be shared: two accounts named "Ann" give two matches and the
            // answer 409, while either one can still log in by email.
            if (iequals(accounts[i].email, identifier)) {
                matches = {i};
                break;
            }
            if (accounts[i].display_name == identifier) matches.push_back(i);
        }
        if (matches.size() > 1) return json(409, error_body("error", "ambiguous_display_name"));
        // The test for an empty list has to come first, as matches[0] exists only after it. An
        // unknown account and a wrong password get the same answer.
        if (matches.empty() || accounts[matches[0]].password != password) {
            return json(401, error_body("error", "invalid_credentials"));
        }
        const auto ticket = random_token();
        tickets[ticket] = matches[0];
        return json(200, error_body("token", ticket));
    }

    Answer ticket_login(const std::string& body) {
        auto doc = engine::json::Document::parse(body);
        const auto ticket = doc ? string_member(*doc, "ticket") : std::nullopt;
        // An unreadable body, a missing "ticket" and an unknown one all end at tickets.end(), and
        // so in the same 401.
        const auto it = ticket ? tickets.find(*ticket) : tickets.end();
        if (it == tickets.end()) return json(401, error_body("message", "game_login_ticket_invalid"));
        const auto account = it->second;
        // Erasing the entry is what makes a ticket good for one login. The account index is copied
        // out first because the iterator is no longer valid afterwards.
        tickets.erase(it);
        const auto cookie = random_token();
        sessions[cookie] = account;
        Answer answer = json(200, login_body(accounts[account]));
        answer.headers.emplace_back("Set-Cookie", std::string(COOKIE_NAME) + "=" + cookie + "; Path=/; HttpOnly");
        return answer;
    }

    Answer create_character(std::size_t account, const std::string& body) {
        auto doc = engine::json::Document::parse(body);
        const auto name = doc ? string_member(*doc, "name") : std::nullopt;
        // A name that was found also proves that the body was parsed, which the int_member(*doc,
        // ...) calls below depend on.
        if (!name || name->empty()) return json(400, error_body("message", "invalid_name"));
        // Names are unique across all accounts and without regard to case: once "Ann" exists,
        // "ANN" is refused with 409.
        for (const auto& a : accounts) {
            for (const auto& c : a.characters) {
                if (iequals(c.name, *name)) return json(409, error_body("message", "name_taken"));
            }
        }
        // A choice the client left out, or sent as something other than a number, counts as 0.
        auto character = make_character(random_uuid(), *name, int_member(*doc, "classIndex").value_or(0));
        character.gender_index = int_member(*doc, "genderIndex").value_or(0);
        character.hair_index = int_member(*doc, "hairIndex").value_or(0);
        character.hair_color_index = int_member(*doc, "hairColorIndex").value_or(0);
        character.region_index = int_member(*doc, "regionIndex").value_or(0);
        character.region_res_id = int_member(*doc, "regionResId").value_or(0);
        character.style_index = int_member(*doc, "styleIndex").value_or(0);
        character.style2_index = int_member(*doc, "style2Index").value_or(0);
        accounts[account].characters.push_back(character);
        return json(200, engine::json::to_text(character));
    }

    Answer character_call(std::size_t account, const std::string& path, const std::string& body) {
        auto& characters = accounts[account].characters;
        auto doc = engine::json::Document::parse(body);
        const auto id = doc ? string_member(*doc, "characterId") : std::nullopt;
        // Only the logged-in account's own characters are searched, so the id of someone else's
        // character gives 404 just like an unknown one. Without an id the predicate matches
        // nothing.
        const auto it = std::find_if(characters.begin(), characters.end(),
                                     [&](const CharacterDto& c) { return id && iequals(c.id, *id); });
        if (it == characters.end()) return json(404, error_body("message", "character_not_found"));
        if (path == "/api/game/characters/delete") {
            characters.erase(it);
            return json(200, "{}");
        }
        return json(200, engine::json::to_text(*it));
    }

    // Answers one HTTP request in a fixed order: record it, look for a scripted answer, serve the
    // routes that need no login, then require a session for the rest. A new route belongs above or
    // below the session check according to whether it needs an account.
    Answer handle(const std::string& method, const std::string& target, const std::map<std::string, std::string>& headers,
                  const std::string& body) {
        std::lock_guard lock(mutex);
        LoggedRequest entry{method, target, headers, redacted_body(body)};
        if (entry.headers.contains("cookie")) entry.headers["cookie"] = "(redacted)";
        log.push_back(std::move(entry));
        const auto path = path_of(target);
        // Scripted answers come before the routes and the session check, so a test can replace the
        // reply of any HTTP path, even one that needs a login. The query is not part of the
        // comparison.
        for (auto it = scripted.begin(); it != scripted.end(); ++it) {
            if (it->method != method || it->path != path) continue;
            Answer answer = json(it->status, it->body);
            // A positive count goes down with each use and the entry goes away at zero: times = 2
            // serves two requests. A negative count never changes, so that entry stays. The answer
            // was built beforehand because erase invalidates the iterator.
            if (it->times > 0 && --it->times == 0) scripted.erase(it);
            return answer;
        }
        if (method == "GET" && path == "/yeln-native/version.json") {
            std::string out = "{";
            engine::json::append_string(out, "latestVersion");
            out += ':';
            engine::json::append_string(out, options.latest_version);
            out += ",";
            engine::json::append_string(out, "minimumVersion");
            out += ':';
            engine::json::append_string(out, options.minimum_version);
            out += ",\"downloadUrl\":\"\"}";
            return json(200, out);
        }
        if (method == "POST" && path == "/api/auth/game-login") return website_login(body);
        if (method == "POST" && path == "/api/login") return ticket_login(body);
        if (method == "POST" && path == "/api/client/crash-report") return json(200, "{}");
        const auto account = session_account(headers);
        if (!account) return json(401, error_body("message", "not_logged_in"));
        if (method == "GET" && path == "/api/game/session") return json(200, login_body(accounts[*account]));
        if (method == "POST" && path == "/api/game/logout") {
            // The cookie can be dereferenced here because session_account has just found an
            // account through it.
            sessions.erase(*cookie_value(headers));
            return json(200, "{}");
        }
        if (method == "GET" && path == "/api/game/characters") {
            return json(200, engine::json::to_text(accounts[*account].characters));
        }
        if (method == "POST" && path == "/api/game/characters") return create_character(*account, body);
        if (method == "POST" && (path == "/api/game/characters/delete" || path == "/api/game/characters/attribute")) {
            return character_call(*account, path, body);
        }
        if (method == "GET" && path == "/api/game/social")
            return json(200, social.snapshot_body(query_value(target, "characterId").value_or("")));
        if (method == "POST" && path.starts_with("/api/game/social/relations")) {
            // The players a menu in the world can name: the companion, the visitor and every character.
            const auto name_of = [&](std::string_view id) -> std::optional<std::string> {
                if (iequals(id, PARTY_COMPANION_ID)) return std::string(PARTY_COMPANION_NAME);
                if (iequals(id, SCRIPTED_PEER_ID)) return std::string(SCRIPTED_PEER_NAME);
                for (const auto& a : accounts)
                    for (const auto& c : a.characters)
                        if (iequals(c.id, id)) return c.name;
                return std::nullopt;
            };
            // name_of reads accounts without locking, as handle already holds the mutex during
            // this call.
            const auto [status, answer] = social.change(path, body, name_of);
            return json(status, answer);
        }
        if (method == "GET" && path == "/api/game/rankings/levels") return json(200, "[]");
        return json(404, error_body("message", "not_found"));
    }

    // The world upgrade is allowed for a logged-in session and one of its characters.
    bool world_allowed(const std::string& target, const std::map<std::string, std::string>& headers) const {
        // serve calls this after its own logging block has released the mutex.
        std::lock_guard lock(mutex);
        const auto account = session_account(headers);
        const auto id = query_value(target, "characterId");
        // Both are needed: a session cookie to find the account, and a character id to look up
        // among that account's characters.
        if (!account || !id) return false;
        const auto& characters = accounts[*account].characters;
        return std::any_of(characters.begin(), characters.end(), [&](const CharacterDto& c) { return iequals(c.id, *id); });
    }

    // The character travels with an accepted transition, so its next snapshot is at the arrival.
    // Runs `change` on the stored character (null when unknown) under the lock.
    template <class F>
    auto with_stored_character(const std::string& character_id, F change) {
        // The lock is held while change runs, so change must not call anything that takes the
        // mutex again, such as self_player_for; that would deadlock. The pointer it receives must
        // not be kept after it returns.
        std::lock_guard lock(mutex);
        CharacterDto* character = nullptr;
        for (auto& account : accounts)
            for (auto& c : account.characters)
                if (iequals(c.id, character_id)) character = &c;
        return change(character);
    }

    // The reply comes back as finished text, so an accepted transition is recognised by its type
    // name in that text. When there is no reply nothing is sent and the last position stays.
    void answer_transition(const std::shared_ptr<WorldSession>& s, const std::string& frame) {
        auto answer = with_stored_character(s->character_id, [&](CharacterDto* character) {
            return answer_scene_transition(frame, options.refuse_transitions, character);
        });
        if (!answer) return;
        // The old scene's last reported spot is no place in the new one.
        if (answer->find("\"sceneTransitionAccepted\"") != std::string::npos) s->last_position.reset();
        send_world(s, std::move(*answer));
    }

    void answer_teleport(const std::shared_ptr<WorldSession>& s, const std::string& frame) {
        auto answer = with_stored_character(
            s->character_id, [&](CharacterDto* character) { return answer_game_master_teleport(frame, character); });
        if (!answer) return;
        // The destination's scene, once shown, opens the panel again.
        if (answer->accepted) {
            // Clearing the flag lets the next "sceneReady" through the exchange in run_world once
            // more.
            s->gm_panel = false;
            s->last_position.reset();
        }
        send_world(s, std::move(answer->frame));
    }

    void answer_skills(const std::shared_ptr<WorldSession>& s, const std::string& type, const std::string& frame) {
        // Read before with_stored_character, because self_player_of takes the same mutex that is
        // held inside the lambda.
        auto self = self_player_of(*s);
        auto answer = with_stored_character(s->character_id, [&](CharacterDto* character) {
            return answer_skill_request(type, frame, character, std::move(self));
        });
        if (answer) send_world(s, std::move(*answer));
    }

    // An authorised edit reaches every open session, the sender's too; a
    // refusal only the sender.
    void answer_gm_edit(const std::string& type, const std::shared_ptr<WorldSession>& s, const std::string& frame) {
        // Rights and scene are copied out under one lock, so they belong to the same state of the
        // character. An unknown character counts as no game master with an empty scene path.
        const auto [game_master, scene_path] = with_stored_character(s->character_id, [](CharacterDto* c) {
            return c ? std::pair(c->is_game_master, c->scene_path) : std::pair(false, std::string());
        });
        const auto answer = gm_editing.answer(type, frame, game_master, placed_npcs(scene_path));
        if (!answer) return;
        if (!answer->to_everyone) return send_world(s, answer->frame);
        // Each session gets its own copy of the frame, because its queue owns the text until it is
        // written.
        for (const auto& other : world) send_world(other, answer->frame);
    }

    // Goes out on every "sceneReady", without a once-only flag: the scene may be another one by
    // then, and the edits are shared, so other sessions may have changed them meanwhile.
    void send_scene_overrides(const std::shared_ptr<WorldSession>& s) {
        const auto scene_id = with_stored_character(s->character_id, [](CharacterDto* c) { return c ? c->scene_id : 0u; });
        send_world(s, gm_editing.scene_overrides_frame(scene_id));
    }

    void open_game_master_panel(const std::shared_ptr<WorldSession>& s) {
        const bool game_master =
            with_stored_character(s->character_id, [](CharacterDto* c) { return c && c->is_game_master; });
        if (game_master) send_world(s, open_teleport_frame());
    }

    // The hero's hit points as stored, so a later snapshot tells the same.
    void answer_spend(const std::shared_ptr<WorldSession>& s, const std::string& frame) {
        // The result is not looked at: the update goes out either way, so after a request that
        // changed nothing the client is told the stored figures again.
        with_stored_character(s->character_id, [&](CharacterDto* c) { return c && spend_attribute(*c, frame); });
        send_world(s, character_updated_frame(self_player_of(*s)));
    }

    void answer_pvp_realm(const std::shared_ptr<WorldSession>& s, std::string_view type, const std::string& frame) {
        // An invasion is answered from the frame alone. The other requests of this group change
        // the stored character, and they are answered only when something did change.
        if (type == "invadeRealm") {
            if (auto answer = invasion_answer(frame)) send_world(s, std::move(*answer));
            return;
        }
        const bool changed =
            with_stored_character(s->character_id, [&](CharacterDto* c) { return c && apply_pvp_mode(*c, frame); });
        if (changed) send_world(s, character_updated_frame(self_player_of(*s)));
    }

    void store_hit_points(const std::string& character_id, bool alive) {
        with_stored_character(character_id, [alive](CharacterDto* c) {
            // A revived hero gets full hit points, at least 1 so that he never counts as dead: a
            // maximum of 100 gives 100, a maximum of 0 gives 1.
            if (c) c->stats.current_hp = alive ? std::max(c->stats.max_hp, 1) : 0;
        });
    }

    // A level the server announced is the character's from then on: in the next
    // scene's snapshot and on the character list.
    void store_level(const std::string& character_id, const CharacterDto& raised) {
        with_stored_character(character_id, [&](CharacterDto* c) {
            if (!c) return;
            // Only the level and the maximum are taken over; the stored current hit points stay as
            // they are.
            c->level = raised.level;
            c->stats.max_hp = raised.stats.max_hp;
        });
    }

    void send_living_world(const std::shared_ptr<WorldSession>& s) {
        // Copied under the lock and used after it is released, so the mutex is not held while the
        // frames are built and queued.
        std::optional<CharacterDto> character;
        {
            std::lock_guard lock(mutex);
            for (const auto& account : accounts)
                for (const auto& c : account.characters)
                    if (iequals(c.id, s->character_id)) character = c;
        }
        if (!character) return;
        for (auto& frame : living_world_frames(options.living, character->scene_path, character->scene_id))
            send_world(s, std::move(frame));
        // The flood runs as a coroutine of its own, so the session's read loop goes on meanwhile.
        // Its sender answers false once the session has gone.
        if (options.living.steady_flood_per_second > 0)
            asio::co_spawn(io, play_steady_flood(options.living, character->scene_path, character->scene_id,
                                                 sender_while_open(s)),
                           asio::detached);
    }

    // The character at its spawn in its scene (empty when unknown).
    yeln_protocol::world::WorldPlayerDto self_player_for(const std::string& character_id) const {
        // Takes the mutex itself, so the caller must not hold it. The position is the stored
        // spawn, not the spot the client last reported.
        std::lock_guard lock(mutex);
        yeln_protocol::world::WorldPlayerDto self;
        for (const auto& account : accounts) {
            for (const auto& c : account.characters) {
                if (!iequals(c.id, character_id)) continue;
                self.character = c;
                self.position = {c.spawn.x, c.spawn.y, c.spawn.z};
                self.scene_id = c.scene_id;
                self.scene_path = c.scene_path;
                self.yaw_degrees = c.spawn.yaw_degrees;
            }
        }
        return self;
    }

    // The session's character as stored, on the mount the session last acknowledged, so
    // a later snapshot or update never takes back a ride.
    yeln_protocol::world::WorldPlayerDto self_player_of(const WorldSession& s) const {
        auto self = self_player_for(s.character_id);
        // mounts is filled at the first "sceneReady" of a run with the mount roster; until then
        // the player is reported without a mount from here.
        if (s.mounts) self.active_mount = s.mounts->ridden();
        return self;
    }

    // Every NPC placed in the scene by the options of the run, before any edit.
    std::vector<yeln_protocol::npc::WorldNpcDto> placed_npcs(const std::string& scene_path) const {
        // The base list that edits are laid over: snapshot_for passes it through with_npc_edits,
        // and answer_gm_edit hands it to the editor. Both must start from the same NPCs, so a new
        // source of NPCs belongs here.
        auto npcs = scene_npcs(scene_path);
        const auto add = [&](std::vector<yeln_protocol::npc::WorldNpcDto> more) {
            for (auto& npc : more) npcs.push_back(std::move(npc));
        };
        if (options.crafting_stations) add(station_npcs(scene_path));
        if (options.guild_registrar) add(quest_npcs(scene_path));
        if (options.pvp_realms) add(realm_teleporter_npcs(scene_path));
        return npcs;
    }

    // The world as one character sees it: itself at its spawn and the party
    // companion once he has come (a snapshot lists everyone present, so a
    // later one must not leave him out).
    std::string snapshot_for(const WorldSession& session) const {
        yeln_protocol::snapshot::SnapshotEvent snapshot;
        snapshot.self_player = self_player_of(session);
        if (session.party) snapshot.players.push_back(session.party->companion());
        // An empty id means self_player_for found no such character; there is then no scene to
        // take NPCs from.
        if (!snapshot.self_player.character.id.empty())
            snapshot.npcs = gm_editing.with_npc_edits(placed_npcs(snapshot.self_player.scene_path));
        // Both lists are optional in the event. They are given a value here even when empty, and
        // the unknown-content block below relies on that when it pushes into them.
        snapshot.mobs.emplace();
        if (!snapshot.npcs) snapshot.npcs.emplace();
        if (options.unknown_content && !snapshot.self_player.character.id.empty()) {
            const auto& self = snapshot.self_player;
            snapshot.mobs->push_back(unknown_monster(self));
            snapshot.npcs->push_back(unknown_npc(self.position, self.scene_path, self.scene_id));
        }
        return world_message("snapshot", snapshot);
    }

    // Sends into the session while it lasts; false once it has gone.
    std::function<bool(std::string)> sender_while_open(const std::shared_ptr<WorldSession>& session) {
        // A weak pointer, so a script waiting on its timer does not keep a finished session alive.
        // The lookup in world is needed as well: a pending write may still hold the session after
        // run_world has taken it out. Call the result on the server's thread only.
        return [this, weak = std::weak_ptr(session)](std::string frame) {
            const auto s = weak.lock();
            if (!s || !world.contains(s)) return false;
            send_world(s, std::move(frame));
            return true;
        };
    }

    void send_world(const std::shared_ptr<WorldSession>& s, std::string frame) {
        // Only queues the frame and starts a write if none is running, so frames leave in the
        // order of these calls.
        s->outgoing.push_back(std::move(frame));
        write_next(s);
    }

    void write_next(const std::shared_ptr<WorldSession>& s) {
        // Closing waits for an idle stream and an empty queue, so a last frame queued together
        // with closing still reaches the socket first.
        if (!s->writing && s->outgoing.empty() && s->closing) {
            // Stays set for good, so no frame queued later starts a write on a stream that is
            // closing.
            s->writing = true;
            s->stream.async_close(*s->closing, [s](beast::error_code) {});
            return;
        }
        if (s->writing || s->outgoing.empty()) return;
        s->writing = true;
        s->stream.text(true);
        // The buffer only refers to the front string. push_back on a deque leaves references to
        // its elements valid, so more frames may be queued meanwhile. The captured s keeps the
        // session and the string alive until the handler has run.
        s->stream.async_write(asio::buffer(s->outgoing.front()), [this, s](beast::error_code ec, std::size_t) {
            s->writing = false;
            s->outgoing.pop_front();
            // Goes on with the next queued frame, or with the close once the queue is empty. After
            // a failed write the chain stops here.
            if (!ec) write_next(s);
        });
    }

    // Holds the session weakly during the delay and looks it up again afterwards, since it may
    // have ended in between.
    asio::awaitable<void> send_equipment_change(std::weak_ptr<WorldSession> weak) {
        asio::steady_timer timer(io, EQUIPMENT_CHANGE_DELAY);
        co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
        const auto s = weak.lock();
        if (s && world.contains(s)) send_world(s, equipment_change_frame());
    }

    void send_guild_snapshot(const std::shared_ptr<WorldSession>& s) {
        std::string name;
        {
            std::lock_guard lock(mutex);
            for (const auto& account : accounts)
                for (const auto& c : account.characters)
                    if (iequals(c.id, s->character_id)) name = c.name;
        }
        // try_emplace leaves an existing guild as it is, so a character who comes back, or has a
        // second session, gets the same one with its changes. The name counts only when the guild
        // is first made.
        if (!s->guild)
            s->guild = &guilds.try_emplace(engine::text::ascii_lower(s->character_id), s->character_id, name)
                            .first->second;
        send_world(s, s->guild->snapshot_frame());
    }

    // Runs one session from the accepted upgrade to its end. Each text frame is sorted by type,
    // recorded, and then passed to the handlers that match. On "sceneReady" the handlers run in
    // the order written, which is also the order in which the directly sent frames are queued.
    asio::awaitable<void> run_world(std::shared_ptr<WorldSession> session) {
        if (options.unknown_content) {
            session->backpack.add_unknown_items();
            session->equipment.wear_unknown_vest();
        }
        // From here on broadcasts, shared edits and the timed scripts can reach the session.
        world.insert(session);
        ++world_count;
        // The story is shown once: a character that has reached the world has seen it.
        with_stored_character(session->character_id, [](CharacterDto* c) {
            if (c) c->has_seen_prologue = true;
        });
        // A close frame counts when it arrives, not when the read ends
        // `closed`: that takes the server's answer to go out too, and a
        // client that has gone on by then (its wait for the answer is
        // bounded) has still sent it.
        session->stream.control_callback([this](ws::frame_type kind, beast::string_view) {
            // Beast calls this from within read operations on the stream, so the counts move while
            // the loop below is reading.
            if (kind == ws::frame_type::ping) ++pings;
            if (kind == ws::frame_type::close) ++close_frames;
        });
        for (;;) {
            beast::flat_buffer buffer;
            auto [ec, n] = co_await session->stream.async_read(buffer, tuple_awaitable);
            (void)n;
            if (ec) break;
            // Binary messages are passed over and do not appear among the recorded frames.
            if (!session->stream.got_text()) continue;
            std::string frame = beast::buffers_to_string(buffer.data());
            const auto type = frame_type(frame);
            // The kinds are worked out now because the frame itself is moved into the log further
            // down. Where a kind depends on an option and that option is off, the frame is
            // recorded but its handler does not run.
            const bool backpack_request = type && LoopbackBackpack::is_backpack_request(*type);
            const bool skill_request = type && is_skill_request(*type);
            // "spendAttribute" is counted here so that its text is copied; answer_spend handles it
            // below, not the session's equipment.
            const bool equipment_request =
                type && (LoopbackEquipment::is_equipment_request(*type) || type == "spendAttribute");
            const bool guild_request = type && LoopbackGuild::is_guild_request(*type);
            const bool combat_request = type && LoopbackCombat::is_combat_request(*type);
            const bool quest_request = type && LoopbackQuests::is_quest_request(*type);
            const bool gm_edit_request = type && LoopbackGmEditing::is_gm_edit_request(*type);
            const bool party_request = options.party_companion && type && LoopbackParty::is_party_request(*type);
            const bool station_request =
                options.crafting_stations && type && LoopbackStations::is_station_request(*type);
            const bool pvp_request = options.pvp_realms && type && is_pvp_realm_request(*type);
            const bool mount_request = options.mount_roster && type && LoopbackMounts::is_mount_request(*type);
            const bool chat_request = options.chat_echo && type == "chat";
            // The log takes the frame by move, so a copy is made for the handlers that read the
            // body. A type left out of this list has an empty frame_copy further down.
            const std::string frame_copy =
                type == "sceneTransition" || type == "gameMasterTeleport" || type == "resurrect" || backpack_request ||
                        skill_request || equipment_request || guild_request || combat_request || quest_request ||
                        gm_edit_request || party_request || station_request || pvp_request || mount_request ||
                        chat_request
                    ? frame
                    : std::string();
            // Has to happen before the frame is moved into the log. A report that cannot be read
            // leaves the last position unchanged.
            if (type == "position")
                if (const auto report = engine::json::from_text<yeln_protocol::client_to_server::Position>(frame))
                    session->last_position = report->position;
            {
                // The block ends the lock before the handlers run; many of them take the mutex
                // again and would otherwise deadlock.
                std::lock_guard lock(mutex);
                frames.push_back(std::move(frame));
                frame_times.push_back(std::chrono::steady_clock::now());
            }
            // A client that shows its scene gets the world it arrives in.
            if (type == "sceneReady") send_world(session, snapshot_for(*session));
            // The exchange stands last, so the flag is set only when the type and the option
            // already match. The first such "sceneReady" finds false and starts the script; the
            // next finds true and does not.
            if (type == "sceneReady" && options.scripted_peer && !std::exchange(session->visited, true))
                asio::co_spawn(io, play_scripted_peer(sender_while_open(session)), asio::detached);
            if (type == "sceneReady" && options.monster_patrol && !std::exchange(session->patrolled, true))
                asio::co_spawn(io, play_monster_patrol(sender_while_open(session)), asio::detached);
            if (type == "sceneReady" && options.bridge_miner && !std::exchange(session->mined, true))
                asio::co_spawn(io, play_bridge_miner(sender_while_open(session), options.bridge_pace), asio::detached);
            if (type == "sceneReady" && options.equipment_change && !std::exchange(session->redressed, true))
                asio::co_spawn(io, send_equipment_change(session), asio::detached);
            if (type == "sceneTransition") answer_transition(session, frame_copy);
            if (type == "gameMasterTeleport") answer_teleport(session, frame_copy);
            if (gm_edit_request) answer_gm_edit(*type, session, frame_copy);
            if (type == "sceneReady") send_scene_overrides(session);
            if (type == "sceneReady" && !std::exchange(session->gm_panel, true)) open_game_master_panel(session);
            if (type == "sceneReady" && !std::exchange(session->stocked, true))
                for (auto& f : session->backpack.arrival_frames()) send_world(session, std::move(f));
            if (backpack_request)
                for (auto& f : session->backpack.answer(*type, frame_copy)) send_world(session, std::move(f));
            // stocked was set a few lines above in the same pass, so the worn items follow the
            // backpack. When an equipment change is scheduled they are left out.
            if (type == "sceneReady" && session->stocked && !options.equipment_change &&
                !std::exchange(session->dressed, true))
                for (auto& f : session->equipment.arrival_frames()) send_world(session, std::move(f));
            if (type && LoopbackEquipment::is_equipment_request(*type))
                for (auto& f : session->equipment.answer(*type, frame_copy, session->backpack))
                    send_world(session, std::move(f));
            if (type == "spendAttribute") answer_spend(session, frame_copy);
            if (type == "sceneReady" && !std::exchange(session->greeted, true))
                asio::co_spawn(io, play_chat_lines(sender_while_open(session), options.chat_every, options.oversized_chat_bytes), asio::detached);
            if (type == "sceneReady" && !std::exchange(session->guilded, true)) send_guild_snapshot(session);
            // The guild pointer is set by the first "sceneReady"; a guild request sent before that
            // is recorded but not answered.
            if (guild_request && session->guild) {
                std::vector<yeln_protocol::world::WorldPlayerDto> present;
                if (session->party) present.push_back(session->party->companion());
                for (auto& f : session->guild->answer(*type, frame_copy, present)) send_world(session, std::move(f));
            }
            if (type == "sceneReady" && !std::exchange(session->quested, true))
                send_world(session, session->quests.state_frame());
            if (quest_request)
                for (auto& f : session->quests.answer(*type, frame_copy)) send_world(session, std::move(f));
            if (station_request)
                for (auto& f : session->stations.answer(*type, frame_copy, session->backpack))
                    send_world(session, std::move(f));
            if (type == "sceneReady" && options.death_after && !std::exchange(session->struck, true))
                asio::co_spawn(io, strike_down_after(sender_while_open(session), [this, id = session->character_id] {
                    // Stored first, because self_player_for reads the stored character and the
                    // frame has to show the hero at zero. The id is captured by value, so the
                    // lambda does not depend on the session.
                    store_hit_points(id, false);
                    return struck_down_frame(self_player_for(id));
                }, *options.death_after), asio::detached);
            if (type == "sceneReady" && options.break_world_after && !std::exchange(session->broken, true))
                asio::co_spawn(io, strike_down_after(sender_while_open(session), [] {
                    return std::string(MALFORMED_WORLD_FRAME);
                }, *options.break_world_after), asio::detached);
            if (type == "resurrect") {
                // The reply is worked out while the hero still has his stored hit points. They are
                // filled up only when there was an answer, so a refused or unreadable request
                // changes nothing.
                const auto answers = answer_resurrect(frame_copy, self_player_of(*session));
                if (!answers.empty()) store_hit_points(session->character_id, true);
                for (const auto& answer : answers) send_world(session, answer);
            }
            if (skill_request) answer_skills(session, *type, frame_copy);
            if (type && LoopbackSummons::is_summon_request(*type))
                for (auto& f : session->summons.answer(*type, frame_copy, self_player_of(*session), session->last_position))
                    send_world(session, std::move(f));
            if (combat_request) {
                auto answer = session->combat.answer(*type, frame_copy, self_player_of(*session));
                // Stored at once, before the frames are played out, so a snapshot requested in
                // between already has the new level.
                if (answer.raised) store_level(session->character_id, *answer.raised);
                asio::co_spawn(io, play_combat_answer(std::move(answer.frames), sender_while_open(session)),
                               asio::detached);
            }
            if (type == "leaveWorld") send_world(session, answer_leave_world(session->leave_refusals));
            if (pvp_request) answer_pvp_realm(session, *type, frame_copy);
            if (chat_request)
                for (auto& f : answer_chat(frame_copy, self_player_for(session->character_id).character.name))
                    send_world(session, std::move(f));
            // The snapshot of this pass was built before the party existed, so this frame
            // introduces the companion; later snapshots list him.
            if (type == "sceneReady" && options.party_companion && !session->party) {
                session->party.emplace(self_player_for(session->character_id));
                send_world(session, session->party->arrival_frame());
            }
            if (party_request && session->party)
                for (auto& f : session->party->answer(*type, frame_copy)) send_world(session, std::move(f));
            if (type == "sceneReady" && options.mount_roster && !session->mounts) {
                session->mounts.emplace(session->character_id, options.unknown_content);
                for (auto& f : session->mounts->arrival_frames()) send_world(session, std::move(f));
            }
            if (mount_request && session->mounts)
                for (auto& f : session->mounts->answer(*type, frame_copy)) send_world(session, std::move(f));
            if (type == "sceneReady" && !session->living) {
                session->living = true;
                send_living_world(session);
            }
        }
        // After this the senders handed to the scripts answer false. The session object itself
        // lives on until the last pending handler lets go of it.
        world.erase(session);
        --world_count;
    }

    asio::awaitable<void> serve(tcp::socket socket) {
        // Kept across the requests of a connection, because a read may already have taken in the
        // first bytes of the next one.
        beast::flat_buffer buffer;
        for (;;) {
            http::request<http::string_body> req;
            auto [ec, n] = co_await http::async_read(socket, buffer, req, tuple_awaitable);
            (void)n;
            if (ec) co_return;
            std::map<std::string, std::string> headers;
            for (const auto& field : req) {
                // Names are stored in lower case, since HTTP header names ignore case and the
                // lookups use "cookie". When a header is repeated, the last value stays.
                headers[engine::text::ascii_lower(std::string(field.name_string()))] = std::string(field.value());
            }
            const std::string target(req.target());
            if (ws::is_upgrade(req)) {
                {
                    // An upgrade does not pass through handle, so it is recorded here. The block
                    // releases the mutex before world_allowed takes it.
                    std::lock_guard lock(mutex);
                    LoggedRequest entry{"GET", target, headers, {}};
                    if (entry.headers.contains("cookie")) entry.headers["cookie"] = "(redacted)";
                    log.push_back(std::move(entry));
                }
                if (path_of(target) != "/world" || !world_allowed(target, headers)) {
                    http::response<http::string_body> res{http::status::unauthorized, req.version()};
                    res.body() = error_body("message", "not_logged_in");
                    res.prepare_payload();
                    co_await http::async_write(socket, res, tuple_awaitable);
                    co_return;
                }
                // The socket moves into the session, so this coroutine must not use its own
                // afterwards; it only waits for run_world to finish.
                auto session = std::make_shared<WorldSession>(std::move(socket));
                session->character_id = query_value(target, "characterId").value_or("");
                session->leave_refusals = options.leave_refusals;
                auto [aec] = co_await session->stream.async_accept(req, tuple_awaitable);
                if (aec) co_return;
                co_await run_world(session);
                co_return;
            }
            const Answer answer = handle(std::string(req.method_string()), target, headers, req.body());
            http::response<http::string_body> res{static_cast<http::status>(answer.status), req.version()};
            res.set(http::field::content_type, "application/json");
            // insert adds a field beside others of the same name, where set would replace them.
            for (const auto& [k, v] : answer.headers) res.insert(k, v);
            res.body() = answer.body;
            res.keep_alive(req.keep_alive());
            // Comes after the body is set, because it works out the content length from it.
            res.prepare_payload();
            auto [wec, wn] = co_await http::async_write(socket, res, tuple_awaitable);
            (void)wn;
            if (wec || !req.keep_alive()) co_return;
        }
    }

    asio::awaitable<void> accept_loop() {
        for (;;) {
            // Fails once the acceptor is closed, which ends the loop.
            auto [ec, socket] = co_await acceptor.async_accept(tuple_awaitable);
            if (ec) co_return;
            asio::co_spawn(io, serve(std::move(socket)), asio::detached);
        }
    }
};

GameServer::GameServer(ServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    // The server listens on the loopback address only. With port 0 the system picks a free port,
    // which port() reads back from the acceptor.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), impl_->options.port);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    // Spawned before the thread starts, so io already has work; run() would return at once on an
    // empty context. As listen has already been called, clients can connect as soon as the
    // constructor returns.
    asio::co_spawn(impl_->io, impl_->accept_loop(), asio::detached);
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

GameServer::~GameServer() {
    asio::post(impl_->io, [this] {
        beast::error_code ec;
        impl_->acceptor.close(ec);
        for (const auto& s : impl_->world) beast::get_lowest_layer(s->stream).close(ec);
    });
    impl_->io.stop();
    // The thread must have ended before impl_ is destroyed, as it uses the io_context in there,
    // and destroying a std::thread that is still joinable terminates the program.
    impl_->thread.join();
}

std::uint16_t GameServer::port() const { return impl_->acceptor.local_endpoint().port(); }
std::string GameServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }
std::string GameServer::websocket_url() const { return "ws://127.0.0.1:" + std::to_string(port()) + "/world"; }

void GameServer::add_account(Account account) {
    std::lock_guard lock(impl_->mutex);
    // An account without an id gets a random one; an id the caller set is kept.
    if (account.account_id.empty()) account.account_id = random_uuid();
    for (auto& c : account.characters) store_in_living_world(impl_->options.living, c);
    impl_->accounts.push_back(std::move(account));
}

void GameServer::script(ScriptedAnswer answer) {
    std::lock_guard lock(impl_->mutex);
    // An answer meant for zero uses is dropped here. In handle a count of 0 would not be counted
    // down and the entry would stay for good, like a negative one.
    if (answer.times != 0) impl_->scripted.push_back(std::move(answer));
}

std::vector<LoggedRequest> GameServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    // Returns a copy made under the lock, so the caller can go through it while the server keeps
    // recording.
    return impl_->log;
}

std::vector<std::string> GameServer::world_frames() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->frames;
}

int GameServer::world_pings() const { return impl_->pings.load(); }
std::vector<std::chrono::steady_clock::time_point> GameServer::world_frame_times() const {
    std::lock_guard lock(impl_->mutex);
    // Lines up by index with world_frames(). The two are separate calls, so one may already hold
    // entries that arrived after the other was made.
    return impl_->frame_times;
}

int GameServer::world_close_frames() const { return impl_->close_frames.load(); }
int GameServer::open_world_sessions() const { return impl_->world_count.load(); }

void GameServer::close_world(std::uint16_t code, const std::string& reason) {
    yeln_protocol::session::WorldClosedEvent closed{code, reason};
    // The given code and reason travel inside this message; the websocket itself is closed with
    // the normal code.
    const std::string frame = world_message("worldClosed", closed);
    // The set of sessions belongs to the server's thread, so the work is posted there. The frame
    // is captured by value because this call returns before the work runs.
    asio::post(impl_->io, [this, frame] {
        for (const auto& s : impl_->world) {
            // Set before the frame is queued, so that write_next, on finding the queue empty after
            // that write, goes on to the close.
            s->closing = ws::close_reason(ws::close_code::normal);
            impl_->send_world(s, frame);
        }
    });
}

// The text is sent as given, without being parsed or checked, so a caller can also send a frame
// that is no valid message. Sessions that open after the posted work has run do not get it.
void GameServer::broadcast_world(const std::string& frame) {
    asio::post(impl_->io, [this, frame] {
        for (const auto& s : impl_->world) {
            s->outgoing.push_back(frame);
            impl_->write_next(s);
        }
    });
}

}  // namespace yeln_test_game
