/*
 * Checks the index parser by building small index files in memory with write_bhl and comparing
 * what parse_external_bhl returns or refuses. A BhlLayout lists entries and hash slots, and its
 * offset and count fields can be set apart from them, so that a header disagrees with its tables.
 * Errors are compared by their whole text, so rewording one in the parser means changing it here.
 */
#include <gtest/gtest.h>

#include <yeln_archive/bhl.hpp>
#include <yeln_fixture/archive.hpp>

using yeln_archive::bhl::parse_external_bhl;
using yeln_fixture::BhlLayout;
using yeln_fixture::write_bhl;

TEST(Bhl, EmptyIndexParses) {
    const auto bytes = write_bhl({});
    ASSERT_EQ(bytes.size(), 64u);
    const auto parsed = parse_external_bhl("map.bhl", bytes);
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_TRUE(parsed->records.empty());
    EXPECT_EQ(parsed->version, 8u);
    EXPECT_EQ(parsed->payload_name, "map.lpq");

    // An empty index is exactly the 64-byte header, so 63 bytes is the longest file that must fail
    // the size check.
    const std::vector<std::uint8_t> short_file(bytes.begin(), bytes.end() - 1);
    EXPECT_EQ(parse_external_bhl("map.bhl", short_file).error().message(),
              "map.bhl is too small to be a valid BHL file.");
}

TEST(Bhl, RecordsFollowSlotOrderAndSkipEmptySlots) {
    BhlLayout layout;
    layout.entries = {{10, 4, 4}, {20, 3, 9}};
    // A slot holds the two hash halves and an entry index. The negative indexes -1 and -2 both
    // mark slots that yield no record, so five slots give three records.
    layout.slots = {{0xAAAA0001u, 0xBBBB0001u, 1}, {0, 0, -1}, {0x12u, 0x34u, 0}, {0, 0, -2}, {1, 2, 1}};
    const auto parsed = parse_external_bhl("mesh.bhl", write_bhl(layout));
    ASSERT_TRUE(parsed) << parsed.error().message();
    ASSERT_EQ(parsed->records.size(), 3u);
    const auto& first = parsed->records[0];
    EXPECT_EQ(first.hash_key, "AAAA0001BBBB0001");
    EXPECT_EQ(first.entry_index, 1u);
    EXPECT_EQ(first.offset, 20u);
    EXPECT_EQ(first.stored_size, 3u);
    EXPECT_EQ(first.original_size, 9u);
    EXPECT_EQ(parsed->records[1].hash_key, "0000001200000034");
    EXPECT_EQ(parsed->records[1].offset, 10u);
    // Two slots may name one entry.
    EXPECT_EQ(parsed->records[2].entry_index, 1u);
    EXPECT_EQ(parsed->entry_count, 2u);
    EXPECT_EQ(parsed->hash_slot_count, 5u);
    EXPECT_EQ(parsed->entry_table_offset, 64u);
}

TEST(Bhl, HeaderAndTableErrors) {
    struct Case {
        const char* what;
        BhlLayout layout;
        std::size_t drop_bytes;
        const char* message;
    };
    BhlLayout version;
    version.version = 7;
    BhlLayout entries_exact;  // table ends at the end of the file
    entries_exact.entries = {{0, 0, 0}};
    entries_exact.hash_table_offset = 0;
    BhlLayout entries_over = entries_exact;
    // Claims two entries while the file holds one.
    entries_over.entry_count_field = 2;
    BhlLayout slots_over;
    // Starting at 60 leaves four bytes of a 64-byte index, too few even for a slot's two 32-bit
    // hashes.
    slots_over.hash_table_offset = 60;
    slots_over.slot_count_field = 1;
    BhlLayout huge_offset;
    // Offset and count at their largest: their sum does not fit in 32 bits and must still be seen
    // as past the end.
    huge_offset.entry_table_offset = 0xFFFFFFFFu;
    huge_offset.entry_count_field = 0xFFFFFFFFu;
    huge_offset.hash_table_offset = 0;
    BhlLayout missing_entry;
    missing_entry.entries = {{0, 0, 0}};
    // Only entry 0 exists, so the third slot is the bad one. The error calls it slot 2 because the
    // empty slot before it is counted too.
    missing_entry.slots = {{1, 1, -1}, {2, 2, 0}, {3, 3, 1}};
    const std::vector<Case> cases = {
        {"version", version, 0, "x.bhl uses unsupported BHL version 7."},
        {"entries exact", entries_exact, 0, nullptr},
        {"entries one past", entries_over, 0, "x.bhl entry table extends beyond the end of the file."},
        {"no wrap", huge_offset, 0, "x.bhl entry table extends beyond the end of the file."},
        {"slots past", slots_over, 0, "x.bhl hash table extends beyond the end of the file."},
        {"missing entry", missing_entry, 0, "x.bhl hash slot 2 references missing entry 1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = parse_external_bhl("x.bhl", write_bhl(c.layout));
        if (c.message == nullptr) {
            EXPECT_TRUE(result) << result.error().message();
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message(), c.message);
        }
    }
}

TEST(Bhl, PayloadNames) {
    struct Case {
        const char* index;
        const char* payload;
    };
    // Only the last suffix is replaced, whatever its case; a name without the dot, such as "bhl",
    // has ".lpq" appended.
    for (const Case& c : {Case{"mesh", "mesh.lpq"}, Case{"Icons1.BHL", "Icons1.lpq"}, Case{"MapData1.bhl", "MapData1.lpq"},
                          Case{".bhl", ".lpq"}, Case{"a.bhl.bhl", "a.bhl.lpq"}, Case{"bhl", "bhl.lpq"}}) {
        EXPECT_EQ(yeln_archive::bhl::payload_name_for(c.index), c.payload) << c.index;
    }
    const auto parsed = parse_external_bhl("Icons1.BHL", write_bhl({}));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name, "Icons1.BHL");
    EXPECT_EQ(parsed->payload_name, "Icons1.lpq");
}
