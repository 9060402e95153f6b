#pragma once
// Fonts, glyph atlases and text layout.
//
// A Font is parsed font bytes (shared by its copies) with a face index inside
// a collection. FontFace opens a Font with FreeType; every FreeType call of
// every face goes through one process-wide lock, taken by FaceLock, so faces
// may be used from any thread. TtFont is the outline rasteriser of last
// resort (stb_truetype) for text FreeType cannot serve. GlyphAtlas packs the
// glyphs of one face at one pixel size into a CPU image that the renderer
// uploads when it is dirty. layout_text breaks text into lines by pixel width
// and places the glyphs; measure_text gives the size alone.

#include "engine/assets/assets.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::text {

// The fonts built into the program, by file name.
std::optional<std::span<const std::uint8_t>> embedded_file(std::string_view name);
std::vector<std::string_view> embedded_file_names();

inline constexpr std::string_view TAHOMA_FILE = "tahoma.ttf";
inline constexpr std::string_view TAHOMA_BOLD_FILE = "tahomabd.ttf";
inline constexpr std::string_view NOTO_SANS_CJK_FILE = "NotoSansCJK-Regular.ttc";
// Faces of the CJK collection.
inline constexpr std::uint32_t NOTO_SANS_CJK_SC_INDEX = 2;
inline constexpr std::uint32_t NOTO_SANS_CJK_TC_INDEX = 3;

enum class TextErrorKind { InvalidFont, NoSuchFace, Rasteriser };

class TextError {
  public:
    TextError(TextErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    TextErrorKind kind() const { return kind_; }
    const std::string& message() const { return message_; }

  private:
    TextErrorKind kind_;
    std::string message_;
};

// A font asset: checked font bytes and the face they name.
class Font {
  public:
    // Copies the bytes; an error when FreeType cannot open the face.
    static std::expected<Font, TextError> from_bytes(std::span<const std::uint8_t> bytes, std::uint32_t face_index = 0);
    // Bytes that stay for the whole run (an embedded file), read in place:
    // a large collection is not copied for every face taken from it.
    static std::expected<Font, TextError> from_static_bytes(std::span<const std::uint8_t> bytes,
                                                            std::uint32_t face_index = 0);
    // One of the embedded files.
    static std::expected<Font, TextError> embedded(std::string_view file, std::uint32_t face_index = 0);

    std::span<const std::uint8_t> bytes() const { return bytes_; }
    // What keeps bytes() alive; none for static bytes. Faces opened from
    // the font share it instead of copying the bytes.
    const std::shared_ptr<const std::vector<std::uint8_t>>& owner() const { return owner_; }
    std::uint32_t face_index() const { return face_index_; }
    const std::string& family_name() const { return family_; }
    const std::string& style_name() const { return style_; }

  private:
    Font() = default;
    static std::expected<Font, TextError> open(std::shared_ptr<const std::vector<std::uint8_t>> owner,
                                               std::span<const std::uint8_t> bytes, std::uint32_t face_index);
    std::shared_ptr<const std::vector<std::uint8_t>> owner_;
    std::span<const std::uint8_t> bytes_;
    std::uint32_t face_index_ = 0;
    std::string family_;
    std::string style_;
};

// A rendered glyph: 8-bit coverage, rows top to bottom.
struct GlyphBitmap {
    std::int32_t left = 0;  // from the pen to the bitmap's left edge
    std::int32_t top = 0;   // from the baseline up to the bitmap's top row
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    std::int32_t advance = 0;  // whole pixels
    std::vector<std::uint8_t> coverage;
};

struct FaceMetrics {
    float ascender = 0;  // pixels above the baseline
    float descender = 0;  // negative below
    float line_height = 0;
};

class FontFace;
namespace detail {
struct FaceAccess;
}

// Holds the FreeType lock; every face operation takes one. The lock is
// re-entrant, so a holder may lay out or fill atlases on the same thread.
class FaceLock {
  public:
    // Sets the character size to |pixel_size| pixels when it differs from the
    // last size set; false when FreeType refuses it.
    bool set_pixel_size(std::int32_t pixel_size);
    std::int32_t pixel_size() const;
    // 0 when the face has no glyph for the character.
    std::uint32_t glyph_index(char32_t c) const;
    // Advance in whole pixels at the current size; nothing when the glyph
    // does not load.
    std::optional<std::int32_t> advance(std::uint32_t glyph) const;
    std::optional<GlyphBitmap> render(std::uint32_t glyph) const;
    FaceMetrics metrics() const;

  private:
    friend class FontFace;
    explicit FaceLock(const FontFace& face);
    std::unique_lock<std::recursive_mutex> lock_;
    const FontFace* face_;
};

// A FreeType face over a font's bytes, which it shares with the font.
class FontFace {
  public:
    static std::expected<std::shared_ptr<FontFace>, TextError> open(const Font& font);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FaceLock lock() const { return FaceLock(*this); }
    // How often the character size was actually changed (sizes are only set
    // when they differ from the last one).
    std::uint64_t size_changes() const { return size_changes_; }

    struct Impl;

  private:
    friend class FaceLock;
    friend struct detail::FaceAccess;
    FontFace() = default;
    std::unique_ptr<Impl> impl_;
    mutable std::int32_t pixel_size_ = 0;
    mutable std::uint64_t size_changes_ = 0;
};

// Per-pixel area coverage (0 to 1) over a glyph's outward-rounded pixel bounds.
struct TtCoverage {
    std::int32_t x0 = 0;  // bounds' top-left, relative to the glyph origin on the baseline
    std::int32_t y0 = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<float> coverage;
};

struct TtVerticalMetrics {
    std::int32_t ascent = 0;  // font units
    std::int32_t descent = 0;
    std::int32_t line_gap = 0;
};

// The fallback outline rasteriser over its own copy of a font's bytes.
class TtFont {
  public:
    static std::expected<std::shared_ptr<TtFont>, TextError> open(const Font& font);
    ~TtFont();
    TtFont(const TtFont&) = delete;
    TtFont& operator=(const TtFont&) = delete;

    std::uint32_t glyph_index(char32_t c) const;
    TtVerticalMetrics vertical_metrics() const;
    // pixel height / (ascent - descent)
    float scale_for_pixel_height(float pixels) const;
    std::int32_t advance(std::uint32_t glyph) const;  // font units
    std::int32_t kerning(std::uint32_t left, std::uint32_t right) const;  // font units
    // The glyph at `scale`, shifted by a sub-pixel offset in 0..1.
    TtCoverage rasterize(std::uint32_t glyph, float scale, float shift_x = 0, float shift_y = 0) const;

    struct Impl;

  private:
    TtFont() = default;
    std::unique_ptr<Impl> impl_;
};

// A glyph's place in an atlas.
struct AtlasGlyph {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;  // pixels in the atlas image
    std::int32_t left = 0, top = 0;  // bearings as in GlyphBitmap
    std::int32_t advance = 0;
};

// The glyphs of one face at one pixel size, packed in rows into an 8-bit
// alpha image that doubles in height as it fills.
class GlyphAtlas {
  public:
    GlyphAtlas(std::shared_ptr<FontFace> face, std::int32_t pixel_size, std::uint32_t width = 512);

    // The glyph, rendered and packed on first use; nothing when the face
    // cannot render it or the atlas is full.
    std::optional<AtlasGlyph> glyph(std::uint32_t glyph_index);
    std::int32_t pixel_size() const { return pixel_size_; }
    const std::shared_ptr<FontFace>& face() const { return face_; }

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::span<const std::uint8_t> alpha() const { return alpha_; }
    // The image as RGBA: white with the coverage in alpha.
    std::vector<std::uint8_t> to_rgba() const;

    bool dirty() const { return dirty_; }
    void clear_dirty() { dirty_ = false; }

    static constexpr std::uint32_t MAX_HEIGHT = 8192;

  private:
    std::shared_ptr<FontFace> face_;
    std::int32_t pixel_size_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint8_t> alpha_;
    std::map<std::uint32_t, std::optional<AtlasGlyph>> glyphs_;
    std::uint32_t shelf_x_ = 1, shelf_y_ = 1, shelf_height_ = 0;
    bool dirty_ = false;
};

// Every face and atlas of the fonts in use: one face per font asset, one
// atlas per face and pixel size, made on first use and kept. The renderer
// uploads the dirty atlases and clears their flags.
class FontAtlasSet {
  public:
    // The face of a font asset; the error of a font that does not open is
    // remembered, so it is not retried every frame. A font replaced under the
    // same id gets a new face.
    std::expected<std::shared_ptr<FontFace>, TextError> face(AssetId<Font> id, const Font& font);
    GlyphAtlas& atlas(const std::shared_ptr<FontFace>& face, std::int32_t pixel_size);
    // Forgets a font asset, with its atlases.
    void forget(AssetId<Font> id);
    // Forgets every font asset that `alive` rejects.
    template <class F>
    void retain(F&& alive) {
        std::vector<AssetId<Font>> gone;
        for (const auto& [id, entry] : faces_)
            if (!alive(id)) gone.push_back(id);
        for (const auto& id : gone) forget(id);
    }

    std::vector<GlyphAtlas*> dirty_atlases();
    std::size_t atlas_count() const { return atlases_.size(); }

  private:
    struct Entry {
        const std::uint8_t* data;  // which bytes and face the face was made from
        std::uint32_t face_index;
        std::expected<std::shared_ptr<FontFace>, TextError> face;
    };
    std::map<AssetId<Font>, Entry> faces_;
    std::map<std::pair<const FontFace*, std::int32_t>, std::unique_ptr<GlyphAtlas>> atlases_;
};

enum class TextAlign { Left, Center, Right };
enum class LineBreak { Word, Character, None };

struct LayoutOptions {
    std::int32_t pixel_size = 14;
    std::optional<float> max_width;    // pixels; none means no wrapping by width
    std::optional<float> line_height;  // pixels; none means the face's own
    TextAlign align = TextAlign::Left;
    LineBreak line_break = LineBreak::Word;
};

struct PositionedGlyph {
    std::size_t face = 0;  // index into the faces given to layout_text
    std::uint32_t glyph = 0;
    std::size_t byte_offset = 0;  // of its character in the text
    float x = 0;  // pen position on the line
    float baseline = 0;  // from the top of the block
    std::int32_t advance = 0;
};

struct LayoutLine {
    std::size_t first_glyph = 0, glyph_count = 0;
    float width = 0;
    float x = 0;  // offset that the alignment gives inside the block
};

struct TextLayout {
    std::vector<PositionedGlyph> glyphs;
    std::vector<LayoutLine> lines;
    float width = 0;   // widest line
    float height = 0;  // lines × line height
};

// Lays text out with the first of the faces that has each character (later
// faces serve as fallbacks, the CJK faces for example); a character none has
// takes the first face's missing glyph. Invalid UTF-8 is read lossily.
TextLayout layout_text(std::span<const std::shared_ptr<FontFace>> faces, std::string_view text,
                       const LayoutOptions& options);
// The size of layout_text's result; with no width limit this is the text's
// intrinsic size.
struct TextSize {
    float width = 0, height = 0;
};
TextSize measure_text(std::span<const std::shared_ptr<FontFace>> faces, std::string_view text,
                      const LayoutOptions& options);

}  // namespace engine::text
