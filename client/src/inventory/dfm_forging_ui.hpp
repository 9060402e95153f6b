#pragma once
// What the forge shares with the backpack: the forging window's state, which
// backpack items may be forged (equipment below star 12 that is not bound to
// a sky crystal), which shard stack a forging spends, and putting an item
// into the forge.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_protocol/forging.hpp"

namespace yeln_client::dfm_forging_ui {

using yeln_dfm_client::controller::dialog::DfmBackpackItem;
using yeln_dfm_client::controller::dialog::DfmBackpackState;

inline constexpr std::string_view MITHRIL_SHARD_TEMPLATE = "forge_mithril_shard";
inline constexpr std::uint32_t MAX_FORGEABLE_STAR = 11;

struct ForgingUiState {
    bool success_effect_active = false;
    double success_effect_started_at = 0.0;
    std::optional<yeln_protocol::forging::EquipmentForgeStationOpenedEvent> station;
    std::optional<std::string> selected_instance_id;
    std::optional<std::string> render_signature;  // none forces the window's redraw
    double lucky_bonus_expires_at = 0.0;
    std::uint32_t mithril_shards = 0;
    std::uint32_t lucky_bonus_percent = 0;
    bool open_requested = false;
    bool request_pending = false;
    bool operator==(const ForgingUiState&) const = default;
};

// The forge's own item icon.
struct ForgeEquipmentIcon {
    std::string instance_id;
};

bool is_eligible_equipment(const DfmBackpackItem& item);
// By slot index, lowest first.
std::vector<std::pair<std::uint32_t, const DfmBackpackItem*>> eligible_equipment(const DfmBackpackState& backpack);
// The lowest-slot shard stack holding at least `shards`.
const DfmBackpackItem* selected_mithril(const DfmBackpackState& backpack, std::uint32_t shards);
// Selects an eligible item (again, too: the window then redraws once).
bool select_equipment_instance(ForgingUiState& forging, const DfmBackpackState& backpack,
                               std::string_view instance_id);

}  // namespace yeln_client::dfm_forging_ui
