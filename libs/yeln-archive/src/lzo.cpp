#include "yeln_archive/lzo.hpp"

#include <fmt/format.h>
#include <lzo/lzo1x.h>

#include <array>

namespace yeln_archive::lzo {
namespace {

bool lzo_ready() {
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

std::string_view kind_name(int code) {
    switch (code) {
        case LZO_E_INPUT_OVERRUN: return "InputOverrun";
        case LZO_E_OUTPUT_OVERRUN: return "OutputOverrun";
        case LZO_E_LOOKBEHIND_OVERRUN: return "LookbehindOverrun";
        case LZO_E_INPUT_NOT_CONSUMED: return "InputNotConsumed";
        default: return "Error";
    }
}

ArchiveError failure(std::string_view kind) {
    return ArchiveError(fmt::format("LZO decompression failed: {}", kind));
}

}  // namespace

std::expected<Bytes, ArchiveError> decompress_lzo(std::span<const std::uint8_t> body, std::uint32_t original_size) {
    // The safe decoder reads the first byte unchecked, and no valid stream is
    // shorter than its three-byte end marker.
    if (body.size() < 3) return std::unexpected(failure("InputOverrun"));
    if (!lzo_ready()) return std::unexpected(failure("Error"));
    // The claim sizes the output before decoding: bound it by what the stream
    // can expand to, and by the largest entry a game file holds.
    const std::uint64_t reachable = static_cast<std::uint64_t>(body.size()) * MAX_EXPANSION;
    if (original_size > reachable || original_size > MAX_ENTRY_BYTES) {
        return std::unexpected(ArchiveError(fmt::format(
            "LZO entry claims {} bytes, more than {} compressed bytes can hold.", original_size, body.size())));
    }

    // Left uninitialised: the decoder writes every byte before the buffer is
    // returned (written == original_size below), and a failed decode drops it.
    Bytes out(original_size);
    std::array<std::uint8_t, 1> empty{};  // a real pointer even for zero-size output
    unsigned char* dst = out.empty() ? empty.data() : out.data();
    lzo_uint written = original_size;
    const int code = lzo1x_decompress_safe(body.data(), static_cast<lzo_uint>(body.size()), dst, &written, nullptr);
    if (code != LZO_E_OK) return std::unexpected(failure(kind_name(code)));
    // liblzo2 ends the stream at any distance-0 long match; only the exact
    // end marker is a well-formed end.
    if (body[body.size() - 3] != 0x11 || body[body.size() - 2] != 0 || body[body.size() - 1] != 0) {
        return std::unexpected(failure("Error"));
    }
    if (written != original_size) {
        return std::unexpected(
            ArchiveError(fmt::format("LZO decompression wrote {} bytes, expected {}.", written, original_size)));
    }
    return out;
}

}  // namespace yeln_archive::lzo
