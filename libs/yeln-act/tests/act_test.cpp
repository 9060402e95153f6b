/*
 * Checks the ACT decoder against files built by the fixture helpers: the smallest accepted input,
 * track contents and durations, action windows, and the error for each place a file can break off.
 * The error cases start from valid files, then cut the end, patch single bytes or override a
 * count, so they depend on the exact byte offsets of the layout.
 */
#include <gtest/gtest.h>

#include <yeln_act/act.hpp>
#include <yeln_fixture/act.hpp>

using yeln_act::decode_act_animation;
using yeln_fixture::act_file;
using yeln_fixture::act_node;
using yeln_fixture::ActFile;
using yeln_fixture::ActWindow;

namespace {
// Works on a copy, so one full file serves many cases. The drop must not exceed the size, or the
// subtraction wraps.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}
std::vector<std::uint8_t> with_byte(std::vector<std::uint8_t> bytes) {
    bytes.push_back(0);
    return bytes;
}
}  // namespace

TEST(Act, MinimalFiles) {
    const auto empty = act_file({});
    ASSERT_EQ(empty.size(), 13u);
    // The extra byte meets the 14-byte minimum but is too short for a window count, so the decoder
    // reports no windows.
    auto fourteen = empty;
    fourteen.push_back(0);
    const auto anim = decode_act_animation(fourteen);
    ASSERT_TRUE(anim) << anim.error().message();
    EXPECT_TRUE(anim->nodes.empty());
    EXPECT_TRUE(anim->action_windows.empty());
    EXPECT_EQ(anim->duration, 0.0f);

    const std::string magic = "ACT decoding requires an ACT\\x03 animation asset.";
    EXPECT_EQ(decode_act_animation(empty).error().message(), magic);
    auto wrong_version = fourteen;
    wrong_version[3] = 2;
    EXPECT_EQ(decode_act_animation(wrong_version).error().message(), magic);
    auto wrong_magic = fourteen;
    wrong_magic[2] = 'X';
    EXPECT_EQ(decode_act_animation(wrong_magic).error().message(), magic);
    // The message holds a literal backslash, not the byte 3, so the debug form doubles it.
    EXPECT_EQ(decode_act_animation(wrong_magic).error().debug_string(),
              "ArchiveFormatError { message: \"ACT decoding requires an ACT\\\\x03 animation asset.\" }");
}

TEST(Act, TracksTimesAndDurations) {
    // The name is stored with two trailing zero bytes, which the decoded name must not contain.
    ActFile file;
    file.nodes.push_back(act_node(std::string("Bip01\0\0", 7))
                             .position_key(0, 1, 2, 3)
                             .position_key(2400, 4, 5, 6)
                             .position_key(4800, 7, 8, 9)
                             .rotation_key(9600, 0.1f, 0.2f, 0.3f, 0.9f));
    // A node without keys: three zero counts leave its tracks unset.
    file.nodes.push_back(act_node("\xE9t\xE9"));
    const auto anim = decode_act_animation(act_file(file));
    ASSERT_TRUE(anim) << anim.error().message();
    ASSERT_EQ(anim->nodes.size(), 2u);
    const auto& bip = anim->nodes[0];
    EXPECT_EQ(bip.name, "Bip01");
    ASSERT_TRUE(bip.position);
    EXPECT_EQ(bip.position->components, 3u);
    EXPECT_EQ(bip.position->times, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(bip.position->values, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(bip.rotation);
    EXPECT_EQ(bip.rotation->components, 4u);
    EXPECT_EQ(bip.rotation->values, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.9f}));
    EXPECT_FALSE(bip.scale);
    // The rotation key at tick 9600 gives 2 s and outlasts the last position key at tick 4800,
    // which gives 1 s.
    EXPECT_EQ(bip.duration, 2.0f);

    const auto& plain = anim->nodes[1];
    EXPECT_EQ(plain.name, "\xC3\xA9t\xC3\xA9");  // ISO 8859-1 é as UTF-8
    EXPECT_FALSE(plain.position || plain.rotation || plain.scale);
    EXPECT_EQ(plain.duration, 0.0f);
    EXPECT_EQ(anim->duration, 2.0f);
    EXPECT_TRUE(anim->action_windows.empty());  // file ends right after the scale keys
}

TEST(Act, ActionWindows) {
    ActFile file;
    // The first window has an empty name, which is valid here though a node may not have one.
    file.windows = std::vector<ActWindow>{{"", 480, 4800, 1.5f, -2.0f}, {"attack", 0, 9600, 0.0f, 3.0f}};
    const auto anim = decode_act_animation(act_file(file));  // no nodes: the count is read at 13
    ASSERT_TRUE(anim) << anim.error().message();
    ASSERT_EQ(anim->action_windows.size(), 2u);
    const auto& w0 = anim->action_windows[0];
    EXPECT_EQ(w0.index, 0u);
    EXPECT_EQ(w0.start_tick, 480u);
    EXPECT_EQ(w0.end_tick, 4800u);
    // Compared with a tolerance because neither 0.1 nor the seconds-per-tick factor is exact in
    // binary.
    EXPECT_FLOAT_EQ(w0.start_time, 0.1f);
    EXPECT_EQ(w0.end_time, 1.0f);
    EXPECT_EQ(w0.values, (std::array<float, 2>{1.5f, -2.0f}));
    EXPECT_EQ(anim->action_windows[1].index, 1u);
    EXPECT_EQ(anim->action_windows[1].end_time, 2.0f);
    EXPECT_EQ(anim->duration, 0.0f);  // windows do not count

    // Three stray bytes after the table do not make the file invalid.
    auto trailing = act_file(file);
    trailing.insert(trailing.end(), {1, 2, 3});
    EXPECT_TRUE(decode_act_animation(trailing));

    ActFile zero;
    zero.windows = std::vector<ActWindow>{};
    EXPECT_TRUE(decode_act_animation(act_file(zero))->action_windows.empty());
}

TEST(Act, TruncationErrors) {
    ActFile one;
    one.nodes.push_back(act_node("N").position_key(0, 1, 2, 3).rotation_key(0, 0, 0, 0, 1).scale_key(0, 1, 1, 1));
    // The file is 146 bytes long: the scale key at 130 takes the last 16.
    const auto full = act_file(one);
    // Offsets within the single node record: 13 name length, 18 unread block,
    // 82 position count, 86 key, 102 rotation count, 106 key, 126 scale count, 130 key.
    ActFile bad_name = one;
    bad_name.nodes[0].name.clear();
    ActFile more_windows;
    more_windows.windows = std::vector<ActWindow>{{"ab", 1, 2, 0, 0}};
    // Declares two windows but stores one, so reading the second name length runs off the end.
    more_windows.window_count_field = 2;
    ActFile long_window_name;
    long_window_name.windows = std::vector<ActWindow>{{"ab", 1, 2, 0, 0}};
    auto long_name_bytes = act_file(long_window_name);
    // The window count sits at 13 because there are no nodes, which puts this length at 17. The
    // window would then need 17 + 4 + 200 + 16 = 237 bytes, far more than the file has.
    long_name_bytes[17] = 200;  // name length of the first window
    ActFile missing_nodes;
    // Promises three nodes and stores none. The case below adds a byte, since a 13-byte file would
    // already fail the signature check.
    missing_nodes.node_count_field = 3;
    ActFile huge_track = one;
    auto huge_bytes = act_file(huge_track);
    // Position count 0xFFFFFFFF: at 16 bytes a key, the track needs far more than the source holds
    // and must be refused before memory is reserved.
    huge_bytes[82] = huge_bytes[83] = huge_bytes[84] = huge_bytes[85] = 0xFF;

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // Dropping full.size() - N bytes leaves N. With 85, the node check fails because 13 + 4 + 1 +
    // 68 = 86. With 101, the position key would end at 102; with 104, only two bytes of the
    // rotation count remain. With 125, the rotation key would end at 126, and 128 splits the scale
    // count. Cutting a single byte breaks the last scale key or, in the window file, the window's
    // closing floats.
    const std::vector<Case> cases = {
        {"record header", with_byte(act_file(missing_nodes)), "ACT record header exceeded the source length."},
        {"zero name", act_file(bad_name), "ACT record contained an invalid track name length."},
        {"short unread block", cut(full, full.size() - 85), "ACT record contained an invalid track name length."},
        {"position keys", cut(full, full.size() - 101), "ACT track data exceeded the source length."},
        {"huge key count", huge_bytes, "ACT track data exceeded the source length."},
        {"rotation count", cut(full, full.size() - 104), "ACT rotation-key count exceeded the source length."},
        {"rotation keys", cut(full, full.size() - 125), "ACT track data exceeded the source length."},
        {"scale count", cut(full, full.size() - 128), "ACT scale-key count exceeded the source length."},
        {"scale keys", cut(full, 1), "ACT track data exceeded the source length."},
        {"window count too big", act_file(more_windows), "ACT secondary action-table exceeded the source length."},
        {"window name", long_name_bytes, "ACT secondary action-table contained an invalid name length."},
        {"window body", cut(act_file(long_window_name), 1),
         "ACT secondary action-table contained an invalid name length."},
    };
    // Shows that the uncut file decodes, so the failures below come from the damage alone.
    EXPECT_TRUE(decode_act_animation(full));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto anim = decode_act_animation(c.bytes);
        ASSERT_FALSE(anim);
        EXPECT_EQ(anim.error().message(), c.message);
    }
}
