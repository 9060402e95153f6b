/*
 * Reads a parsed node's properties and works out what its caption needs: text, alignment, colour
 * and variant. Caption text is looked up in the literal properties first and then, through the
 * resource bundle, in the commands that name a section and an index. Nothing here keeps state or
 * changes a node, so the functions can be called in whatever order suits.
 */
#include "yeln_dfm_client/form/caption_resolve.hpp"

#include <vector>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"

namespace yeln_dfm_client::form::caption_resolve {

// A string value wins over a raw one, and a value that is neither gives null. The pointer refers
// to storage inside the value, so it must not outlive it.
const std::string* text_of(const yeln_dfm::DfmValue& value) {
    if (const auto* s = value.as_string()) return s;
    return value.as_raw();
}

namespace {

// Empty text counts as missing, so the caller's chain of fallbacks goes on instead of stopping at
// a blank caption.
std::optional<std::string> non_empty(std::optional<std::string_view> text) {
    if (!text || text->empty()) return std::nullopt;
    return std::string(*text);
}

}  // namespace

std::uint8_t parse_text_align(const yeln_dfm::DfmObjectNode& node) {
    std::string alignment;
    if (const auto* value = node.get_property("Alignment")) {
        if (const auto* text = text_of(*value)) alignment = engine::text::ascii_lower(*text);
    }
    // Matches part of the lowercased word, so taCenter gives 1 and taRightJustify gives 2. With
    // neither word present the class decides.
    if (alignment.find("center") != std::string::npos) return 1;
    if (alignment.find("right") != std::string::npos) return 2;
    return engine::text::ascii_iequals(node.class_name, "GUIButton") ? 1 : 0;
}

std::optional<std::string> resolve_by_resid(const yeln_dfm::DfmObjectNode& node, std::string_view command,
                                            const yeln_dfm::DfmResourceBundle& bundle) {
    const auto* found = node.get_command(command);
    // The first argument is the section and the second the index; further ones are ignored.
    if (found == nullptr || found->arguments.size() < 2) return std::nullopt;
    const auto* section = text_of(found->arguments[0]);
    const auto* index = found->arguments[1].as_number();
    if (section == nullptr || index == nullptr) return std::nullopt;
    const auto text = bundle.resolve(*section, engine::saturating_cast<std::uint32_t>(*index));
    if (!text) return std::nullopt;
    return std::string(*text);
}

std::optional<std::string> resolve_node_caption(const yeln_dfm::DfmObjectNode& node,
                                                const yeln_dfm::DfmResourceBundle& bundle) {
    if (auto caption = non_empty(node.get_string_property("Caption"))) return caption;
    if (auto text = non_empty(node.get_string_property("Text"))) return text;
    // Only reached when both literal properties are missing or empty. A command that resolves to
    // empty text is passed over too, so TextByResID still gets its turn.
    for (const std::string_view command : {"CaptionByResID", "TextByResID"}) {
        auto resolved = resolve_by_resid(node, command, bundle);
        if (resolved && !resolved->empty()) return resolved;
    }
    return std::nullopt;
}

// Depth-first with its own stack, the root included. Children are pushed in order and popped from
// the end, so of two siblings with the same name the later one is found.
const yeln_dfm::DfmObjectNode* find_node_by_name(const yeln_dfm::DfmObjectNode& root, std::string_view name) {
    const std::string wanted = engine::text::ascii_upper(name);
    std::vector<const yeln_dfm::DfmObjectNode*> stack{&root};
    while (!stack.empty()) {
        const auto* node = stack.back();
        stack.pop_back();
        if (engine::text::ascii_upper(node->name) == wanted) return node;
        for (const auto& child : node->children) stack.push_back(&child);
    }
    return nullptr;
}

std::optional<std::uint32_t> parse_text_color_rgba(const yeln_dfm::DfmObjectNode& node) {
    const auto number = node.get_numeric_property("Font.Color");
    if (!number) return std::nullopt;
    // The lowest byte is red and the third is blue, while the result has alpha on top and blue
    // lowest: 0x010203 becomes 0xFF030201.
    const auto windows = engine::saturating_cast<std::uint32_t>(*number);
    const std::uint32_t red = windows & 0xFF;
    const std::uint32_t green = (windows >> 8) & 0xFF;
    const std::uint32_t blue = (windows >> 16) & 0xFF;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

std::uint8_t caption_variant_for_class(std::string_view class_name) {
    return engine::text::ascii_iequals(class_name, "GUIButton") ? 0 : 3;
}

}  // namespace yeln_dfm_client::form::caption_resolve
