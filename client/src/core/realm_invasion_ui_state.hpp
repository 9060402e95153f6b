#pragma once
// Whether the realm-invasion window is wanted. A click on the teleporter NPC
// asks for it; the realm screens open, close and clear it.

#include <string_view>

namespace yeln_client::realm_invasion_ui {

// The placement id of the realm-invasion teleporter NPC.
inline constexpr std::string_view REALM_INVASION_NPC_ID = "20100:143:122:21";

struct RealmInvasionUiState {
    bool requested = false;  // the teleporter is wanted on screen
    bool form_open = false;  // the form is open on the teleporter's behalf
    bool operator==(const RealmInvasionUiState&) const = default;
};

}  // namespace yeln_client::realm_invasion_ui
