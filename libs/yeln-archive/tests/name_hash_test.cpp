/*
 * Pins the archive name hash to fixed values and checks that its entry points agree. A path is
 * folded, then hashed against one section of a shared table; the sections at 256 and 512 give the
 * two halves of the pair, which are printed together as the 16-digit key. Other tests cover paths
 * hashed in pieces, bad section offsets and several threads asking for a hash at once.
 */
#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <string_view>
#include <thread>
#include <vector>

#include <yeln_archive/bhl.hpp>
#include <yeln_archive/name_hash.hpp>

namespace nh = yeln_archive::name_hash;

// The table has 1280 words in sections of 256. These are the first words of three sections and the
// last word of the table.
TEST(NameHash, CryptTableWords) {
    EXPECT_EQ(nh::CRYPT_TABLE[0], 0x55C636E2u);
    EXPECT_EQ(nh::CRYPT_TABLE[256], 0x76F8C1B1u);
    EXPECT_EQ(nh::CRYPT_TABLE[512], 0x3DF6965Du);
    EXPECT_EQ(nh::CRYPT_TABLE[1279], 0x7303286Cu);
}

TEST(NameHash, KnownVectors) {
    // Computed independently from the table rule and the hash loop.
    struct Case {
        std::string_view path;
        std::string_view key;
        std::uint32_t type0;
        std::uint32_t type4;
    };
    // The empty path returns the hash's start value, 0x7FED7FED, in every section. The bytes above
    // 0x7F must be read as unsigned: \xFF in the section at 1024 uses word 1024 + 255 = 1279, the
    // last one, while a signed char would give a negative index.
    const std::array<Case, 5> cases = {{
        {"", "7FED7FED7FED7FED", 0x7FED7FEDu, 0x7FED7FEDu},
        {"MAP\\100.SCE", "AFDC70C8A08C1868", 0x2E3714CEu, 0x0B0A3EC0u},
        {"MESH\\TREE01.ATM", "FE7E8E3C1C4EB0D0", 0x8D3B9E2Eu, 0x22077DEBu},
        {"MAP\\\xC3\x89.SCE", "5C384BB5246AF1FE", 0xC389612Au, 0x38FECA19u},
        {"\xFF", "8051BEFF22FC45A1", 0x1E50F037u, 0x1DDF46B7u},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(nh::compute_name_hash_key(c.path), c.key);
        const auto pair = nh::compute_name_hash_pair(c.path);
        EXPECT_EQ(yeln_archive::bhl::hash_key_from_parts(pair.hash_a, pair.hash_b), c.key);
        // hash_a comes from the section at 256 and hash_b from the one at 512; swapping them would
        // change every key.
        EXPECT_EQ(nh::compute_name_hash(c.path, 256), pair.hash_a);
        EXPECT_EQ(nh::compute_name_hash(c.path, 512), pair.hash_b);
        EXPECT_EQ(nh::compute_name_hash(c.path, 0), c.type0);
        EXPECT_EQ(nh::compute_name_hash(c.path, 1024), c.type4);
    }
}

TEST(NameHash, FoldingMakesSpellingsEqual) {
    const auto pair = nh::compute_name_hash_pair("MAP\\100.SCE");
    // Besides letter case, a forward slash folds to a backslash.
    for (std::string_view spelling : {"map/100.sce", "Map\\100.Sce", "mAp/100.scE"}) {
        EXPECT_EQ(nh::compute_name_hash_pair(spelling), pair) << spelling;
    }
    // Only ASCII letters fold: é (C3 A9) and É (C3 89) stay different.
    EXPECT_NE(nh::compute_name_hash_pair("MAP\\\xC3\xA9.SCE"), nh::compute_name_hash_pair("MAP\\\xC3\x89.SCE"));
    EXPECT_NE(nh::compute_name_hash_pair("MAP\\100.SCF"), pair);
}

TEST(NameHash, PiecesHashLikeTheJoinedPath) {
    const auto joined = nh::compute_name_hash_pair("MESH\\TREE01.ATM");
    EXPECT_EQ(nh::compute_name_hash_pair_from_parts({"MESH\\", "TREE01", ".ATM"}), joined);
    // Folding applies inside each piece, empty pieces add nothing, and no separator is put between
    // pieces.
    EXPECT_EQ(nh::compute_name_hash_pair_from_parts({"", "mesh/", "", "tree01.atm", ""}), joined);
    EXPECT_EQ(nh::compute_name_hash_pair_from_parts({"M", "E", "S", "H", "\\TREE01.AT", "M"}), joined);
    const nh::HashPair empty{0x7FED7FEDu, 0x7FED7FEDu};
    EXPECT_EQ(nh::compute_name_hash_pair_from_parts({}), empty);
    EXPECT_EQ(nh::compute_name_hash_pair_from_parts({"", ""}), empty);
}

TEST(NameHash, InvalidSectionOffsetReadsNothing) {
    // 1 and 1025 are not section starts, and from 1025 a byte of 0xFF would reach index 1280, one
    // past the table. 1280 is a multiple of 256 but already outside. 1 << 40 would become the
    // valid offset 0 if cut to 32 bits. In each case the start value comes back as if the path
    // were empty.
    for (std::size_t offset : {std::size_t{1}, std::size_t{1025}, std::size_t{1280}, std::size_t{1} << 40}) {
        EXPECT_EQ(nh::compute_name_hash("\xFF\xFF", offset), 0x7FED7FEDu) << offset;
    }
}

TEST(NameHash, NormalizeAndKeyForm) {
    EXPECT_EQ(nh::normalize_archive_path("map/ab.sce"), "MAP\\AB.SCE");
    EXPECT_EQ(nh::normalize_archive_path(""), "");
    EXPECT_EQ(nh::normalize_archive_path("a\xC3\xA9z"), "A\xC3\xA9Z");
    // Each half is padded to eight uppercase digits, so the key stays 16 characters long.
    EXPECT_EQ(yeln_archive::bhl::hash_key_from_parts(0x0012ABCDu, 0xFFFFFFFFu), "0012ABCDFFFFFFFF");
    EXPECT_EQ(yeln_archive::bhl::hash_key_from_parts(0, 1), "0000000000000001");
}

TEST(NameHash, ConcurrentFirstUseAgrees) {
    constexpr int threads = 8;
    // Holds the threads until all have arrived so their calls overlap. The count must equal the
    // number of threads started, or they would wait forever.
    std::barrier start(threads);
    std::vector<nh::HashPair> results(threads);
    std::vector<std::jthread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes its own slot of a vector sized beforehand, so no lock is needed.
            results[static_cast<std::size_t>(i)] = nh::compute_name_hash_pair("MAP\\100.SCE");
        });
    }
    // Destroying the jthreads joins them, so all results are written before they are read.
    pool.clear();
    for (const auto& r : results) EXPECT_EQ(r, nh::compute_name_hash_pair("MAP\\100.SCE"));
}
