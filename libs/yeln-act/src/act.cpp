/*
 * Decodes an ACT file in one forward pass. After the signature and node count come the node
 * records, each holding a name, a block that is skipped and three keyed tracks, then an optional
 * table of action windows. One running offset links the steps: read_track returns the offset after
 * its keys, and the next count is read from there. Lengths and counts are checked against the
 * source before the data they cover is read, and the first failure discards everything decoded so
 * far.
 */
#include "yeln_act/act.hpp"

#include <algorithm>

#include <engine/core/byte_cursor.hpp>
#include <engine/core/num.hpp>
#include <yeln_archive/legacy_text.hpp>

namespace yeln_act {
namespace {

ArchiveFormatError fail(const char* message) { return ArchiveFormatError(message); }

// Uses a cursor of its own, so the caller's offset does not move; nullopt means the word does not
// fit in the source.
std::optional<std::uint32_t> u32_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
    engine::ByteCursor c(bytes);
    if (!c.seek(offset)) return std::nullopt;
    return c.u32();
}

// Smallest node record: name length word, one name byte, 64 unread bytes, three key counts.
constexpr std::size_t MIN_NODE_RECORD = 4 + 1 + 64 + 12;

}  // namespace

float act_tick_to_seconds(std::uint32_t tick) { return static_cast<float>(tick) * ACT_SECONDS_PER_TICK; }

// A key is a tick word followed by its floats: 16 bytes for three components, 20 for four. The
// whole track is measured first, so the loop needs no checks of its own.
std::expected<std::pair<std::size_t, std::optional<DecodedActTrack>>, ArchiveFormatError> read_track(
    std::span<const std::uint8_t> bytes, std::size_t offset, std::uint32_t key_count, std::size_t components) {
    if (key_count == 0) return std::pair{offset, std::optional<DecodedActTrack>{}};
    const auto key_bytes = engine::checked_mul_u64(4, components).and_then(
        [](std::uint64_t v) { return engine::checked_add_u64(v, 4); });
    const auto need = key_bytes.and_then([&](std::uint64_t v) { return engine::checked_mul_u64(v, key_count); });
    // The offset is tested before the subtraction, which would otherwise wrap. Failing here also
    // keeps a huge key count from reaching the reserves below.
    if (!need || offset > bytes.size() || *need > bytes.size() - offset) {
        return std::unexpected(fail("ACT track data exceeded the source length."));
    }
    DecodedActTrack track;
    track.components = components;
    track.times.reserve(key_count);
    track.values.reserve(std::size_t{key_count} * components);
    engine::ByteCursor c(bytes);
    c.seek(offset);
    for (std::uint32_t k = 0; k < key_count; ++k) {
        track.times.push_back(act_tick_to_seconds(*c.u32()));
        for (std::size_t i = 0; i < components; ++i) track.values.push_back(*c.f32());
    }
    return std::pair{c.position(), std::optional<DecodedActTrack>(std::move(track))};
}

std::expected<DecodedActAnimation, ArchiveFormatError> decode_act_animation(std::span<const std::uint8_t> bytes) {
    // A bare 13-byte header is refused: at least one byte has to follow it, even when there are no
    // nodes.
    if (bytes.size() < 14 || bytes[0] != 'A' || bytes[1] != 'C' || bytes[2] != 'T' || bytes[3] != 3) {
        return std::unexpected(fail("ACT decoding requires an ACT\\x03 animation asset."));
    }
    // Little-endian: bytes 02 01 give 258. Bytes 4 to 10 are not examined.
    const std::uint16_t node_count = static_cast<std::uint16_t>(bytes[11] | bytes[12] << 8);
    std::size_t pos = 13;
    DecodedActAnimation out;
    // Reserve no more than the file could hold, so a hostile count allocates little.
    out.nodes.reserve(std::min<std::size_t>(node_count, (bytes.size() - pos) / MIN_NODE_RECORD));

    for (std::uint32_t i = 0; i < node_count; ++i) {
        const auto name_length = u32_at(bytes, pos);
        if (!name_length) return std::unexpected(fail("ACT record header exceeded the source length."));
        const std::uint64_t n = *name_length;
        // The 68 covers the 64 skipped bytes and the position count, which is why that count is
        // dereferenced unchecked below. The sum is 64-bit so that a length near 2^32 cannot wrap.
        if (n == 0 || std::uint64_t{pos} + 4 + n + 68 > bytes.size()) {
            return std::unexpected(fail("ACT record contained an invalid track name length."));
        }
        DecodedActNodeAnimation node;
        node.name = yeln_archive::legacy_text::decode_legacy_name(bytes.subspan(pos + 4, static_cast<std::size_t>(n)));
        const std::size_t counts_at = pos + 4 + static_cast<std::size_t>(n) + 64;

        auto position = read_track(bytes, counts_at + 4, *u32_at(bytes, counts_at), 3);
        if (!position) return std::unexpected(position.error());
        pos = position->first;

        const auto rotation_count = u32_at(bytes, pos);
        if (!rotation_count) return std::unexpected(fail("ACT rotation-key count exceeded the source length."));
        auto rotation = read_track(bytes, pos + 4, *rotation_count, 4);
        if (!rotation) return std::unexpected(rotation.error());
        pos = rotation->first;

        const auto scale_count = u32_at(bytes, pos);
        if (!scale_count) return std::unexpected(fail("ACT scale-key count exceeded the source length."));
        auto scale = read_track(bytes, pos + 4, *scale_count, 3);
        if (!scale) return std::unexpected(scale.error());
        pos = scale->first;

        node.position = std::move(position->second);
        node.rotation = std::move(rotation->second);
        node.scale = std::move(scale->second);
        // Takes the last key in file order, not the largest time; keys are neither sorted nor
        // checked for order. A node without keys keeps 0.
        for (const auto* track : {&node.position, &node.rotation, &node.scale}) {
            if (*track && !(*track)->times.empty()) node.duration = std::max(node.duration, (*track)->times.back());
        }
        out.duration = std::max(out.duration, node.duration);
        out.nodes.push_back(std::move(node));
    }

    // The table is optional: a file that ends here, or has fewer than four bytes left, decodes
    // without windows instead of failing.
    const auto window_count = u32_at(bytes, pos);
    if (!window_count || *window_count == 0) return out;
    pos += 4;
    // Nothing is reserved for the stated count. Each window takes at least 20 bytes, so an
    // inflated count soon runs into the checks below.
    for (std::uint32_t i = 0; i < *window_count; ++i) {
        const auto name_length = u32_at(bytes, pos);
        if (!name_length) return std::unexpected(fail("ACT secondary action-table exceeded the source length."));
        // Unlike a node name, a window name may be empty. The 16 bytes are two ticks and two
        // floats.
        if (std::uint64_t{pos} + 4 + *name_length + 16 > bytes.size()) {
            return std::unexpected(fail("ACT secondary action-table contained an invalid name length."));
        }
        engine::ByteCursor c(bytes);
        // The name is stepped over, not kept; callers tell windows apart by index.
        c.seek(std::uint64_t{pos} + 4 + *name_length);
        DecodedActActionWindow window;
        window.index = i;
        window.start_tick = *c.u32();
        window.end_tick = *c.u32();
        window.start_time = act_tick_to_seconds(window.start_tick);
        window.end_time = act_tick_to_seconds(window.end_tick);
        window.values = {*c.f32(), *c.f32()};
        out.action_windows.push_back(window);
        pos = c.position();
    }
    // Bytes left after the last window are ignored.
    return out;
}

}  // namespace yeln_act
