#pragma once
// LIO local light files: a magic, a light type, three colours and seven scalars.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "yeln_fixture/byte_writer.hpp"

namespace yeln_fixture {

struct LioFields {
    std::array<char, 6> magic = {'L', 'I', 'N', 'G', 'H', 'T'};
    std::uint32_t light_type = 1;
    std::array<float, 4> diffuse{1.0f, 0.5f, 0.25f, 1.0f};  // red, green, blue, alpha as stored
    std::array<float, 4> specular{};
    std::array<float, 4> ambient{};
    std::array<float, 7> values{};  // offsets 69, 73, …, 93
    std::size_t size = 99;          // padded with zeros (or cut) to this length
};

inline std::vector<std::uint8_t> lio_file(const LioFields& fields) {
    ByteWriter w;
    w.u8(0).u8(0);
    for (char c : fields.magic) w.u8(static_cast<std::uint8_t>(c));
    w.zeros(9).u32(fields.light_type);
    for (float f : fields.diffuse) w.f32(f);
    for (float f : fields.specular) w.f32(f);
    for (float f : fields.ambient) w.f32(f);
    for (float f : fields.values) w.f32(f);
    std::vector<std::uint8_t> bytes = w.take();
    bytes.resize(fields.size, 0);
    return bytes;
}

}  // namespace yeln_fixture
