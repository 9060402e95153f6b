/*
 * Builds a light file in memory from plain field structs. lig_file writes the magic, then the sun,
 * ambient and scalar tables, each as a count word, its keys and one separator byte, and ends with
 * the trailing zeros. Magic, counts and separators can be set apart from the keys, so a header can
 * disagree with the data behind it.
 */
#pragma once
// LIG global light files: three key tables between 0x40 separators.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "yeln_fixture/byte_writer.hpp"

namespace yeln_fixture {

struct LigColorKeySpec {
    float time = 0.0f;
    std::array<std::uint8_t, 4> stored{};  // the bytes at K + 4 … K + 7 (component 3 first)
};

struct LigScalarKeySpec {
    float time = 0.0f;
    float value = 1.0f;
};

struct LigFields {
    std::vector<LigColorKeySpec> sun;
    std::vector<LigColorKeySpec> ambient;
    std::vector<LigScalarKeySpec> scalars;
    std::array<char, 6> magic = {'L', 'i', 'g', 'h', 't', 's'};
    std::array<std::uint8_t, 3> separators = {0x40, 0x40, 0x40};
    std::optional<std::uint32_t> sun_count;  // stored counts; the table sizes unless set
    std::optional<std::uint32_t> ambient_count;
    std::optional<std::uint32_t> scalar_count;
    std::size_t trailing_bytes = 0;
};

// `count` keys 120 time units apart, all with the same stored bytes.
inline std::vector<LigColorKeySpec> lig_color_curve(std::size_t count, std::array<std::uint8_t, 4> stored) {
    std::vector<LigColorKeySpec> keys;
    // Key times start at zero: a count of 3 gives 0, 120 and 240.
    for (std::size_t i = 0; i < count; ++i) keys.push_back({120.0f * static_cast<float>(i), stored});
    return keys;
}

// With default fields the result is 6 + 3 × (4 + 1) = 21 bytes; a key of either kind adds 8.
inline std::vector<std::uint8_t> lig_file(const LigFields& fields) {
    ByteWriter w;
    for (char c : fields.magic) w.u8(static_cast<std::uint8_t>(c));
    const auto colors = [&](const std::vector<LigColorKeySpec>& keys, std::optional<std::uint32_t> count) {
        // An override changes only this word; the loop still writes every key.
        w.u32(count.value_or(static_cast<std::uint32_t>(keys.size())));
        for (const auto& k : keys) w.f32(k.time).u8(k.stored[0]).u8(k.stored[1]).u8(k.stored[2]).u8(k.stored[3]);
    };
    colors(fields.sun, fields.sun_count);
    w.u8(fields.separators[0]);
    colors(fields.ambient, fields.ambient_count);
    w.u8(fields.separators[1]);
    w.u32(fields.scalar_count.value_or(static_cast<std::uint32_t>(fields.scalars.size())));
    for (const auto& k : fields.scalars) w.f32(k.time).f32(k.value);
    w.u8(fields.separators[2]);
    w.zeros(fields.trailing_bytes);
    return w.take();
}

}  // namespace yeln_fixture
