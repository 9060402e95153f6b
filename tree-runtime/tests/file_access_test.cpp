/*
 * Checks the byte stream that tree files are read from and written to. Streams are built over
 * literal bytes or over what another stream wrote, then parsed in order while the read position
 * advances. Truncated input has to raise a file error without moving the position past the end.
 * The last tests cover the counted memory image a stream hands out and the token layout made by
 * the test writer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "durizirir/errors.hpp"
#include "durizirir/file_access.hpp"
#include "durizirir/testing/spt_writer.hpp"

using namespace durizirir;
using durizirir::testing::SptWriter;

namespace {
// Callers pass temporary vectors that are gone before the first read, so the stream has to hold
// its own copy of the bytes.
CTreeFileAccess stream_of(const std::vector<std::uint8_t>& bytes) { return CTreeFileAccess(bytes.data(), bytes.size()); }

// Copies the stream's buffer into a plain vector so that it can be compared with a literal one.
std::vector<std::uint8_t> written(const CTreeFileAccess& s) { return {s.m_vData.begin(), s.m_vData.end()}; }
}  // namespace

TEST(TreeFileAccess, ReadsLittleEndianPrimitives) {
    // The bytes in reading order: E8 03 00 00 is 1000, 00 00 80 3F is 1.0f, FE FF is -2, then 07.
    // ParseUInt takes eight bytes for its 32-bit value, which brings the total to 4 + 4 + 2 + 1 +
    // 8 = 19.
    auto s = stream_of({0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0xFE, 0xFF, 0x07, 0xFF, 0xFF, 0xFF, 0xFF,
                        0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(s.ParseInt(), 1000);
    EXPECT_EQ(s.ParseFloat(), 1.0f);
    EXPECT_EQ(s.ParseShort(), -2);
    EXPECT_EQ(s.ParseByte(), 7);
    EXPECT_EQ(s.ParseUInt(), 0xFFFFFFFFu);
    EXPECT_EQ(s.m_nPosition, 19u);
    EXPECT_TRUE(s.AtEnd());
}

TEST(TreeFileAccess, WritesTheSameLayout) {
    CTreeFileAccess s;
    s.SaveString("abc");
    // A string is a four-byte length followed by its characters, with no terminator.
    EXPECT_EQ(written(s), (std::vector<std::uint8_t>{3, 0, 0, 0, 'a', 'b', 'c'}));
    CTreeFileAccess l;
    l.SaveLong(0xFFFFFFFFu);
    // SaveLong fills eight bytes, the same width ParseUInt consumes.
    EXPECT_EQ(written(l), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

    CTreeFileAccess w;
    w.SaveInt(-7);
    w.SaveFloat(-2.5f);
    w.SaveShort(-300);
    w.SaveByte(1);
    w.SaveVector3(stVec3(1, 2, 3));
    w.SaveVector(stVec(4.0f, 5.0f, 6.0f, 7.0f), 4);
    w.SaveString("");
    // The reads below must follow the order of the saves above, because the stream stores no types
    // or field names.
    CTreeFileAccess r(w.m_vData.data(), w.m_vData.size());
    EXPECT_EQ(r.ParseInt(), -7);
    EXPECT_EQ(r.ParseFloat(), -2.5f);
    EXPECT_EQ(r.ParseShort(), -300);
    EXPECT_EQ(r.ParseByte(), 1);
    EXPECT_EQ(r.ParseVector3(), stVec3(1, 2, 3));
    const stVec v = r.ParseVector(4);
    EXPECT_EQ(v.m_nSize, 4);
    EXPECT_EQ(v[3], 7.0f);
    // Starts non-empty to show that reading an empty string replaces the old content.
    std::string text = "old";
    r.ParseString(text);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(r.AtEnd());
}

TEST(TreeFileAccess, PeekDoesNotAdvance) {
    auto s = stream_of(SptWriter().token(1016).token(6008).take());
    EXPECT_EQ(s.PeekToken(), 1016);
    EXPECT_EQ(s.PeekToken(), 1016);
    EXPECT_EQ(s.m_nPosition, 0u);
}

TEST(TreeFileAccess, ReadsPastTheEndFailWithAFileError) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        void (*read)(CTreeFileAccess&);
    };
    std::string sink;
    // Each input is too short for its read: seven bytes where ParseUInt needs eight, or eight
    // where a three-float vector needs twelve. The length 0x7FFFFFFF added to a position of 4
    // would exceed the int range, so it also tests how the bound is checked.
    const Case cases[] = {
        {{1, 2, 3}, [](CTreeFileAccess& s) { (void)s.ParseInt(); }},
        {{1, 2, 3}, [](CTreeFileAccess& s) { (void)s.PeekToken(); }},
        {{1, 2, 3, 4, 5, 6, 7}, [](CTreeFileAccess& s) { (void)s.ParseUInt(); }},
        {{1}, [](CTreeFileAccess& s) { (void)s.ParseShort(); }},
        {{}, [](CTreeFileAccess& s) { (void)s.ParseByte(); }},
        {{0, 0, 0, 0, 0, 0, 0, 0}, [](CTreeFileAccess& s) { (void)s.ParseVector3(); }},
        {{0, 0, 0, 0}, [](CTreeFileAccess& s) { (void)s.ParseVector(2); }},
        {{0, 0, 0, 0}, [](CTreeFileAccess& s) { (void)s.ParseVector(6); }},
        // A length longer than the data, and a negative one.
        {{4, 0, 0, 0, 'a', 'b', 'c'}, [](CTreeFileAccess& s) { std::string t; s.ParseString(t); }},
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a'}, [](CTreeFileAccess& s) { std::string t; s.ParseString(t); }},
        {{0xFF, 0xFF, 0xFF, 0x7F}, [](CTreeFileAccess& s) { std::string t; s.ParseString(t); }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto s = stream_of(cases[i].bytes);
        EXPECT_THROW(cases[i].read(s), ZovFileError) << "case " << i;
        // A failed read may already have consumed some bytes, but the position must stay within
        // the data.
        EXPECT_LE(s.m_nPosition, cases[i].bytes.size()) << "case " << i;
    }
}

TEST(TreeFileAccess, ConvertMemoryToArrayHandsOutACountedImage) {
    // The counter is global, so everything below is measured as a difference from this value.
    const std::int64_t before = g_sMemoryUsed;
    CTreeFileAccess empty;
    // size and stored start at values the calls must overwrite, so an untouched variable cannot
    // pass as 0.
    unsigned int size = 99;
    unsigned char* p = empty.ConvertMemoryToArray(size);
    EXPECT_EQ(size, 0u);
    std::uint64_t stored = 1;
    // The pointer handed out lies eight bytes into its block, which is why it goes back through
    // ReleaseMemoryArray and not a plain delete.
    std::memcpy(&stored, p - 8, 8);
    EXPECT_EQ(stored, 0u);
    // An empty image still costs its eight-byte prefix.
    EXPECT_EQ(g_sMemoryUsed - before, 8);
    CTreeFileAccess::ReleaseMemoryArray(p);

    CTreeFileAccess s;
    s.SaveInt(1000);
    p = s.ConvertMemoryToArray(size);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(p[0], 0xE8);
    // The stream's own buffer is counted too, so its capacity is taken off first. That leaves 4
    // data bytes + 8 prefix bytes = 12.
    EXPECT_EQ(g_sMemoryUsed - before - static_cast<std::int64_t>(s.m_vData.capacity()), 12);
    CTreeFileAccess::ReleaseMemoryArray(p);
    CTreeFileAccess::ReleaseMemoryArray(nullptr);
    EXPECT_EQ(g_sMemoryUsed - before, static_cast<std::int64_t>(s.m_vData.capacity()));
}

TEST(TreeFileAccess, TestWriterFramesAWholeFile) {
    using durizirir::testing::SptTreeDescription;
    SptTreeDescription d;
    d.tree_fields = {{2005, 33}, {2006, 12.5f}};
    d.levels = {{{6008, 5}}, {{6009, 2}}};
    d.wind_fields = {{5005, 0.5f}};
    d.sections = SptWriter().engine_supplemental({{}, {}}).take();
    const auto bytes = durizirir::testing::spt_tree_file(d);
    // Building the file twice from one description must give identical bytes.
    EXPECT_EQ(bytes, durizirir::testing::spt_tree_file(d));

    auto s = stream_of(bytes);
    EXPECT_EQ(s.ParseInt(), 1000);
    std::string header;
    s.ParseString(header);
    EXPECT_EQ(header, "__ZovSpt_02_");
    const std::vector<int> expected = {1002, 2005, 33, 2006};
    for (int e : expected) EXPECT_EQ(s.ParseInt(), e);
    EXPECT_EQ(s.ParseFloat(), 12.5f);
    EXPECT_EQ(s.ParseInt(), 1014);
    // The number of levels follows the 1014 token. Each level is then framed by 1016 and 1017
    // around one field id and its value.
    EXPECT_EQ(s.ParseInt(), 2);
    for (int level = 0; level < 2; ++level) {
        EXPECT_EQ(s.ParseInt(), 1016);
        (void)s.ParseInt();
        (void)s.ParseInt();
        EXPECT_EQ(s.ParseInt(), 1017);
    }
    for (int e : {1015, 1003, 1011, 5005}) EXPECT_EQ(s.ParseInt(), e);
    EXPECT_EQ(s.ParseFloat(), 0.5f);
    // The extra section comes after 1001. Its two empty entries appear as two bare 26002, 26003
    // pairs.
    for (int e : {1012, 1001, 26000, 26002, 26003, 26002, 26003, 26001}) EXPECT_EQ(s.ParseInt(), e);
    EXPECT_TRUE(s.AtEnd());
}
