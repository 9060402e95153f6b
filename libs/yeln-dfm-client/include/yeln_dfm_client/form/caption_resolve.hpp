#pragma once
// The text, alignment, font colour and caption variant of a form object, read
// from its properties and from the language bundle.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "yeln_dfm/resource.hpp"
#include "yeln_dfm/types.hpp"

namespace yeln_dfm_client::form::caption_resolve {

// A string, or an unquoted word of the form file; null for any other value.
const std::string* text_of(const yeln_dfm::DfmValue& value);

// 0 left, 1 centre, 2 right. Buttons are centred unless told right.
std::uint8_t parse_text_align(const yeln_dfm::DfmObjectNode& node);

// The text a (section, index) command of the object names in the bundle.
std::optional<std::string> resolve_by_resid(const yeln_dfm::DfmObjectNode& node, std::string_view command,
                                            const yeln_dfm::DfmResourceBundle& bundle);

// Caption, Text, CaptionByResID, TextByResID: the first that gives a
// non-empty text.
std::optional<std::string> resolve_node_caption(const yeln_dfm::DfmObjectNode& node,
                                                const yeln_dfm::DfmResourceBundle& bundle);

// Depth first from the root, later siblings first; names compared upper-cased.
const yeln_dfm::DfmObjectNode* find_node_by_name(const yeln_dfm::DfmObjectNode& root, std::string_view name);

// Font.Color, a Windows colour (red in the lowest byte), as 0xAARRGGBB with
// alpha 0xFF.
std::optional<std::uint32_t> parse_text_color_rgba(const yeln_dfm::DfmObjectNode& node);

// 0 for a button, 3 for every other class.
std::uint8_t caption_variant_for_class(std::string_view class_name);

}  // namespace yeln_dfm_client::form::caption_resolve
