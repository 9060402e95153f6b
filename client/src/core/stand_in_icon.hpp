#pragma once
// The picture an item or skill is drawn with when the game archives lack its
// icon: a framed slot with a mark in the middle. What the server sent keeps
// its slot, so it can still be hovered, used, moved and dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/assets.hpp"
#include "engine/render/image.hpp"

namespace yeln_client::stand_in_icon {

// RGBA8 pixels, side x side: a light two-pixel frame around a dark fill with a
// light diamond in the centre. Fully opaque, so it never reads as an empty slot.
std::vector<std::uint8_t> stand_in_pixels(std::uint32_t side);

// The first character of a display name (a whole UTF-8 sequence), ASCII letters
// upper-cased; empty when the name is empty or starts with a broken sequence.
std::string first_letter(std::string_view name);

// One picture per image store and size, made on first use and kept.
class StandInIcon {
  public:
    engine::Handle<engine::Image> get(engine::Assets<engine::Image>& images, std::uint32_t side);

  private:
    std::optional<engine::Handle<engine::Image>> handle_;
    std::uint32_t side_ = 0;
};

}  // namespace yeln_client::stand_in_icon
