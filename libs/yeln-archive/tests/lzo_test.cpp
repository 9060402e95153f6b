/*
 * Checks LZO decompression, from bare streams up to entries read out of a payload file. The
 * passing cases compress a generated pattern with the fixture's compressor and expect the same
 * bytes back, while the failing ones pin the exact error text. The caller supplies the output size
 * with each stream, and a stream that yields more or less than that is an error. Payload entries
 * are decompressed when their stored and original sizes differ and copied when they are equal.
 */
#include <gtest/gtest.h>

#include <yeln_archive/lpq.hpp>
#include <yeln_archive/lzo.hpp>
#include <yeln_fixture/archive.hpp>
#include <yeln_fixture/game_dir.hpp>

using yeln_archive::bhl::ArchiveFileRecord;
using yeln_archive::lpq::extract_payload_entry;
using yeln_archive::lzo::decompress_lzo;

namespace {
// Copies into a std::vector so that results compare directly with the vectors the tests build.
std::vector<std::uint8_t> plain(const yeln_archive::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The pattern repeats every 13 bytes and rises by one every 100, so it has matches to compress yet
// changes along the way. Byte 150 is 1050 % 13 + 1 = 11. For large indexes the sum outgrows a byte
// and the cast keeps its low eight bits.
std::vector<std::uint8_t> sample(std::size_t n) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((i * 7) % 13 + (i / 100));
    return out;
}
}  // namespace

TEST(Lzo, RoundTripsTheReferenceCompressor) {
    // Size 0 still packs to a stream with an end marker, unlike the empty body in
    // MalformedStreams, which fails.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{4096}, std::size_t{100000}}) {
        const auto original = sample(n);
        const auto packed = yeln_fixture::lzo_compress(original);
        const auto out = decompress_lzo(packed, static_cast<std::uint32_t>(n));
        ASSERT_TRUE(out) << n << ": " << out.error().message();
        EXPECT_EQ(plain(*out), original) << n;
    }
}

// A first byte above 17 gives a literal run of that value minus 17, so 0x12 means one literal.
// 0x11 0x00 0x00 is a match of distance 0, which ends the stream.
TEST(Lzo, HandMadeStreamWithEndMarker) {
    // One literal, then the end marker.
    const std::vector<std::uint8_t> body = {0x12, 'a', 0x11, 0x00, 0x00};
    EXPECT_EQ(plain(decompress_lzo(body, 1).value()), (std::vector<std::uint8_t>{'a'}));
}

TEST(Lzo, MalformedStreams) {
    const auto original = sample(1000);
    const auto packed = yeln_fixture::lzo_compress(original);
    std::vector<std::uint8_t> trailing = packed;
    trailing.push_back(0);
    // The end marker is three bytes long, so dropping four also removes the last byte of the data
    // before it.
    const std::vector<std::uint8_t> cut(packed.begin(), packed.end() - 4);
    // A match two bytes back at the very start of the output.
    const std::vector<std::uint8_t> lookbehind = {0x11 + 1, 'a', 0x40 + (1 << 2), 0x00, 0x11, 0x00, 0x00};
    // size is the output length claimed for body, and message is compared whole, so rewording an
    // error breaks its case.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> body;
        std::uint32_t size;
        const char* message;
    };
    // An empty body fails even for a claim of 0, because the end marker is required. In
    // lookbehind, 0x44 0x00 encodes distance 2 when one byte has been written. The distance-0 case
    // has 0x12 where the marker has 0x11, which makes the match length 4 instead of 3. The size
    // bound is 256 output bytes per input byte: for five bytes that is 1280, so a claim of 1281 is
    // refused although the stream itself is well formed.
    const std::vector<Case> cases = {
        {"empty body", {}, 0, "LZO decompression failed: InputOverrun"},
        {"two bytes", {0x11, 0x00}, 0, "LZO decompression failed: InputOverrun"},
        {"cut stream", cut, 1000, "LZO decompression failed: InputOverrun"},
        {"trailing byte", trailing, 1000, "LZO decompression failed: InputNotConsumed"},
        {"longer than claimed", packed, 999, "LZO decompression failed: OutputOverrun"},
        {"shorter than claimed", packed, 1001, "LZO decompression wrote 1000 bytes, expected 1001."},
        {"lookbehind", lookbehind, 64, "LZO decompression failed: LookbehindOverrun"},
        {"distance-0 match that is not the end marker", {0x12, 'a', 0x12, 0x00, 0x00}, 1,
         "LZO decompression failed: Error"},
        // Claims are bounded before the output is allocated.
        {"three bytes claiming 4 GiB", {0x11, 0x00, 0x00}, 0xFFFFFFFFu,
         "LZO entry claims 4294967295 bytes, more than 3 compressed bytes can hold."},
        {"claim just past the expansion bound", {0x12, 'a', 0x11, 0x00, 0x00}, 5 * 256 + 1,
         "LZO entry claims 1281 bytes, more than 5 compressed bytes can hold."},
        {"claim past the largest entry", std::vector<std::uint8_t>(2u << 20, 0), 0xF0000000u,
         "LZO entry claims 4026531840 bytes, more than 2097152 compressed bytes can hold."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = decompress_lzo(c.body, c.size);
        // The error is read only after the result is known to have failed; a case that succeeds
        // ends the whole test here.
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error().message(), c.message);
    }
}

TEST(Lzo, ExtractPayloadEntry) {
    const auto original = sample(300);
    const auto packed = yeln_fixture::lzo_compress(original);
    // The bytes on both sides prove that the slice is cut by offset and stored_size: it must start
    // at 2 and stop before the last three.
    std::vector<std::uint8_t> payload = {9, 9};
    payload.insert(payload.end(), packed.begin(), packed.end());
    payload.insert(payload.end(), {1, 2, 3});

    ArchiveFileRecord compressed;
    compressed.entry_index = 4;
    compressed.offset = 2;
    compressed.stored_size = static_cast<std::uint32_t>(packed.size());
    compressed.original_size = 300;
    EXPECT_EQ(plain(extract_payload_entry(payload, compressed).value()), original);

    // Equal sizes copy unchanged, even when the bytes also decode as a stream.
    ArchiveFileRecord raw = compressed;
    raw.original_size = raw.stored_size;
    const auto copied = extract_payload_entry(payload, raw);
    EXPECT_EQ(plain(*copied), std::vector<std::uint8_t>(payload.begin() + 2, payload.end() - 3));

    ArchiveFileRecord at_end;
    // The slice ends exactly at the payload's end, which is allowed because the end is exclusive.
    at_end.offset = static_cast<std::uint32_t>(payload.size() - 3);
    at_end.stored_size = at_end.original_size = 3;
    EXPECT_EQ(plain(*extract_payload_entry(payload, at_end)), (std::vector<std::uint8_t>{1, 2, 3}));

    ArchiveFileRecord empty_at_end;
    // An offset equal to the payload size is accepted for a zero-length entry.
    empty_at_end.offset = static_cast<std::uint32_t>(payload.size());
    EXPECT_TRUE(extract_payload_entry(payload, empty_at_end)->empty());

    ArchiveFileRecord past = at_end;
    past.entry_index = 7;
    // Four bytes from three before the end puts the slice end one past the payload.
    past.stored_size = past.original_size = 4;
    EXPECT_EQ(extract_payload_entry(payload, past).error().message(),
              "entry 7 slice [" + std::to_string(at_end.offset) + ", " + std::to_string(payload.size() + 1) +
                  ") exceeds LPQ size " + std::to_string(payload.size()) + ".");

    ArchiveFileRecord wrap;
    // Offset plus size must be added in 64 bits: the sum is 8589934590, where 32 bits would wrap
    // to 4294967294.
    wrap.offset = 0xFFFFFFFFu;
    wrap.stored_size = wrap.original_size = 0xFFFFFFFFu;
    EXPECT_EQ(extract_payload_entry(payload, wrap).error().message(),
              "entry 0 slice [4294967295, 8589934590) exceeds LPQ size " + std::to_string(payload.size()) + ".");
}

TEST(Lzo, PayloadFileReadsEntries) {
    yeln_fixture::TempGameDir dir;
    const auto original = sample(500);
    const auto packed = yeln_fixture::lzo_compress(original);
    dir.write("map.lpq", packed);
    const auto payload = yeln_archive::lpq::LpqPayload::open(dir.path() / "map.lpq");
    ASSERT_TRUE(payload) << payload.error().message();
    ArchiveFileRecord record;
    // The offset keeps its default, so the entry starts at the first byte of the file, with no
    // header before it.
    record.stored_size = static_cast<std::uint32_t>(packed.size());
    record.original_size = 500;
    EXPECT_EQ(plain(payload->read_entry(record).value()), original);
    EXPECT_FALSE(yeln_archive::lpq::LpqPayload::open(dir.path() / "absent.lpq"));
}
