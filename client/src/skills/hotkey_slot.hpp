#pragma once
// The marker of a decorated hotkey-bar slot. Its pointer interaction counts
// as the pointer being over the interface; the hotkey bars put it on their
// slots when they land.

namespace yeln_client::dfm_hotkey_slot {

struct DfmHotkeySlotDecorated {};

}  // namespace yeln_client::dfm_hotkey_slot
