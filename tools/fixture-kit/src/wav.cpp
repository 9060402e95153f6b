/*
 * Renders a list of tones one after another into a 16-bit mono PCM WAV file in memory. The samples
 * are generated first because the header needs their total size.
 */
#include "yeln_fixture/wav.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "yeln_fixture/byte_writer.hpp"

namespace yeln_fixture {

std::vector<std::uint8_t> wav_tones(const std::vector<Tone>& tones, std::uint32_t sample_rate) {
    std::vector<std::int16_t> samples;
    for (const Tone& tone : tones) {
        // A negative duration counts as zero, and a fraction of a sample is cut off.
        const auto frames =
            static_cast<std::size_t>(std::max(tone.seconds, 0.0f) * static_cast<float>(sample_rate));
        // The fade lasts 10 ms or a quarter of the tone, whichever is shorter: at 44100 Hz that is
        // 441 samples, but a 1000-sample tone gets 250.
        const std::size_t fade =
            std::min<std::size_t>(frames / 4, sample_rate / 100);  // no clicks at the joins
        for (std::size_t i = 0; i < frames; ++i) {
            float envelope = 1.0f;
            if (fade > 0 && i < fade) envelope = static_cast<float>(i) / static_cast<float>(fade);
            if (fade > 0 && frames - i <= fade)
                envelope = static_cast<float>(frames - i) / static_cast<float>(fade);
            const float phase = 2.0f * std::numbers::pi_v<float> * tone.frequency * static_cast<float>(i) /
                                static_cast<float>(sample_rate);
            // A frequency of zero or below gives silence, which serves as a rest between tones.
            const float value = tone.frequency > 0.0f ? std::sin(phase) * tone.volume * envelope : 0.0f;
            samples.push_back(static_cast<std::int16_t>(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
        }
    }
    const auto data_size = static_cast<std::uint32_t>(samples.size() * 2);
    ByteWriter w;
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header adds 36 to the data.
    w.text("RIFF").u32(36 + data_size).text("WAVE");
    w.text("fmt ").u32(16).u16(1).u16(1).u32(sample_rate).u32(sample_rate * 2).u16(2).u16(16);
    w.text("data").u32(data_size);
    for (std::int16_t s : samples) w.u16(static_cast<std::uint16_t>(s));
    return w.take();
}

}  // namespace yeln_fixture
