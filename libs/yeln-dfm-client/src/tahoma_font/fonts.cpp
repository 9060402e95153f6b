/*
 * Chooses, opens and caches the fonts that captions are drawn with. Text is first sorted by
 * script, and CJK text further by the language setting, which selects the embedded file. Two
 * separate caches exist: ft_face_for_text hands out resizable faces, and tt_fallback_for_text
 * hands out shared fonts for when such a face cannot be used. Both are filled on first use, and
 * callers must expect a null result from either.
 */
#include "yeln_dfm_client/tahoma_font.hpp"

#include <expected>
#include <fstream>
#include <iterator>

namespace yeln_dfm_client::tahoma_font {

namespace text = engine::text;

namespace {

// Any key other than the two CJK ones gets the embedded Tahoma file.
std::expected<text::Font, text::TextError> embedded_font_for_key(std::uint8_t key) {
    switch (key) {
        case FACE_KEY_CJK_SC: return text::Font::embedded(text::NOTO_SANS_CJK_FILE, text::NOTO_SANS_CJK_SC_INDEX);
        case FACE_KEY_CJK_TC: return text::Font::embedded(text::NOTO_SANS_CJK_FILE, text::NOTO_SANS_CJK_TC_INDEX);
        default: return text::Font::embedded(text::TAHOMA_FILE);
    }
}

// Failure to load and failure to open both become a null pointer, so callers have one thing to
// test.
std::shared_ptr<const text::TtFont> open_fallback(const std::expected<text::Font, text::TextError>& font) {
    if (!font) return nullptr;
    auto tt = text::TtFont::open(*font);
    return tt ? std::shared_ptr<const text::TtFont>(std::move(*tt)) : nullptr;
}

std::shared_ptr<const text::TtFont> open_fallback_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable or empty file counts as absent, which lets the search try its next candidate.
    if (in.bad() || bytes.empty()) return nullptr;
    return open_fallback(text::Font::from_bytes(bytes));
}

}  // namespace

// The order is the preference, since the first file that opens is used. Size classes 3 and 4 try a
// bold cut before the regular one of the same family, and the others start with the regular cut.
// Paths of other platforms simply fail to open.
std::vector<std::string> system_font_candidates(std::uint8_t size_class) {
    // The Debian copies of the Windows files follow them.
    if (size_class == 3 || size_class == 4)
        return {"/System/Library/Fonts/Supplemental/Tahoma Bold.ttf",
                "/System/Library/Fonts/Supplemental/Tahoma.ttf",
                "C:\\Windows\\Fonts\\tahomabd.ttf",
                "C:\\Windows\\Fonts\\tahoma.ttf",
                "/usr/share/wine/fonts/tahomabd.ttf",
                "/usr/share/wine/fonts/tahoma.ttf",
                "/System/Library/Fonts/Supplemental/Arial Bold.ttf",
                "/System/Library/Fonts/Supplemental/Arial.ttf"};
    return {"/System/Library/Fonts/Supplemental/Tahoma.ttf", "C:\\Windows\\Fonts\\tahoma.ttf",
            "/usr/share/wine/fonts/tahoma.ttf", "/System/Library/Fonts/Supplemental/Arial.ttf",
            "/System/Library/Fonts/Supplemental/Arial Bold.ttf"};
}

// The language is read on each call, so changing it affects the next lookup without clearing a
// cache.
std::uint8_t DfmTahomaFonts::face_key_for_text(std::string_view s) const {
    if (!contains_cjk_text(s)) return FACE_KEY_TAHOMA;
    return language == LANGUAGE_TRADITIONAL_CHINESE ? FACE_KEY_CJK_TC : FACE_KEY_CJK_SC;
}

// There is one face per key, resized in place. The size of a returned face therefore holds only
// until the next call for the same key with another size. Failures are not cached, so a later call
// tries again.
FtCachedFace* DfmTahomaFonts::ft_face_for_text(std::int32_t pixel_size, std::string_view s) {
    const std::uint8_t key = face_key_for_text(s);
    auto it = ft_faces_.find(key);
    if (it == ft_faces_.end()) {
        const auto font = embedded_font_for_key(key);
        if (!font) return nullptr;
        auto face = text::FontFace::open(*font);
        if (!face) return nullptr;
        // The size is set before the face enters the cache, so a stored pixel_size is one that was
        // really applied.
        if (!(*face)->lock().set_pixel_size(pixel_size)) return nullptr;
        it = ft_faces_.emplace(key, FtCachedFace{std::move(*face), pixel_size}).first;
        return &it->second;
    }
    FtCachedFace& cached = it->second;
    if (cached.pixel_size == pixel_size) return &cached;
    if (!cached.face->lock().set_pixel_size(pixel_size)) return nullptr;
    // Recorded only after the resize succeeded; otherwise the next call would take the early
    // return with a size the face does not have.
    cached.pixel_size = pixel_size;
    return &cached;
}

std::shared_ptr<const text::TtFont> DfmTahomaFonts::tt_fallback_for_text(std::uint8_t size_class,
                                                                        std::string_view s) {
    if (contains_cjk_text(s)) {
        const bool traditional = language == LANGUAGE_TRADITIONAL_CHINESE;
        // The script choice is part of the key, so a language change cannot return a font cached
        // for the other one.
        const auto key = std::pair{size_class, traditional};
        if (const auto it = tt_cjk_fallbacks_.find(key); it != tt_cjk_fallbacks_.end()) return it->second;
        auto font = open_fallback(embedded_font_for_key(traditional ? FACE_KEY_CJK_TC : FACE_KEY_CJK_SC));
        tt_cjk_fallbacks_.emplace(key, font);
        return font;
    }
    if (const auto it = tt_fallbacks_.find(size_class); it != tt_fallbacks_.end()) return it->second;
    // System files are tried only when the embedded Tahoma cannot be opened. CJK text has no such
    // second step.
    auto font = open_fallback(embedded_font_for_key(FACE_KEY_TAHOMA));
    if (!font)
        for (const auto& path : system_font_candidates(size_class))
            if ((font = open_fallback_file(path))) break;
    // A null result is stored as well, so a search that found nothing is not repeated for this
    // size class.
    tt_fallbacks_.emplace(size_class, font);
    return font;
}

}  // namespace yeln_dfm_client::tahoma_font
