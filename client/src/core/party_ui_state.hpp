#pragma once
// The party as the party screens know it, read by the portraits: the member
// rows and the player being watched. A thin resource for now; the party and
// trade screens fill it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace yeln_client::party_ui {

// A member's character id and the seven appearance choices of the character builder.
struct PartyMember {
    std::string character_id;
    std::int32_t class_index = 0;
    std::int32_t gender_index = 0;
    std::int32_t hair_index = 0;
    std::int32_t hair_color_index = 0;
    std::int32_t style_index = 0;
    std::int32_t style2_index = 0;
    std::int32_t region_index = 0;
    bool operator==(const PartyMember&) const = default;
};

struct Party {
    std::vector<PartyMember> members;
    bool operator==(const Party&) const = default;
};

// The menu a right click on another player opens, at the cursor (logical pixels).
struct PlayerContextMenu {
    std::string character_id;
    std::string name;
    float x = 0.0f, y = 0.0f;
    bool operator==(const PlayerContextMenu&) const = default;
};

struct PartyUiState {
    std::optional<Party> party;
    std::optional<PlayerContextMenu> player_context_menu;
    // The character id of the player the watch-player window shows.
    std::optional<std::string> observed_character_id;
    void open_player_context_menu(std::string character_id, std::string name, float x, float y) {
        player_context_menu = PlayerContextMenu{std::move(character_id), std::move(name), x, y};
    }
    bool operator==(const PartyUiState&) const = default;
};

// On a party-frame control that shows one member's portrait.
struct PartyMemberPortraitSlot {
    std::uint32_t index = 0;
    std::string member_key;  // the member's character id
    bool operator==(const PartyMemberPortraitSlot&) const = default;
};

}  // namespace yeln_client::party_ui
