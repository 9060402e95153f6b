#pragma once
// 16-bit mono PCM WAV files made of synthetic tones, for the music and the
// scene sounds of the synthetic game data (the reader decodes by content, so a
// WAV may stand under any file name).
//
//   auto tune = wav_tones({{440.0f, 0.25f}, {0.0f, 0.1f}, {660.0f, 0.25f}});

#include <cstdint>
#include <vector>

namespace yeln_fixture {

struct Tone {
    float frequency = 440.0f;  // 0: silence
    float seconds = 0.25f;
    float volume = 0.3f;  // of full scale
};

// The tones one after another, each with a short fade in and out.
std::vector<std::uint8_t> wav_tones(const std::vector<Tone>& tones, std::uint32_t sample_rate = 22050);

}  // namespace yeln_fixture
