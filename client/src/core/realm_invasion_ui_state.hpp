#pragma once
// Whether the realm-invasion window is open. A click on the teleporter NPC
// opens it; the realm screens read and close it.

#include <string_view>

namespace yeln_client::realm_invasion_ui {

// The placement id of the realm-invasion teleporter NPC.
inline constexpr std::string_view REALM_INVASION_NPC_ID = "20100:143:122:21";

struct RealmInvasionUiState {
    bool open = false;
    bool operator==(const RealmInvasionUiState&) const = default;
};

}  // namespace yeln_client::realm_invasion_ui
