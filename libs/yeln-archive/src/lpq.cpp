/*
 * Loads a payload file whole into memory and cuts single entries out of it by the offset and sizes
 * of an index record. Opening fails with a system error code, extraction with an archive error.
 */
#include "yeln_archive/lpq.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <fstream>

#include "yeln_archive/lzo.hpp"

namespace yeln_archive::lpq {

std::expected<Bytes, ArchiveError> extract_payload_entry(std::span<const std::uint8_t> payload,
                                                       const bhl::ArchiveFileRecord& record) {
    // Added in 64 bits, so that a large offset plus size cannot wrap round to a small end and pass
    // the check.
    const std::uint64_t end = std::uint64_t{record.offset} + record.stored_size;
    if (end > payload.size()) {
        return std::unexpected(ArchiveError(fmt::format("entry {} slice [{}, {}) exceeds LPQ size {}.",
                                                        record.entry_index, record.offset, end, payload.size())));
    }
    const auto body = payload.subspan(record.offset, record.stored_size);
    // Equal sizes mark a body stored raw; with any other pair of sizes it is LZO data.
    if (record.stored_size == record.original_size) return Bytes(body.begin(), body.end());
    return lzo::decompress_lzo(body, record.original_size);
}

std::expected<std::vector<std::uint8_t>, std::error_code> read_whole_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::unexpected(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
    }
    // Cleared so that io_error cannot pick up a stale value; if errno stays 0, it reports a plain
    // io_error instead.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    const auto io_error = [] {
        return errno != 0 ? std::error_code(errno, std::generic_category()) : std::make_error_code(std::errc::io_error);
    };
    if (!in) return std::unexpected(io_error());
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return std::unexpected(io_error());
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::unexpected(io_error());
    return bytes;
}

std::expected<LpqPayload, std::error_code> LpqPayload::open(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    return LpqPayload(std::move(*bytes));
}

}  // namespace yeln_archive::lpq
