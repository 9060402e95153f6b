/*
 * Applies localization tables to a resource bundle and checks what was added, returned and logged.
 * One entry point takes its JSON from the test, the other uses a built-in table. A good table
 * fills ids the bundle lacks and yields a count, while a bad one yields nullopt. Each test creates
 * its capture before the call, so that the line written to stderr is caught.
 */
#include <gtest/gtest.h>

#include "engine/log/log.hpp"
#include "yeln_dfm/universal_localization.hpp"

using namespace yeln_dfm;

TEST(DfmUniversalLocalization, FillsOnlyGaps) {
    DfmResourceBundle bundle;
    bundle.sections["UIGENERAL"][0] = "mine";
    engine::log::Capture capture;
    // The three counted ids are 1, +12 and 4294967295. Id 0 is already taken, 4294967296 exceeds
    // 32 bits, and the other keys are not plain whole numbers.
    const auto applied = apply_universal_localization_text(
        bundle, R"({"uigeneral": {"0": "table", "1": "one"}, "Stra\u00dfe": {"+12": "twelve", "-1": "x", "1.0": "x",
                    "12a": "x", "": "x", "+": "x", "4294967296": "x", "4294967295": "max", " 3": "x"},
                    "EmptySection": {}})");
    EXPECT_EQ(applied, 3u);
    EXPECT_EQ(bundle.resolve("uigeneral", 0), "mine");
    EXPECT_EQ(bundle.resolve("uigeneral", 1), "one");
    // Section names are stored upper-cased, and ß becomes SS.
    EXPECT_EQ(bundle.sections.at("STRASSE"), (DfmSection{{12, "twelve"}, {4294967295u, "max"}}));
    EXPECT_TRUE(bundle.sections.contains("EMPTYSECTION"));
    EXPECT_EQ(capture.stderr_lines(),
              (std::vector<std::string>{"[DFM] Universal localization: applied 3 fallback entries"}));

    // Id 1 was filled by the first call, so the result is 0, which differs from the nullopt of a
    // failure.
    const auto again = apply_universal_localization_text(bundle, R"({"uigeneral": {"1": "other"}})");
    EXPECT_EQ(again, 0u);
}

TEST(DfmUniversalLocalization, MalformedTableLeavesBundleUnchanged) {
    const char* tables[] = {
        "{\"a\": {\"1\": \"x\"}",              // truncated
        "{\"a\": {\"1\": \"x\"}} trailing",    // text after the document
        "[]",                                  // not an object
        "{\"a\": {\"1\": \"x\"}, \"b\": [1]}", // a section that is not an object
        "{\"a\": {\"1\": 5}}",                 // a text that is not a string
        "",
    };
    for (const char* table : tables) {
        DfmResourceBundle bundle;
        bundle.sections["X"][1] = "kept";
        // The fourth table has a good section before the bad one, so comparing the whole map also
        // catches a partly applied table.
        const auto before = bundle.sections;
        engine::log::Capture capture;
        EXPECT_EQ(apply_universal_localization_text(bundle, table), std::nullopt) << table;
        EXPECT_EQ(bundle.sections, before) << table;
        const auto lines = capture.stderr_lines();
        // Stops here on a wrong count, since lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u) << table;
        EXPECT_TRUE(lines[0].starts_with("[DFM] Failed to parse universal localization: ")) << lines[0];
    }
}

TEST(DfmUniversalLocalization, BuiltInTableHasItsKnownRows) {
    DfmResourceBundle bundle;
    engine::log::Capture capture;
    apply_universal_localization(bundle);
    ASSERT_TRUE(bundle.sections.contains("WEATHER"));
    EXPECT_EQ(bundle.sections.at("WEATHER").size(), 7u);
    EXPECT_EQ(bundle.resolve("weather", 1), "Dust");
    EXPECT_EQ(bundle.resolve("weather", 2), "Rain");
    EXPECT_EQ(bundle.resolve("weather", 7), "None");
    EXPECT_EQ(bundle.resolve("ButtonEvent", 0), "OnClick");
    EXPECT_EQ(bundle.resolve("ButtonEvent", 1), "OnDblClick");
    EXPECT_EQ(capture.count_containing("[DFM]"), 0u);  // diagnostics are lines, not records
    ASSERT_EQ(capture.stderr_lines().size(), 1u);
}
