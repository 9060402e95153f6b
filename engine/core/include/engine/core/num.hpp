#pragma once
// Numeric conversions that cannot invoke undefined behaviour.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace engine {

// Float to integer: NaN becomes `nan_value` (0 unless told), values beyond the
// target range clamp to its bounds, everything else truncates toward zero.
template <std::integral I, std::floating_point F>
constexpr I saturating_cast(F value, I nan_value = I{0}) {
    if (std::isnan(value)) return nan_value;
    constexpr long double lo = static_cast<long double>(std::numeric_limits<I>::min());
    constexpr long double hi = static_cast<long double>(std::numeric_limits<I>::max());
    const long double v = static_cast<long double>(value);
    if (v <= lo) return std::numeric_limits<I>::min();
    if (v >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(value);
}

// Integer to integer with clamping.
template <std::integral To, std::integral From>
constexpr To saturating_int_cast(From value) {
    if constexpr (std::is_signed_v<From> && !std::is_signed_v<To>) {
        if (value < 0) return 0;
    }
    if (std::cmp_greater(value, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
    if (std::cmp_less(value, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
    return static_cast<To>(value);
}

// Rounds to nearest (half away from zero) and saturates.
template <std::integral I, std::floating_point F>
constexpr I saturating_round(F value, I nan_value = I{0}) {
    if (std::isnan(value)) return nan_value;
    return saturating_cast<I>(std::round(value), nan_value);
}

// Saturating 32-bit arithmetic through 64-bit intermediates.
constexpr std::int32_t saturating_add_i32(std::int64_t a, std::int64_t b) {
    return saturating_int_cast<std::int32_t>(a + b);
}
constexpr std::int32_t saturating_mul_i32(std::int64_t a, std::int64_t b) {
    // Both factors fit 32 bits in practice; clamp first so the product cannot overflow 64 bits.
    const auto clamp32 = [](std::int64_t v) { return saturating_int_cast<std::int32_t>(v); };
    return saturating_int_cast<std::int32_t>(static_cast<std::int64_t>(clamp32(a)) * clamp32(b));
}

// a * b if it fits in std::uint64_t.
constexpr std::optional<std::uint64_t> checked_mul_u64(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::nullopt;
    return a * b;
}
constexpr std::optional<std::uint64_t> checked_add_u64(std::uint64_t a, std::uint64_t b) {
    if (b > std::numeric_limits<std::uint64_t>::max() - a) return std::nullopt;
    return a + b;
}

}  // namespace engine
