#pragma once
// Caption fonts and the caption rasteriser of the legacy forms. Captions are
// drawn with the embedded Tahoma (or a Noto Sans CJK face when the text holds
// a CJK character) through FreeType; a text the face cannot serve is drawn
// with the outline rasteriser and a fallback font. Line breaking counts
// characters, not pixels.

#include "yeln_dfm_client/widget/caption.hpp"

#include "engine/render/image.hpp"
#include "engine/text/text.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yeln_dfm_client::tahoma_font {

using widget::DfmCaption;
using widget::DfmCaptionColorSpan;

// ---- text ------------------------------------------------------------------

// True at the first character of the CJK ranges (radicals and punctuation,
// Bopomofo, the unified and compatibility ideographs, full-width forms); kana
// and Hangul are not CJK here.
bool contains_cjk_text(std::string_view text);
bool is_cjk_char(char32_t c);
// The Unicode White_Space set.
bool is_caption_whitespace(char32_t c);

std::u32string decode_utf8(std::string_view text);  // invalid bytes become U+FFFD
std::string encode_utf8(std::u32string_view text);

// One line with single spaces between the pieces.
std::string collapse_caption_whitespace(std::string_view text);
std::u32string collapse_caption_whitespace(std::u32string_view text);
// Lines of at most `budget` characters (long words are cut); never empty.
std::vector<std::string> wrap_text(std::string_view text, std::size_t budget);
std::vector<std::u32string> wrap_text(std::u32string_view text, std::size_t budget);

// ---- fonts -----------------------------------------------------------------

inline constexpr std::uint8_t FACE_KEY_CJK_SC = 0;
inline constexpr std::uint8_t FACE_KEY_CJK_TC = 1;
inline constexpr std::uint8_t FACE_KEY_TAHOMA = 2;
inline constexpr std::uint8_t LANGUAGE_TRADITIONAL_CHINESE = 5;

// A FreeType face shared by every size of its script; `pixel_size` is the size
// last set, so an unchanged size needs no lock.
struct FtCachedFace {
    std::shared_ptr<engine::text::FontFace> face;
    std::int32_t pixel_size = 0;
};

// System font files tried, in order, when the embedded Tahoma does not parse
// for the outline rasteriser (bold first for size classes 3 and 4).
std::vector<std::string> system_font_candidates(std::uint8_t size_class);

class DfmTahomaFonts {
  public:
    std::uint8_t face_key_for_text(std::string_view text) const;
    // The face for the text with its size set to |pixel_size|; nothing when
    // it cannot be created or sized (tried again on the next call).
    FtCachedFace* ft_face_for_text(std::int32_t pixel_size, std::string_view text);
    // The fallback font; a font that could not be made is remembered as none.
    std::shared_ptr<const engine::text::TtFont> tt_fallback_for_text(std::uint8_t size_class, std::string_view text);

    // UI language index: 0 English … 5 Traditional Chinese, 6 Simplified Chinese, 7 Russian, 8 Thai.
    std::uint8_t language = 0;

  private:
    std::map<std::uint8_t, FtCachedFace> ft_faces_;
    std::map<std::uint8_t, std::shared_ptr<const engine::text::TtFont>> tt_fallbacks_;
    std::map<std::pair<std::uint8_t, bool>, std::shared_ptr<const engine::text::TtFont>> tt_cjk_fallbacks_;
};

// ---- rasteriser ------------------------------------------------------------

struct CaptionMetrics {
    std::uint8_t size_class = 1;
    std::int32_t ft_pixel_size = 14;
    float fallback_pixel_size = 14;
    float nominal_size = 14;  // for shortening
    float coverage_threshold = 0.4f;
};

std::uint8_t caption_size_class(const DfmCaption& style);
CaptionMetrics caption_metrics(const DfmCaption& style);

// The lines a caption is drawn as at W × H, on the FreeType path or the
// fallback path (which may wrap the small outlined variant).
std::vector<std::u32string> caption_lines(std::u32string_view text, const DfmCaption& style, std::uint32_t width,
                                          std::uint32_t height, bool fallback_path);

// Shortens a one-line button caption with "..." until it fits the width less 24.
std::u32string ellipsize_button_caption(DfmTahomaFonts& fonts, std::u32string_view text, const DfmCaption& style,
                                        std::uint32_t width);

engine::Image render_caption_image_with_color_spans(DfmTahomaFonts& fonts, std::string_view text,
                                                    const DfmCaption& style, std::uint32_t width,
                                                    std::uint32_t height, std::span<const DfmCaptionColorSpan> spans);
engine::Image render_caption_image(DfmTahomaFonts& fonts, std::string_view text, const DfmCaption& style,
                                   std::uint32_t width, std::uint32_t height);

// The caption's pixels alone (W × H RGBA); what the two above wrap in an image.
std::vector<std::uint8_t> rasterise_caption(DfmTahomaFonts& fonts, std::string_view text, const DfmCaption& style,
                                            std::uint32_t width, std::uint32_t height,
                                            std::span<const DfmCaptionColorSpan> spans);

}  // namespace yeln_dfm_client::tahoma_font
