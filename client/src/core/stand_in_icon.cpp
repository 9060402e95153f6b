/*
 * Paints a replacement icon in memory and picks a caption letter from a name. The pixels are
 * computed from the side length alone, turned into an image and stored through a handle that later
 * calls of the same size reuse.
 */
#include "core/stand_in_icon.hpp"

#include <cstdlib>

#include "yeln_dfm_client/skin/atlas_cache.hpp"

namespace yeln_client::stand_in_icon {

namespace {

constexpr std::uint8_t FRAME[4]{200, 196, 176, 255};
constexpr std::uint8_t FILL[4]{40, 42, 52, 255};
constexpr std::uint32_t FRAME_WIDTH = 2;

}  // namespace

std::vector<std::uint8_t> stand_in_pixels(std::uint32_t side) {
    std::vector<std::uint8_t> out(std::size_t{side} * side * 4);
    // For a side of 32 the centre is 16 and the radius 6, so the diamond's middle row runs from x
    // = 10 to 22.
    const std::int64_t centre = side / 2;
    const std::int64_t radius = side / 5;
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            // Adding the width on the left avoids `side - FRAME_WIDTH`, which would wrap for a
            // side below 2.
            const bool frame = x < FRAME_WIDTH || y < FRAME_WIDTH || x + FRAME_WIDTH >= side || y + FRAME_WIDTH >= side;
            // The coordinates are widened to signed values because the difference is negative left
            // of and above the centre.
            const bool mark = std::llabs(std::int64_t{x} - centre) + std::llabs(std::int64_t{y} - centre) <= radius;
            const std::uint8_t* colour = frame || mark ? FRAME : FILL;
            std::copy_n(colour, 4, out.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * side + x) * 4));
        }
    return out;
}

std::string first_letter(std::string_view name) {
    if (name.empty()) return {};
    const auto lead = static_cast<unsigned char>(name[0]);
    std::size_t length = 0;
    // The lead byte gives the length of the sequence. A continuation byte or an invalid lead
    // leaves it at 0, which is refused below together with a name cut off inside its first
    // character.
    if (lead < 0x80) length = 1;
    else if ((lead & 0xE0) == 0xC0) length = 2;
    else if ((lead & 0xF0) == 0xE0) length = 3;
    else if ((lead & 0xF8) == 0xF0) length = 4;
    if (length == 0 || length > name.size()) return {};
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) return {};
    std::string out(name.substr(0, length));
    if (length == 1 && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    // A name that starts with a space or control character gives no letter.
    if (length == 1 && static_cast<unsigned char>(out[0]) <= ' ') return {};
    return out;
}

engine::Handle<engine::Image> StandInIcon::get(engine::Assets<engine::Image>& images, std::uint32_t side) {
    // The image is looked up again because the store may no longer hold it. Only the latest size
    // is kept, so a different side builds a new picture and replaces the handle.
    if (handle_ && side_ == side && images.get(handle_->id())) return *handle_;
    handle_ = images.add(yeln_dfm_client::skin::atlas_cache::build_rgba_image(side, side, stand_in_pixels(side)));
    side_ = side;
    return *handle_;
}

}  // namespace yeln_client::stand_in_icon
