/*
 * Decodes bytes by their byte-order mark, or else by the caller's encoding, and strips leading
 * U+FEFF characters in a loop, so repeated ones go too.
 */
#include "yeln_dfm/text.hpp"


#include "engine/core/text.hpp"

namespace yeln_dfm::text {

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
