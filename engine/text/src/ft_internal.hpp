#pragma once
// FreeType details shared by the faces, the atlas and the layout.

#include "engine/text/text.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

namespace engine::text {

struct FontFace::Impl {
    // The face reads its bytes for as long as it lives: it shares the font's.
    std::shared_ptr<const std::vector<std::uint8_t>> owner;
    std::span<const std::uint8_t> bytes;
    FT_Face face = nullptr;
    // Advances by (pixel size, glyph): loading a glyph is the cost of layout.
    std::unordered_map<std::uint64_t, std::int32_t> advances;
};

namespace detail {

// The one lock around the FreeType library and every face.
struct FtGlobal {
    std::recursive_mutex mutex;
    FT_Library library = nullptr;
    bool tried = false;
};

FtGlobal& ft_global();
FT_Library ft_library_locked(FtGlobal& g);
std::string ft_error_text(FT_Error error);

// These expect ft_global().mutex to be held.
struct FaceAccess {
    static FontFace::Impl& impl(const FontFace& face) { return *face.impl_; }
    static bool set_pixel_size_locked(const FontFace& face, std::int32_t pixel_size);
};
std::optional<std::int32_t> advance_locked(FontFace::Impl& impl, std::uint32_t glyph);
FaceMetrics metrics_locked(const FontFace::Impl& impl);

}  // namespace detail

}  // namespace engine::text
