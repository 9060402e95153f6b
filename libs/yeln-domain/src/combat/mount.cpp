/*
 * Works out health payments between a rider and a mount in whole numbers. Yields to the receiver
 * round down and costs round up, so a fraction is never given away free.
 */
#include "yeln_domain/combat/mount.hpp"

#include <algorithm>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::mount {

// Example: rider 101, percent 50, mount missing 20. Spare is 100, which would yield 50, but the
// gap limits the amount to 20 and the cost is 40.
std::optional<BloodChargeTransfer> blood_charge_transfer(std::int32_t rider_health, std::uint32_t mount_health,
                                                         std::uint32_t mount_maximum, std::uint32_t percent) {
    if (mount_health >= mount_maximum || rider_health <= 1 || percent == 0) return std::nullopt;
    // One point is held back, so the cost can never take the rider's last health.
    const std::uint64_t spare = static_cast<std::uint64_t>(std::int64_t{rider_health} - 1);
    const std::uint64_t amount = std::min<std::uint64_t>(spare * percent / 100, mount_maximum - mount_health);
    // A spare of 1 at 50 percent rounds to nothing; no transfer is reported instead of a charge
    // without gain.
    if (amount == 0) return std::nullopt;
    const std::uint64_t cost = (amount * 100 + percent - 1) / percent;
    return BloodChargeTransfer{level_numbers::cap_i32(cost), static_cast<std::uint32_t>(amount)};
}
// Rounds up and never exceeds current health, even for a percent above 100: 250 health at 5
// percent costs 13.
std::uint32_t mount_charge_hp_cost(std::uint32_t health, std::uint32_t percent) {
    if (health == 0 || percent == 0) return 0;
    const std::uint32_t product = level_numbers::saturating_mul(health, percent);
    const std::uint32_t cost = static_cast<std::uint32_t>((std::uint64_t{product} + 99) / 100);
    return std::min(health, std::max<std::uint32_t>(1, cost));
}

}  // namespace yeln_domain::combat::mount
