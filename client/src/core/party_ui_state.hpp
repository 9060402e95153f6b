#pragma once
// The party as the party screens know it, read by the portraits: the member
// rows and the player being watched. A thin resource for now; the party and
// trade screens fill it.

#include <cstdint>
#include <optional>
#include <string>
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

struct PartyUiState {
    std::optional<Party> party;
    // The character id of the player the watch-player window shows.
    std::optional<std::string> observed_character_id;
    bool operator==(const PartyUiState&) const = default;
};

// On a party-frame control that shows one member's portrait.
struct PartyMemberPortraitSlot {
    std::uint32_t index = 0;
    std::string member_key;  // the member's character id
    bool operator==(const PartyMemberPortraitSlot&) const = default;
};

}  // namespace yeln_client::party_ui
