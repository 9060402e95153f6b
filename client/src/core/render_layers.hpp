#pragma once
// Every render layer the client draws on, in one table, so that no two uses
// share a layer by accident.

#include <array>
#include <cstdint>

namespace yeln_client::render_layers {

inline constexpr std::uint32_t WORLD = 0;
inline constexpr std::uint32_t SCENE_ENVIRONMENT = 1;  // the sky, drawn first by its own camera
inline constexpr std::uint32_t HERO_PORTRAIT = 2;
inline constexpr std::uint32_t TARGET_PORTRAIT = 3;
inline constexpr std::uint32_t EQUIPMENT_PREVIEW = 4;
inline constexpr std::uint32_t FIRST_PARTY_PORTRAIT = 5;  // seven slots: 5 to 11
inline constexpr std::uint32_t PARTY_PORTRAIT_COUNT = 7;
inline constexpr std::uint32_t SECOND_PREVIEW = 12;
inline constexpr std::uint32_t WATER_REFLECTION = 13;
inline constexpr std::uint32_t WATER_SURFACE = 14;
// The selection (tooltip) preview; on a layer of its own so that the water
// reflection's layer never draws into it.
inline constexpr std::uint32_t SELECTION_PREVIEW = 15;

constexpr std::uint32_t party_portrait(std::uint32_t slot) { return FIRST_PARTY_PORTRAIT + slot; }

// The layers the portrait lights shine on.
inline constexpr std::array<std::uint32_t, 12> PORTRAIT_LAYERS = {
    HERO_PORTRAIT,       TARGET_PORTRAIT,     EQUIPMENT_PREVIEW, SECOND_PREVIEW,
    SELECTION_PREVIEW,   party_portrait(0),   party_portrait(1), party_portrait(2),
    party_portrait(3),   party_portrait(4),   party_portrait(5), party_portrait(6),
};

}  // namespace yeln_client::render_layers
