#pragma once
// The loopback server's newcomer account with one character that has seen
// the prologue (Play goes straight into the world), and the environment the
// real client is started with against it and a scripted input file.

#include <functional>
#include <string>
#include <vector>

#include "../support/client_process.hpp"
#include "yeln_test_game/server.hpp"

namespace screens_fixture {

// Scripted input up to the character screen's Play button, shown.
inline constexpr const char* LOG_IN_SCRIPT = R"(wait_state LoginScreen
wait_control FORMLOGIN.DFM EditID
click FORMLOGIN.DFM EditID
type newcomer@example.test
click FORMLOGIN.DFM EditPassword
type yeln-newcomer
click FORMLOGIN.DFM ButtonLogin
wait_state CharacterSelect
wait_control FORMHEROSELECT.DFM ButtonPlay
)";

// The newcomer with his character changed by `adjust` before the server stores it.
inline void add_newcomer_with(yeln_test_game::GameServer& server,
                              const std::function<void(yeln_protocol::character::CharacterDto&)>& adjust) {
    yeln_test_game::Account account{"newcomer@example.test", "Newcomer", "yeln-newcomer", {}, {}};
    auto wanderer = yeln_test_game::make_character("5f0c8a1e-2b4d-4c6e-8f10-0a1b2c3d4e5f", "Wanderer");
    wanderer.has_seen_prologue = true;  // straight into the world
    adjust(wanderer);
    account.characters.push_back(wanderer);
    server.add_account(account);
}

inline void add_newcomer(yeln_test_game::GameServer& server) {
    add_newcomer_with(server, [](yeln_protocol::character::CharacterDto&) {});
}

inline std::vector<std::string> client_env(const test_support::TempDir& game, const test_support::TempDir& home,
                                           const test_support::TempDir& work, const yeln_test_game::GameServer& server,
                                           const std::filesystem::path& script) {
    return {"YELN_GAME_DIR=" + game.path.string(),          "YELN_LOG_FILE=" + (work.path / "client.log").string(),
            "HOME=" + home.path.string(),                   "YELN_GAME_SERVER_URL=" + server.base_url(),
            "YELN_AUTH_URL=" + server.base_url(),           "YELN_WGPU_BACKENDS=gl",
            "YELN_SCRIPTED_INPUT=" + script.string()};
}

}  // namespace screens_fixture
