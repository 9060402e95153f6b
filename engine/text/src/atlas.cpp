/*
 * Packs rendered glyphs into growing alpha images and keeps the faces and images of the fonts in
 * use. A glyph request looks in the atlas's map first, then renders under the face's lock, finds
 * room on the current shelf and marks the image dirty. The set keys its atlases by face address
 * and pixel size, so dropping a font must drop the atlases of its face as well.
 */
#include "engine/text/text.hpp"

#include <algorithm>

namespace engine::text {

GlyphAtlas::GlyphAtlas(std::shared_ptr<FontFace> face, std::int32_t pixel_size, std::uint32_t width)
    : face_(std::move(face)),
      pixel_size_(pixel_size),
      width_(std::clamp<std::uint32_t>(width, 16, 8192)),
      height_(std::clamp<std::uint32_t>(width_ / 4, 16, MAX_HEIGHT)),
      alpha_(static_cast<std::size_t>(width_) * height_, 0) {}

std::optional<AtlasGlyph> GlyphAtlas::glyph(std::uint32_t glyph_index) {
    if (const auto it = glyphs_.find(glyph_index); it != glyphs_.end()) return it->second;
    std::optional<GlyphBitmap> bitmap;
    if (face_) {
        auto lock = face_->lock();
        if (lock.set_pixel_size(pixel_size_)) bitmap = lock.render(glyph_index);
    }
    // A glyph the face cannot render is remembered as missing.
    if (!bitmap) return glyphs_[glyph_index] = std::nullopt;

    // One pixel of padding keeps neighbours from bleeding into each other
    // under linear filtering.
    const std::uint64_t w = bitmap->width, h = bitmap->rows;
    // The border takes a pixel on each side, so a 512-wide atlas accepts glyphs up to 510 wide.
    if (w + 2 > width_ || h + 2 > MAX_HEIGHT) return glyphs_[glyph_index] = std::nullopt;
    // Shelves are never revisited: the next one starts below the tallest glyph of this one, plus a
    // pixel of padding.
    if (shelf_x_ + w + 1 > width_) {
        shelf_y_ += shelf_height_ + 1;
        shelf_x_ = 1;
        shelf_height_ = 0;
    }
    // Only the height grows, so row offsets and the places already handed out stay valid. A
    // 512-wide atlas starts at 128 rows and doubles to 256, 512 and on up to MAX_HEIGHT.
    while (static_cast<std::uint64_t>(shelf_y_) + h + 1 > height_) {
        if (height_ >= MAX_HEIGHT) return std::nullopt;  // full: try again after nothing, keep no entry
        height_ = std::min<std::uint32_t>(height_ * 2, MAX_HEIGHT);
        alpha_.resize(static_cast<std::size_t>(width_) * height_, 0);
    }
    AtlasGlyph g{shelf_x_, shelf_y_, bitmap->width, bitmap->rows, bitmap->left, bitmap->top, bitmap->advance};
    for (std::uint32_t r = 0; r < bitmap->rows; ++r)
        std::copy_n(bitmap->coverage.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(r) * w), w,
                    alpha_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(g.y + r) * width_ + g.x));
    shelf_x_ += bitmap->width + 1;
    shelf_height_ = std::max(shelf_height_, bitmap->rows);
    dirty_ = true;
    return glyphs_[glyph_index] = g;
}

std::expected<std::shared_ptr<FontFace>, TextError> FontAtlasSet::face(AssetId<Font> id, const Font& font) {
    if (const auto it = faces_.find(id); it != faces_.end()) {
        if (it->second.data == font.bytes().data() && it->second.face_index == font.face_index())
            return it->second.face;
        // The id now names other bytes or another face index, so the old face and its atlases go
        // before a new face is opened.
        forget(id);
    }
    return faces_.emplace(id, Entry{font.bytes().data(), font.face_index(), FontFace::open(font)}).first->second.face;
}

GlyphAtlas& FontAtlasSet::atlas(const std::shared_ptr<FontFace>& face, std::int32_t pixel_size) {
    // The atlas shares ownership of its face, so the address in the key cannot be reused by
    // another face while the entry exists.
    auto& slot = atlases_[{face.get(), pixel_size}];
    if (!slot) slot = std::make_unique<GlyphAtlas>(face, pixel_size);
    return *slot;
}

// Destroys the atlases, so references from atlas() and pointers from dirty_atlases() for this font
// end here.
void FontAtlasSet::forget(AssetId<Font> id) {
    const auto it = faces_.find(id);
    if (it == faces_.end()) return;
    if (it->second.face) {
        const FontFace* face = it->second.face->get();
        std::erase_if(atlases_, [face](const auto& entry) { return entry.first.first == face; });
    }
    faces_.erase(it);
}

std::vector<GlyphAtlas*> FontAtlasSet::dirty_atlases() {
    std::vector<GlyphAtlas*> out;
    for (auto& [key, atlas] : atlases_)
        if (atlas->dirty()) out.push_back(atlas.get());
    return out;
}

std::vector<std::uint8_t> GlyphAtlas::to_rgba() const {
    std::vector<std::uint8_t> out(alpha_.size() * 4, 255);
    for (std::size_t i = 0; i < alpha_.size(); ++i) out[i * 4 + 3] = alpha_[i];
    return out;
}

}  // namespace engine::text
