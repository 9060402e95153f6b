/*
 * Turns the bytes of an archive index into records that say where each stored file lies in the
 * payload. The header gives the offset and count of two tables, and both are checked against the
 * file's length before they are read. The entry table is read first; then each used hash slot is
 * joined to the entry it names, giving one record per used slot. The first failed check returns an
 * error and no partial result.
 */
#include "yeln_archive/bhl.hpp"

#include <fmt/format.h>

#include <engine/core/byte_cursor.hpp>
#include <engine/core/text.hpp>

#include "yeln_archive/name_hash.hpp"

namespace yeln_archive::bhl {
namespace {

struct Entry {
    std::uint32_t offset = 0;
    std::uint32_t stored_size = 0;
    std::uint32_t original_size = 0;
};

// Reads a little-endian u32 at an offset already known to be in range.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    engine::ByteCursor cursor(bytes);
    cursor.seek(offset);
    return cursor.u32().value_or(0);
}

}  // namespace

// Zero padding keeps the key at sixteen characters, the length parse_hash_key requires: 0xA1 and
// 0x2 give "000000A100000002".
std::string hash_key_from_parts(std::uint32_t hash_a, std::uint32_t hash_b) {
    return fmt::format("{:08X}{:08X}", hash_a, hash_b);
}

std::string payload_name_for(std::string_view index_name) {
    std::string_view stem = index_name;
    // The stem keeps its letter case: "Icons1.BHL" gives "Icons1.lpq".
    if (engine::text::ascii_iends_with(stem, ".bhl")) stem.remove_suffix(4);
    std::string out(stem);
    out += ".lpq";
    return out;
}

std::expected<ExternalBhl, ArchiveError> parse_external_bhl(std::string_view name,
                                                            std::span<const std::uint8_t> bytes) {
    // The header fields read below end at byte 40, so this one check keeps them all in range.
    if (bytes.size() < BHL_HEADER_SIZE) {
        return std::unexpected(ArchiveError(fmt::format("{} is too small to be a valid BHL file.", name)));
    }
    const std::uint32_t version = u32_at(bytes, 12);
    if (version != BHL_VERSION) {
        return std::unexpected(ArchiveError(fmt::format("{} uses unsupported BHL version {}.", name, version)));
    }
    const std::uint32_t entry_offset = u32_at(bytes, 16);
    const std::uint32_t entry_count = u32_at(bytes, 20);
    const std::uint32_t hash_offset = u32_at(bytes, 32);
    const std::uint32_t slot_count = u32_at(bytes, 36);
    // Three entries at offset 64 end at 64 + 36 * 3 = 172: a file of 172 bytes passes, one of 171
    // fails. The sums are made in 64 bits, since in 32 bits a large offset could wrap round and
    // pass.
    const std::uint64_t length = bytes.size();
    // Both products fit 64 bits: a u32 times a small constant.
    if (std::uint64_t{entry_offset} + BHL_ENTRY_SIZE * std::uint64_t{entry_count} > length) {
        return std::unexpected(ArchiveError(fmt::format("{} entry table extends beyond the end of the file.", name)));
    }
    if (std::uint64_t{hash_offset} + BHL_SLOT_SIZE * std::uint64_t{slot_count} > length) {
        return std::unexpected(ArchiveError(fmt::format("{} hash table extends beyond the end of the file.", name)));
    }

    // The table sizes were checked against the file, so these allocations are
    // bounded by the index's own length.
    std::vector<Entry> entries;
    entries.reserve(entry_count);
    for (std::uint64_t i = 0; i < entry_count; ++i) {
        const std::uint64_t at = entry_offset + BHL_ENTRY_SIZE * i;
        entries.push_back({u32_at(bytes, at + 12), u32_at(bytes, at + 16), u32_at(bytes, at + 20)});
    }

    ExternalBhl out;
    out.name = std::string(name);
    out.entry_table_offset = entry_offset;
    out.entry_count = entry_count;
    out.hash_slot_count = slot_count;
    out.version = version;
    out.records.reserve(slot_count);
    for (std::uint64_t j = 0; j < slot_count; ++j) {
        const std::uint64_t at = hash_offset + BHL_SLOT_SIZE * j;
        const std::uint32_t raw_index = u32_at(bytes, at + 12);
        // This test must come before the range check: an empty slot holding -1 reads as 0xFFFFFFFF
        // and would otherwise be reported as a missing entry.
        if (raw_index & 0x80000000u) continue;  // negative: empty slot
        if (raw_index >= entry_count) {
            return std::unexpected(ArchiveError(
                fmt::format("{} hash slot {} references missing entry {}.", name, j, raw_index)));
        }
        // Several slots may name the same entry; each then gets a record of its own with the same
        // entry_index.
        const Entry& entry = entries[raw_index];
        ArchiveFileRecord record;
        record.hash_a = u32_at(bytes, at + 4);
        record.hash_b = u32_at(bytes, at + 8);
        record.hash_key = hash_key_from_parts(record.hash_a, record.hash_b);
        record.entry_index = raw_index;
        record.offset = entry.offset;
        record.stored_size = entry.stored_size;
        record.original_size = entry.original_size;
        out.records.push_back(std::move(record));
    }
    // Space was reserved for every slot, empty ones included; this asks for the unused part back.
    out.records.shrink_to_fit();
    out.payload_name = payload_name_for(name);
    return out;
}

}  // namespace yeln_archive::bhl
