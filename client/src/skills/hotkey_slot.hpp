#pragma once
// What a compact hotkey-bar slot was last decorated for: its skill (none for
// an empty slot) and its pool index. Its pointer interaction counts as the
// pointer being over the interface; the bar's decoration puts it on every
// slot it visits.

#include <cstdint>
#include <optional>

namespace yeln_client::dfm_hotkey_slot {

struct DfmHotkeySlotDecorated {
    std::optional<std::uint32_t> skill;
    std::uint32_t pool_index = 0;
    bool operator==(const DfmHotkeySlotDecorated&) const = default;
};

}  // namespace yeln_client::dfm_hotkey_slot
