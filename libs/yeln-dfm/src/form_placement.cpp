/*
 * Turns a form node's size, position and AnchorKind properties into a placement on the reference
 * screen. Numbers are read with fallbacks and rounded first, then the anchor words decide,
 * separately for each axis, how Left and Top are understood. The size must be known before the
 * position, because centring and far-edge anchoring both subtract it.
 */
#include "yeln_dfm/form_placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace yeln_dfm {
inline namespace form_placement {

namespace {

// Rounded half away from zero; numbers beyond float range become infinite
// rather than overflowing the conversion.
float rounded(double v) {
    const double r = std::round(v);
    if (r > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (r < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(r);
}

float number_or(const DfmObjectNode& node, std::string_view name, float fallback) {
    const DfmValue* v = node.get_property(name);
    if (v == nullptr || v->as_number() == nullptr) return fallback;
    return rounded(*v->as_number());
}

// Keeps sizes at 1 or more: a missing, zero or negative value becomes 1. NaN needs its own test
// because it compares false with 1.
float size_of(const DfmObjectNode& node, std::string_view name) {
    const float v = number_or(node, name, 1.0f);
    return (std::isnan(v) || v < 1.0f) ? 1.0f : v;
}

// Splits the text at every non-letter and lower-cases the pieces, so "[akRight, akBottom]" gives
// akright and akbottom. Quoted and bare values are both accepted; another kind of value gives no
// words.
std::vector<std::string> anchor_words(const DfmObjectNode& node) {
    std::vector<std::string> words;
    const DfmValue* v = node.get_property("AnchorKind");
    if (v == nullptr) return words;
    const std::string* text = v->as_string() != nullptr ? v->as_string() : v->as_raw();
    if (text == nullptr) return words;
    std::string word;
    for (char c : *text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            word.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

}  // namespace

DfmFormPlacement DfmFormPlacement::from_node(const DfmObjectNode& node) {
    DfmFormPlacement p;
    p.width = size_of(node, "Width");
    p.height = size_of(node, "Height");
    const float left = number_or(node, "Left", 0.0f);
    const float top = number_or(node, "Top", 0.0f);

    const auto words = anchor_words(node);
    const auto has = [&](std::string_view w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    p.center_horizontal = has("akcenter") || has("akhorizontal");
    p.center_vertical = has("akcenter") || has("akvertical");
    p.anchor_right = has("akright");
    p.anchor_bottom = has("akbottom");

    // Centring wins over the right anchor when both are present.
    if (p.center_horizontal) {
        // Left is an offset from the screen edge here; the result is relative to the centred
        // position, so a form stored exactly at the centre gets 0.
        p.left = left - std::round((REFERENCE_WIDTH - p.width) * 0.5f);
    } else if (p.anchor_right) {
        // Left counts as the gap to the right edge, and the result is held at 0 so that a wide
        // form does not start off-screen to the left.
        p.left = std::max(REFERENCE_WIDTH - left - p.width, 0.0f);
    } else {
        p.left = left;
    }
    if (p.center_vertical) {
        p.top = top - std::round((REFERENCE_HEIGHT - p.height) * 0.5f);
    } else if (p.anchor_bottom) {
        p.top = std::max(REFERENCE_HEIGHT - top - p.height, 0.0f);
    } else {
        p.top = top;
    }
    return p;
}

}  // namespace form_placement
}  // namespace yeln_dfm
