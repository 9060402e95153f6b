// Sound files come from the game archives: any bytes must probe without fault
// or leak, FLAC streams included.
#include "engine/audio/audio.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)engine::probe_audio(std::span<const std::uint8_t>(data, size));
    return 0;
}
