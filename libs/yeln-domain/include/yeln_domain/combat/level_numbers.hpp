#pragma once
// The shape shared by the per-class skill numbers: limit the level, evaluate
// a formula of the limited level in unsigned 32-bit arithmetic, deliver it as
// an integer or a single-precision real. Each class module lists its numbers
// in one table macro; the header declares them and the source defines them
// from the same table, so a row is written once.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace yeln_domain::combat::level_numbers {

using Int = std::uint32_t;
using Real = float;
using SignedInt = std::int32_t;  // the one number that can be negative

enum class LevelFloor : std::uint8_t {
    Any,         // level 0 is used as it is
    One,         // level 0 counts as 1
    ZeroAtZero,  // level 0 gives 0; otherwise as One
};
inline constexpr LevelFloor Any = LevelFloor::Any;
inline constexpr LevelFloor One = LevelFloor::One;
inline constexpr LevelFloor ZeroAtZero = LevelFloor::ZeroAtZero;

inline constexpr std::uint32_t NO_CAP = std::numeric_limits<std::uint32_t>::max();

constexpr std::uint32_t limit_level(std::uint32_t level, LevelFloor floor, std::uint32_t cap) {
    const std::uint32_t low = floor == LevelFloor::Any ? 0U : 1U;
    return std::clamp(level, low, std::max(low, cap));
}

// Helpers of the hand-written members.
constexpr std::uint32_t non_negative(std::int32_t value) { return value < 0 ? 0U : static_cast<std::uint32_t>(value); }
constexpr std::uint32_t saturate_u32(std::uint64_t value) {
    return value > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(value);
}
constexpr std::uint32_t cap_i32(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 2147483647U));
}
constexpr std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
    return saturate_u32(std::uint64_t{a} + b);
}
constexpr std::uint32_t saturating_mul(std::uint32_t a, std::uint32_t b) {
    return saturate_u32(std::uint64_t{a} * b);
}
// C + L − 1 when C > 0, else L: the level of a summoned companion.
constexpr std::uint32_t companion_level(std::uint32_t owner_level, std::uint32_t level) {
    return owner_level > 0 ? saturate_u32(std::uint64_t{owner_level} + level - 1) : level;
}

// The wand proficiencies: none at level 0; else min(55 + 6·L, C) (L ≤ 10).
constexpr std::optional<std::uint32_t> wand_maximum_level(std::uint32_t level, std::uint32_t character_level) {
    if (level == 0) return std::nullopt;
    return std::min(55 + 6 * std::min<std::uint32_t>(level, 10), character_level);
}

}  // namespace yeln_domain::combat::level_numbers

#define YELN_DECLARE_LEVEL_NUMBER(name, kind, floor, cap, value) \
    ::yeln_domain::combat::level_numbers::kind name(std::uint32_t level);

#define YELN_DEFINE_LEVEL_NUMBER(name, kind, floor, cap, value)                                       \
    ::yeln_domain::combat::level_numbers::kind name(std::uint32_t level) {                          \
        using namespace ::yeln_domain::combat::level_numbers;                                        \
        if (floor == LevelFloor::ZeroAtZero && level == 0) return kind{0};                           \
        [[maybe_unused]] const std::uint32_t L = limit_level(level, floor, cap);                     \
        return static_cast<kind>(value);                                                             \
    }
