// The building catalogue read from synthetic MBUILDING.XML texts: which
// element answers which blueprint, the value rules, and the fall-through
// from the update file to the base file.

#include <gtest/gtest.h>

#include "social/building_catalog.hpp"
#include "yeln_dfm/archive.hpp"

using namespace yeln_client::dfm_legion_blueprint_ui;

namespace {

// Passing "-" for the type or model leaves that tag out, while an empty string writes the tag with
// nothing in it. The scanner treats the two differently for models, so the cases need both.
std::string element(std::string_view suffix, std::string_view type, std::string_view model, std::string_view width = "4",
                    std::string_view height = "6", std::string_view mesh_class = "2") {
    std::string out = "<MBA" + std::string(suffix) + ">";
    if (type != "-") out += "<Type>" + std::string(type) + "</Type>";
    if (model != "-") out += "<Model>" + std::string(model) + "</Model>";
    out += "<MeshClass>" + std::string(mesh_class) + "</MeshClass><Width>" + std::string(width) + "</Width><Height>" +
           std::string(height) + "</Height></MBA" + std::string(suffix) + ">\n";
    return out;
}

// The index is padded to three digits, so 15 becomes "Fn015409". That is eight characters plus the
// terminator, well within the buffer.
std::string blueprint(int index) {
    char id[16];
    std::snprintf(id, sizeof id, "Fn%03d409", index);
    return id;
}

// Wraps the text as a catalogue of a single file, so no second file can supply an answer and hide
// a failed lookup.
std::optional<BuildingDefinition> lookup(std::string_view text, int index) {
    return blueprint_definition(blueprint(index), BuildingCatalog{{scan_building_catalog_text(text)}});
}

}  // namespace

// In the low range the element type is the index minus one: index 1 takes type 0 and index 11
// takes type 10. Indices 15, 16 and 17 all look for type 15 and take its first, second and third
// element in file order. Index 18 finds nothing because there is no fourth.
TEST(BuildingCatalog, BlueprintIndicesPickTheirElements) {
    const std::string text = "<MBUILDING>" + element("0", "1", "wrong_type") + element("1", "0", "type_zero") +
                             element("2", "0", "second_type_zero") + element("3", "10", "type_ten") +
                             element("4", "15", "deco_one") + element("5", "15", "deco_two") +
                             element("6", "15", "deco_three") + "</MBUILDING>";
    const struct {
        int index;
        std::optional<std::string> model;
    } cases[] = {
        {1, "type_zero"},  {2, "wrong_type"}, {11, "type_ten"}, {15, "deco_one"},
        {16, "deco_two"},  {17, "deco_three"}, {18, std::nullopt}, {5, std::nullopt},
        {12, std::nullopt},  // never a blueprint index
    };
    for (const auto& c : cases) {
        const auto found = lookup(text, c.index);
        // Presence is compared before the model, so a wrong miss or hit is reported without
        // dereferencing an empty result.
        EXPECT_EQ(found.has_value(), c.model.has_value()) << c.index;
        if (found && c.model) {
            EXPECT_EQ(found->model, *c.model) << c.index;
        }
    }
    const auto first = *lookup(text, 1);
    // The numbers are mesh class 2, width 4 and height 6, from the defaults of element(). Two
    // elements have type 0, and the first one wins.
    EXPECT_EQ(first, (BuildingDefinition{"type_zero", 2, 4, 6}));
    // A name that is not a blueprint id finds nothing, whatever the catalogue holds.
    EXPECT_FALSE(blueprint_definition("NotABlueprint", BuildingCatalog{{scan_building_catalog_text(text)}}));
}

// Two outcomes need telling apart. An element with an unusable type is skipped and the search goes
// on to "b". An element whose type matches but whose other values are missing or out of range ends
// the search with no result.
TEST(BuildingCatalog, ValueRulesAndElementBounds) {
    // Each text holds one candidate for index 15; the expectation says whether it counts.
    const struct {
        const char* what;
        std::string text;
        // No value means the lookup must fail; an empty string means it must succeed with an empty
        // model.
        std::optional<std::string> model;
    } cases[] = {
        {"type missing", element("1", "-", "a") + element("2", "15", "b"), "b"},
        {"type empty", element("1", "", "a") + element("2", "15", "b"), "b"},
        {"type negative", element("1", "-15", "a") + element("2", "15", "b"), "b"},
        {"type with blanks around", element("1", "  15 ", "a"), "a"},
        {"type with plus", element("1", "+15", "a"), "a"},
        {"blank inside the type", element("1", "1 5", "a") + element("2", "15", "b"), "b"},
        {"type past 16 bits", element("1", "65551", "a") + element("2", "15", "b"), "b"},
        {"suffix mismatch", "<MBA7><Type>15</Type><Model>a</Model><MeshClass>1</MeshClass><Width>2</Width>"
                            "<Height>2</Height></MBA8>" + element("2", "15", "b"), "b"},
        {"empty suffix", "<MBA><Type>15</Type><Model>a</Model><MeshClass>1</MeshClass><Width>2</Width>"
                         "<Height>2</Height></MBA>", "a"},
        {"empty model is valid", element("1", "15", ""), ""},
        {"model missing", element("1", "15", "-"), std::nullopt},
        {"bad width", element("1", "15", "a", "wide"), std::nullopt},
        {"width past 16 bits", element("1", "15", "a", "70000"), std::nullopt},
        {"mesh class past 32 bits", element("1", "15", "a", "4", "6", "4294967296"), std::nullopt},
        {"closing tag only in the next element",
         "<MBA1><Type>15</Type><Model>a</Model>" + element("1", "15", "b"), "b"},
        {"no closing bracket", "<MBA1 <Type>15</Type>" + element("2", "15", "b"), "b"},
    };
    // The type 65551 is 65536 + 15, so cutting it to 16 bits would wrongly match 15. Likewise
    // 4294967296 is one past the largest unsigned 32-bit value and would become 0.
    for (const auto& c : cases) {
        const auto found = lookup(c.text, 15);
        ASSERT_EQ(found.has_value(), c.model.has_value()) << c.what;
        if (found) {
            EXPECT_EQ(found->model, *c.model) << c.what;
        }
    }
    // A bad entry stops the file: a later good element is not tried.
    EXPECT_FALSE(lookup(element("1", "0", "a", "x") + element("2", "0", "b"), 1));
}

TEST(BuildingCatalog, UpdateFileFallsThroughToTheBaseFile) {
    yeln_dfm::InMemoryDfmFileSource files;
    // The type matches but the width cannot be read. That ends the search in this file only, and
    // the next file is still tried.
    files.add(BUILDING_CATALOG_PATHS[0], element("1", "15", "update", "not a number"));
    files.add(BUILDING_CATALOG_PATHS[1], element("1", "15", "base"));
    const auto catalog = scan_building_catalog(files);
    // The update file stays in the catalogue despite its bad entry; the fall-through happens at
    // lookup, not while scanning.
    ASSERT_EQ(catalog.files.size(), 2u);
    EXPECT_EQ(blueprint_definition(blueprint(15), catalog)->model, "base");

    yeln_dfm::InMemoryDfmFileSource update_only;
    update_only.add(BUILDING_CATALOG_PATHS[0], element("1", "15", "update"));
    EXPECT_EQ(blueprint_definition(blueprint(15), scan_building_catalog(update_only))->model, "update");
    // With neither file present the scan still returns a catalogue, and lookups in it simply find
    // nothing.
    EXPECT_FALSE(blueprint_definition(blueprint(15), scan_building_catalog(yeln_dfm::InMemoryDfmFileSource{})));
}

TEST(BuildingCatalog, XmlTagAndInvalidBytes) {
    // Blanks are kept here, so the tolerance for "  15 " as a type comes from the number parsing.
    EXPECT_EQ(xml_tag("<A> x </A>", "A"), " x ");
    EXPECT_EQ(xml_tag("<A>1</A><A>2</A>", "A"), "1");
    EXPECT_FALSE(xml_tag("<A>open", "A"));
    EXPECT_FALSE(xml_tag("</A><B>", "A"));
    // The opening tag has to match exactly; one with attributes is not recognised.
    EXPECT_FALSE(xml_tag("<A x='1'>v</A>", "A"));
    // Broken UTF-8 in a model stays readable, replaced.
    const auto found = lookup(element("1", "15", "m\xff"), 15);
    ASSERT_TRUE(found);
    // The three bytes are U+FFFD in UTF-8, one replacement character for the one bad byte.
    EXPECT_EQ(found->model, "m\xEF\xBF\xBD");
}

// The pairs 48 and 49, 61 and 62, and 78 and 79 sit on either side of a category change, so a
// limit moved by one fails here. Category 3 covers two separate stretches, with 2 and 0 between
// them.
TEST(BuildingCatalog, CategoriesOfBlueprintIndices) {
    const struct {
        std::uint16_t index;
        std::uint64_t category;
    } cases[] = {{1, 3}, {11, 3}, {15, 2}, {48, 2}, {49, 0}, {61, 0}, {62, 3}, {78, 3}, {79, 1}, {111, 1}};
    for (const auto& c : cases) EXPECT_EQ(blueprint_category(c.index), c.category) << c.index;
}
