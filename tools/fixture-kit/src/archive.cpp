/*
 * Builds an archive in memory as an index and a payload. Files pass down a chain: add_file hashes
 * the path, add_hashed compresses if asked, add_raw appends the body to the payload, and
 * add_record adds the entry and the slot that points to it. build() then has write_bhl lay out the
 * header and both tables.
 */
#include "yeln_fixture/archive.hpp"

#include <lzo/lzo1x.h>

#include <stdexcept>

#include "yeln_fixture/byte_writer.hpp"

namespace yeln_fixture {

std::vector<std::uint8_t> write_bhl(const BhlLayout& layout) {
    const std::uint32_t entry_offset = layout.entry_table_offset.value_or(64);
    // By default the slots start right behind the entries: with two entries, at 64 + 36 × 2 = 136.
    const std::uint32_t slot_offset = layout.hash_table_offset.value_or(
        static_cast<std::uint32_t>(entry_offset + 36 * layout.entries.size()));
    ByteWriter w;
    w.zeros(64);
    w.put_u32_at(12, layout.version);
    w.put_u32_at(16, entry_offset);
    w.put_u32_at(20, layout.entry_count_field.value_or(static_cast<std::uint32_t>(layout.entries.size())));
    w.put_u32_at(32, slot_offset);
    w.put_u32_at(36, layout.slot_count_field.value_or(static_cast<std::uint32_t>(layout.slots.size())));
    std::vector<std::uint8_t> out = w.take();
    const auto put = [&out](std::size_t at, std::uint32_t v) {
        // Growing on demand lets an overridden offset lie past the current end, with zeros filling
        // the gap. An offset inside existing bytes overwrites them.
        if (out.size() < at + 4) out.resize(at + 4);
        for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    for (std::size_t i = 0; i < layout.entries.size(); ++i) {
        const std::size_t at = entry_offset + 36 * i;
        // Only bytes 12 to 23 of an entry are set, so the full 36 are reserved here; otherwise the
        // last entry would end short.
        if (out.size() < at + 36) out.resize(at + 36);
        put(at + 12, layout.entries[i].offset);
        put(at + 16, layout.entries[i].stored_size);
        put(at + 20, layout.entries[i].original_size);
    }
    for (std::size_t j = 0; j < layout.slots.size(); ++j) {
        const std::size_t at = slot_offset + 20 * j;
        if (out.size() < at + 20) out.resize(at + 20);
        put(at + 4, layout.slots[j].hash_a);
        put(at + 8, layout.slots[j].hash_b);
        put(at + 12, static_cast<std::uint32_t>(layout.slots[j].entry_index));
    }
    out.resize(out.size() + layout.trailing_bytes, 0);
    return out;
}

std::vector<std::uint8_t> lzo_compress(std::span<const std::uint8_t> data) {
    // The static runs lzo_init once and keeps its result, so after a failure every later call
    // throws too.
    static const bool ready = lzo_init() == LZO_E_OK;
    if (!ready) throw std::runtime_error("lzo_init failed");
    // LZO1X's worst case for data that does not shrink; the compressor does not check the output
    // size itself. 1600 bytes get 1600 + 100 + 67 = 1767.
    std::vector<std::uint8_t> out(data.size() + data.size() / 16 + 64 + 3);
    std::vector<std::uint8_t> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint out_len = out.size();
    static const std::uint8_t empty = 0;
    // An empty span may hold a null pointer, so a real address is passed with length 0.
    const int code = lzo1x_1_compress(data.empty() ? &empty : data.data(), data.size(), out.data(), &out_len,
                                      work.data());
    if (code != LZO_E_OK) throw std::runtime_error("lzo1x_1_compress failed");
    out.resize(out_len);
    return out;
}

ArchiveBuilder& ArchiveBuilder::add_file(std::string_view game_path, std::span<const std::uint8_t> bytes,
                                         Storage storage) {
    return add_hashed(yeln_archive::name_hash::compute_name_hash_pair(game_path), bytes, storage);
}

ArchiveBuilder& ArchiveBuilder::add_file(std::string_view game_path, std::string_view text, Storage storage) {
    const auto bytes = to_bytes(text);
    return add_file(game_path, bytes, storage);
}

ArchiveBuilder& ArchiveBuilder::add_hashed(yeln_archive::name_hash::HashPair pair, std::span<const std::uint8_t> bytes,
                                           Storage storage) {
    std::vector<std::uint8_t> body(bytes.begin(), bytes.end());
    if (storage == Storage::Lzo) {
        body = lzo_compress(bytes);
        // Equal sizes read as a stored body, so such a file is kept raw.
        if (body.size() == bytes.size()) body.assign(bytes.begin(), bytes.end());
    }
    // The original size comes from the input, not from the body, which may be compressed by now.
    return add_raw(pair, std::move(body), static_cast<std::uint32_t>(bytes.size()));
}

ArchiveBuilder& ArchiveBuilder::add_raw(yeln_archive::name_hash::HashPair pair, std::vector<std::uint8_t> stored_body,
                                        std::uint32_t original_size) {
    // Must be built before the insert, while the payload size is still this body's offset: after a
    // first body of 10 bytes, the second gets offset 10.
    const BhlEntry entry{static_cast<std::uint32_t>(payload_.size()), static_cast<std::uint32_t>(stored_body.size()),
                         original_size};
    payload_.insert(payload_.end(), stored_body.begin(), stored_body.end());
    return add_record(pair, entry);
}

ArchiveBuilder& ArchiveBuilder::add_record(yeln_archive::name_hash::HashPair pair, BhlEntry entry) {
    // The slot goes first because the entry count is then the index of the entry about to be
    // added.
    layout_.slots.push_back({pair.hash_a, pair.hash_b, static_cast<std::int32_t>(layout_.entries.size())});
    layout_.entries.push_back(entry);
    return *this;
}

ArchiveBuilder& ArchiveBuilder::add_empty_slot(std::int32_t entry_index) {
    // Adds no entry, so the index is stored exactly as the caller gives it.
    layout_.slots.push_back({0, 0, entry_index});
    return *this;
}

// Copies the payload and leaves the builder unchanged, so more files can be added and build()
// called again.
ArchivePair ArchiveBuilder::build() const { return {write_bhl(layout_), payload_}; }

}  // namespace yeln_fixture
