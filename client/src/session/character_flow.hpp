#pragma once
// The character screens' state: the account's characters with the selected
// slot, and the create screen's seven appearance choices.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <yeln_protocol/character.hpp>
#include <yeln_types/character_id.hpp>

namespace yeln_client::net::character_flow {

struct CharacterSelectUiState {
    std::vector<yeln_protocol::character::CharacterDto> characters;
    std::size_t selected = 0;
    std::optional<yeln_types::CharacterId> pending_delete;
};

struct CharacterCreateState {
    std::uint32_t class_index = 0;
    std::uint32_t gender_index = 0;
    std::uint32_t hair_index = 0;
    std::uint32_t hair_color_index = 0;
    std::uint32_t style_index = 0;
    std::uint32_t style2_index = 0;
    std::uint32_t region_index = 0;
    bool operator==(const CharacterCreateState&) const = default;
};

}  // namespace yeln_client::net::character_flow
