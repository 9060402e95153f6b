/*
 * Scans raw scene bytes for tree placement blocks without parsing the surrounding format. Every
 * byte position is tested for the extension; the name is read backwards from it, and the record
 * count and records forwards. A candidate must fit in the buffer and its first record must hold
 * believable values before block_at accepts it, which filters out accidental matches.
 */
#include "yeln_durizirir/sce_placement.hpp"

#include <bit>
#include <cmath>
#include <optional>
#include <set>
#include <tuple>

namespace yeln_durizirir::sce_placement {

namespace {

// Assembles the value byte by byte, so neither alignment nor host byte order matters. The caller
// must ensure that at + 4 does not pass the end.
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

float f32_at(std::span<const std::uint8_t> b, std::size_t at) {
    return std::bit_cast<float>(u32_at(b, at));
}

bool is_name_byte(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::uint8_t lower(std::uint8_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + 32) : c;
}

bool is_extension(std::span<const std::uint8_t> b, std::size_t p) {
    return b[p] == '.' && lower(b[p + 1]) == 's' && lower(b[p + 2]) == 'p' && lower(b[p + 3]) == 't';
}

// Yaw is stored before scale, at offsets 16 and 20; the caller has checked that the record fits.
SceDurizIrirPlacement record_at(std::span<const std::uint8_t> b, std::size_t at, const std::string& name) {
    return {.name = name,
            .offset = at,
            .record_id = u32_at(b, at),
            .x = f32_at(b, at + 4),
            .y = f32_at(b, at + 8),
            .z = f32_at(b, at + 12),
            .scale = f32_at(b, at + 20),
            .yaw = f32_at(b, at + 16)};
}

// Non-finite values go first. y has no range limit, and a scale of 0 passes here;
// placements_to_world later turns it into 1.
bool plausible(const SceDurizIrirPlacement& r) {
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.yaw) ||
        !std::isfinite(r.scale))
        return false;
    return std::fabs(r.x) <= 100'000.0f && std::fabs(r.z) <= 100'000.0f && std::fabs(r.yaw) <= 720.0f &&
           r.scale >= 0.0f && r.scale <= 10.0f;
}

// The block whose count is read at `count_at`, when it is one.
std::optional<SceDurizIrirBlock> block_at(std::span<const std::uint8_t> b, std::size_t count_at,
                                          std::size_t name_at, const std::string& name) {
    // Needs count_at <= b.size(), or the unsigned subtraction would wrap.
    if (b.size() - count_at < 4) return std::nullopt;
    const std::uint32_t count = u32_at(b, count_at);
    if (count < 1 || count > kMaxRecords) return std::nullopt;
    const std::size_t first = count_at + 4;
    if ((b.size() - count_at) - 4 < kRecordSize * count) return std::nullopt;
    // Only the first record is judged; later ones are taken as they are.
    if (!plausible(record_at(b, first, name))) return std::nullopt;
    SceDurizIrirBlock block{
        .name = name, .placements = {}, .records_offset = first, .name_offset = name_at, .count = count};
    block.placements.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        block.placements.push_back(record_at(b, first + kRecordSize * i, name));
    return block;
}

}  // namespace

std::vector<SceDurizIrirBlock> find_sce_durizirir_blocks(std::span<const std::uint8_t> b) {
    std::vector<SceDurizIrirBlock> blocks;
    std::set<std::tuple<std::string, std::uint64_t, std::uint32_t, std::uint32_t>> seen;
    if (b.size() < 4) return blocks;
    for (std::size_t p = 0; p + 4 <= b.size(); ++p) {
        if (!is_extension(b, p)) continue;
        // Stops at the first byte that cannot be in a name, so "trees/oak.spt" yields "oak"; a
        // bare extension yields nothing and is skipped.
        std::size_t start = p;
        while (start > 0 && is_name_byte(b[start - 1])) --start;
        if (start == p) continue;
        const std::string name(reinterpret_cast<const char*>(b.data() + start), p - start);
        std::size_t i = p + 4;
        while (i < b.size() && b[i] >= '0' && b[i] <= '9') ++i;
        if (b.size() - i < 4) continue;
        // Digits after the extension may be part of the text or the first bytes of the count, so
        // both readings are tried. For "oak.spt12" the count is looked for at the '1' and again
        // after the '2'.
        std::optional<std::size_t> candidates[2] = {p + 4, std::nullopt};
        if (i != p + 4) candidates[1] = i;
        for (const auto& count_at : candidates) {
            if (!count_at) continue;
            auto block = block_at(b, *count_at, start, name);
            if (!block) continue;
            if (!seen.emplace(block->name, block->records_offset, block->count,
                              block->placements.front().record_id)
                     .second)
                continue;
            blocks.push_back(std::move(*block));
        }
    }
    return blocks;
}

}  // namespace yeln_durizirir::sce_placement
