#pragma once
// A 16-bit mono PCM WAV built in code, for tests and fuzz seeds.

#include <cstdint>
#include <vector>

namespace engine::audio_fixture {

// `frames` samples at `rate` Hz; a ramp when `ramp` is set, silence otherwise.
inline std::vector<std::uint8_t> wav(std::uint32_t frames, std::uint32_t rate = 8000, bool ramp = false) {
    std::vector<std::uint8_t> w;
    auto tag = [&](const char* t) { w.insert(w.end(), t, t + 4); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        w.push_back(static_cast<std::uint8_t>(v));
        w.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    tag("RIFF");
    u32(36 + frames * 2);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) u16(ramp ? static_cast<std::uint16_t>(i * 1000) : 0);
    return w;
}

}  // namespace engine::audio_fixture
