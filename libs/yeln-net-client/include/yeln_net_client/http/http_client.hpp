#pragma once
// The network thread's handle on the auth server and the game server: one
// service connection (and cookie store) each, their base URLs, and the slot
// through which the game server's session cookie reaches the world websocket.

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/uuid/uuid.hpp>
#include <utility>
#include <vector>

#include "yeln_net_client/commands.hpp"
#include "yeln_net_client/error.hpp"
#include "yeln_net_client/events.hpp"
#include "yeln_net_client/http/records.hpp"
#include "yeln_protocol/character.hpp"
#include "yeln_types/character_id.hpp"
#include "yeln_net_client/http/transport.hpp"

namespace yeln_net_client {

inline constexpr std::string_view CLIENT_VERSION = "0.1.23";
inline constexpr std::string_view PROTOCOL_VERSION = "3.14.0";

// The session cookie is a credential: it is never logged, only whether one is present.
class SessionCookieSlot {
public:
    std::optional<std::string> get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(std::string value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        value_.reset();
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> value_;
};

// Who is logged in, as the game server reports it.
struct LoginResult {
    boost::uuids::uuid account_id{};
    std::string display_name;
    bool operator==(const LoginResult&) const = default;
};

// What the calls make of a response body; also the entry points for fuzzing.
// A login or session body: the account id and display name.
std::expected<LoginResult, NetError> read_login_body(std::string_view body);
// A website login body: the token on success, else the error code's text.
std::expected<std::string, NetError> read_website_login_body(bool success, std::string_view body);
// The failure a refused ticket login's body names.
NetError ticket_login_failure(std::string_view body);
// A version manifest compared with this client's version.
std::expected<ClientVersionStatusChanged, NetError> read_version_manifest_body(std::string_view body);

// How a failed character list's error begins: no answer, a refused status,
// an answer that is no list of characters.
inline constexpr std::string_view LIST_CHARACTERS_FAILED = "List characters failed: ";
inline constexpr std::string_view LIST_CHARACTERS_REFUSED = "List characters failed status: ";
inline constexpr std::string_view LIST_CHARACTERS_UNREADABLE = "Failed to parse characters list: ";

// How a refused change of the friend or blacklist lists' error begins.
inline constexpr std::string_view ADD_RELATION_FAILED = "Add social relation failed";
inline constexpr std::string_view REMOVE_RELATION_FAILED = "Remove social relation failed";

// Why the character list did not come, in a player's words, when `error` is
// the error of a failed character list; none for any other error.
std::optional<std::string> character_list_failure(std::string_view error);

using SocialLists = std::pair<std::vector<SocialCharacterSummary>, std::vector<SocialCharacterSummary>>;

class HttpClient {
public:
    // Fails (fatally for the network thread) when a service client cannot be
    // built; the message ends "for auth" or "for game server". Raising
    // `stop` aborts the call in flight (the network thread is quitting).
    // `request_timeout` bounds every call without a time-out of its own.
    static std::expected<HttpClient, NetError> create(std::string_view auth_base_url,
                                                      std::string_view game_base_url,
                                                      std::shared_ptr<SessionCookieSlot> session_cookie,
                                                      std::shared_ptr<const std::atomic<bool>> stop = nullptr,
                                                      std::chrono::milliseconds request_timeout = http::REQUEST_TIMEOUT);

    // Adds x-yeln-client-version and x-yeln-protocol-version.
    static void with_client_version_headers(http::HttpRequest& request);

    // Copies the first Set-Cookie header verbatim into the slot when every
    // byte is a tab or printable ASCII; otherwise the slot stays as it was.
    void extract_cookie(const http::HttpResponse& response);

    // Account and characters. Every failure is a NetError whose display text
    // is what the game is told.
    std::expected<std::string, NetError> exchange_website_jwt(std::string_view identifier, std::string_view password);
    std::expected<LoginResult, NetError> login_with_ticket(std::string_view ticket);
    std::expected<LoginResult, NetError> load_session();
    // `timeout` replaces the request time-out (a logout on quit is brief).
    std::expected<void, NetError> logout(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    std::expected<std::vector<yeln_protocol::character::CharacterDto>, NetError> list_characters();
    std::expected<yeln_protocol::character::CharacterDto, NetError> create_character(const CharacterCreateRequest& request);
    std::expected<void, NetError> delete_character(const yeln_types::CharacterId& id);
    std::expected<yeln_protocol::character::CharacterDto, NetError> spend_attribute(const yeln_types::CharacterId& id,
                                                                                    std::string_view attribute);

    // Social lists and rankings.
    std::expected<SocialLists, NetError> load_social(const yeln_types::CharacterId& id);
    std::expected<void, NetError> add_social_relation(const yeln_types::CharacterId& own,
                                                      const yeln_types::CharacterId& target, std::string_view relation);
    std::expected<void, NetError> add_social_relation_by_name(const yeln_types::CharacterId& own,
                                                              std::string_view target_name, std::string_view relation);
    std::expected<void, NetError> remove_social_relation(const yeln_types::CharacterId& own,
                                                         const yeln_types::CharacterId& target,
                                                         std::string_view relation);
    std::expected<std::vector<RankingsRowDto>, NetError> load_level_rankings();

    // Fetches the version manifest (3 s time-out) and compares versions.
    std::expected<ClientVersionStatusChanged, NetError> check_client_version(std::string_view manifest_url);

    const std::string& auth_base_url() const { return auth_base_url_; }
    const std::string& game_base_url() const { return game_base_url_; }
    http::HttpService& auth_client() { return auth_client_; }
    http::HttpService& game_client() { return game_client_; }
    const std::shared_ptr<SessionCookieSlot>& session_cookie() const { return session_cookie_; }

    std::string auth_url(std::string_view path) const { return auth_base_url_ + std::string(path); }
    std::string game_url(std::string_view path) const { return game_base_url_ + std::string(path); }

private:
    HttpClient(std::string auth, std::string game, http::HttpService auth_client, http::HttpService game_client,
               std::shared_ptr<SessionCookieSlot> slot);
    std::string auth_base_url_;
    std::string game_base_url_;
    http::HttpService auth_client_;
    http::HttpService game_client_;
    std::shared_ptr<SessionCookieSlot> session_cookie_;
};

}  // namespace yeln_net_client
