#pragma once
// ACT node animations: per node a position, rotation and scale track keyed in
// ticks of 1/4800 s, then an optional table of named action windows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <yeln_archive/error.hpp>

namespace yeln_act {

using yeln_archive::ArchiveFormatError;

inline constexpr float ACT_SECONDS_PER_TICK = 1.0f / 4800.0f;

struct DecodedActTrack {
    std::vector<float> times;
    std::vector<float> values;  // key-major, `components` values a key
    std::size_t components = 0;
};

struct DecodedActNodeAnimation {
    std::string name;
    std::optional<DecodedActTrack> position;
    std::optional<DecodedActTrack> rotation;
    std::optional<DecodedActTrack> scale;
    float duration = 0.0f;
};

struct DecodedActActionWindow {
    std::size_t index = 0;
    std::uint32_t start_tick = 0;
    std::uint32_t end_tick = 0;
    float start_time = 0.0f;
    float end_time = 0.0f;
    std::array<float, 2> values{};
};

struct DecodedActAnimation {
    std::vector<DecodedActNodeAnimation> nodes;
    std::vector<DecodedActActionWindow> action_windows;
    float duration = 0.0f;
};

float act_tick_to_seconds(std::uint32_t tick);

std::expected<DecodedActAnimation, ArchiveFormatError> decode_act_animation(std::span<const std::uint8_t> bytes);

// Reads `key_count` keys from `offset`; returns the offset after them and the
// track (none for zero keys, which reads nothing).
std::expected<std::pair<std::size_t, std::optional<DecodedActTrack>>, ArchiveFormatError> read_track(
    std::span<const std::uint8_t> bytes, std::size_t offset, std::uint32_t key_count, std::size_t components);

}  // namespace yeln_act
