/*
 * Builds scene bytes by appending to one ByteWriter, so the order of the calls is the order in the
 * file. Each block method writes its tag and fields and returns the writer for chaining; no method
 * adds a file header or an end mark, which the caller supplies through zeros, raw and the like.
 * Optional count and length arguments replace only the stored word. The DDS helpers stand apart
 * from the writer: solid_rgba_dds repeats one pixel and hands the image to rgba_dds, which
 * reorders the channels and adds the header.
 */
#pragma once
// SCE scene files block by block, and the uncompressed DDS textures scenes name.
//
//   auto sce = SceWriter().zeros(3).heightmap(flat).placements(defs, items).take();
//
// Blocks are written exactly as described by their fields; nothing is checked,
// so tests can build hostile layouts the same way.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "yeln_fixture/byte_writer.hpp"
#include "yeln_fixture/dds.hpp"

namespace yeln_fixture {

struct SceObjectDefinitionSpec {
    std::uint32_t id = 0;
    std::uint32_t folder_index = 0;
    std::uint32_t param = 0;
    std::string name = "tree01";
};

// Takes nine words (36 bytes), 4 bytes per variant and 68 for a transform: two variants and a
// transform make 36 + 8 + 68 = 112 bytes.
struct SceObjectPlacementSpec {
    std::uint32_t instance_id = 0;
    std::uint32_t definition_id = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t orientation = 0;
    std::int32_t aux = 0;
    std::int32_t repeat_index = 0;
    std::vector<std::uint32_t> variants;
    // Written after the variants when present (orientation should then be negative).
    std::optional<std::array<float, 17>> transform;
};

struct SceEnvironmentRecordSpec {
    // Declared because the constructor below would otherwise suppress the implicit default one.
    SceEnvironmentRecordSpec() = default;
    SceEnvironmentRecordSpec(std::uint32_t k, std::string t, std::optional<std::uint32_t> n = std::nullopt)
        : kind(k), token(std::move(t)), length(n) {}
    std::uint32_t kind = 0x400;
    std::string token;
    std::optional<std::uint32_t> length;  // n as stored; the token's size unless set (padded with NULs)
};

struct SceLightDefinitionSpec {
    SceLightDefinitionSpec() = default;
    SceLightDefinitionSpec(std::uint32_t i, std::string n, std::optional<std::uint32_t> len = std::nullopt)
        : id(i), name(std::move(n)), length(len) {}
    std::uint32_t id = 0;
    std::string name;
    std::optional<std::uint32_t> length;  // padded with NULs up to it
};

struct SceLightInstanceSpec {
    std::uint32_t value_at_0 = 0;
    std::uint32_t definition_id = 0;
    std::uint32_t value_at_8 = 0;
    std::array<float, 3> position{};
    std::array<float, 3> direction{0.0f, -1.0f, 0.0f};
};

struct SceSoundDefinitionSpec {
    SceSoundDefinitionSpec() = default;
    SceSoundDefinitionSpec(std::uint32_t i, std::string n, std::optional<std::uint32_t> len = std::nullopt)
        : id(i), name(std::move(n)), length(len) {}
    std::uint32_t id = 0;
    std::string name;
    std::optional<std::uint32_t> length;
};

struct SceSoundRegionSpec {
    std::uint32_t value_at_0 = 0;
    std::uint32_t definition_id = 0;
    std::uint32_t x = 0;
    std::uint32_t height = 0;
    std::uint32_t z = 0;
    std::uint32_t value_at_20 = 0;
    std::array<float, 5> params{};
};

class SceWriter {
public:
    SceWriter& zeros(std::size_t n) {
        w_.zeros(n);
        return *this;
    }
    SceWriter& raw(std::span<const std::uint8_t> bytes) {
        w_.bytes(bytes);
        return *this;
    }
    SceWriter& u32(std::uint32_t v) {
        w_.u32(v);
        return *this;
    }
    SceWriter& u8(std::uint8_t v) {
        w_.u8(v);
        return *this;
    }
    SceWriter& f32(float v) {
        w_.f32(v);
        return *this;
    }
    SceWriter& text(std::string_view s) {
        w_.text(s);
        return *this;
    }
    // Tag, size word, payload.
    SceWriter& block(std::uint32_t tag, std::uint32_t size_word, std::span<const std::uint8_t> payload = {}) {
        // The size word is written as given and not compared with the payload; with no payload
        // only the 8-byte header is written, and the body can follow through other calls.
        w_.u32(tag).u32(size_word).bytes(payload);
        return *this;
    }
    SceWriter& text_block(std::uint32_t tag, std::string_view text) {
        w_.u32(tag).u32(static_cast<std::uint32_t>(text.size())).text(text);
        return *this;
    }
    // 0x210 with d × d heights (the payload's size is the size word).
    SceWriter& heightmap(std::span<const std::uint8_t> heights) {
        // The size word is the number of heights, not the side length: a 4 × 4 map stores 16.
        return block(0x210, static_cast<std::uint32_t>(heights.size()), heights);
    }
    SceWriter& node_map(std::uint32_t tag, std::span<const std::uint8_t> values) {
        return block(tag, static_cast<std::uint32_t>(values.size()), values);
    }
    // 0x109 records; by default closed by an empty-looking 0x211 header so the block is found.
    SceWriter& terrain_cells(std::span<const std::array<std::uint8_t, 8>> records, bool close_with_211 = true) {
        // The word after this tag counts records, not bytes: two records store 2 and are followed
        // by 16 bytes.
        w_.u32(0x109).u32(static_cast<std::uint32_t>(records.size()));
        for (const auto& r : records) w_.bytes(r);
        // Pass false when the caller writes its own 0x211 block next, or the file gets two such
        // headers.
        if (close_with_211) w_.u32(0x211).u32(0);
        return *this;
    }
    SceWriter& placements(std::span<const SceObjectDefinitionSpec> definitions,
                          std::span<const SceObjectPlacementSpec> placements,
                          std::optional<std::uint32_t> definition_count = std::nullopt) {
        // The override touches only this word. All definitions given are still written, and the
        // placement count further down is always the real one.
        w_.u32(0x112).u32(definition_count.value_or(static_cast<std::uint32_t>(definitions.size())));
        for (const auto& d : definitions)
            w_.u32(d.id).u32(d.folder_index).u32(d.param).u32(static_cast<std::uint32_t>(d.name.size())).text(d.name);
        w_.u32(static_cast<std::uint32_t>(placements.size()));
        for (const auto& p : placements) {
            w_.u32(p.instance_id).u32(p.definition_id).i32(p.x).i32(p.y).i32(p.z).i32(p.orientation).i32(p.aux);
            w_.i32(p.repeat_index).u32(static_cast<std::uint32_t>(p.variants.size()));
            for (std::uint32_t v : p.variants) w_.u32(v);
            // Only the optional decides whether the 17 floats are written; orientation is neither
            // checked nor changed here, so the caller has to set the two together.
            if (p.transform)
                for (float f : *p.transform) w_.f32(f);
        }
        return *this;
    }
    // 0x301: fixed time, token records; sub-records follow through the sub_* calls.
    SceWriter& environment(std::uint32_t fixed_time, std::span<const SceEnvironmentRecordSpec> records) {
        // The word after the tag is the time, and no record count or block size is stored, so
        // sub-records have to be appended before any other block.
        w_.u32(0x301).u32(fixed_time);
        for (const auto& r : records) {
            // A larger length pads: "sun" with length 6 is followed by three zeros. A smaller one
            // changes only the stored word, and the whole token is still written.
            const std::uint32_t n = r.length.value_or(static_cast<std::uint32_t>(r.token.size()));
            w_.u32(r.kind).u32(n).text(r.token);
            if (n > r.token.size()) w_.zeros(n - r.token.size());
        }
        return *this;
    }
    SceWriter& sub_u8(std::uint32_t tag, std::uint8_t v) {
        // Sub-records carry no size word, so the tag alone has to tell a reader how wide the value
        // is: one byte here, four in sub_u32, twelve in sub_fog.
        w_.u32(tag).u8(v);
        return *this;
    }
    SceWriter& sub_u32(std::uint32_t tag, std::uint32_t v) {
        w_.u32(tag).u32(v);
        return *this;
    }
    SceWriter& sub_fog(std::uint32_t start, std::uint32_t end, std::uint32_t color) {
        w_.u32(0x304).u32(start).u32(end).u32(color);
        return *this;
    }
    SceWriter& lights(std::span<const SceLightDefinitionSpec> definitions,
                      std::span<const SceLightInstanceSpec> instances,
                      std::optional<std::uint32_t> definition_count = std::nullopt) {
        // The override applies to the definitions only; the instance count always matches the
        // instances written, at 36 bytes each (three words and six floats).
        w_.u32(0x116).u32(definition_count.value_or(static_cast<std::uint32_t>(definitions.size())));
        for (const auto& d : definitions) padded_name(d.id, d.name, d.length);
        w_.u32(static_cast<std::uint32_t>(instances.size()));
        for (const auto& i : instances) {
            w_.u32(i.value_at_0).u32(i.definition_id).u32(i.value_at_8);
            for (float f : i.position) w_.f32(f);
            for (float f : i.direction) w_.f32(f);
        }
        return *this;
    }
    SceWriter& sound_definitions(std::span<const SceSoundDefinitionSpec> definitions,
                                 std::optional<std::uint32_t> count = std::nullopt) {
        w_.u32(0x113).u32(count.value_or(static_cast<std::uint32_t>(definitions.size())));
        // Entries vary in size: an id, a length word and that many name bytes.
        for (const auto& d : definitions) padded_name(d.id, d.name, d.length);
        return *this;
    }
    // Hashed layout: (a, b) pairs.
    SceWriter& hashed_sound_definitions(std::span<const std::array<std::uint32_t, 2>> pairs) {
        // Shares its tag with sound_definitions, and nothing written here says which layout
        // follows. Each entry is a fixed 8 bytes with no name.
        w_.u32(0x113).u32(static_cast<std::uint32_t>(pairs.size()));
        for (const auto& p : pairs) w_.u32(p[0]).u32(p[1]);
        return *this;
    }
    SceWriter& sound_regions(std::span<const SceSoundRegionSpec> regions,
                             std::optional<std::uint32_t> count = std::nullopt) {
        w_.u32(0x114).u32(count.value_or(static_cast<std::uint32_t>(regions.size())));
        for (const auto& r : regions) {
            // A region is six words and five floats, 44 bytes in all.
            w_.u32(r.value_at_0).u32(r.definition_id).u32(r.x).u32(r.height).u32(r.z).u32(r.value_at_20);
            for (float f : r.params) w_.f32(f);
        }
        return *this;
    }

    // Taken between two calls, this is the offset at which the next block will start.
    std::size_t size() const { return w_.size(); }
    // Returns a reference, so copy the bytes if they must outlast the writer.
    const std::vector<std::uint8_t>& view() const { return w_.view(); }
    std::vector<std::uint8_t> take() { return w_.take(); }

private:
    void padded_name(std::uint32_t id, std::string_view name, std::optional<std::uint32_t> length) {
        // Exactly n name bytes follow the length word. For "lamp", length 2 writes "la" and length
        // 6 writes "lamp" and two zeros.
        const std::uint32_t n = length.value_or(static_cast<std::uint32_t>(name.size()));
        w_.u32(id).u32(n).text(name.substr(0, n));
        // The test also keeps the unsigned subtraction from wrapping to a huge count when the name
        // was cut.
        if (n > name.size()) w_.zeros(n - name.size());
    }
    ByteWriter w_;
};

// An uncompressed 32-bit DDS of RGBA pixels (stored as B, G, R, A).
inline std::vector<std::uint8_t> rgba_dds(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> rgba) {
    std::vector<std::uint8_t> bgra(rgba.begin(), rgba.end());
    // Swaps red and blue in place: 10, 20, 30, 255 becomes 30, 20, 10, 255. The bound i + 3 leaves
    // an incomplete last pixel as it is instead of reading past the end.
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    // The masks describe the swapped bytes read as a little-endian word, where red (0x00FF0000) is
    // the third byte, so the swap and the masks must change together.
    return dds_file(rgb_header(width, height, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u, true), bgra);
}

// Every pixel the same RGBA value.
inline std::vector<std::uint8_t> solid_rgba_dds(std::uint32_t width, std::uint32_t height,
                                                std::array<std::uint8_t, 4> pixel) {
    std::vector<std::uint8_t> rgba;
    // Widening before the multiplication keeps the product out of 32-bit arithmetic, where 65536 ×
    // 65536 would wrap to 0.
    rgba.reserve(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) rgba.insert(rgba.end(), pixel.begin(), pixel.end());
    return rgba_dds(width, height, rgba);
}

}  // namespace yeln_fixture
