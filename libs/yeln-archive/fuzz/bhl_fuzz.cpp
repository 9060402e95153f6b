// Index parsing and payload extraction over arbitrary bytes; the same bytes
// serve as the payload so record slices land in and out of range.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_archive/bhl.hpp>
#include <yeln_archive/lpq.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto index = yeln_archive::bhl::parse_external_bhl("fuzz.bhl", bytes);
    if (!index) return 0;
    std::size_t tried = 0;
    for (const auto& record : index->records) {
        if (++tried > 64) break;
        // Compressed bodies may claim up to 4 GiB; keep the fuzzer's memory small.
        if (record.stored_size != record.original_size && record.original_size > (1u << 20)) continue;
        (void)yeln_archive::lpq::extract_payload_entry(bytes, record);
    }
    return 0;
}
