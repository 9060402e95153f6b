/*
 * Reads the skin records behind an ATM section's indices and returns them together with the
 * section. A leading count word is used only if it fits the vertex count; otherwise records are
 * read for as long as their names look like bones. Reading stops at the first record that does not
 * fit and keeps those before it. The end offset tells the caller where the material bytes begin
 * and where to search for the next section.
 */
#include "yeln_thing/atm_skin.hpp"

#include <optional>

#include "read_at.hpp"

namespace yeln_thing::decoder {
namespace {

using detail::u32_at;

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

// Without a trusted count only bone-like names are records.
bool looks_like_bone(const std::string& name) {
    const std::string low = ascii_lower(name);
    if (low.starts_with("mount_")) return false;
    return name.starts_with("Bip01") || name.starts_with("Bone") || low.starts_with("box");
}

}  // namespace

AtmDecodedSection decode_atm_section_with_skin(std::span<const std::uint8_t> bytes, AtmMeshSection section) {
    const std::uint64_t n = bytes.size();
    const std::uint64_t v = section.vertex_count;
    const std::uint64_t o = section.end_offset;
    std::optional<std::uint64_t> trusted;
    std::uint64_t p = o;
    // With 100 vertices a count from 1 to 400 is accepted and skipped. Any other word stays in
    // place and is read as the name length of the first record.
    if (const auto k = u32_at(bytes, o); k && *k >= 1 && *k <= 4 * v) {
        trusted = *k;
        p = o + 4;
    }

    std::vector<types::DecodedAtmSkinRecord> records;
    while ((!trusted || records.size() < *trusted) && p + 8 <= n) {
        const std::uint64_t l = *u32_at(bytes, p);
        if (l < 1 || l > 64 || p + 4 + l > n - 4) break;
        std::string name = detail::legacy_text(bytes.subspan(static_cast<std::size_t>(p + 4), static_cast<std::size_t>(l)));
        const std::uint64_t w = *u32_at(bytes, p + 4 + l);
        const std::uint64_t x = p + 8 + l;
        // Each influence takes 4 bytes of index and 4 of weight, the matrix 64: a 5-letter name
        // with 10 influences makes 8 + 5 + 80 + 64 = 157 bytes. Testing this before the reserve
        // calls keeps a nonsense count from requesting huge buffers.
        if (x + 8 * w + 64 > n) break;
        if (!trusted && !looks_like_bone(name)) break;
        types::DecodedAtmSkinRecord record;
        record.bone_name = std::move(name);
        record.vertex_indices.reserve(static_cast<std::size_t>(w));
        record.weights.reserve(static_cast<std::size_t>(w));
        bool in_range = true;
        for (std::uint64_t i = 0; i < w; ++i) {
            const std::uint32_t index = *u32_at(bytes, x + 4 * i);
            if (index >= v) {
                in_range = false;
                break;
            }
            record.vertex_indices.push_back(index);
            // All indices come first, so weight i lies 4 * w bytes behind index i.
            record.weights.push_back(*detail::f32_at(bytes, x + 4 * w + 4 * i));
        }
        if (!in_range) break;
        for (std::size_t i = 0; i < 16; ++i) record.bone_matrix[i] = *detail::f32_at(bytes, x + 8 * w + 4 * i);
        records.push_back(std::move(record));
        // Moves only past accepted records; a rejected one stays in the bytes behind end_offset.
        p = x + 8 * w + 64;
    }

    AtmDecodedSection out;
    if (!records.empty()) {
        out.skin_records = std::move(records);
        out.end_offset = p;
    } else {
        types::DecodedAtmSkinRecord record;
        record.bone_name = section.name;
        record.vertex_indices.resize(static_cast<std::size_t>(v));
        for (std::uint32_t i = 0; i < v; ++i) record.vertex_indices[i] = i;
        record.weights.assign(static_cast<std::size_t>(v), 1.0f);
        record.bone_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        out.skin_records.push_back(std::move(record));
        // Even an accepted count word is given back here and becomes part of the material region.
        out.end_offset = o;
        out.default_skin = true;
    }
    out.section = std::move(section);
    return out;
}

}  // namespace yeln_thing::decoder
