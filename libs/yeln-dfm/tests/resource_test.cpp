/*
 * Checks how translated texts are found: a saved language name is normalized to a code, the code
 * gives an order of languages and file paths, and each file found is decoded, parsed into sections
 * of numbered entries and merged into one bundle. Earlier sources win over later ones, entry by
 * entry. Embedded texts and a built-in table fill in where files are lacking. In-memory sources
 * stand in for the game archive, so each test controls exactly which files exist.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "fixtures.hpp"
#include "yeln_dfm/language.hpp"
#include "yeln_dfm/resource.hpp"
#include "yeln_dfm/universal_localization.hpp"

using namespace yeln_dfm;
using yeln_dfm::test::bytes;

namespace {

std::string language_xml(const std::string& sections) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<message>\n" + sections + "</message>\n";
}

// The text sits in a CDATA block, so it must not contain the closing mark of one. Index 5 produces
// the tag index5.
std::string entry(int index, const std::string& text) {
    const std::string tag = "index" + std::to_string(index);
    return "<" + tag + "><![CDATA[" + text + "]]></" + tag + ">\n";
}

// What the built-in table alone puts into a bundle.
DfmResourceBundle table_only() {
    DfmResourceBundle b;
    apply_universal_localization(b);
    return b;
}

}  // namespace

TEST(DfmLanguageCode, NormalizesSavedText) {
    struct Case {
        const char* text;
        DfmLanguageCode code;
    };
    // Input is trimmed and compared without regard to case. GER and Spa are aliases for deu and
    // esp. Unknown text, including a shortened code such as fr, falls back to English instead of
    // failing.
    const Case cases[] = {
        {" GER ", DfmLanguageCode::deu}, {"english", DfmLanguageCode::eng}, {"", DfmLanguageCode::eng},
        {"FRA", DfmLanguageCode::fra},   {"Spa", DfmLanguageCode::esp},     {"esp", DfmLanguageCode::esp},
        {"pol", DfmLanguageCode::pol},   {"rus\n", DfmLanguageCode::rus},   {"tha", DfmLanguageCode::tha},
        {"twn", DfmLanguageCode::twn},   {"CHN", DfmLanguageCode::chn},     {"fr", DfmLanguageCode::eng},
        {"eng", DfmLanguageCode::eng},   {"d\xC3\xA9u", DfmLanguageCode::eng},
    };
    for (const auto& c : cases) EXPECT_EQ(DfmLanguageCode::normalize(c.text), c.code) << c.text;
    EXPECT_EQ(DfmLanguageCode(DfmLanguageCode::tha).as_str(), "tha");
    EXPECT_EQ(DfmLanguageCode().archive_code(), "ENG");
}

TEST(DfmLanguageCode, FallbackOrderAndPaths) {
    using L = DfmLanguageCode;
    using V = std::vector<DfmLanguageCode>;
    // The chosen language comes first, followed by English, Taiwanese and Chinese with the chosen
    // one left out, so no language is listed twice.
    EXPECT_EQ(L(L::fra).fallback_order(), (V{L::fra, L::eng, L::twn, L::chn}));
    EXPECT_EQ(L(L::eng).fallback_order(), (V{L::eng, L::twn, L::chn}));
    EXPECT_EQ(L(L::chn).fallback_order(), (V{L::chn, L::eng, L::twn}));
    EXPECT_EQ(L(L::twn).fallback_order(), (V{L::twn, L::eng, L::chn}));
    const auto paths = L(L::eng).path_candidates();
    // The update path precedes the main one, and this order is what lets an update file override
    // the texts it replaces.
    EXPECT_EQ(paths[0], "CONFIGUPDATE\\LANGUAGE_ENG.XML");
    EXPECT_EQ(paths[1], "CONFIG\\LANGUAGE_ENG.XML");
    EXPECT_TRUE(L(L::rus).embedded_bundle_name().has_value());
    EXPECT_FALSE(L(L::twn).embedded_bundle_name().has_value());
}

TEST(DfmLanguageXml, ExtractsElementsByPlainSearch) {
    struct Case {
        const char* text;
        std::size_t start;
        std::optional<std::string> tag;
        std::string content;
        std::size_t end;
    };
    // Offsets count from the start of the text, not from the start position: the second element
    // runs from 10 to 18. The first matching closing tag ends an element, so nested tags of the
    // same name are cut short, giving content <a>x and end 11. Comments, declarations and stray
    // closing tags return an empty tag with a valid end, which lets a caller step over them.
    const Case cases[] = {
        {"<a>x</a>", 0, "a", "x", 8},
        {"..<a>x</a><a>y</a>", 10, "a", "y", 18},
        {"..<a>x</a><a>y</a>", 3, std::nullopt, "", 0},  // the nearest '>' comes first
        {"<a><a>x</a></a>", 0, "a", "<a>x", 11},
        {"<!-- c -->rest", 0, "", "", 10},
        {"<?xml v?>", 0, "", "", 9},
        {"</a>", 0, "", "", 4},
        {"<a b=\"1\">x</a>", 0, std::nullopt, "", 0},
        {"x>y<a>z</a>", 0, std::nullopt, "", 0},
        {"<>", 0, std::nullopt, "", 0},
        {"<a>x", 0, std::nullopt, "", 0},
        {"<a>x</a>", 8, std::nullopt, "", 0},
    };
    for (const auto& c : cases) {
        const auto e = extract_xml_section(c.text, c.start);
        ASSERT_EQ(e.has_value(), c.tag.has_value()) << c.text;
        // The check above has made both sides agree, so a missing result is the expected one here
        // and there is nothing left to compare.
        if (!e) continue;
        EXPECT_EQ(e->tag, *c.tag) << c.text;
        EXPECT_EQ(e->content, c.content) << c.text;
        EXPECT_EQ(e->end, c.end) << c.text;
    }
}

TEST(DfmLanguageXml, DecodesCharacterReferences) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Five names and decimal numbers are decoded; whatever else follows an ampersand stays as
    // written, hex forms included. 55296 is the first surrogate and 1114112 lies one past the last
    // code point, so both are refused. Decoding makes a single pass: &amp;lt; becomes &lt; and is
    // not decoded again.
    const Case cases[] = {
        {"&lt;b&gt;", "<b>"},       {"&#10;", "\n"},          {"&nbsp;", "&nbsp;"},      {"&#x41;", "&#x41;"},
        {"&#+65;&#0066;", "AB"},     {"&#55296;", "&#55296;"}, {"&#1114112;", "&#1114112;"},
        {"&#1114111;", "\xF4\x8F\xBF\xBF"}, {"a & b", "a & b"}, {"&amp;lt;", "&lt;"},   {"&;", "&;"},
        {"&LT;", "&LT;"},           {"&#;", "&#;"},           {"&quot;&apos;", "\"'"},
        {"&#99999999999999999999;", "&#99999999999999999999;"}, {"& &lt;", "& <"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_character_references(c.in), c.out) << c.in;
}

TEST(DfmLanguageXml, ReadsSectionsAndEntries) {
    const std::string text = language_xml(
        "<UiGeneral>\n"
        "  <index0042><![CDATA[ forty-two ]]></index0042>\n"
        "  stray text > and < here\n"
        "  <INDEX7>seven &amp; more</INDEX7>\n"
        "  <index>no number</index><index-1>neg</index-1><idx42>bad</idx42>\n"
        "  <9>  nine  </9>\n"
        "  <index3><![CDATA[&lt;b&gt;]]></index3>\n"
        "  <index5>first</index5><index5>second</index5>\n"
        "  <index6>   </index6><index8><![CDATA[]]></index8>\n"
        "</UiGeneral>\n"
        "<empty><index1> </index1><idx>x</idx></empty>\n"
        "<!-- a comment -->\n"
        "<dup><index1>old</index1></dup>\n"
        "<dup><index2>new</index2></dup>\n");
    const auto sections = parse_language_xml(text);
    ASSERT_TRUE(sections.has_value());
    // The section named empty has no usable entry and is left out, so just the general and dup
    // sections remain.
    EXPECT_EQ(sections->size(), 2u);
    const auto& general = sections->at("UIGENERAL");
    // The tag is index in any case plus digits, or digits alone, so index0042 gives 42 and 9 gives
    // 9, while index-1 and idx42 are skipped. Texts are trimmed, blank ones are dropped, and the
    // later of two equal numbers wins. References are decoded inside CDATA too, unlike in regular
    // XML.
    const DfmSection expected = {{42, "forty-two"}, {7, "seven & more"}, {9, "nine"}, {3, "<b>"}, {5, "second"}};
    EXPECT_EQ(general, expected);
    // A repeated section replaces the earlier one as a whole; a merge would have kept entry 1.
    EXPECT_EQ(sections->at("DUP"), (DfmSection{{2, "new"}}));

    EXPECT_FALSE(parse_language_xml("<messages></messages>").has_value());
    EXPECT_FALSE(parse_language_xml("</message><message>").has_value());
    // An empty message element is a valid file without texts, which differs from the failures
    // above.
    EXPECT_TRUE(parse_language_xml("<message></message>")->empty());
    // An unclosed section ends the walk; what came before stays.
    const auto cut = parse_language_xml("<message><a><index1>x</index1></a><b><index1>y</index1></message>");
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->size(), 1u);
}

TEST(DfmLanguageXml, HostileNestingStaysFast) {
    // Many unmatched tags: every position is retried, which must not cost
    // a full search of the rest each time.
    std::string body;
    // The names all differ and none is closed. The body is about 1.7 million characters, so 200000
    // searches to its end would read over a hundred billion. No time is checked; a quadratic walk
    // would show up as a very slow run.
    for (int i = 0; i < 200000; ++i) body += "<t" + std::to_string(i) + ">";
    const auto sections = parse_language_xml("<message><s>" + body + "<index1>ok</index1></s></message>");
    ASSERT_TRUE(sections.has_value());
    EXPECT_EQ(sections->at("S"), (DfmSection{{1, "ok"}}));
}

TEST(DfmLanguageXml, DecodesFilesByContent) {
    const std::string xml = language_xml("<s>" + entry(1, "caf\xC3\xA9") + "</s>");
    // UTF-16LE without a mark: "é" makes the bytes no UTF-8 marker match.
    std::u16string wide;
    // The loop header has no increment because decode_utf8 moves pos itself. The start offset is
    // saved beforehand for the fallback to the plain byte.
    for (std::size_t pos = 0; pos < xml.size();) {
        std::size_t start = pos;
        const auto cp = engine::text::decode_utf8(xml, pos);
        wide.push_back(static_cast<char16_t>(cp.value_or(xml[start])));
    }
    const auto utf16 = yeln_dfm::test::utf16le(wide);
    EXPECT_EQ(decode_language_file(utf16), xml);

    std::vector<std::uint8_t> big5 = bytes("<message><s><index1>");
    // These are two Big5 characters of two bytes each, which come out as three UTF-8 bytes each.
    big5.insert(big5.end(), {0xA4, 0xA4, 0xA4, 0xE5});
    const auto tail = bytes("</index1></s></message>");
    big5.insert(big5.end(), tail.begin(), tail.end());
    EXPECT_EQ(decode_language_file(big5), "<message><s><index1>\xE4\xB8\xAD\xE6\x96\x87</index1></s></message>");

    EXPECT_EQ(decode_language_file(bytes("\xEF\xBB\xBF" "<message>")), "<message>");
    EXPECT_EQ(decode_language_file(bytes("A")), "A");
    EXPECT_EQ(decode_language_file(bytes("")), "");
}

TEST(DfmResourceBundle, MergesLanguagesInFallbackOrder) {
    InMemoryDfmFileSource source;
    // French update file: UTF-8 with a mark.
    source.add("CONFIGUPDATE\\LANGUAGE_FRA.XML",
               "\xEF\xBB\xBF" + language_xml("<UiGeneral>" + entry(5, "mise \xC3\xA0 jour") + "</UiGeneral>"));
    source.add("CONFIG\\LANGUAGE_FRA.XML",
               language_xml("<uigeneral>" + entry(5, "principal") + entry(6, "six") + "</uigeneral>"));
    // English main file: UTF-16LE without a mark.
    const std::string eng = language_xml("<UIGENERAL>" + entry(6, "six-en") + entry(7, "seven-en") + "</UIGENERAL>");
    // Lower case and a forward slash must still match the upper-case backslash path that the
    // loader asks for.
    source.add("config/language_eng.xml", yeln_dfm::test::utf16le(std::u16string(eng.begin(), eng.end())));
    // Chinese main file: Big5.
    std::vector<std::uint8_t> chn = bytes("<message><uigeneral><index7>x</index7><index8>");
    chn.insert(chn.end(), {0xA4, 0xA4});
    const auto tail = bytes("</index8></uigeneral></message>");
    chn.insert(chn.end(), tail.begin(), tail.end());
    source.add("CONFIG\\LANGUAGE_CHN.XML", chn);

    const auto bundle = DfmResourceBundle::load(source, DfmLanguageCode::fra);
    // Entry 5 is in both French files and the update wins. Entry 6 is in French and English and
    // French wins. Entry 7 is in English and Chinese and English wins. Entry 8 comes from Chinese
    // alone. The section names differ in case between files but feed the same section.
    EXPECT_EQ(bundle.resolve("uigeneral", 5), "mise \xC3\xA0 jour");
    EXPECT_EQ(bundle.resolve("UiGeneral", 6), "six");
    EXPECT_EQ(bundle.resolve("UIGENERAL", 7), "seven-en");
    EXPECT_EQ(bundle.resolve("uigeneral", 8), "\xE4\xB8\xAD");
    EXPECT_EQ(bundle.resolve("uigeneral", 9), std::nullopt);
    EXPECT_EQ(bundle.resolve("nosuch", 5), std::nullopt);
}

TEST(DfmResourceBundle, EmbeddedBundleOnlyWhenNoFileIsPresent) {
    InMemoryDfmFileSource english_only;
    english_only.add("CONFIG\\LANGUAGE_ENG.XML",
                     language_xml("<system>" + entry(0, "English") + entry(999, "only-en") + "</system>"));
    const auto french = DfmResourceBundle::load(english_only, DfmLanguageCode::fra);
    // With no French file present, the embedded French texts rank before the English file. English
    // still supplies entry 999, which they lack.
    EXPECT_EQ(french.resolve("system", 0), "Fran\xC3\xA7" "ais");
    EXPECT_EQ(french.resolve("system", 999), "only-en");
    const auto russian = DfmResourceBundle::load(english_only, DfmLanguageCode::rus);
    EXPECT_EQ(russian.resolve("SYSTEM", 0), "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9");

    InMemoryDfmFileSource empty_french;
    // A file of zero bytes gives no texts but counts as present, and that is enough to keep the
    // embedded bundle out.
    empty_french.add("CONFIG\\LANGUAGE_FRA.XML", std::vector<std::uint8_t>{});
    const auto suppressed = DfmResourceBundle::load(empty_french, DfmLanguageCode::fra);
    EXPECT_NE(suppressed.resolve("system", 0), "Fran\xC3\xA7" "ais");
}

TEST(DfmResourceBundle, EnglishWithoutFilesHoldsOnlyTheBuiltInTable) {
    InMemoryDfmFileSource none;
    // Comparing the complete section maps shows that nothing besides the built-in table gets in.
    EXPECT_EQ(DfmResourceBundle::load(none, DfmLanguageCode::eng).sections, table_only().sections);

    InMemoryDfmFileSource taiwan;
    taiwan.add("CONFIGUPDATE\\LANGUAGE_TWN.XML", language_xml("<tw>" + entry(1, "one") + "</tw>"));
    // The Taiwanese file is read although English was requested, since it is next in the fallback
    // order.
    EXPECT_EQ(DfmResourceBundle::load(taiwan, DfmLanguageCode::eng).resolve("TW", 1), "one");
}
