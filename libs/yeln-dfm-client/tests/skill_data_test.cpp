/*
 * Checks the readers of the skill data, from raw file bytes up to the loaded bundle. The first
 * tests take the steps singly: decoding text, choosing between the update and base folders,
 * parsing layouts and definitions, and looking up names. The last test fills an in-memory catalog
 * with one small file per table and runs load_skill_data over it, so encoding, folder choice and
 * parsing are seen working together.
 */
#include <gtest/gtest.h>

#include "skill_test_kit.hpp"
#include "yeln_dfm_client/skill_data.hpp"

using namespace yeln_dfm_client::skill_data;
using namespace yeln_dfm_client::test;

TEST(SkillConfigText, DecodesByValidityThenMarkThenBig5) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    // The literals are split after the mark because a hex escape takes in each hex digit that
    // follows, and the c of "class" would become part of it. A UTF-8 mark settles the encoding: a
    // broken byte after it becomes U+FFFD and doesn't switch the text to Big5. Half a UTF-16 unit
    // at the end also becomes U+FFFD.
    const Case cases[] = {
        {"plain UTF-8", bytes("class 1"), "class 1"},
        {"UTF-8 with its mark",
         bytes("\xEF\xBB\xBF"
               "class 1"),
         "class 1"},
        {"several marks",
         bytes("\xEF\xBB\xBF\xEF\xBB\xBF"
               "a"),
         "a"},
        {"UTF-16LE", concat(bytes("\xFF\xFE"), utf16("class 1", false)), "class 1"},
        {"UTF-16BE", concat(bytes("\xFE\xFF"), utf16("class 1", true)), "class 1"},
        {"Big5 without a mark", bytes("\xA7\xDE\xAF\xE0"), "\u6280\u80FD"},
        {"UTF-8 mark over a broken byte",
         bytes("\xEF\xBB\xBF"
               "a\xFF"),
         "a\uFFFD"},
        {"UTF-16LE odd tail", concat(bytes("\xFF\xFE"), {'a', 0, 'b'}), "a\uFFFD"},
        {"empty", {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_config_text(c.bytes), c.text) << c.name;
}

TEST(SkillConfigText, UpdateFolderChosenWheneverItHasTheFile) {
    TestCatalog catalog;
    catalog.add("CONFIG\\A.TXT", "base");
    EXPECT_EQ(read_optional_config_text(catalog, "CONFIGUPDATE\\A.TXT", "CONFIG\\A.TXT"), "base");
    catalog.add("CONFIGUPDATE\\A.TXT", "update");
    EXPECT_EQ(read_optional_config_text(catalog, "CONFIGUPDATE\\A.TXT", "CONFIG\\A.TXT"), "update");
    // A failing read of the chosen file does not fall back.
    catalog.add_unreadable("CONFIGUPDATE\\B.TXT");
    catalog.add("CONFIG\\B.TXT", "base");
    // Presence alone decides which folder is used, so the failed read gives empty text although
    // the base file has content.
    EXPECT_EQ(read_optional_config_text(catalog, "CONFIGUPDATE\\B.TXT", "CONFIG\\B.TXT"), "");
    EXPECT_EQ(read_optional_config_text(catalog, "CONFIGUPDATE\\C.TXT", "CONFIG\\C.TXT"), "");
}

TEST(SkillLayoutFile, RecordsWithAndWithoutHeader) {
    using E = SkillLayoutEntry;
    // A record is three 32-bit words: skill, x and y. Two words may precede them as a header, the
    // second being the record count.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<E> entries;
    };
    // The header is recognized by what follows it. In 9, 2, 101, 10, 20 the third and fourth words
    // make a plausible skill and x, so the count of 2 holds and record 103 is left out. In 1, 2,
    // 50 the skill is too small, so reading starts at the first word and gives {1, 2, 50}. A zero
    // y alone doesn't end the list; all three words must be zero.
    const Case cases[] = {
        {"shorter than a record", u32_le({5, 6}), {}},
        {"12 to 19 bytes: no header", concat(u32_le({7, 1, 2}), bytes("\1\2\3")), {{7, 1, 2}}},
        {"header with count 2",
         u32_le({9, 2, 101, 10, 20, 102, 30, 40, 103, 50, 60}),
         {{101, 10, 20}, {102, 30, 40}}},
        {"count 3 caps five records",
         u32_le({1, 3, 101, 1, 1, 102, 2, 2, 103, 3, 3, 104, 4, 4, 105, 5, 5}),
         {{101, 1, 1}, {102, 2, 2}, {103, 3, 3}}},
        {"skill below 100: no header", u32_le({1, 2, 50, 0, 0, 0}), {{1, 2, 50}}},
        {"x above 512: no header", u32_le({1, 2, 101, 513, 0, 0}), {{1, 2, 101}, {513, 0, 0}}},
        {"count 65: no header", u32_le({1, 65, 101, 1, 1, 0}), {{1, 65, 101}, {1, 1, 0}}},
        {"all-zero record ends the list", u32_le({101, 1, 1, 0, 0, 0, 102, 2, 2}), {{101, 1, 1}}},
        {"first record zero", u32_le({0, 0, 0, 102, 2, 2}), {}},
        {"partial record ignored", concat(u32_le({101, 1, 1}), u32_le({102, 2})), {{101, 1, 1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_skill_layout_entries(c.bytes), c.entries) << c.name;
}

TEST(SkillDefinitionFile, BlocksKeysAndValues) {
    // Blocks open on their "class" or "skill" line, with or without a brace, and "}" closes the
    // innermost open one. A skill is stored only when it is closed.
    const auto defs = parse_skill_definitions(
        "skill 1\n"  // before any class: nothing
        "LevelMax = 3\n"
        "}\n"  // closes no class either
        "skill 2\n}\n"
        "class 11 // warriors\n"
        "{\n"
        "  skill 1101\n"
        "  {\n"
        "    LevelMax = +5\n"
        "    LevelReq = -1\n"
        "    Range = 4294967296\n"
        "    CDTime=12\n"
        "    CastActTime = -1.5e1\n"
        "    Limit2 = 7\n"
        "    Limit1 = nope\n"
        "    Limit1 = 3\n"
        "    SkillType = Passive // cut\n"
        "    Target=Enemy;Ally\n"
        "    levelmax = 9\n"  // keys are case-sensitive
        "    Unknown = 1\n"
        "  } // closes the skill\r\n"
        "  skill 1102\n"
        "  LevelMax = 1\n"
        "  skill 1103\n"  // 1102 never closed: dropped
        "  XBoom = 2\n"
        "  }\n"
        "  skill 1103\n"  // the later definition wins
        "  XHit = 4\n"
        "  }\n"
        "}\n"
        "skill 1199\n"  // the class is closed
        "}\n"
        "class 4294967296\n"  // does not fit: no class open
        "skill 1200\n}\n"
        "class 12\n"
        "skill 1201\n"
        "CastActTime = inf\n"
        "LevelMax = 2\n");  // still open at the end: not stored
    // Left are 1101 and 1103. 1102 was cut short by the next skill line, 1199 and 1200 had no
    // class open, and 1201 never closed.
    ASSERT_EQ(defs.size(), 2u);
    const SkillDefinition& a = defs.at(1101);
    EXPECT_EQ(a.class_id, 11u);
    EXPECT_EQ(a.skill_id, 1101u);
    // "+5" is a valid number, and the later "levelmax = 9" must not touch it.
    EXPECT_EQ(a.level_max, 5u);
    EXPECT_FALSE(a.level_req);
    // 4294967296 is one more than 32 bits can hold, so the value is absent instead of wrapping to
    // 0.
    EXPECT_FALSE(a.range);
    EXPECT_EQ(a.cd_time, 12u);
    EXPECT_EQ(a.cast_act_time, -15.0f);
    // Limits are collected in file order, not by the number in the key, so Limit2's 7 comes first.
    // The unreadable "nope" adds no entry.
    EXPECT_EQ(a.limits, (std::vector<std::uint32_t>{7, 3}));
    EXPECT_EQ(a.skill_type, "Passive");
    // A semicolon is part of the value; it starts no comment.
    EXPECT_EQ(a.target, "Enemy;Ally");
    const SkillDefinition& b = defs.at(1103);
    EXPECT_EQ(b.x_hit, 4u);
    // The first 1103 block set XBoom. Its absence shows that a later block replaces the earlier
    // one whole and doesn't merge with it.
    EXPECT_FALSE(b.x_boom);
}

TEST(SkillDefinitionFile, LaterValueReplacesAndUnreadableClears) {
    const auto defs =
        parse_skill_definitions("class 1\nskill 101\nLevelMax=4\nLevelMax=x\nXFly=1\nXFly = 2\n}\n");
    // The last line for a key wins even when it can't be read, so 4 is not kept.
    EXPECT_FALSE(defs.at(101).level_max);
    EXPECT_EQ(defs.at(101).x_fly, 2u);
}

TEST(ClassLineage, DecimalPrefixesAscending) {
    EXPECT_EQ(class_lineage(331), (std::vector<std::uint32_t>{3, 33, 331}));
    EXPECT_EQ(class_lineage(45), (std::vector<std::uint32_t>{4, 45}));
    EXPECT_EQ(class_lineage(5), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(class_lineage(0), (std::vector<std::uint32_t>{}));
    // The one-digit prefix 1 is missing: the list holds the id and at most its two next shorter
    // prefixes. Zero has no lineage at all.
    EXPECT_EQ(class_lineage(1003), (std::vector<std::uint32_t>{10, 100, 1003}));
}

TEST(SkillTexts, LookupsByGroupAndIndexWithFallbacks) {
    // A skill id splits into group and index by its last two digits: 10305 is group 103, index 5.
    const auto bundle = bundle_of({{"sk_name103", 5, "Fire Bolt"},
                                   {"sk_tip103", 5, "Line one\r\nLine two\r"},
                                   {"sk_name0", 99, "never read"},
                                   {"classid", 11, "Warrior"},
                                   {"classdesc", 11, "Strong\r\nand brave"}});
    EXPECT_EQ(resolve_skill_name(bundle, 10305), "Fire Bolt");
    EXPECT_EQ(resolve_skill_name(bundle, 10306), "Skill 10306");
    // Id 99 would be group 0, index 99. That entry exists in the bundle, yet the numbered fallback
    // is returned, so ids below 100 aren't looked up.
    EXPECT_EQ(resolve_skill_name(bundle, 99), "Skill 99");
    // Only the pair of carriage return and line feed becomes a line feed; the lone carriage return
    // at the end stays. A missing tip is empty, while a missing name gets a numbered text.
    EXPECT_EQ(resolve_skill_tip(bundle, 10305), "Line one\nLine two\r");
    EXPECT_EQ(resolve_skill_tip(bundle, 99), "");
    EXPECT_EQ(resolve_skill_tip(bundle, 10306), "");
    EXPECT_EQ(resolve_class_name(bundle, 11), "Warrior");
    EXPECT_EQ(resolve_class_name(bundle, 12), "Class 12");
    EXPECT_EQ(resolve_class_description(bundle, 11), "Strong\nand brave");
    EXPECT_EQ(resolve_class_description(bundle, 12), "Class 12");
}

TEST(SkillDataLoad, ReadsEveryTableFromTheCatalog) {
    TestCatalog catalog;
    // Both folders hold class 1, with different skills, so the result tells which file was read.
    catalog.add("CONFIGUPDATE\\UIClassData_1.DAT", u32_le({101, 10, 20}));
    catalog.add("CONFIG\\UIClassData_1.DAT", u32_le({999, 1, 1}));
    catalog.add("CONFIG\\UIClassData_11.DAT", u32_le({1101, 5, 6, 1102, 7, 8}));
    // Parses to no entries, and such a class must count neither in the layouts nor in the log
    // line.
    catalog.add("CONFIG\\UIClassData_12.DAT", u32_le({0, 0, 0}));  // no entries: absent
    catalog.add_unreadable("CONFIGUPDATE\\UIClassData_13.DAT");
    catalog.add("CONFIG\\UIClassData_13.DAT", u32_le({1301, 1, 1}));  // not tried after the failed read
    catalog.add("CONFIG\\UIClassData_4.DAT", u32_le({401, 1, 1}));    // not a listed class
    catalog.add("CONFIG\\SKILLDEF.TXT",
                concat(bytes("\xFF\xFE"), utf16("class 1\nskill 101\nLevelMax=3\n}\n}\n", false)));
    catalog.add(
        "CONFIG\\QUERYSKILLSTUDY.NUT",
        "function QuerySkillStudy(id) { switch (id) { case 101: if (PlayerLV >= 7) return 1; break; } }");
    catalog.add("CONFIG\\SKILLMP.NUT", "function MP(id) { switch (id) { case 101: return SLV * 2; } }");
    // Two functions whose names differ only in the case of one letter. The expected 4 belongs to
    // the spelling with the capital K.
    catalog.add("CONFIG\\SKILLNEEDLEVEL.NUT",
                "function SKillNeedLevel(id) { switch (id) { case 101: return 4; } }\n"
                "function SkillNeedLevel(id) { switch (id) { case 101: return 99; } }");
    // The returned name is a local variable, so the formula wanted is the expression assigned to
    // it, not "iTmpTime".
    catalog.add(
        "CONFIGUPDATE\\GETCDTIME.NUT",
        "function GetCDTime(id) { local iTmpTime = 0; switch (id) { case 101: iTmpTime = iOldCDTime / 2; "
        "return iTmpTime; } }");
    catalog.add("CONFIG\\CALLA.NUT", "function callA(id) { switch (id) { case 101: return 10 + SLV; } }");
    catalog.add("CONFIG\\CALLZ.NUT", "function callZ(id) { switch (id) { case 101: return 1; } }");
    catalog.add(
        "CONFIG\\CALLB.NUT",
        concat(bytes("\xFE\xFF"), utf16("function callB(id) { switch (id) { case 101: return 2; } }", true)));
    // Big5: the tome's name is two Chinese characters.
    catalog.add("CONFIG\\ITEMGATHER2.TXT",
                bytes("1\t\xA7\xDE\xAF\xE0\t\"S00101\"\n2\tBook of Ice\t\"S00102\"\n"));

    // Capture has to start before the load, and the comparison covers the whole output, so one
    // extra warning about the unreadable file would fail it.
    testing::internal::CaptureStderr();
    const DfmSkillDataBundle data = load_skill_data(catalog);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[SKILL-DATA] loaded layouts for 2 classes\n");

    EXPECT_EQ(data.class_layouts.size(), 2u);
    // The two iterators come from separate calls, so layout_for_class must refer to the stored
    // entries; a fresh copy per call would give iterators into different ranges.
    EXPECT_EQ(std::vector<SkillLayoutEntry>(data.layout_for_class(1).begin(), data.layout_for_class(1).end()),
              (std::vector<SkillLayoutEntry>{{101, 10, 20}}));
    EXPECT_EQ(data.layout_for_class(11).size(), 2u);
    // A class without a layout gives an empty range, whereas the at() lookups below throw and fail
    // the test if their entry is missing.
    EXPECT_TRUE(data.layout_for_class(12).empty());
    EXPECT_TRUE(data.layout_for_class(13).empty());
    EXPECT_EQ(data.definitions.at(101).level_max, 3u);
    // Taken from the number compared with PlayerLV in the script's condition.
    EXPECT_EQ(data.study_requirements.at(101).player_level, 7u);
    // The quoted "S00101" supplies the key 101, without its letter and zeros.
    EXPECT_EQ(data.tome_names.at(101), "\u6280\u80FD");
    EXPECT_EQ(data.tome_names.at(102), "Book of Ice");
    EXPECT_EQ(data.formulas.call_b.at(101), "2");
    // Formulas are kept as source text, not evaluated, so SLV is still a name here.
    EXPECT_EQ(data.formulas.mp.at(101), "SLV * 2");
    EXPECT_EQ(data.formulas.need_level.at(101), "4");
    EXPECT_EQ(data.formulas.get_cd_time.at(101), "iOldCDTime / 2");
    EXPECT_EQ(data.formulas.call_a.at(101), "10 + SLV");
    EXPECT_EQ(data.formulas.call_z.at(101), "1");
    EXPECT_TRUE(data.formulas.pre.empty());
}
