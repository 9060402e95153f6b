#pragma once
// The loopback world's party companion: a second player who stands beside
// each session's hero. Inviting it forms a party of two, after which it
// offers a trade; leaving the party makes it invite the hero back; trade and
// ride invitations to it are accepted at once.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_protocol/world.hpp"

namespace yeln_test_game {

inline constexpr const char* PARTY_COMPANION_ID = "5a7e0c1d-3b2f-4e6a-9c8d-0c0ffee0c0de";
inline constexpr const char* PARTY_COMPANION_NAME = "Rowan";

class LoopbackParty {
  public:
    explicit LoopbackParty(yeln_protocol::world::WorldPlayerDto self);
    // The companion appearing two steps to the hero's right.
    std::string arrival_frame() const;
    // The frames that answer one client frame; none for other kinds.
    std::vector<std::string> answer(std::string_view type, std::string_view frame);
    static bool is_party_request(std::string_view type);
    // The companion as the world shows him: every later snapshot lists him.
    const yeln_protocol::world::WorldPlayerDto& companion() const { return companion_; }

  private:
    std::string party_frame() const;
    yeln_protocol::world::WorldPlayerDto self_;
    yeln_protocol::world::WorldPlayerDto companion_;
    bool in_party_ = false;
    bool companion_leads_ = false;
    std::optional<std::string> offered_trade_;  // the companion's open trade invitation
    std::optional<std::string> offered_party_;  // its open party invitation
    int serial_ = 0;
};

}  // namespace yeln_test_game
