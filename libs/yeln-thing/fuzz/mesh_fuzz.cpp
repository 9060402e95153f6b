// The model decoder over arbitrary bytes; every decoded model also goes
// through the anchors, which walk every vertex.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_thing/decoder.hpp>
#include <yeln_thing/static_thing_pivot.hpp>
#include <yeln_thing/thing_rest_anchor.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const auto mesh = yeln_thing::decoder::decode_thing_mesh(std::span<const std::uint8_t>(data, size))) {
        (void)yeln_thing::thing_rest_anchor::compute_thing_rest_anchor(*mesh);
        (void)yeln_thing::static_thing_pivot::compute_static_thing_pivot(*mesh);
    }
    return 0;
}
