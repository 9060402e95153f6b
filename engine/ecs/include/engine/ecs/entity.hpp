#pragma once
// An entity is an index with a generation, so a stale id never reaches the
// entity that reused its slot.

#include <fmt/format.h>

#include <compare>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace engine {

struct Entity {
    std::uint32_t index = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t generation = 0;

    static const Entity PLACEHOLDER;

    constexpr auto operator<=>(const Entity&) const = default;
    // "12v3": index and generation, for log lines.
    std::string to_string() const { return fmt::format("{}v{}", index, generation); }
};

inline constexpr Entity Entity::PLACEHOLDER{};

using Tick = std::uint64_t;

}  // namespace engine

template <>
struct fmt::formatter<engine::Entity> : fmt::formatter<std::string_view> {
    template <class Ctx>
    auto format(const engine::Entity& e, Ctx& ctx) const {
        return fmt::format_to(ctx.out(), "{}v{}", e.index, e.generation);
    }
};

template <>
struct std::hash<engine::Entity> {
    std::size_t operator()(const engine::Entity& e) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{e.generation} << 32) | e.index);
    }
};
