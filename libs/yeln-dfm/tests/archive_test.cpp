/*
 * Checks the form list, document loading, texture path lookup and the close-control test against
 * in-memory sources. The lookup cases use a recording source, so they pin which paths are asked
 * for and in what order, as well as the result.
 */
#include <gtest/gtest.h>

#include <set>

#include "fixtures.hpp"
#include "yeln_dfm/archive.hpp"
#include "yeln_dfm/close_controls.hpp"

using namespace yeln_dfm;
using yeln_dfm::test::RecordingSource;

TEST(DfmArchive, FixedListHoldsSixtyFiveDistinctForms) {
    // A set drops duplicates, so equal sizes mean that each path occurs once. The three positions
    // checked below pin parts of the order.
    const std::set<std::string_view> distinct(DFM_FORM_PATHS.begin(), DFM_FORM_PATHS.end());
    EXPECT_EQ(distinct.size(), DFM_FORM_PATHS.size());
    EXPECT_EQ(DFM_FORM_PATHS.front(), "INTERFACE\\FORMACHIEVEMENT.DFM");
    EXPECT_EQ(DFM_FORM_PATHS[38], "INTERFACE\\FORMARMYMANAGE.DFM");
    EXPECT_EQ(DFM_FORM_PATHS.back(), "INTERFACE\\FORMWORLDMAP.DFM");
}

TEST(DfmArchive, LoadsAvailableFormsAndSkipsBadOnes) {
    InMemoryDfmFileSource source;
    source.add("interface/formmsn.dfm", "object FormMsn: TForm\nend\n");
    source.add("INTERFACE\\FORMARMYMANAGE.DFM", "object FormArmy: TForm\nend\n");
    source.add("INTERFACE\\FORMCHAT.DFM", "no object here\n");
    source.add("INTERFACE\\FORMNOTLISTED.DFM", "object X: T\nend\n");
    // UTF-16LE with a byte-order mark.
    source.add("INTERFACE\\FORMBACKPACK.DFM", yeln_dfm::test::utf16le(u"\uFEFFobject Bag: TForm\nend\n"));

    // Paths come back in the fixed list's order and spelling, whatever the source used:
    // FORMARMYMANAGE sits at index 38, behind the others. FORMCHAT counts as available although it
    // does not parse, and the unlisted form is absent.
    EXPECT_EQ(list_available_dfm_paths(source),
              (std::vector<std::string>{"INTERFACE\\FORMBACKPACK.DFM", "INTERFACE\\FORMCHAT.DFM",
                                        "INTERFACE\\FORMMSN.DFM", "INTERFACE\\FORMARMYMANAGE.DFM"}));
    // Loading drops FORMCHAT, which leaves three of the four, and the documents are expected
    // sorted by path rather than in list order.
    const auto docs = load_all_dfm_documents(source);
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0].path, "INTERFACE\\FORMARMYMANAGE.DFM");
    EXPECT_EQ(docs[1].path, "INTERFACE\\FORMBACKPACK.DFM");
    EXPECT_EQ(docs[1].root.name, "Bag");
    EXPECT_EQ(docs[2].path, "INTERFACE\\FORMMSN.DFM");

    const auto one = load_dfm_document(source, "Interface/FormMsn.dfm");
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->path, "Interface/FormMsn.dfm");  // the caller's spelling
    EXPECT_FALSE(load_dfm_document(source, "INTERFACE\\FORMCHAT.DFM").has_value());
    EXPECT_FALSE(load_dfm_document(source, "INTERFACE\\MISSING.DFM").has_value());
}

// A name outside INTERFACE is tried as given, then under two folders, the second with the file
// name alone. A name already under INTERFACE skips those folders, so MAIN.DDS is not found
// although a GCGENERAL copy exists. LOGO2.DDS gets one more candidate at the end, and a hit stops
// the search, as BTN.DDS shows.
TEST(DfmArchive, ResolvesTextureCandidatesInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> present;
        std::vector<std::string> asked;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"skin/logo2.dds",
         {},
         {"SKIN\\LOGO2.DDS", "INTERFACE\\SKIN\\LOGO2.DDS", "INTERFACE\\GCGENERAL\\LOGO2.DDS",
          "INTERFACE\\GCGENERAL\\LOGOFORCHAR.DDS"},
         std::nullopt},
        {"skin/logo2.dds",
         {"INTERFACE\\GCGENERAL\\LOGOFORCHAR.DDS"},
         {"SKIN\\LOGO2.DDS", "INTERFACE\\SKIN\\LOGO2.DDS", "INTERFACE\\GCGENERAL\\LOGO2.DDS",
          "INTERFACE\\GCGENERAL\\LOGOFORCHAR.DDS"},
         "INTERFACE\\GCGENERAL\\LOGOFORCHAR.DDS"},
        {"interface/main.dds", {"INTERFACE\\GCGENERAL\\MAIN.DDS"}, {"INTERFACE\\MAIN.DDS"}, std::nullopt},
        {"interface/logo2.dds", {}, {"INTERFACE\\LOGO2.DDS", "INTERFACE\\GCGENERAL\\LOGOFORCHAR.DDS"}, std::nullopt},
        {"btn.dds", {"INTERFACE\\BTN.DDS"}, {"BTN.DDS", "INTERFACE\\BTN.DDS"}, "INTERFACE\\BTN.DDS"},
        {"Stra\xC3\x9F" "e.dds", {}, {"STRASSE.DDS", "INTERFACE\\STRASSE.DDS", "INTERFACE\\GCGENERAL\\STRASSE.DDS"},
         std::nullopt},
        {"dir/", {}, {"DIR\\", "INTERFACE\\DIR\\", "INTERFACE\\GCGENERAL\\"}, std::nullopt},
        {"INTERFACE", {}, {"INTERFACE", "INTERFACE\\INTERFACE", "INTERFACE\\GCGENERAL\\INTERFACE"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new source per case keeps the recorded paths of one case out of the next.
        RecordingSource source;
        for (const auto& p : c.present) source.files.add(p, "x");
        EXPECT_EQ(resolve_texture_path(c.name, source), c.result) << c.name;
        EXPECT_EQ(source.asked, c.asked) << c.name;
    }
}

// Either the id or the name is enough: 7777 and 9999 close under any name, even an empty one.
// Names match whole and without regard to case, so "btnformclose" closes while "UIExit2" does not,
// and 77770 shows that ids are not matched by prefix.
TEST(DfmCloseControls, ByComponentIdOrName) {
    struct Case {
        std::optional<std::uint32_t> id;
        const char* name;
        bool closes;
    };
    const Case cases[] = {
        {7777, "Anything", true}, {9999, "", true},           {std::nullopt, "ExitBtn", true},
        {5, "BtnClose", false},   {5, "btnformclose", true},  {std::nullopt, "UIExit2", false},
        {std::nullopt, "", false}, {77770, "BtnOk", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_close_control(c.id, c.name), c.closes) << c.name;
}
