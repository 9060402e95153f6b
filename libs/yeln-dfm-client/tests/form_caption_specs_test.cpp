/*
 * Pins down how a form name and a language bundle turn into caption rows, for three lookups that
 * differ in their key: control name, component id with tag, or component id alone. The helpers
 * build bundles by hand, from a few texts or with whole sections filled, and the tests compare
 * what the lookups return. What separates the rows is how they treat a missing or empty bundle
 * text: fall back to a built-in text, drop out, or stay with an empty caption. The last test feeds
 * the same tables from parsed XML instead.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/text.hpp"
#include "yeln_dfm/archive.hpp"
#include "yeln_dfm_client/controller/form_caption_specs.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"

using namespace yeln_dfm_client::controller::form_caption_specs;
using yeln_dfm::DfmResourceBundle;
using yeln_dfm_client::controller::form_decoration::form_window_title_caption;

namespace {

struct Entry {
    std::string_view section;
    std::uint32_t index;
    std::string_view text;
};

// A bundle holding exactly the given texts (sections stored upper-cased, as
// the language reader keeps them).
DfmResourceBundle bundle(std::initializer_list<Entry> entries) {
    DfmResourceBundle b;
    // Both levels are created on first use, and a second entry with the same section and index
    // overwrites the first.
    for (const auto& e : entries) b.sections[engine::text::ascii_upper(e.section)][e.index] = std::string(e.text);
    return b;
}

// Every index of the given sections holds a non-empty text.
DfmResourceBundle full_bundle(std::initializer_list<std::string_view> sections) {
    DfmResourceBundle b;
    for (auto s : sections) {
        auto& section = b.sections[engine::text::ascii_upper(s)];
        // The text keeps the section spelling the caller passed, though the key is upper-cased:
        // FormPet at 34 reads FormPet#34. It thus shows which index a row looked up. The range is
        // 0 to 4000 inclusive.
        for (std::uint32_t i = 0; i <= 4000; ++i) section[i] = std::string(s) + "#" + std::to_string(i);
    }
    return b;
}

// Returns the first row for the control, or null. The pointer leads into rows, so the vector must
// live as long as the result is used.
const PendingCaption* find(const std::vector<PendingCaption>& rows, std::string_view control) {
    for (const auto& r : rows) {
        if (r.control == control) return &r;
    }
    return nullptr;
}

}  // namespace

TEST(ControlCaptions, BundleTextWinsOverBuiltInAndEmptyTextsAddNothing) {
    struct Case {
        const char* what;
        DfmResourceBundle bundle;
        std::string_view form, control;
        std::optional<std::string> want;  // none: the row adds nothing
    };
    // Fixed rows aside, three kinds of row differ in how they take a missing or empty bundle text.
    // A looked-up row falls back to its built-in text, but drops out when the bundle text is
    // empty. A row with a suffix appends it either way, so an empty text still gives " -" and the
    // row stays. A bundle-only row needs a non-empty bundle text.
    const Case cases[] = {
        {"built-in when the bundle lacks it", {}, "FORMQUEST.DFM", "BtnDay", "Daily Quests"},
        {"bundle text", bundle({{"uicaption", 116, "Tagesquests"}}), "FORMQUEST.DFM", "BtnDay", "Tagesquests"},
        {"section case-insensitive", bundle({{"UICAPTION", 116, "Q"}}), "FORMQUEST.DFM", "BtnDay", "Q"},
        {"empty bundle text hides a looked-up row", bundle({{"uicaption", 116, ""}}), "FORMQUEST.DFM", "BtnDay",
         std::nullopt},
        {"suffix after the built-in", {}, "FORMMSN.DFM", "RegionWar", "Realm Wars: -"},
        {"suffix after the bundle text", bundle({{"uimsn", 224, "Guerres"}}), "FORMMSN.DFM", "RegionWar",
         "Guerres -"},
        {"suffix even on an empty text", bundle({{"uimsn", 224, ""}}), "FORMMSN.DFM", "RegionWar", " -"},
        {"one trailing space", {}, "FORMMSN.DFM", "RegionKingSay", "Realm Proclamation: "},
        {"bundle-only absent", {}, "FORMHEROSELECT.DFM", "MouseOperate1", std::nullopt},
        {"bundle-only empty", bundle({{"uilsherosel", 20, ""}}), "FORMHEROSELECT.DFM", "MouseOperate1",
         std::nullopt},
        {"bundle-only present", bundle({{"uilsherosel", 20, "Left drag"}}), "FORMHEROSELECT.DFM", "MouseOperate1",
         "Left drag"},
        {"fixed row ignores the bundle", bundle({{"ui", 0, "x"}}), "FORMLOGIN.DFM", "BtnRecoedID", " "},
        {"shared index, own built-in", {}, "FORMWORLDMAP.DFM", "ButtonCancel", "Cancel"},
        {"shared index, bundle text", bundle({{"ui", 2, "Annuler"}}), "FORMWORLDMAP.DFM", "ButtonCancel", "Annuler"},
    };
    for (const auto& c : cases) {
        const auto rows = collect_captions(c.form, c.bundle);
        const auto* row = find(rows, c.control);
        if (!c.want) {
            EXPECT_EQ(row, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.what;
        EXPECT_EQ(row->text, *c.want) << c.what;
    }
}

TEST(ControlCaptions, RowsKeepTableOrderColoursAndVariants) {
    const auto esc = collect_captions("FORMESCMENU.DFM", {});
    std::vector<std::string_view> controls;
    for (const auto& r : esc) controls.push_back(r.control);
    EXPECT_EQ(controls, (std::vector<std::string_view>{"BtnHeroSel", "BtnLogin", "BtnServerList", "BtnQuitGame",
                                                       "BtnOption"}));

    // The login colour stays whether the text is built in or from the bundle.
    for (const auto& b : {DfmResourceBundle{}, bundle({{"uilslogin", 2, "Konto:"}, {"uilslogin", 1, "Los"}})}) {
        const auto login = collect_captions("FORMLOGIN.DFM", b);
        ASSERT_EQ(login.size(), 5u);
        // An empty bundle marks the first pass, with built-in texts; the second pass finds index 2
        // for the label and index 1 for the button.
        EXPECT_EQ(login[0], (PendingCaption{b.sections.empty() ? "Account:" : "Konto:", "LabelID", LOGIN_LABEL_COLOR,
                                            VARIANT_LABEL}));
        EXPECT_EQ(login[1].color, LOGIN_LABEL_COLOR);
        EXPECT_EQ(login[2], (PendingCaption{b.sections.empty() ? "Login" : "Los", "ButtonLOGIN", LOGIN_LABEL_COLOR,
                                            VARIANT_BUTTON}));
        EXPECT_EQ(login[3].color, CAPTION_WHITE);
        EXPECT_EQ(login[4].color, CAPTION_WHITE);
    }
}

TEST(ControlCaptions, FormNamesMatchExactlyAndEveryRowIsThere) {
    // Form names are compared as they stand: lower case or a lost extension gives no rows rather
    // than an error. form_window_title_caption differs and accepts either case.
    EXPECT_TRUE(collect_captions("formsk2.dfm", {}).empty());
    EXPECT_TRUE(collect_captions("FORMSK2", {}).empty());
    EXPECT_TRUE(collect_captions("FORMNOTHING.DFM", {}).empty());

    const char* forms[] = {"FORMAUTOREPLY.DFM", "FORMBACKPACK.DFM",   "FORMESCMENU.DFM",     "FORMFORUM.DFM",
                           "FORMHEROSELECT.DFM", "FORMINPUT.DFM",     "FORMLADDER.DFM",      "FORMLOADING.DFM",
                           "FORMLOGIN.DFM",     "FORMMAP.DFM",        "FORMMESSAGEBOX.DFM",  "FORMMSN.DFM",
                           "FORMP2P.DFM",       "FORMPET.DFM",        "FORMQUEST.DFM",       "FORMSERVERLIST.DFM",
                           "FORMSK2.DFM",       "FORMSPCTRL.DFM",     "FORMWATCHPLAYER.DFM", "FORMWORLDMAP.DFM"};
    // One filled section is enough, because the other rows counted here have text without the
    // bundle.
    const auto full = full_bundle({"uilsherosel"});
    std::size_t rows = 0;
    for (const char* form : forms) {
        const auto got = collect_captions(form, full);
        EXPECT_FALSE(got.empty()) << form;
        rows += got.size();
    }
    EXPECT_EQ(rows, 72u);  // the two bundle-only rows show once the bundle has them
}

TEST(WindowTitles, UpperCasedLookupWithoutBuiltInText) {
    const auto b = bundle({{"uicaption", 102, "Skills"}, {"uicaption", 100, ""}});
    // Three results must stay apart: a text, an empty string that the bundle really holds, and
    // nullopt when the bundle lacks the text or the form has no row.
    EXPECT_EQ(form_window_title_caption("formsk2.dfm", b), "Skills");
    EXPECT_EQ(form_window_title_caption("FORMSK2.DFM", b), "Skills");
    EXPECT_EQ(form_window_title_caption("FORMEQUIP.DFM", b), "");  // empty stays empty
    EXPECT_EQ(form_window_title_caption("FORMPET.DFM", b), std::nullopt);   // bundle lacks it
    EXPECT_EQ(form_window_title_caption("FORMLOGIN.DFM", b), std::nullopt);  // no row
    EXPECT_EQ(form_window_title_caption("FORMFORUM.DFM", bundle({{"FormForum", 0, "Forum"}})), "Forum");
}

TEST(ComponentTagCaptions, LookedUpFixedAndBundleOnlyRows) {
    // Keys are pairs of component id and tag. With an empty bundle, the rows found here carry
    // their built-in texts.
    const auto mail = collect_comp_tag_captions("FORMMAIL.DFM", {});
    EXPECT_FALSE(mail.contains({10, 2}));
    ASSERT_TRUE(mail.contains({10, 12}));
    EXPECT_EQ(mail.at({10, 12}), (KeyedCaption{"Current Page", CAPTION_WHITE, VARIANT_LABEL}));
    EXPECT_EQ(mail.at({10, 3}).text, "Postage:");
    EXPECT_EQ(mail.at({43, 2}), (KeyedCaption{"Return", CAPTION_WHITE, VARIANT_BUTTON}));
    EXPECT_EQ(collect_comp_tag_captions("FORMMAIL.DFM", bundle({{"uimail", 34, "Seite"}})).at({10, 12}).text, "Seite");
    // An empty bundle text leaves a looked-up key out.
    EXPECT_FALSE(collect_comp_tag_captions("FORMMAIL.DFM", bundle({{"uimail", 34, ""}})).contains({10, 12}));

    // Without a bundle this form adds nothing, since its rows have no built-in text. One bundle
    // text can serve several keys: index 505 fills both 201 and 901.
    EXPECT_TRUE(collect_comp_tag_captions("FORMMSN.DFM", {}).empty());
    const auto msn = collect_comp_tag_captions("FORMMSN.DFM", bundle({{"uimsn", 505, "Name"}, {"uimsn", 117, ""}}));
    EXPECT_EQ(msn.at({201, 0}).text, "Name");
    EXPECT_EQ(msn.at({901, 0}).text, "Name");
    EXPECT_FALSE(msn.contains({701, 3}));  // empty text

    const auto pet = collect_comp_tag_captions("FORMPET.DFM", full_bundle({"FormPet"}));
    EXPECT_EQ(pet.size(), 10u);
    EXPECT_EQ(pet.at({30, 34}).text, "FormPet#34");
    EXPECT_EQ(pet.at({60, 600}).variant, VARIANT_LABEL);
    EXPECT_FALSE(pet.contains({30, 0}));

    const auto cls = collect_comp_tag_captions("FORMCLASS.DFM", bundle({{"sk_attr", 100, "Baum"}}));
    EXPECT_EQ(cls.at({6666, 2}), (KeyedCaption{"[Primary]", CLASS_TREE_COLOR, VARIANT_LABEL}));
    EXPECT_EQ(cls.at({6666, 0}), (KeyedCaption{"Baum", CLASS_TREE_COLOR, VARIANT_LABEL}));

    // The empty fixed slot rows are always there, so their captions get cleared.
    const auto hero = collect_comp_tag_captions("FORMHEROSELECT.DFM", {});
    for (std::uint32_t slot : {2113u, 2173u}) {
        for (std::uint32_t tag : {0u, 1u}) {
            // The key is asserted first because at() throws on a missing one, and a missing row
            // must not pass for an empty one.
            ASSERT_TRUE(hero.contains({slot, tag})) << slot;
            EXPECT_EQ(hero.at({slot, tag}).text, "");
        }
    }
    EXPECT_EQ(hero.at({2190, 2}).text, "Default");
    EXPECT_TRUE(collect_comp_tag_captions("formmail.dfm", {}).empty());
}

TEST(ComponentTagCaptions, EveryKeyIsThereWithAFullBundle) {
    // uimail isn't filled, so mail key {10, 12} counts here with its built-in text, while the
    // FORMMSN rows need uimsn filled to show at all.
    const auto full = full_bundle({"FormAchievement", "uidailyquest", "uimsn", "FormPet"});
    const std::pair<const char*, std::size_t> forms[] = {
        {"FORMACHIEVEMENT.DFM", 23}, {"FORMAUTOREPLY.DFM", 8}, {"FORMCLASS.DFM", 4},   {"FORMDAILYQUEST.DFM", 5},
        {"FORMHEROSELECT.DFM", 21},  {"FORMLADDER.DFM", 6},    {"FORMLOGIN.DFM", 1},   {"FORMMAIL.DFM", 17},
        {"FORMMSN.DFM", 57},         {"FORMPET.DFM", 10},      {"FORMWATCHPLAYER.DFM", 10},
    };
    std::size_t keys = 0;
    for (const auto& [form, want] : forms) {
        // Size counts distinct keys: two rows with the same id and tag would show as one and lower
        // the total.
        const auto got = collect_comp_tag_captions(form, full).size();
        EXPECT_EQ(got, want) << form;
        keys += got;
    }
    EXPECT_EQ(keys, 162u);
}

TEST(ComponentCaptions, MailOnlyEveryRowPresent) {
    const auto builtin = collect_component_captions("FORMMAIL.DFM", {});
    ASSERT_EQ(builtin.size(), 3u);
    // Keyed by component id alone, without a tag. Component 24 reads uimail index 29.
    EXPECT_EQ(builtin.at(24), (KeyedCaption{"Send Express Letter", CAPTION_WHITE, VARIANT_BUTTON}));
    EXPECT_EQ(builtin.at(47).text, "Delete");
    // An empty bundle text is kept: the control's caption is cleared.
    EXPECT_EQ(collect_component_captions("FORMMAIL.DFM", bundle({{"uimail", 29, ""}})).at(24).text, "");
    EXPECT_TRUE(collect_component_captions("FORMMSN.DFM", {}).empty());
}

TEST(CaptionRes, BundleTextEvenEmptyElseBuiltIn) {
    const auto b = bundle({{"ui", 0, ""}, {"ui", 1, "Yes"}});
    // Index 0 exists with an empty text, so OK isn't used; index 2 doesn't exist, so Cancel is.
    // The section name may come in either case.
    EXPECT_EQ(res(b, "ui", 0, "OK"), "");
    EXPECT_EQ(res(b, "UI", 1, "OK"), "Yes");
    EXPECT_EQ(res(b, "ui", 2, "Cancel"), "Cancel");
}

TEST(ControlCaptions, TablesMeetABundleReadFromALanguageFile) {
    // Mixed-case section names of the tables match the sections as the reader keeps them.
    yeln_dfm::InMemoryDfmFileSource source;
    source.add("CONFIG\\LANGUAGE_ENG.XML",
               "<message><FormPet><index0001>Imamu DE</index0001></FormPet>"
               "<UICAPTION><index0116>Tagesquests</index0116></UICAPTION>"
               "<watchplayer><index0006><![CDATA[Ladung:   %]]></index0006></watchplayer></message>");
    // The element names carry the index in digits: index0116 becomes 116. CDATA brings the three
    // blanks and the percent sign through as written. The local name hides the helper bundle()
    // from here on.
    const auto bundle = DfmResourceBundle::load(source, yeln_dfm::DfmLanguageCode::eng);
    const auto pet = collect_captions("FORMPET.DFM", bundle);
    ASSERT_FALSE(pet.empty());
    EXPECT_EQ(pet[0].text, "Imamu DE");
    // The temporary vector lives until the whole comparison is done, so the pointer from find is
    // still valid.
    EXPECT_EQ(find(collect_captions("FORMQUEST.DFM", bundle), "BtnDay")->text, "Tagesquests");
    EXPECT_EQ(collect_comp_tag_captions("FORMWATCHPLAYER.DFM", bundle).at({15, 6}).text, "Ladung:   %");
}
