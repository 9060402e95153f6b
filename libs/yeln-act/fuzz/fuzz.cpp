/*
 * Hands arbitrary bytes to the ACT decoder and discards the result, error or not.
 */
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_act/act.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)yeln_act::decode_act_animation(std::span<const std::uint8_t>(data, size));
    return 0;
}
