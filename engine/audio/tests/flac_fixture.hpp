#pragma once
// A FLAC stream built in code with the reference encoder, for tests and fuzz seeds.

#include <FLAC/stream_encoder.h>

#include <cstdint>
#include <vector>

namespace engine::audio_fixture {

// `frames` 16-bit samples per channel at `rate` Hz: a ramp, so the stream
// holds real frames and not only constant ones.
inline std::vector<std::uint8_t> flac(std::uint32_t frames, std::uint32_t rate = 8000, std::uint32_t channels = 1) {
    std::vector<std::uint8_t> out;
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (encoder == nullptr) return out;
    FLAC__stream_encoder_set_channels(encoder, channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, rate);
    FLAC__stream_encoder_set_total_samples_estimate(encoder, frames);
    const auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], std::size_t bytes, std::uint32_t,
                          std::uint32_t, void* user) {
        auto* o = static_cast<std::vector<std::uint8_t>*>(user);
        o->insert(o->end(), buffer, buffer + bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    if (FLAC__stream_encoder_init_stream(encoder, write, nullptr, nullptr, nullptr, &out) ==
        FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        std::vector<FLAC__int32> samples(static_cast<std::size_t>(frames) * channels);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<FLAC__int32>((i * 37) % 2000) - 1000;
        FLAC__stream_encoder_process_interleaved(encoder, samples.data(), frames);
        FLAC__stream_encoder_finish(encoder);
    }
    FLAC__stream_encoder_delete(encoder);
    return out;
}

}  // namespace engine::audio_fixture
