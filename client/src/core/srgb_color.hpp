#pragma once
// sRGB and linear colour channels. Legacy colours are authored in sRGB while
// the materials keep linear values; channels above 1 (brightened tints)
// follow the same curve. Alpha is never converted.

#include <cmath>

#include <glm/glm.hpp>

namespace yeln_client::srgb_color {

inline float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
inline float linear_to_srgb(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
inline glm::vec4 srgb_to_linear(glm::vec4 c) {
    return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b), c.a};
}
inline glm::vec4 linear_to_srgb(glm::vec4 c) {
    return {linear_to_srgb(c.r), linear_to_srgb(c.g), linear_to_srgb(c.b), c.a};
}

}  // namespace yeln_client::srgb_color
