#pragma once
// Archive pairs: an index (.bhl) and its payload (.lpq).
//
//   auto pair = ArchiveBuilder()
//                   .add_file("MAP\\100.SCE", scene_bytes)
//                   .add_file("MESH\\A.ATM", mesh_bytes, Storage::Lzo)
//                   .build();
//
// BhlLayout writes an index field by field for tests of the parser itself.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <yeln_archive/name_hash.hpp>

namespace yeln_fixture {

struct BhlEntry {
    std::uint32_t offset = 0;
    std::uint32_t stored_size = 0;
    std::uint32_t original_size = 0;
};

struct BhlSlot {
    std::uint32_t hash_a = 0;
    std::uint32_t hash_b = 0;
    std::int32_t entry_index = -1;
};

struct BhlLayout {
    std::uint32_t version = 8;
    std::vector<BhlEntry> entries;
    std::vector<BhlSlot> slots;
    // Where the tables go; by default entries right after the header, slots after them.
    std::optional<std::uint32_t> entry_table_offset;
    std::optional<std::uint32_t> hash_table_offset;
    // Header counts written in place of the table sizes, to describe tables the file lacks.
    std::optional<std::uint32_t> entry_count_field;
    std::optional<std::uint32_t> slot_count_field;
    std::size_t trailing_bytes = 0;
};

std::vector<std::uint8_t> write_bhl(const BhlLayout& layout);

// One LZO1X stream, from the reference compressor.
std::vector<std::uint8_t> lzo_compress(std::span<const std::uint8_t> data);

enum class Storage { Stored, Lzo };

struct ArchivePair {
    std::vector<std::uint8_t> bhl;
    std::vector<std::uint8_t> lpq;
};

class ArchiveBuilder {
public:
    ArchiveBuilder& add_file(std::string_view game_path, std::span<const std::uint8_t> bytes,
                             Storage storage = Storage::Stored);
    ArchiveBuilder& add_file(std::string_view game_path, std::string_view text, Storage storage = Storage::Stored);
    ArchiveBuilder& add_hashed(yeln_archive::name_hash::HashPair pair, std::span<const std::uint8_t> bytes,
                               Storage storage = Storage::Stored);
    // A body stored exactly as given, with the original size the index claims.
    ArchiveBuilder& add_raw(yeln_archive::name_hash::HashPair pair, std::vector<std::uint8_t> stored_body,
                            std::uint32_t original_size);
    // An index record whose body lies at an arbitrary place of the payload.
    ArchiveBuilder& add_record(yeln_archive::name_hash::HashPair pair, BhlEntry entry);
    ArchiveBuilder& add_empty_slot(std::int32_t entry_index = -1);

    ArchivePair build() const;

private:
    BhlLayout layout_;
    std::vector<std::uint8_t> payload_;
};

}  // namespace yeln_fixture
