/*
 * Checks how a button press is turned into the name of the form it opens. A rule for component id
 * 21 is tried first, then a rule tied to the enclosing form, then a table keyed by control name.
 * The first stage with an answer decides, and that answer may be that there is no target.
 */
#include <gtest/gtest.h>

#include <set>

#include "yeln_dfm/button_targets.hpp"

using namespace yeln_dfm;

TEST(DfmButtonTargets, DecidesByMenuRuleThenFormThenName) {
    struct Case {
        const char* form;
        const char* control;
        std::optional<std::uint32_t> id;
        std::optional<std::uint32_t> tag;
        std::optional<std::string> target;
    };
    // With id 21 on FORMMAIN, tag 13 yields nothing although BTNMAP is in the name table, because
    // that tag ends the search. Tag 16 has no menu rule, so the same button falls through to
    // FORMMAP.DFM. Form names match in any case but without an extension: FORMMAIN.DFM misses the
    // menu rule.
    const Case cases[] = {
        {"FORMMAIN", "Whatever", 21, 9, "FORMWORLDMAP"},
        {"formmain", "BtnX", 21, 0, "FORMEQUIP"},
        {"FORMMAIN", "BTNMAP", 21, 13, std::nullopt},
        {"FORMMAIN", "BTNMAP", 21, 16, "FORMMAP.DFM"},
        {"FORMMAIN", "BTNMAP", 21, std::nullopt, "FORMMAP.DFM"},
        {"FORMMAIN", "BtnX", 21, 15, "FORMOPTIONPLUS"},
        {"FORMMAIN", "BtnX", 20, 9, std::nullopt},
        {"FORMSYSHOTKEY", "BtnX", 21, 4, "FORMESCMENU"},
        {"FORMSYSHOTKEY", "BTNMAIL", 21, 7, "FORMMAIL.DFM"},
        {"FORMMISCHOTKEY", "BTNMAP", 21, 10, "FORMMAP.DFM"},
        {"FORMMISCHOTKEY", "BTNMAP", 21, 11, std::nullopt},
        {"FORMMISCHOTKEY", "BtnX", 21, 12, "FORMLOGINMSG"},
        {"FORMMISCHOTKEY", "BTNEMOTE", 21, 10, "FORMDOEMOTION"},
        {"FORMMAIN.DFM", "BtnX", 21, 9, std::nullopt},
        {"FORMCHAT", "BTNEMOTE", std::nullopt, std::nullopt, "FORMEMOTE"},
        {"FormChatRoom", "btnFeeling", std::nullopt, std::nullopt, "FORMFEELING"},
        {"FORMMAIN", "BTNEMOTE", std::nullopt, std::nullopt, "FORMDOEMOTION"},
        {"FORMBAG", "BTNEMOTE", std::nullopt, std::nullopt, std::nullopt},
        {"FORMBAG", "btnMail", std::nullopt, std::nullopt, "FORMMAIL.DFM"},
        {"FORMBAG", "BTNMAIL2", std::nullopt, std::nullopt, std::nullopt},
        {"FORMBAG", "LoginMsgButton", 3, 1, "FORMLOGINMSG.DFM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve_button_target(c.form, c.control, c.id, c.tag), c.target) << c.form << " " << c.control;
    }
}

TEST(DfmButtonTargets, TablesAndPartialRules) {
    const auto& table = button_form_targets();
    EXPECT_EQ(table.size(), 30u);
    std::set<std::string> forms;
    for (const auto& [control, form] : table) {
        EXPECT_TRUE(form.ends_with(".DFM")) << control;
        forms.insert(form);
    }
    EXPECT_EQ(forms.size(), 28u);  // two pairs of buttons share a form

    using K = Component21Target::Kind;
    EXPECT_EQ(component_21_target("FORMMAIN", 4), (Component21Target{K::Form, "FORMPLAYERBROWSE"}));
    // NoTarget stops the search, while NotApplicable lets the later rules run; merging the two
    // would make tag 6 open whatever the control name suggests.
    EXPECT_EQ(component_21_target("FORMMISCHOTKEY", 6).kind, K::NoTarget);
    EXPECT_EQ(component_21_target("FORMMISCHOTKEY", 13).kind, K::NotApplicable);
    EXPECT_EQ(component_21_target("FORMSYSHOTKEY", 7).kind, K::NotApplicable);
    EXPECT_EQ(component_21_target("FORMCHAT", 0).kind, K::NotApplicable);
    EXPECT_EQ(form_scoped_target("formchat", "btnfeeling"), "FORMFEELING");
    EXPECT_EQ(form_scoped_target("FORMCHAT", "BTNMAIL"), std::nullopt);
}
