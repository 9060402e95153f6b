#include "yeln_dfm/text.hpp"

#include <cstring>

#include "engine/core/text.hpp"

namespace yeln_dfm::text {

namespace {
bool ascii_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

std::string_view trim_start(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            if (!ascii_space(c)) break;
            ++pos;
            continue;
        }
        std::size_t next = pos;
        const auto cp = engine::text::decode_utf8(text, next);
        if (!cp || !engine::text::is_unicode_whitespace(*cp)) break;
        pos = next;
    }
    return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        const auto c = static_cast<unsigned char>(text[end - 1]);
        if (c < 0x80) {
            if (!ascii_space(c)) break;
            --end;
            continue;
        }
        // Back up to the lead byte of the last sequence (at most four bytes).
        std::size_t start = end - 1;
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t next = start;
        const auto cp = engine::text::decode_utf8(text, next);
        if (!cp || next != end || !engine::text::is_unicode_whitespace(*cp)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

bool is_valid_utf8(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (pos + 8 <= text.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + pos, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                pos += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
        } else if (!engine::text::decode_utf8(text, pos)) {
            return false;
        }
    }
    return true;
}

std::string_view strip_leading_feff(std::string_view text) {
    constexpr std::string_view feff = "\xEF\xBB\xBF";
    while (text.starts_with(feff)) text.remove_prefix(feff.size());
    return text;
}

std::string decode_by_bom(std::span<const std::uint8_t> bytes, engine::unicode::Encoding fallback) {
    std::size_t bom = 0;
    const auto encoding = engine::unicode::detect_bom(bytes, fallback, &bom);
    return engine::unicode::decode_lossy(bytes.subspan(bom), encoding);
}

}  // namespace yeln_dfm::text
