#pragma once
// The payload (.lpq): stored file bodies back to back, raw or LZO1X.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "yeln_archive/bhl.hpp"
#include "yeln_archive/bytes.hpp"
#include "yeln_archive/error.hpp"

namespace yeln_archive::lpq {

std::expected<Bytes, ArchiveError> extract_payload_entry(std::span<const std::uint8_t> payload,
                                                       const bhl::ArchiveFileRecord& record);

class LpqPayload {
public:
    static std::expected<LpqPayload, std::error_code> open(const std::filesystem::path& path);
    explicit LpqPayload(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::expected<Bytes, ArchiveError> read_entry(const bhl::ArchiveFileRecord& record) const {
        return extract_payload_entry(bytes_, record);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// Reads a whole file; the error is the system's.
std::expected<std::vector<std::uint8_t>, std::error_code> read_whole_file(const std::filesystem::path& path);

}  // namespace yeln_archive::lpq
