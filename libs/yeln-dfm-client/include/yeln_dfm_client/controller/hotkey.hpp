#pragma once
// The hotbars' shared state. Only the compact hotbar's row count lives here
// so far; the hotkey pools and their bindings join it with their controller.

#include <cstdint>

namespace yeln_dfm_client::controller::hotkey {

inline constexpr std::uint32_t MAX_COMPACT_ROWS = 7;

struct DfmHotkeyState {
    std::uint32_t compact_rows = 1;  // 1 to 7
    bool operator==(const DfmHotkeyState&) const = default;
};

}  // namespace yeln_dfm_client::controller::hotkey
