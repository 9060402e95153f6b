/*
 * Writes starting inputs for the world-event fuzz target, which splits its input at newlines and
 * decodes each line as one server message. Typed events go through frame to become JSON, and
 * frames joins the lines of one seed.
 */
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_protocol/server_message.hpp"

#include "../tests/support/server_event_fixture.hpp"

namespace {

namespace sef = server_event_fixture;
using yeln_protocol::server_to_client::ServerToClient;

// These repeat the scene and character id that the fuzz target builds its app with; keep them
// equal, or the events concern another place and player.
constexpr std::string_view SCENE = "MAP\\10300.SCE";
constexpr std::string_view LOCAL_ID = "00000000-0000-0000-0000-000000000001";

// A message as the server writes it: its tag and its payload's members.
std::string frame(const ServerToClient& message) {
    std::string out = "{\"type\":";
    engine::json::append_string(out, message.tag());
    std::visit([&out](const auto& payload) { engine::json::write_members(out, payload); }, message.payload);
    return out;
}

std::vector<std::uint8_t> frames(const std::vector<std::string>& texts) {
    std::string joined;
    // Each text ends in a newline, the last one too: "a" and "b" become "a\nb\n".
    for (const auto& t : texts) joined += t + "\n";
    return {joined.begin(), joined.end()};
}

}  // namespace

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    yeln_protocol::presence::CharacterUpdatedEvent self;
    self.self_player.scene_path = std::string(SCENE);
    self.self_player.character.id = std::string(LOCAL_ID);
    self.self_player.character.level = 7;
    // The last seed is raw text, as it holds what typed events would not give: the largest
    // unsigned 64-bit number and an object cut off after a key.
    return {
        frames({frame(sef::player_joined(SCENE, "other")), frame(sef::player_transform(SCENE, "other")),
                frame(sef::player_transform("MAP\\OTHER.SCE", "other"))}),
        frames({frame(sef::chunk(SCENE, 0, 2)), frame(sef::mob_transform(SCENE, "mob")), frame(sef::chunk(SCENE, 5, 2))}),
        frames({frame(ServerToClient{self}), frame(sef::player_joined(SCENE, std::string(LOCAL_ID)))}),
        frames({R"({"type":"rageState","current":-5,"maximum":100,"focusActive":false})",
                R"({"type":"wallet","crowns":18446744073709551615,"soulCrowns":0,"shillings":1,"soulShillings":2})",
                R"({"type":"partyUpdate","party":null})", R"({"type":"nope","a":})"}),
    };
}
