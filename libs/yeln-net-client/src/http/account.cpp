// Account, character and social calls of the game and auth servers.

#include <string>

#include "engine/json/document.hpp"
#include "engine/json/record.hpp"
#include "engine/json/writer.hpp"
#include "yeln_net_client/http/http_client.hpp"

namespace yeln_net_client {

using http::HttpRequest;
using http::HttpResponse;
using http::Method;
using yeln_protocol::character::CharacterDto;

namespace {

// Goes after the prefix of the call that failed; the JSON reader's own reason is not passed on.
constexpr std::string_view DECODE_ERROR = "error decoding response body";

bool is_success(const HttpResponse& r) { return r.status >= 200 && r.status <= 299; }

// Builds a JSON object from (key, already-encoded value) pairs given in
// ascending key order, as every request body is written.
class BodyWriter {
public:
    // The value is encoded as a JSON string here, so callers pass raw text; encoding it beforehand
    // would escape it twice.
    BodyWriter& text(std::string_view key, std::string_view value) {
        open_member(key);
        engine::json::append_string(out_, value);
        return *this;
    }
    BodyWriter& number(std::string_view key, std::uint64_t value) {
        open_member(key);
        engine::json::append_u64(out_, value);
        return *this;
    }
    // The closing brace goes onto a copy, so out_ itself stays open. Without members the result is
    // "{}".
    std::string finish() { return out_ + "}"; }

private:
    void open_member(std::string_view key) {
        // A length of 1 means that only the opening brace is there, so the first member gets no
        // comma. After {"a":1 the length is 6, and the next member starts with one.
        out_ += out_.size() == 1 ? "" : ",";
        engine::json::append_string(out_, key);
        out_ += ':';
    }
    std::string out_ = "{";
};

// The empty last field is the request's own timeout. Of the calls below only logout fills it in,
// which is why it builds its request by hand.
HttpRequest post(std::string url, std::string body) {
    return HttpRequest{Method::Post, std::move(url), {{"content-type", "application/json"}}, std::move(body), {}};
}
HttpRequest get(std::string url) { return HttpRequest{Method::Get, std::move(url), {}, std::nullopt, {}}; }

// The string member `key` of a JSON object body, if there is one.
std::optional<std::string> string_member(const engine::json::Document& doc, std::string_view key) {
    // A body such as [] is valid JSON but has no members, so it is treated like an object without
    // the key.
    if (!doc.root().is_object()) return std::nullopt;
    auto v = doc.root().find(key);
    // A member that is null or a number counts as absent too, so callers report it as missing. An
    // empty string is still a value and passes.
    if (!v || v->kind() != engine::json::Kind::String) return std::nullopt;
    return std::string(v->as_string());
}

}  // namespace

// Shared by login and session load, so both report a bad body with the same texts. A body that is
// not JSON gives an HTTP error; JSON with a missing or malformed field gives a serialization
// error. The account is checked before the name, so a body lacking both reports accountId.
std::expected<LoginResult, NetError> read_login_body(std::string_view body) {
    auto doc = engine::json::Document::parse(body);
    if (!doc) return std::unexpected(NetError::http("login_service_error"));
    auto account = string_member(*doc, "accountId");
    if (!account) return std::unexpected(NetError::serialization("Missing accountId in login response"));
    // The character id type serves here as a UUID parser; only the bare UUID inside it goes into
    // the result, so the account is not kept as a character id.
    auto uuid = yeln_types::CharacterId::parse(*account);
    if (!uuid) return std::unexpected(NetError::serialization("Invalid account UUID: invalid UUID text: " + *account));
    auto name = string_member(*doc, "displayName");
    if (!name) return std::unexpected(NetError::serialization("Missing displayName in login response"));
    return LoginResult{uuid->uuid(), std::move(*name)};
}

// The HTTP status, passed in as success, decides which member is read: "token" on success, "error"
// otherwise. An "error" member in a successful answer is therefore not looked at, and a missing
// token is what gets reported.
std::expected<std::string, NetError> read_website_login_body(bool success, std::string_view body) {
    auto doc = engine::json::Document::parse(body);
    if (success) {
        if (!doc) return std::unexpected(NetError::http("login_service_error"));
        auto token = string_member(*doc, "token");
        if (!token) return std::unexpected(NetError::serialization("Missing token in website login response"));
        return std::move(*token);
    }
    if (!doc) return std::unexpected(NetError::http("login_service_error"));
    // A missing code becomes an empty string, which matches none of the cases and ends in the
    // general login_service_error, as an unknown code does.
    const auto code = string_member(*doc, "error").value_or("");
    if (code == "invalid_credentials") return std::unexpected(NetError::http("invalid_credentials"));
    if (code == "ambiguous_display_name") return std::unexpected(NetError::http("ambiguous_display_name"));
    // The codes returned here are the client's own, and two differ from the server's: rate_limited
    // becomes login_rate_limited, and game_login_unavailable becomes login_service_unavailable. A
    // new server code needs its own line to be told apart from the general error.
    if (code == "rate_limited") return std::unexpected(NetError::http("login_rate_limited"));
    if (code == "game_login_unavailable") return std::unexpected(NetError::http("login_service_unavailable"));
    return std::unexpected(NetError::http("login_service_error"));
}

// Called only for a refused ticket login, so it has no success case. The game server puts its code
// in "message", while the website login uses "error"; the two readers are not interchangeable.
NetError ticket_login_failure(std::string_view body) {
    auto doc = engine::json::Document::parse(body);
    if (!doc) return NetError::http("login_service_error");
    const auto code = string_member(*doc, "message").value_or("");
    if (code == "account_already_online") return NetError::http("account_already_online");
    // Invalid, expired and already used tickets share one client code, so the caller can't tell
    // them apart.
    if (code == "game_login_ticket_invalid" || code == "game_login_ticket_expired" ||
        code == "game_login_ticket_already_used") {
        return NetError::http("login_ticket_expired");
    }
    if (code == "login_rate_limit_exceeded_ip") return NetError::http("login_rate_limited");
    return NetError::http("login_service_error");
}

namespace {

// The prefix names the call that failed and has to end in its own separator, as in "Failed to
// parse rankings: ", because the fixed text is appended directly.
template <class T>
std::expected<T, NetError> decode(std::string_view body, std::string_view prefix) {
    auto value = engine::json::from_text<T>(body);
    if (!value) return std::unexpected(NetError::http(std::string(prefix) + std::string(DECODE_ERROR)));
    return std::move(*value);
}

}  // namespace

// The only call in this group that goes through the auth client and auth address; the rest use the
// game server's. On success it returns the token as text, unexamined.
std::expected<std::string, NetError> HttpClient::exchange_website_jwt(std::string_view identifier,
                                                                      std::string_view password) {
    // The same identifier is sent under both "email" and "identifier", whether or not it looks
    // like an e-mail address.
    const auto body = BodyWriter().text("email", identifier).text("identifier", identifier).text("password", password).finish();
    auto response = auth_client_.send(post(auth_url("/api/auth/game-login"), body));
    // The transport's own text is dropped in favour of a fixed code, as in the ticket login. The
    // calls further down append that text instead.
    if (!response) return std::unexpected(NetError::http("login_network_error"));
    return read_website_login_body(is_success(*response), response->body);
}

std::expected<LoginResult, NetError> HttpClient::login_with_ticket(std::string_view ticket) {
    auto request = post(game_url("/api/login"), BodyWriter().text("ticket", ticket).finish());
    // Of the calls here, only the ticket login and the session load add the version headers. They
    // must be added before the request is sent.
    with_client_version_headers(request);
    auto response = game_client_.send(request);
    if (!response) return std::unexpected(NetError::http("login_network_error"));
    if (is_success(*response)) {
        // The cookie is kept even when the body then turns out unusable.
        extract_cookie(*response);
        return read_login_body(response->body);
    }
    return std::unexpected(ticket_login_failure(response->body));
}

std::expected<LoginResult, NetError> HttpClient::load_session() {
    auto request = get(game_url("/api/game/session"));
    with_client_version_headers(request);
    auto response = game_client_.send(request);
    if (!response) return std::unexpected(NetError::http("Load session failed: " + response.error()));
    if (!is_success(*response)) {
        // A refusal is reported by status alone; unlike the ticket login, the body is not searched
        // for a code.
        return std::unexpected(NetError::http("Load session failed with status: " + http::status_text(response->status)));
    }
    // Taken before the body is read, so a cookie in a successful answer is stored even if the body
    // then fails to parse. Refused answers return earlier and leave the slot alone.
    extract_cookie(*response);
    return read_login_body(response->body);
}

// The optional timeout lets a caller put its own bound on this one request, for instance when
// little time is left before quitting. No body and no content type are sent.
std::expected<void, NetError> HttpClient::logout(std::optional<std::chrono::milliseconds> timeout) {
    auto response = game_client_.send(HttpRequest{Method::Post, game_url("/api/game/logout"), {}, std::nullopt, timeout});
    if (!response) return std::unexpected(NetError::http("Logout post failed: " + response.error()));
    if (!is_success(*response)) {
        return std::unexpected(NetError::http("Logout failed with status: " + http::status_text(response->status)));
    }
    // Reached only after a 2xx answer. On a transport error or a refusal the stored cookie stays
    // as it was.
    session_cookie_->clear();
    return {};
}

// Each of the three failures starts with its own LIST_CHARACTERS_ constant. character_list_failure
// recognises them by these prefixes, so other wording here would make it return nothing.
std::expected<std::vector<CharacterDto>, NetError> HttpClient::list_characters() {
    auto response = game_client_.send(get(game_url("/api/game/characters")));
    if (!response) return std::unexpected(NetError::http(std::string(LIST_CHARACTERS_FAILED) + response.error()));
    if (!is_success(*response)) {
        return std::unexpected(
            NetError::http(std::string(LIST_CHARACTERS_REFUSED) + http::status_text(response->status)));
    }
    return decode<std::vector<CharacterDto>>(response->body, LIST_CHARACTERS_UNREADABLE);
}

// Turns an error text from list_characters into a reason fit for a sentence. It works on the text
// alone, by prefix, and returns nothing for an error that came from elsewhere, so the caller must
// handle that case.
std::optional<std::string> character_list_failure(std::string_view error) {
    if (error.starts_with(LIST_CHARACTERS_REFUSED)) {
        return "the server refused to give it (" + std::string(error.substr(LIST_CHARACTERS_REFUSED.size())) + ")";
    }
    if (error.starts_with(LIST_CHARACTERS_UNREADABLE)) return std::string("the server's answer is not a list of characters");
    if (!error.starts_with(LIST_CHARACTERS_FAILED)) return std::nullopt;
    // What remains is the transport's error. It is again matched by its beginning, so details
    // after the known words do not matter.
    const std::string_view why = error.substr(LIST_CHARACTERS_FAILED.size());
    if (why.starts_with(http::BODY_TOO_LARGE) || why.starts_with(http::HEADERS_TOO_LARGE)) {
        return std::string("the server's answer is larger than this client accepts");
    }
    if (why.starts_with(http::TIMED_OUT)) return std::string("the server did not answer in time");
    if (why.starts_with(http::REDIRECT_REFUSED) || why.starts_with(http::SCHEME_REFUSED)) {
        return std::string("the server pointed to another address, which this client does not follow");
    }
    // The fallback quotes the transport's text, so a kind of failure not listed above still
    // reaches the reader.
    return "the server could not be reached (" + std::string(why) + ")";
}

std::expected<CharacterDto, NetError> HttpClient::create_character(const CharacterCreateRequest& r) {
    // The order is by byte value, not by meaning: "hairColorIndex" precedes "hairIndex" because C
    // sorts before I, and "style2Index" precedes "styleIndex" because a digit sorts before a
    // letter. A new field has to be put in its sorted place by hand, as BodyWriter does not sort.
    const auto body = BodyWriter()
                          .number("classIndex", r.class_index)
                          .number("genderIndex", r.gender_index)
                          .number("hairColorIndex", r.hair_color_index)
                          .number("hairIndex", r.hair_index)
                          .text("name", r.name)
                          .number("regionIndex", r.region_index)
                          .number("regionResId", r.region_res_id)
                          .number("style2Index", r.style2_index)
                          .number("styleIndex", r.style_index)
                          .finish();
    auto response = game_client_.send(post(game_url("/api/game/characters"), body));
    if (!response) return std::unexpected(NetError::http("Create character failed: " + response.error()));
    // The server's body is quoted whole, without the status, so an empty body leaves nothing after
    // the colon.
    if (!is_success(*response)) return std::unexpected(NetError::http("Character creation failed: " + response->body));
    return decode<CharacterDto>(response->body, "Failed to parse created character: ");
}

std::expected<void, NetError> HttpClient::delete_character(const yeln_types::CharacterId& id) {
    const auto body = BodyWriter().text("characterId", id.to_string()).finish();
    auto response = game_client_.send(post(game_url("/api/game/characters/delete"), body));
    if (!response) return std::unexpected(NetError::http("Delete character failed: " + response.error()));
    if (!is_success(*response)) return std::unexpected(NetError::http("Character deletion failed: " + response->body));
    // Any 2xx answer counts as done; its body is not read, and no updated list is returned.
    return {};
}

// The attribute name goes out as given, with no check against a known set. The answer is read as a
// whole character, which the caller gets in place of a bare confirmation.
std::expected<CharacterDto, NetError> HttpClient::spend_attribute(const yeln_types::CharacterId& id,
                                                                  std::string_view attribute) {
    const auto body = BodyWriter().text("attribute", attribute).text("characterId", id.to_string()).finish();
    auto response = game_client_.send(post(game_url("/api/game/characters/attribute"), body));
    if (!response) return std::unexpected(NetError::http("Spend attribute failed: " + response.error()));
    if (!is_success(*response)) return std::unexpected(NetError::http("Spend attribute failed: " + response->body));
    // Getting here means the server answered 2xx, so an error from decoding doesn't tell that the
    // spending was refused.
    return decode<CharacterDto>(response->body, "Failed to parse spend attribute response: ");
}

std::expected<SocialLists, NetError> HttpClient::load_social(const yeln_types::CharacterId& id) {
    auto response = game_client_.send(get(game_url("/api/game/social?characterId=" + id.to_string())));
    if (!response) return std::unexpected(NetError::http("Load social failed: " + response.error()));
    if (!is_success(*response)) {
        return std::unexpected(NetError::http("Load social status failed: " + http::status_text(response->status)));
    }
    auto social = decode<SocialResponse>(response->body, "Failed to parse social response: ");
    // The error has to be wrapped again, because the decoded type differs from the type this
    // method returns.
    if (!social) return std::unexpected(social.error());
    return SocialLists{std::move(social->friend_details), std::move(social->blacklist_details)};
}

namespace {
// {"characterId", the other player by `target_key`, "type"}: keys in ascending order.
std::string relation_body(const yeln_types::CharacterId& own, std::string_view target_key, std::string_view target,
                          std::string_view relation) {
    // The order holds only for a target_key that sorts between "characterId" and "type"; both keys
    // in use, "targetCharacterId" and "targetName", do.
    return BodyWriter().text("characterId", own.to_string()).text(target_key, target).text("type", relation).finish();
}

// Common ending of the three relation calls. A transport error reads "failed: reason", a refusal
// "failed (status): body", and the body of a successful answer is ignored.
std::expected<void, NetError> relation_result(const std::expected<HttpResponse, std::string>& response,
                                              std::string_view failed) {
    if (!response) return std::unexpected(NetError::http(std::string(failed) + ": " + response.error()));
    if (!is_success(*response)) {
        return std::unexpected(NetError::http(std::string(failed) + " (" + http::status_text(response->status) +
                                              "): " + response->body));
    }
    return {};
}
}  // namespace

std::expected<void, NetError> HttpClient::add_social_relation(const yeln_types::CharacterId& own,
                                                              const yeln_types::CharacterId& target,
                                                              std::string_view relation) {
    const auto body = relation_body(own, "targetCharacterId", target.to_string(), relation);
    return relation_result(game_client_.send(post(game_url("/api/game/social/relations"), body)), ADD_RELATION_FAILED);
}

std::expected<void, NetError> HttpClient::add_social_relation_by_name(const yeln_types::CharacterId& own,
                                                                      std::string_view target_name,
                                                                      std::string_view relation) {
    // Same path as adding by id; only the key tells the server which kind of target it gets. The
    // name is sent as given, with no lookup here.
    const auto body = relation_body(own, "targetName", target_name, relation);
    return relation_result(game_client_.send(post(game_url("/api/game/social/relations"), body)), ADD_RELATION_FAILED);
}

std::expected<void, NetError> HttpClient::remove_social_relation(const yeln_types::CharacterId& own,
                                                                 const yeln_types::CharacterId& target,
                                                                 std::string_view relation) {
    // The body is the same as for adding by id. Only the path and the failure prefix make this a
    // removal.
    const auto body = relation_body(own, "targetCharacterId", target.to_string(), relation);
    return relation_result(game_client_.send(post(game_url("/api/game/social/relations/remove"), body)),
                           REMOVE_RELATION_FAILED);
}

// The request carries no character id. Its three failure texts differ, so a log shows whether the
// connection, the status or the body was at fault.
std::expected<std::vector<RankingsRowDto>, NetError> HttpClient::load_level_rankings() {
    auto response = game_client_.send(get(game_url("/api/game/rankings/levels")));
    if (!response) return std::unexpected(NetError::http("Load rankings failed: " + response.error()));
    if (!is_success(*response)) {
        return std::unexpected(NetError::http("Load rankings status failed: " + http::status_text(response->status)));
    }
    return decode<std::vector<RankingsRowDto>>(response->body, "Failed to parse rankings: ");
}

}  // namespace yeln_net_client
