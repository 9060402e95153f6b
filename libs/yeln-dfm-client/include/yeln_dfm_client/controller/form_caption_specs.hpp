#pragma once
// Built-in caption knowledge the legacy forms lack: which control of which
// form shows which (section, index) of the language bundle, with the English
// text to show when the bundle has none. Three lookups, all keyed by the
// upper-case form file name compared byte for byte: by control name, by
// (component id, tag), and by component id alone.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "yeln_dfm/resource.hpp"

namespace yeln_dfm_client::controller::form_caption_specs {

// Packed RGBA, red in the lowest byte.
inline constexpr std::uint32_t CAPTION_WHITE = 0xFFFFFFFFu;
inline constexpr std::uint32_t LOGIN_LABEL_COLOR = 0xFFBAEDFEu;
inline constexpr std::uint32_t CLASS_TREE_COLOR = 0xFF8BECFFu;

// Caption variants these tables use.
inline constexpr std::uint8_t VARIANT_BUTTON = 0;
inline constexpr std::uint8_t VARIANT_LABEL = 3;

struct PendingCaption {
    std::string text;
    std::string_view control;  // as the table writes it; callers compare upper-cased
    std::uint32_t color = CAPTION_WHITE;
    std::uint8_t variant = VARIANT_BUTTON;
    bool operator==(const PendingCaption&) const = default;
};

struct KeyedCaption {
    std::string text;
    std::uint32_t color = CAPTION_WHITE;
    std::uint8_t variant = VARIANT_BUTTON;
    bool operator==(const KeyedCaption&) const = default;
};

struct ComponentTagHash {
    std::size_t operator()(const std::pair<std::uint32_t, std::uint32_t>& key) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{key.first} << 32) | key.second);
    }
};
using ComponentTagCaptions =
    std::unordered_map<std::pair<std::uint32_t, std::uint32_t>, KeyedCaption, ComponentTagHash>;
using ComponentCaptions = std::unordered_map<std::uint32_t, KeyedCaption>;

// The bundle's text for (section, index), even an empty one; else `builtin`.
std::string res(const yeln_dfm::DfmResourceBundle& bundle, std::string_view section, std::uint32_t index,
                std::string_view builtin);

// The control-name captions of a form, in table order; rows whose text comes
// out empty add nothing.
std::vector<PendingCaption> collect_captions(std::string_view form_name, const yeln_dfm::DfmResourceBundle& bundle);

// Keyed by (component id, tag). Fixed rows are always present, even empty
// (an empty caption clears the control's text); looked-up rows only with a
// non-empty text; bundle-only rows only when the bundle has a non-empty text.
ComponentTagCaptions collect_comp_tag_captions(std::string_view form_name, const yeln_dfm::DfmResourceBundle& bundle);

// Keyed by component id (FORMMAIL.DFM only); every row is present.
ComponentCaptions collect_component_captions(std::string_view form_name, const yeln_dfm::DfmResourceBundle& bundle);

}  // namespace yeln_dfm_client::controller::form_caption_specs
