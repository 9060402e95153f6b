/*
 * Builds the font set that the screens draw with and picks a face from it for each string.
 * ensure_game_ui_fonts has make_game_ui_fonts parse the embedded bytes, then queues the result as
 * a resource, whose presence stops further attempts. The language is copied in at that moment, so
 * ensure_game_ui_fonts does not carry over a later change of the preference.
 */
#include "form_controllers/ui_fonts.hpp"

#include "engine/log/log.hpp"
#include "yeln_dfm_client/tahoma_font.hpp"

#include <array>

namespace yeln_client::ui_fonts {

namespace text = engine::text;
using yeln_dfm::DfmLanguageCode;

// The returned reference points into this object, so it must not outlive it.
const FontHandle& GameUiFonts::handle_for_text(std::string_view s) const {
    if (!yeln_dfm_client::tahoma_font::contains_cjk_text(s)) return tahoma;
    return language == DfmLanguageCode::twn ? noto_sans_tc : noto_sans_sc;
}

std::optional<FontHandle> add_embedded_font(engine::Assets<text::Font>& fonts, std::string_view name,
                                            std::span<const std::uint8_t> bytes, std::uint32_t face_index) {
    // The embedded files live for the whole run: read in place, not copied.
    auto font = text::Font::from_static_bytes(bytes, face_index);
    if (!font) {
        engine::log::error("yeln_client::ui_fonts", "failed to load embedded {} font: {}", name, font.error().message());
        return std::nullopt;
    }
    return fonts.add(std::move(*font));
}

std::optional<GameUiFonts> make_game_ui_fonts(engine::Assets<text::Font>& fonts, DfmLanguageCode language) {
    // A file that is not found becomes an empty span, so the lookup has no error path of its own
    // and the outcome rests with the font parser.
    const auto bytes = [](std::string_view file) {
        return text::embedded_file(file).value_or(std::span<const std::uint8_t>());
    };
    // Handles made before a failure are dropped with the locals, so the next try starts clean.
    auto tahoma = add_embedded_font(fonts, "Tahoma v7.00", bytes(text::TAHOMA_FILE));
    if (!tahoma) return std::nullopt;
    auto sc = add_embedded_font(fonts, "Noto Sans CJK Simplified Chinese", bytes(text::NOTO_SANS_CJK_FILE),
                                text::NOTO_SANS_CJK_SC_INDEX);
    if (!sc) return std::nullopt;
    // Both CJK faces come from the same file and differ in the face index alone.
    auto tc = add_embedded_font(fonts, "Noto Sans CJK Traditional Chinese", bytes(text::NOTO_SANS_CJK_FILE),
                                text::NOTO_SANS_CJK_TC_INDEX);
    if (!tc) return std::nullopt;
    return GameUiFonts{std::move(*tahoma), std::move(*sc), std::move(*tc), language};
}

void ensure_game_ui_fonts(engine::Commands commands, engine::ResMut<engine::Assets<text::Font>> fonts,
                          engine::Res<yeln_dfm_client::controller::login::DfmLoginPreferences> preferences,
                          engine::ResOpt<GameUiFonts> existing) {
    if (existing) return;
    if (auto made = make_game_ui_fonts(fonts.write(), preferences->language_code()))
        commands.insert_resource(std::move(*made));
}

std::uint8_t caption_language_index(DfmLanguageCode language) {
    // eng, fra, deu, esp, pol, rus, tha, twn, chn
    constexpr std::array<std::uint8_t, DfmLanguageCode::COUNT> INDEX = {0, 1, 2, 3, 4, 7, 8, 5, 6};
    // The code is a position in the table: 5 (rus) gives 7 and 7 (twn) gives 5. A code past the
    // end gives 0.
    const auto code = static_cast<std::size_t>(language.code());
    return code < INDEX.size() ? INDEX[code] : 0;
}

}  // namespace yeln_client::ui_fonts
