/*
 * Opens fonts with FreeType and answers size, advance, bitmap and metrics queries about their
 * faces. One global object holds the library and the mutex; functions ending in _locked expect the
 * caller to hold that mutex already. A Font opens its face only to check the bytes and read the
 * names, while a FontFace keeps one open together with the owner of its bytes. Callers reach a
 * face through a FaceLock and must set a size before asking for advances or bitmaps.
 */
#include "engine/text/text.hpp"

#include "ft_internal.hpp"

#include <cstdlib>
#include <limits>
#include <string>

namespace engine::text {

namespace detail {

// The object is never deleted, so a FontFace with static lifetime can still take the mutex in its
// destructor during exit.
FtGlobal& ft_global() {
    static FtGlobal* global = new FtGlobal();  // FreeType stays up until the process ends
    return *global;
}

// Initialisation is tried once; after a failure each later call returns null without trying again.
// The caller holds the mutex, which guards both fields.
FT_Library ft_library_locked(FtGlobal& g) {
    if (!g.tried) {
        g.tried = true;
        if (FT_Init_FreeType(&g.library) != 0) g.library = nullptr;
    }
    return g.library;
}

std::string ft_error_text(FT_Error error) {
    const char* s = FT_Error_String(error);
    return s ? std::string(s) : "FreeType error " + std::to_string(error);
}

}  // namespace detail

using detail::ft_global;
using detail::ft_library_locked;

namespace {

constexpr std::int32_t MAX_PIXEL_SIZE = 4096;

// The caller holds the mutex and must release the returned face with FT_Done_Face. FreeType reads
// the bytes in place, so they must outlive the face.
std::expected<FT_Face, TextError> open_face_locked(std::span<const std::uint8_t> bytes, std::uint32_t face_index) {
    FT_Library lib = ft_library_locked(ft_global());
    if (!lib) return std::unexpected(TextError(TextErrorKind::Rasteriser, "FreeType is not available"));
    if (bytes.empty()) return std::unexpected(TextError(TextErrorKind::InvalidFont, "no font bytes"));
    // FreeType takes the bits above the low 16 of a face index as a named-instance number and a
    // negative index as a query, so the index stops at 32767.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<FT_Long>::max()) ||
        face_index > static_cast<std::uint32_t>(std::numeric_limits<std::int16_t>::max()))
        return std::unexpected(TextError(TextErrorKind::InvalidFont, "font data out of range"));
    FT_Face face = nullptr;
    const FT_Error err = FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()),
                                            static_cast<FT_Long>(face_index), &face);
    if (err != 0) {
        // Tell a missing face of a good collection from bad bytes.
        FT_Face first = nullptr;
        // Face 0 is opened just for its face count; if that fails too, the bytes themselves are at
        // fault and the first error is reported.
        if (face_index > 0 &&
            FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &first) == 0) {
            const auto count = first->num_faces;
            FT_Done_Face(first);
            return std::unexpected(TextError(TextErrorKind::NoSuchFace, "the font has " + std::to_string(count) +
                                                                            " faces, no face " +
                                                                            std::to_string(face_index)));
        }
        return std::unexpected(TextError(TextErrorKind::InvalidFont, detail::ft_error_text(err)));
    }
    return face;
}

}  // namespace

std::expected<Font, TextError> Font::open(std::shared_ptr<const std::vector<std::uint8_t>> owner,
                                          std::span<const std::uint8_t> bytes, std::uint32_t face_index) {
    Font font;
    {
        std::lock_guard lock(ft_global().mutex);
        auto face = open_face_locked(bytes, face_index);
        if (!face) return std::unexpected(face.error());
        // The names belong to the face, so they are copied before it is closed; a face without a
        // name gives an empty string.
        font.family_ = (*face)->family_name ? (*face)->family_name : "";
        font.style_ = (*face)->style_name ? (*face)->style_name : "";
        FT_Done_Face(*face);
    }
    font.owner_ = std::move(owner);
    font.bytes_ = bytes;
    font.face_index_ = face_index;
    return font;
}

std::expected<Font, TextError> Font::from_bytes(std::span<const std::uint8_t> bytes, std::uint32_t face_index) {
    auto copy = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    // The span is taken before the pointer is moved. Moving a shared_ptr leaves the vector where
    // it is, so the span stays valid for as long as the owner lives.
    const std::span<const std::uint8_t> held(*copy);
    return open(std::move(copy), held, face_index);
}

std::expected<Font, TextError> Font::from_static_bytes(std::span<const std::uint8_t> bytes, std::uint32_t face_index) {
    return open(nullptr, bytes, face_index);
}

std::expected<Font, TextError> Font::embedded(std::string_view file, std::uint32_t face_index) {
    auto bytes = embedded_file(file);
    if (!bytes) return std::unexpected(TextError(TextErrorKind::InvalidFont, "no embedded font " + std::string(file)));
    return from_static_bytes(*bytes, face_index);
}

// Closing a face changes the shared library, so it needs the mutex. The members of impl_ are
// destroyed after this body, which keeps the font bytes alive until FreeType is done with them.
FontFace::~FontFace() {
    if (!impl_) return;
    std::lock_guard lock(ft_global().mutex);
    if (impl_->face) FT_Done_Face(impl_->face);
}

std::expected<std::shared_ptr<FontFace>, TextError> FontFace::open(const Font& font) {
    std::shared_ptr<FontFace> out(new FontFace());
    out->impl_ = std::make_unique<Impl>();
    // Sharing the owner lets the face outlive the Font it was opened from.
    out->impl_->owner = font.owner();
    out->impl_->bytes = font.bytes();
    std::lock_guard lock(ft_global().mutex);
    auto face = open_face_locked(out->impl_->bytes, font.face_index());
    if (!face) return std::unexpected(face.error());
    out->impl_->face = *face;
    return out;
}

// The mutex is held from here until the FaceLock is destroyed, so a size set through it cannot be
// changed by another thread between calls.
FaceLock::FaceLock(const FontFace& face) : lock_(ft_global().mutex), face_(&face) {}

bool FaceLock::set_pixel_size(std::int32_t pixel_size) {
    return detail::FaceAccess::set_pixel_size_locked(*face_, pixel_size);
}

std::int32_t FaceLock::pixel_size() const { return face_->pixel_size_; }

std::uint32_t FaceLock::glyph_index(char32_t c) const {
    return static_cast<std::uint32_t>(FT_Get_Char_Index(face_->impl_->face, static_cast<FT_ULong>(c)));
}

std::optional<std::int32_t> FaceLock::advance(std::uint32_t glyph) const {
    return detail::advance_locked(*face_->impl_, glyph);
}

// Loading a glyph overwrites the face's single glyph slot, so the pixels are copied out into a
// bitmap of their own. The result uses the size last set on the face.
std::optional<GlyphBitmap> FaceLock::render(std::uint32_t glyph) const {
    FT_Face f = face_->impl_->face;
    if (FT_Load_Glyph(f, glyph, FT_LOAD_DEFAULT) != 0) return std::nullopt;
    if (f->glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return std::nullopt;
    const FT_Bitmap& bm = f->glyph->bitmap;
    GlyphBitmap out;
    out.left = f->glyph->bitmap_left;
    out.top = f->glyph->bitmap_top;
    out.width = bm.width;
    out.rows = bm.rows;
    // FreeType counts advances in 64ths of a pixel; the shift drops the fraction, so 608 (9.5
    // pixels) becomes 9.
    out.advance = static_cast<std::int32_t>(f->glyph->advance.x >> 6);
    const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    // Only one-bit and 8-bit grey bitmaps can be turned into coverage; other pixel modes count as
    // not renderable.
    if (!mono && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return std::nullopt;
    out.coverage.assign(static_cast<std::size_t>(bm.width) * bm.rows, 0);
    const std::int64_t pitch = bm.pitch;
    for (std::uint32_t r = 0; r < bm.rows; ++r) {
        // A negative pitch stores the rows bottom first.
        const std::int64_t row = pitch >= 0 ? r : static_cast<std::int64_t>(bm.rows - 1 - r);
        const unsigned char* src = bm.buffer + row * (pitch >= 0 ? pitch : -pitch);
        for (std::uint32_t c = 0; c < bm.width; ++c) {
            // One-bit rows store the leftmost pixel in the highest bit: column 10 is bit 5 of byte
            // 1, and a set bit becomes full coverage.
            const std::uint8_t v = mono ? ((src[c / 8] >> (7 - c % 8)) & 1 ? 255 : 0) : src[c];
            out.coverage[static_cast<std::size_t>(r) * bm.width + c] = v;
        }
    }
    return out;
}

FaceMetrics FaceLock::metrics() const { return detail::metrics_locked(*face_->impl_); }

namespace detail {

// The sign is dropped, so -14 sets 14 pixels; zero and sizes above MAX_PIXEL_SIZE are refused.
// Widening to 64 bits first lets even the smallest 32-bit value be negated without overflow.
bool FaceAccess::set_pixel_size_locked(const FontFace& face, std::int32_t pixel_size) {
    const std::int64_t size = std::abs(static_cast<std::int64_t>(pixel_size));
    if (size == 0 || size > MAX_PIXEL_SIZE) return false;
    if (face.pixel_size_ == size) return true;
    // The size is in 64ths of a point, and with both resolutions zero FreeType assumes 72 dpi,
    // where a point is a pixel: 14 pixels are passed as 896. The recorded size changes only after
    // success.
    if (FT_Set_Char_Size(face.impl_->face, 0, static_cast<FT_F26Dot6>(size * 64), 0, 0) != 0) return false;
    face.pixel_size_ = static_cast<std::int32_t>(size);
    ++face.size_changes_;
    return true;
}

// The key holds the size in its upper 32 bits and the glyph in the lower, so advances cached at
// one size stay right after a change to another. A failed load is not cached and is tried again on
// the next call.
std::optional<std::int32_t> advance_locked(FontFace::Impl& impl, std::uint32_t glyph) {
    const std::uint64_t size = impl.face->size ? impl.face->size->metrics.y_ppem : 0;
    const std::uint64_t key = size << 32 | glyph;
    if (const auto it = impl.advances.find(key); it != impl.advances.end()) return it->second;
    if (FT_Load_Glyph(impl.face, glyph, FT_LOAD_DEFAULT) != 0) return std::nullopt;
    const auto advance = static_cast<std::int32_t>(impl.face->glyph->advance.x >> 6);
    impl.advances.emplace(key, advance);
    return advance;
}

// Metrics are in 64ths of a pixel too, but here the fraction is kept: 904 becomes 14.125. A face
// without a size object gives all zeros.
FaceMetrics metrics_locked(const FontFace::Impl& impl) {
    if (!impl.face->size) return {};
    const auto& m = impl.face->size->metrics;
    return FaceMetrics{static_cast<float>(m.ascender) / 64.0f, static_cast<float>(m.descender) / 64.0f,
                       static_cast<float>(m.height) / 64.0f};
}

}  // namespace detail

}  // namespace engine::text
