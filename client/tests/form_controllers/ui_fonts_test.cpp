#include "form_controllers/ui_fonts.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace yeln_client::ui_fonts;
using yeln_dfm::DfmLanguageCode;

TEST(GameUiFonts, RegistersTheThreeFacesAndPicksByScriptAndLanguage) {
    engine::Assets<engine::text::Font> assets;
    auto fonts = make_game_ui_fonts(assets, DfmLanguageCode::eng);
    ASSERT_TRUE(fonts);
    EXPECT_EQ(assets.ids().size(), 3u);
    EXPECT_EQ(assets.get(fonts->tahoma)->family_name(), "Tahoma");
    EXPECT_EQ(assets.get(fonts->noto_sans_sc)->family_name(), "Noto Sans CJK SC");
    EXPECT_EQ(assets.get(fonts->noto_sans_tc)->family_name(), "Noto Sans CJK TC");

    EXPECT_EQ(fonts->handle_for_text("Level 10"), fonts->tahoma);
    EXPECT_EQ(fonts->handle_for_text("Level 10 \xE4\xBD\xA0"), fonts->noto_sans_sc);
    EXPECT_EQ(fonts->handle_for_text("\xE3\x81\x82"), fonts->tahoma);  // kana stay with Tahoma
    fonts->language = DfmLanguageCode::twn;
    EXPECT_EQ(fonts->handle_for_text("\xE4\xBD\xA0"), fonts->noto_sans_tc);
    fonts->language = DfmLanguageCode::chn;
    EXPECT_EQ(fonts->handle_for_text("\xE4\xBD\xA0"), fonts->noto_sans_sc);
}

TEST(GameUiFonts, BytesThatDoNotParseAddNothing) {
    engine::Assets<engine::text::Font> assets;
    const std::vector<std::uint8_t> junk = {1, 2, 3, 4};
    EXPECT_FALSE(add_embedded_font(assets, "Broken", junk));
    EXPECT_TRUE(assets.ids().empty());
}

TEST(GameUiFonts, CaptionLanguageIndexOfEveryLanguage) {
    const std::vector<std::pair<DfmLanguageCode, std::uint8_t>> cases = {
        {DfmLanguageCode::eng, 0}, {DfmLanguageCode::fra, 1}, {DfmLanguageCode::deu, 2},
        {DfmLanguageCode::esp, 3}, {DfmLanguageCode::pol, 4}, {DfmLanguageCode::rus, 7},
        {DfmLanguageCode::tha, 8}, {DfmLanguageCode::twn, 5}, {DfmLanguageCode::chn, 6}};
    for (const auto& [code, index] : cases) EXPECT_EQ(caption_language_index(code), index) << code.as_str();
}

}  // namespace
