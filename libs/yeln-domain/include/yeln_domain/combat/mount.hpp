#pragma once
// Skill numbers of the mount skills.

#include <cstdint>
#include <optional>

namespace yeln_domain::combat::mount {

struct BloodChargeTransfer {
    std::uint32_t cost = 0;
    std::uint32_t amount = 0;
    bool operator==(const BloodChargeTransfer&) const = default;
};

// Health moved from the rider (current R) to the mount (current H, maximum M)
// at P percent; none unless H < M, R > 1, P > 0 and something moves.
std::optional<BloodChargeTransfer> blood_charge_transfer(std::int32_t rider_health, std::uint32_t mount_health,
                                                         std::uint32_t mount_maximum, std::uint32_t percent);
// 0 when H or P is 0; else min(H, max(1, ⌈H·P/100⌉)), H·P saturating.
std::uint32_t mount_charge_hp_cost(std::uint32_t health, std::uint32_t percent);

}  // namespace yeln_domain::combat::mount
