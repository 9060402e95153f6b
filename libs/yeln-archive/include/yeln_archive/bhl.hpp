#pragma once
// The archive index (.bhl): where each file's body lies in the payload (.lpq).

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_archive/error.hpp"

namespace yeln_archive::bhl {

struct ArchiveFileRecord {
    std::string hash_key;
    std::uint32_t entry_index = 0;
    std::uint32_t offset = 0;
    std::uint32_t stored_size = 0;
    std::uint32_t original_size = 0;
    std::uint32_t hash_a = 0;
    std::uint32_t hash_b = 0;
    bool operator==(const ArchiveFileRecord&) const = default;
};

struct ExternalBhl {
    std::string name;
    std::string payload_name;
    std::vector<ArchiveFileRecord> records;
    std::uint32_t entry_table_offset = 0;
    std::uint32_t entry_count = 0;
    std::uint32_t hash_slot_count = 0;
    std::uint32_t version = 0;
};

inline constexpr std::size_t BHL_HEADER_SIZE = 64;
inline constexpr std::uint32_t BHL_VERSION = 8;
inline constexpr std::size_t BHL_ENTRY_SIZE = 36;
inline constexpr std::size_t BHL_SLOT_SIZE = 20;

std::string hash_key_from_parts(std::uint32_t hash_a, std::uint32_t hash_b);

// NAME.bhl pairs with NAME.lpq (".bhl" matched ignoring case); any other name
// gets ".lpq" appended whole.
std::string payload_name_for(std::string_view index_name);

std::expected<ExternalBhl, ArchiveError> parse_external_bhl(std::string_view name,
                                                            std::span<const std::uint8_t> bytes);

}  // namespace yeln_archive::bhl
