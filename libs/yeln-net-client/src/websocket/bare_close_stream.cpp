/*
 * Follows the boundaries of outgoing websocket frames and recognises close frames that carry a
 * payload. consume reads each header, then counts off its payload, keeping its place between calls
 * so that a frame may be split at any byte. bare_close_frame keeps no state and takes its first
 * byte as a frame start, so callers check at_frame_start first.
 */
#include "websocket/bare_close_stream.hpp"

#include <algorithm>

namespace yeln_net_client::websocket {

namespace {

constexpr std::uint8_t OPCODE_CLOSE = 0x8;
constexpr std::uint8_t MASK_BIT = 0x80;

// The header's length once its first two bytes are known.
std::size_t header_size(std::uint8_t second) {
    const std::uint8_t len7 = second & 0x7F;
    const std::size_t extended = len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
    return 2 + extended + ((second & MASK_BIT) != 0 ? 4 : 0);
}

std::uint64_t payload_size(std::span<const std::uint8_t> header) {
    const std::uint8_t len7 = header[1] & 0x7F;
    if (len7 < 126) return len7;
    const std::size_t bytes = len7 == 126 ? 2 : 8;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < bytes; ++i) n = (n << 8) | header[2 + i];
    return n;
}

}  // namespace

void OutgoingFrames::consume(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        if (payload_left_ > 0) {
            const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(payload_left_, bytes.size()));
            payload_left_ -= skip;
            bytes = bytes.subspan(skip);
            continue;
        }
        // The length is unknown until two bytes are in. A second byte of 0xFE (masked, length code
        // 126) then gives 2 + 2 + 4 = 8 header bytes.
        const std::size_t need = have_ < 2 ? 2 : header_size(header_[1]);
        const std::size_t take = std::min(need - have_, bytes.size());
        std::copy_n(bytes.begin(), take, header_.begin() + static_cast<std::ptrdiff_t>(have_));
        have_ += take;
        bytes = bytes.subspan(take);
        if (have_ < 2 || have_ < header_size(header_[1])) continue;
        payload_left_ = payload_size(std::span<const std::uint8_t>(header_.data(), have_));
        have_ = 0;
    }
}

std::optional<BareClose> bare_close_frame(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 || (bytes[0] & 0x0F) != OPCODE_CLOSE || (bytes[1] & MASK_BIT) == 0) return std::nullopt;
    const std::size_t payload = bytes[1] & 0x7F;
    // A control frame's payload is at most 125 bytes; none means it is bare already.
    if (payload == 0 || payload > 125 || bytes.size() < 6 + payload) return std::nullopt;
    BareClose out;
    out.frame_size = 6 + payload;
    // The length becomes 0 but the mask bit and the four mask bytes stay, since the protocol
    // requires client frames to be masked.
    out.bare = {bytes[0], MASK_BIT, bytes[2], bytes[3], bytes[4], bytes[5]};
    return out;
}

}  // namespace yeln_net_client::websocket
