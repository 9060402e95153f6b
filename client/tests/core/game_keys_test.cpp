// The form-name reduction that the login, character and world-entry flows,
// the form loader and the language button compare through.

#include <gtest/gtest.h>

#include <string_view>

#include "core/game_keys.hpp"

using namespace yeln_client::game_keys;

TEST(GameKeys, FormNamesGiveARegistryKeyAndAStem) {
    struct Case {
        std::string_view name;
        std::string_view key;
        std::string_view stem;
    } const cases[] = {
        {"FORMLOGIN.DFM", "FORMLOGIN.DFM", "FORMLOGIN"},
        {"formlogin.dfm", "FORMLOGIN.DFM", "FORMLOGIN"},
        {"FormHeroSelect", "FORMHEROSELECT", "FORMHEROSELECT"},
        {"FORM_HEROSELECT", "FORM_HEROSELECT", "FORM_HEROSELECT"},
        // The registry key keeps a folder (no form is registered under one); the stem drops it.
        {"INTERFACE\\FORMLOGIN.DFM", "INTERFACE\\FORMLOGIN.DFM", "FORMLOGIN"},
        {"interface/formmessagebox.Dfm", "INTERFACE/FORMMESSAGEBOX.DFM", "FORMMESSAGEBOX"},
        {"a\\b/c\\formloading.dfm", "A\\B/C\\FORMLOADING.DFM", "FORMLOADING"},
        // Every trailing ".DFM" goes, whatever its case; one inside the name stays.
        {"FORMCHAT.DFM.dfm", "FORMCHAT.DFM.DFM", "FORMCHAT"},
        {"FORM.DFMCHAT", "FORM.DFMCHAT", "FORM.DFMCHAT"},
        {"FORMDFM", "FORMDFM", "FORMDFM"},
        // Nothing is trimmed, and letters outside ASCII are left as they are.
        {"FORMLOGIN.DFM ", "FORMLOGIN.DFM ", "FORMLOGIN.DFM "},
        {"form\xc3\xa9.dfm", "FORM\xc3\xa9.DFM", "FORM\xc3\xa9"},
        {".DFM", ".DFM", ""},
        {"INTERFACE\\", "INTERFACE\\", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(form_key(c.name), c.key) << c.name;
        EXPECT_EQ(form_stem(c.name), c.stem) << c.name;
    }
}

TEST(GameKeys, SameFormComparesStems) {
    EXPECT_TRUE(same_form("formmessagebox", MESSAGE_BOX_FORM));
    EXPECT_TRUE(same_form("INTERFACE\\FormLogin.dfm", LOGIN_FORM));
    EXPECT_FALSE(same_form("FORMLOGIN2", LOGIN_FORM));
    EXPECT_FALSE(same_form("FORM_HEROSELECT", HERO_SELECT_FORM));
    EXPECT_FALSE(same_form("", LOGIN_FORM));
}
