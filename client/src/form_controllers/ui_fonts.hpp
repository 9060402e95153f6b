#pragma once
// The three typefaces of the game's screens as engine font assets, and the
// choice of one of them for a text (the CJK faces by script and language).

#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/text/text.hpp"
#include "yeln_dfm_client/controller/login.hpp"
#include "yeln_dfm/language.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace yeln_client::ui_fonts {

using FontHandle = engine::Handle<engine::text::Font>;

struct GameUiFonts {
    FontHandle tahoma;
    FontHandle noto_sans_sc;
    FontHandle noto_sans_tc;
    yeln_dfm::DfmLanguageCode language;

    // Noto Sans CJK TC for CJK text in Traditional Chinese, SC for other CJK text, else Tahoma.
    const FontHandle& handle_for_text(std::string_view text) const;
};

// A new font asset over bytes that stay for the whole run (an embedded
// file), read in place; logs and gives nothing when they do not parse.
std::optional<FontHandle> add_embedded_font(engine::Assets<engine::text::Font>& fonts, std::string_view name,
                                            std::span<const std::uint8_t> bytes, std::uint32_t face_index = 0);

// Registers Tahoma and the two CJK faces; nothing (and no asset kept) when one fails.
std::optional<GameUiFonts> make_game_ui_fonts(engine::Assets<engine::text::Font>& fonts,
                                              yeln_dfm::DfmLanguageCode language);

// Every frame until the fonts exist: registers them and inserts GameUiFonts
// with the saved interface language; a failure is tried again next frame.
void ensure_game_ui_fonts(engine::Commands commands, engine::ResMut<engine::Assets<engine::text::Font>> fonts,
                          engine::Res<yeln_dfm_client::controller::login::DfmLoginPreferences> preferences,
                          engine::ResOpt<GameUiFonts> existing);

// The caption fonts' language index of an interface language (Traditional Chinese is 5).
std::uint8_t caption_language_index(yeln_dfm::DfmLanguageCode language);

}  // namespace yeln_client::ui_fonts
