// The serialised client-side decode over a fake decoder: count checks, the
// size limit before the lock, one decode at a time, the record always
// released; and over the linked runtime.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tree_fixtures.hpp"
#include "yeln_durizirir/ffi.hpp"
#include "yeln_durizirir/sdk_mesh.hpp"

namespace {

using namespace yeln_durizirir::ffi;

// The fake decoder hands out a copy of `g_template`, counts its calls and
// releases, and can be slowed down to show overlapping calls.
SptDecodeResult g_template{};
// Storage behind the branch pointers in g_template. Records only borrow it, so it must stay alive
// and unresized while a decode reads them.
std::vector<float> g_positions;
std::vector<std::int32_t> g_indices;
std::atomic<int> g_decodes{0};
std::atomic<int> g_releases{0};
std::atomic<int> g_active{0};
// Highest value g_active has reached since SetUp; above 1 means that two decodes overlapped.
std::atomic<int> g_most_active{0};
bool g_return_null = false;
int g_delay_ms = 0;

// Ignores the payload. Calls are counted on entry, before the delay and the null return, so even a
// decode that hands out no record shows up in g_decodes.
SptDecodeResult* fake_decode(const std::uint8_t*, std::int32_t) {
    ++g_decodes;
    const int now = ++g_active;
    int seen = g_most_active.load();
    // Raises the peak without a lock. A failed exchange reloads seen, so the loop ends once the
    // stored peak is at least now.
    while (now > seen && !g_most_active.compare_exchange_weak(seen, now)) {
    }
    if (g_delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_delay_ms));
    --g_active;
    if (g_return_null) return nullptr;
    // A shallow copy: its stream pointers still lead to the globals or to a test's local arrays,
    // which must outlive the decode.
    auto* r = new SptDecodeResult(g_template);
    return r;
}

// Frees the record alone, not the arrays it points to, because those belong to the test. Null is
// not counted as a release.
void fake_release(SptDecodeResult* r) {
    if (r == nullptr) return;
    ++g_releases;
    delete r;
}

const SptShimApi kFake{&fake_decode, &fake_release};

class FakeDecoder : public ::testing::Test {
  protected:
    // Builds a valid triangle of three vertices and three indices. The pointers are taken after
    // the vectors are assigned, since assignment may move their storage. The table test also calls
    // this by hand between cases.
    void SetUp() override {
        g_template = SptDecodeResult{};
        g_template.ok = 1;
        g_positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        g_indices = {0, 1, 2};
        g_template.branches.positions = g_positions.data();
        g_template.branches.indices = g_indices.data();
        g_template.branches.vertex_count = 3;
        g_template.branches.index_count = 3;
        g_decodes = g_releases = g_active = g_most_active = 0;
        g_return_null = false;
        g_delay_ms = 0;
    }
    // The buffer holds four bytes whatever len says, so a larger len is usable only where the call
    // is refused before the payload is read.
    std::expected<SdkTreeMesh, std::string> decode(std::size_t len = 4) {
        static const std::uint8_t bytes[4] = {};
        return decode_spt_with(kFake, bytes, len, "oak");
    }
};

TEST_F(FakeDecoder, CopiesEachStreamWithItsNominalLength) {
    // Three vertices take one weight each; the fourth value, 99, lies past the nominal length and
    // must not be copied.
    std::vector<float> wind{0.1f, 0.2f, 0.3f, 99.0f};
    g_template.branches.wind_weights = wind.data();
    g_template.bounds[4] = 7.0f;
    auto mesh = decode();
    ASSERT_TRUE(mesh) << mesh.error();
    EXPECT_EQ(mesh->name, "oak");
    EXPECT_EQ(mesh->branches.positions, g_positions);
    EXPECT_EQ(mesh->branches.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(mesh->branches.wind_weights, (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_TRUE(mesh->branches.normals.empty());
    EXPECT_TRUE(mesh->fronds.positions.empty());
    EXPECT_TRUE(mesh->card_leaves.card_centers.empty());
    EXPECT_EQ(mesh->bounds[4], 7.0f);
    EXPECT_FALSE(mesh->images_flipped);
    EXPECT_EQ(g_releases, 1);
}

// Each setup spoils one thing in an otherwise valid template. The lambdas capture nothing, so they
// convert to plain function pointers, and they work by changing the globals.
TEST_F(FakeDecoder, RejectsBadCountsAndIndicesAndStillReleases) {
    struct Case {
        const char* name;
        void (*setup)();
        const char* expected;
    };
    // With three vertices the valid indices are 0 to 2, so 3 is the first one outside. The failed
    // record has a null error pointer and yields the fallback text, without the tree name in
    // front.
    const Case cases[] = {
        {"negative vertices", [] { g_template.fronds.vertex_count = -1; },
         "oak: SDK returned negative vertex count for fronds"},
        {"implausible vertices", [] { g_template.leaves.vertex_count = 10'000'001; },
         "oak: SDK returned implausible vertex count 10000001 for leaves"},
        {"negative indices", [] { g_template.branches.index_count = -3; },
         "oak: SDK returned negative index count for branches"},
        {"implausible indices", [] { g_template.branches.index_count = 30'000'001; },
         "oak: SDK returned implausible index count 30000001 for branches"},
        {"card vertices", [] { g_template.card_vertex_count = -4; },
         "oak: SDK returned negative vertex count for card leaves"},
        {"card indices", [] { g_template.card_index_count = 30'000'001; },
         "oak: SDK returned implausible index count 30000001 for card leaves"},
        {"index past vertices", [] { g_indices[1] = 3; },
         "oak: SDK returned index 3 outside 3 vertices for branches"},
        {"failed record", [] { g_template.ok = 0; }, "unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the valid template and zeroes the counters, so the single release expected
        // below belongs to this case alone.
        SetUp();
        c.setup();
        auto mesh = decode();
        ASSERT_FALSE(mesh);
        EXPECT_EQ(mesh.error(), c.expected);
        EXPECT_EQ(g_releases, 1);
    }
}

TEST_F(FakeDecoder, FailureTextsPassThrough) {
    // The byte 0xFF can't occur in UTF-8. It is expected back as the replacement character U+FFFD,
    // whose encoding is EF BF BD.
    char text[] = "bad \xff tree";
    g_template.ok = 0;
    g_template.error = text;
    auto mesh = decode();
    ASSERT_FALSE(mesh);
    EXPECT_EQ(mesh.error(), "bad \xEF\xBF\xBD tree");

    // The template still says ok = 0 with a text, but a null record has to be reported as such,
    // since there is nothing to read the text from.
    g_return_null = true;
    auto none = decode();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "spt_decode returned null");
}

TEST_F(FakeDecoder, OversizedPayloadIsRefusedBeforeTheLock) {
    // The test thread itself holds the decode lock, so a call that reached for it would not
    // return.
    std::unique_lock hold(sdk_decode_lock());
    // Would block forever if the size were checked under the lock.
    auto mesh = decode(std::size_t{1} << 31);
    ASSERT_FALSE(mesh);
    EXPECT_EQ(mesh.error(), "oak: SPT payload is too large for the SDK");
    EXPECT_EQ(g_decodes, 0);
    // The lock must be given up before the next decode, which needs it. That call also shows that
    // the refusal left the decoder usable.
    hold.unlock();
    EXPECT_TRUE(decode());
}

TEST_F(FakeDecoder, TwoThreadsDecodeOneAfterTheOther) {
    // The sleep keeps the first call inside the decoder long enough for an unserialised second
    // call to enter and push the peak to 2. Each thread writes its own result, read only after the
    // joins.
    g_delay_ms = 30;
    std::expected<SdkTreeMesh, std::string> a, b;
    std::thread first([&] { a = decode(); });
    std::thread second([&] { b = decode(); });
    first.join();
    second.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    EXPECT_EQ(g_decodes, 2);
    EXPECT_EQ(g_most_active, 1);
}

TEST(RuntimeDecode, ASyntheticTreeBecomesOwnedParts) {
    const auto bytes = tree_fixtures::tree_file();
    auto mesh = decode_spt(bytes, "Oak01");
    ASSERT_TRUE(mesh) << mesh.error();
    EXPECT_EQ(mesh->name, "Oak01");
    EXPECT_GT(mesh->branches.indices.size(), 0u);
    EXPECT_EQ(mesh->branches.normals.size(), mesh->branches.positions.size());
    // Centres take three floats per vertex and rotations four, so 12 centre floats go with 16
    // rotation floats.
    EXPECT_EQ(mesh->card_leaves.card_rotation.size(), mesh->card_leaves.card_centers.size() / 3 * 4);
    EXPECT_TRUE(mesh->leaves.leaf_tangents.empty());

    // Bytes that form no tree must give an error with some text; the wording is left open.
    const std::vector<std::uint8_t> junk(32, 0x11);
    auto bad = decode_spt(junk, "junk");
    ASSERT_FALSE(bad);
    EXPECT_FALSE(bad.error().empty());
}

TEST(RuntimeDecode, ToolHelperReadsATreeFromDisk) {
    const auto path = std::filesystem::temp_directory_path() / "yeln_tree_bridge_tool_helper.spt";
    const auto bytes = tree_fixtures::tree_file(2.0f);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto mesh = yeln_durizirir::sdk_mesh::decode_tree_mesh_from_spt_file(path, "disk");
    // Removed before the assertion, which would otherwise leave the file behind on failure. The
    // last check then uses the same path as a missing file.
    std::filesystem::remove(path);
    ASSERT_TRUE(mesh) << mesh.error();
    EXPECT_EQ(mesh->name, "disk");
    EXPECT_FALSE(mesh->branches.indices.empty());
    EXPECT_FALSE(yeln_durizirir::sdk_mesh::decode_tree_mesh_from_spt_file(path, "gone"));
}

}  // namespace
