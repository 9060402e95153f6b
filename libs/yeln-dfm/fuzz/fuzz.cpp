// Form files, skin set text and language files from hostile bytes: no crash,
// no hang, and the indexed language-file walk agrees with the plain one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/text.hpp"
#include "yeln_dfm/form_placement.hpp"
#include "yeln_dfm/parser.hpp"
#include "yeln_dfm/resource.hpp"
#include "yeln_dfm/skin_config.hpp"

namespace {

std::size_t walk(const yeln_dfm::DfmObjectNode& node, std::size_t depth) {
    if (depth > yeln_dfm::MAX_OBJECT_DEPTH) __builtin_trap();
    std::size_t n = 1;
    for (const auto& child : node.children) n += walk(child, depth + 1);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    const std::string text = yeln_dfm::decode_dfm_text(bytes);
    if (!engine::text::is_valid_utf8(text)) __builtin_trap();
    if (auto doc = yeln_dfm::parse_dfm_document("INTERFACE\\FUZZ.DFM", text)) {
        walk(doc->root, 1);
        (void)yeln_dfm::DfmFormPlacement::from_node(doc->root);
    }
    for (const auto& [key, rects] : yeln_dfm::parse_skin_config_text(text)) {
        if (rects.size() != 9) __builtin_trap();
    }

    const std::string language = yeln_dfm::decode_language_file(bytes);
    const auto sections = yeln_dfm::parse_language_xml(language);
    // Above this size a tag could pass the length bound of the fast walk.
    if (language.size() <= 512) {
        const auto reference = yeln_dfm::detail::parse_language_xml_plain(language);
        if (sections.has_value() != reference.has_value()) __builtin_trap();
        if (sections && *sections != *reference) __builtin_trap();
    }
    return 0;
}
