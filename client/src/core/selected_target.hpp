#pragma once
// The current combat target. Targeting writes it; the world events clear the
// NPC part when that NPC goes away.

#include <optional>
#include <string>

namespace yeln_client::net::combat_sync {

// At most one field is set by the selecting operations; readers still handle any combination.
struct SelectedTarget {
    std::optional<std::string> mob_id;     // a monster's id
    std::optional<std::string> player_id;  // a remote player's character id
    std::optional<std::string> npc_id;     // an NPC's placement id
    bool any() const { return mob_id || player_id || npc_id; }
    bool operator==(const SelectedTarget&) const = default;
};

}  // namespace yeln_client::net::combat_sync
