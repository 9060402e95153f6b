/*
 * Checks how the game's font set is built, chosen from and kept in the world. The factory adds
 * three faces to the font assets and returns handles to them, and each lookup then weighs the text
 * against the language held in the set. An update system wraps the factory: it takes the language
 * from the login preferences and must leave an existing set alone on later frames. Unparsable font
 * bytes and the caption index of each language are covered separately.
 */
#include "form_controllers/ui_fonts.hpp"

#include "engine/app/app.hpp"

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
    // Three bytes after plain ASCII move the whole string off Tahoma; the text is not split
    // between faces. With the language still eng, the SC face is the one used.
    EXPECT_EQ(fonts->handle_for_text("Level 10 \xE4\xBD\xA0"), fonts->noto_sans_sc);
    EXPECT_EQ(fonts->handle_for_text("\xE3\x81\x82"), fonts->tahoma);  // kana stay with Tahoma
    // The language is read at each lookup, so changing the field is enough and the faces need not
    // be built again.
    fonts->language = DfmLanguageCode::twn;
    EXPECT_EQ(fonts->handle_for_text("\xE4\xBD\xA0"), fonts->noto_sans_tc);
    fonts->language = DfmLanguageCode::chn;
    EXPECT_EQ(fonts->handle_for_text("\xE4\xBD\xA0"), fonts->noto_sans_sc);
}

TEST(GameUiFonts, SystemInsertsTheFontsOnceWithTheSavedLanguage) {
    using yeln_dfm_client::controller::login::DfmLoginPreferences;
    engine::App app;
    DfmLoginPreferences prefs;
    prefs.set_language_code(DfmLanguageCode::twn);
    // The preferences go in before the first update, since that is when the system builds the set
    // and copies the language.
    app.init_resource<engine::Assets<engine::text::Font>>().insert_resource(prefs);
    app.add_systems(engine::Update, ensure_game_ui_fonts);
    ASSERT_TRUE(app.update());
    const auto* fonts = app.world().get_resource<GameUiFonts>();
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->language, DfmLanguageCode::twn);
    // The id is kept by value to compare after a second update. Building the set again would show
    // up as a new id or as more than three fonts.
    const auto tahoma = fonts->tahoma.id();
    ASSERT_TRUE(app.update());
    EXPECT_EQ(app.world().get_resource<GameUiFonts>()->tahoma.id(), tahoma);
    EXPECT_EQ(app.world().get_resource<engine::Assets<engine::text::Font>>()->ids().size(), 3u);
}

TEST(GameUiFonts, BytesThatDoNotParseAddNothing) {
    engine::Assets<engine::text::Font> assets;
    const std::vector<std::uint8_t> junk = {1, 2, 3, 4};
    EXPECT_FALSE(add_embedded_font(assets, "Broken", junk));
    EXPECT_TRUE(assets.ids().empty());
}

TEST(GameUiFonts, CaptionLanguageIndexOfEveryLanguage) {
    // The indexes are not in the order a reader might expect: twn and chn take 5 and 6, ahead of
    // rus at 7 and tha at 8.
    const std::vector<std::pair<DfmLanguageCode, std::uint8_t>> cases = {
        {DfmLanguageCode::eng, 0}, {DfmLanguageCode::fra, 1}, {DfmLanguageCode::deu, 2},
        {DfmLanguageCode::esp, 3}, {DfmLanguageCode::pol, 4}, {DfmLanguageCode::rus, 7},
        {DfmLanguageCode::tha, 8}, {DfmLanguageCode::twn, 5}, {DfmLanguageCode::chn, 6}};
    for (const auto& [code, index] : cases) EXPECT_EQ(caption_language_index(code), index) << code.as_str();
}

}  // namespace
