#pragma once
// The loopback world's PvP answers and realm teleporter, for the tests that use them.

namespace yeln_test_game {

// The teleporter's placement id, as the client knows it.
inline constexpr const char* REALM_TELEPORTER_PLACEMENT_ID = "20100:143:122:21";
// It stands east of the arrival spot (128, 110).
inline constexpr float REALM_TELEPORTER_X = 140.0f, REALM_TELEPORTER_Z = 112.0f;

}  // namespace yeln_test_game
