/*
 * Exercises the core helpers: byte cursor, saturating arithmetic, text and number parsing,
 * environment reading, atomic file writes and the choice of config folder. Many tests run a table
 * of cases through one loop and print the input on failure, so a new case is usually one more row.
 * The file tests work in folders under the system's temporary directory, named with the process
 * id, and remove them at the end. The environment test changes the process environment and clears
 * its variable afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "engine/core/atomic_file.hpp"
#include "engine/core/byte_cursor.hpp"
#include "engine/core/env.hpp"
#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/core/user_config_dir.hpp"

using namespace engine;

TEST(ByteCursor, ReadsLittleEndianAndStopsCleanlyAtTheEnd) {
    const std::uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    ByteCursor c{std::span<const std::uint8_t>(data)};
    EXPECT_EQ(c.u16(), 0x0201);
    EXPECT_EQ(c.u32(), 0x06050403u);
    // The two reads used 2 + 4 of the six bytes, so even one more byte has to fail.
    EXPECT_FALSE(c.u8().has_value());
    EXPECT_EQ(c.position(), 6u);

    ByteCursor d{std::span<const std::uint8_t>(data)};
    ASSERT_TRUE(d.skip(3));
    // Three bytes are left and four are wanted.
    EXPECT_FALSE(d.u32().has_value());  // a failed read does not move
    EXPECT_EQ(d.position(), 3u);
    EXPECT_FALSE(d.skip(4));
    EXPECT_FALSE(d.seek(7));
    // A huge count must be refused too; adding it to the position 3 would wrap round to a small
    // number.
    EXPECT_FALSE(d.bytes(std::numeric_limits<std::uint64_t>::max()).has_value());
    // Reading 04 05 here shows that none of the failed calls above moved the cursor from 3.
    EXPECT_EQ(d.read_be<std::uint16_t>(), 0x0405);
}

TEST(Num, SaturatingCastsHandleNanInfinityAndRange) {
    // NaN maps to 0, values beyond the range stop at its limits, and fractions are cut toward
    // zero, so -1.9 gives -1.
    struct Case { double in; std::int32_t out; };
    const Case cases[] = {
        {std::nan(""), 0}, {HUGE_VAL, INT32_MAX}, {-HUGE_VAL, INT32_MIN}, {3e9, INT32_MAX},
        {-3e9, INT32_MIN}, {-1.9, -1}, {1.9, 1}, {2147483647.0, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(saturating_cast<std::int32_t>(c.in), c.out) << c.in;
    EXPECT_EQ(saturating_cast<std::uint8_t>(-5.0f), 0);
    EXPECT_EQ(saturating_cast<std::uint8_t>(300.0f), 255);
    // The second argument replaces the 0 that NaN gives by default.
    EXPECT_EQ(saturating_cast<std::int32_t>(std::nan(""), -1), -1);
    // The half goes up to 3, not to the even neighbour 2.
    EXPECT_EQ(saturating_round<std::int32_t>(2.5), 3);
    EXPECT_EQ(saturating_add_i32(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(saturating_mul_i32(INT32_MIN, 2), INT32_MIN);
    EXPECT_EQ(saturating_int_cast<std::uint16_t>(-1), 0);
    // 2^33 times 2^33 is 2^66, more than 64 bits can hold.
    EXPECT_FALSE(checked_mul_u64(1ull << 33, 1ull << 33).has_value());
}

TEST(Text, Utf8ValidationAndTrim) {
    EXPECT_TRUE(text::is_valid_utf8("plain \xE4\xB8\xAD"));
    // In order: an overlong slash, a surrogate, a value above 0x10FFFF, a sequence cut short and a
    // lone continuation byte. The message prints the size, as the bytes themselves are not
    // readable text.
    for (std::string_view bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8", "\x80"}) {
        EXPECT_FALSE(text::is_valid_utf8(bad)) << bad.size();
    }
    EXPECT_EQ(text::trim("\xE3\x80\x80 hi \xC2\xA0\t"), "hi");  // ideographic and no-break spaces
    EXPECT_EQ(text::trim("   "), "");
    // The literals are split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(text::to_valid_utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_TRUE(text::ascii_iequals("MAP\\100.sce", "map\\100.SCE"));
}

TEST(Text, NumbersParseWholeStringsOnly) {
    EXPECT_EQ(text::parse_int<int>("+42"), 42);
    EXPECT_EQ(text::parse_int<int>("-7"), -7);
    // A lone sign, inner blanks, trailing letters, a double sign, a hex prefix and a value too
    // large for int all give no result, never a partial number.
    for (std::string_view bad : {"", "+", "4 2", "42x", "+-1", "0x10", "99999999999"}) {
        EXPECT_FALSE(text::parse_int<int>(bad).has_value()) << bad;
    }
    // The same digits that parse_int refuses end up at the nearest limit here.
    EXPECT_EQ(text::parse_int_saturating<int>("99999999999"), INT32_MAX);
    EXPECT_EQ(text::parse_int_saturating<int>("-99999999999"), INT32_MIN);
    EXPECT_EQ(text::parse_f64("1.5e3"), 1500.0);
    EXPECT_EQ(text::parse_f64("1e999"), HUGE_VAL);
    EXPECT_FALSE(text::parse_f64("1.5 ").has_value());
    // The float overload is used; going through double would show more digits.
    EXPECT_EQ(text::format_shortest(0.1f), "0.1");
    EXPECT_EQ(text::format_shortest(1.0), "1");
}

TEST(Env, SwitchesAndNumbers) {
    // strict is the answer with default arguments, folded the one with upper case accepted. Only
    // TRUE tells them apart, and blanks around the 1 do not matter.
    struct Case { const char* value; bool strict; bool folded; };
    const Case cases[] = {{" 1 ", true, true}, {"on", true, true}, {"yes", true, true}, {"true", true, true},
                          {"TRUE", false, true}, {"0", false, false}, {"", false, false}, {"enabled", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(env::is_switch_on(c.value), c.strict) << c.value;
        EXPECT_EQ(env::is_switch_on(c.value, true), c.folded) << c.value;
    }
    ::setenv("YELN_TEST_NUMBER", " 12.5 ", 1);
    // The blanks around the value show that number_f64 trims before it parses.
    EXPECT_EQ(env::number_f64("YELN_TEST_NUMBER"), 12.5);
    ::setenv("YELN_TEST_NUMBER", "\xFF", 1);  // not UTF-8: unset
    EXPECT_FALSE(env::var("YELN_TEST_NUMBER").has_value());
    ::setenv("YELN_TEST_NUMBER", "inf", 1);
    // parse_f64 takes the word inf, so this covers the finite check in number_f64.
    EXPECT_FALSE(env::number_f64("YELN_TEST_NUMBER").has_value());
    ::unsetenv("YELN_TEST_NUMBER");
}

TEST(AtomicFile, ReplacesTargetAndLeavesNoTemporary) {
    const auto dir = std::filesystem::temp_directory_path() / ("yeln-core-test-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left.
    std::filesystem::remove_all(dir);
    const auto target = dir / "sub" / "settings.json";
    // The folder sub does not exist yet, so the write also has to create the missing parents.
    ASSERT_TRUE(write_file_atomically(target, std::string_view("{\"a\":1}")));
    ASSERT_TRUE(write_file_atomically(target, std::string_view("{}")));
    EXPECT_EQ(read_file(target).value(), "{}");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "sub")) ++files;
    // A temporary file left beside the target would raise this count to 2.
    EXPECT_EQ(files, 1u);
    EXPECT_FALSE(read_file(dir / "missing").has_value());
    std::filesystem::remove_all(dir);
}

TEST(AtomicFile, ReadingADirectoryIsAnErrorNotAThrow) {
    const auto dir = std::filesystem::temp_directory_path() / ("yeln-core-dir-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "settings.json");
    // A default-constructed expected holds a value, so the check for an error below fails unless
    // read_file really returned one.
    std::expected<std::string, std::string> got;
    EXPECT_NO_THROW(got = read_file(dir / "settings.json"));
    EXPECT_FALSE(got.has_value());
    std::filesystem::remove_all(dir);
}

TEST(AtomicFile, LinksKeepPointingAtTheReplacedFileAndBrokenFilesAreKept) {
    namespace fs = std::filesystem;
    const auto dir = fs::temp_directory_path() / ("yeln-core-link-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "real");
    ASSERT_TRUE(write_file_atomically(dir / "real" / "settings.json", std::string_view("old")));
    fs::create_symlink("real/settings.json", dir / "settings.json");  // relative to the link's folder
    ASSERT_TRUE(write_file_atomically(dir / "settings.json", std::string_view("new")));
    // The write has to go through the link and replace the file behind it; replacing the link
    // itself would leave the real file with the old text.
    EXPECT_TRUE(fs::is_symlink(dir / "settings.json"));
    EXPECT_EQ(read_file(dir / "real" / "settings.json").value(), "new");

    // The kept copy sits beside the real file; the link then dangles until the next save.
    auto kept = keep_as_bad(dir / "settings.json");
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(*kept, dir / "real" / "settings.json.bad");
    EXPECT_EQ(read_file(*kept).value(), "new");
    // The link points at nothing now, because its target was moved aside; saving through it must
    // create the target again and keep the link.
    ASSERT_TRUE(write_file_atomically(dir / "settings.json", std::string_view("defaults")));
    EXPECT_EQ(read_file(dir / "settings.json").value(), "defaults");
    EXPECT_TRUE(fs::is_symlink(dir / "settings.json"));

    // A loop of links neither hangs nor crashes.
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    EXPECT_FALSE(read_file(dir / "a").has_value());
    fs::remove_all(dir);
}

TEST(Text, ExactIntegerParseReportsTheFirstProblem) {
    // A row with a value expects success; one without expects exactly this error text. The row
    // 1x99999999999 meets the x before it can overflow, while 99999999999x overflows before
    // reaching the x, so the order of the scan decides the message.
    struct Case {
        std::string_view text;
        std::optional<std::uint32_t> value;
        std::string_view error;
    };
    const Case cases[] = {
        {"4294967295", 4294967295u, ""},
        {"+7", 7u, ""},
        {"", std::nullopt, "cannot parse integer from empty string"},
        {"+", std::nullopt, "invalid digit found in string"},
        {"-0", std::nullopt, "invalid digit found in string"},
        {"1x99999999999", std::nullopt, "invalid digit found in string"},
        {"4294967296", std::nullopt, "number too large to fit in target type"},
        {"99999999999x", std::nullopt, "number too large to fit in target type"},
    };
    for (const auto& c : cases) {
        auto r = text::parse_int_exact<std::uint32_t>(c.text);
        if (c.value) {
            // ASSERT ends the test here, so the dereference below does not run on an error.
            ASSERT_TRUE(r.has_value()) << c.text;
            EXPECT_EQ(*r, *c.value) << c.text;
        } else {
            ASSERT_FALSE(r.has_value()) << c.text;
            EXPECT_EQ(r.error(), c.error) << c.text;
        }
    }
    // The smallest int32 has no positive counterpart: a parser that built 2147483648 as an int32
    // and then negated it would fail here.
    EXPECT_EQ(text::parse_int_exact<std::int32_t>("-2147483648").value(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(text::parse_int_exact<std::int32_t>("-2147483649").error(), "number too small to fit in target type");
    EXPECT_EQ(text::parse_int_exact<std::int32_t>("2147483648").error(), "number too large to fit in target type");
}

TEST(Text, ExactFloatParseAcceptsTheDecimalGrammarOnly) {
    EXPECT_EQ(text::parse_f32_exact("1.5").value(), 1.5f);
    EXPECT_EQ(text::parse_f32_exact("+.5").value(), 0.5f);
    EXPECT_EQ(text::parse_f32_exact("2e3").value(), 2000.0f);
    EXPECT_EQ(text::parse_f64_exact("1.").value(), 1.0);
    EXPECT_EQ(text::parse_f32_exact("-Infinity").value(), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(text::parse_f32_exact("NaN").value()));
    // 1e39 fits a double but not a float, so this takes the out-of-range branch of the float
    // version.
    EXPECT_EQ(text::parse_f32_exact("1e39").value(), std::numeric_limits<float>::infinity());
    // The result is negative zero, which compares equal to 0.0.
    EXPECT_EQ(text::parse_f64_exact("-1e-999").value(), 0.0);
    // The exponent itself is too large for a 64-bit integer, which exercises its saturation and
    // clamp.
    EXPECT_EQ(text::parse_f64_exact("1e999999999999999999999").value(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(text::parse_f32_exact("").error(), "cannot parse float from empty string");
    // Each entry breaks one rule, such as no digits, a second point, an empty exponent, a NaN
    // payload or a leading blank. Several of them would pass at least in part through from_chars
    // alone.
    for (std::string_view bad : {"abc", ".", "1.2.3", "1e", "e5", "nan(1)", "0x10", "+-1", " 1", "inf5"}) {
        EXPECT_EQ(text::parse_f64_exact(bad).error(), "invalid float literal") << bad;
    }
}

TEST(Text, ShortestPlainFormatNeverUsesAnExponent) {
    EXPECT_EQ(text::format_shortest_plain(60.0), "60");
    EXPECT_EQ(text::format_shortest_plain(1.15), "1.15");
    EXPECT_EQ(text::format_shortest_plain(-5.0), "-5");
    EXPECT_EQ(text::format_shortest_plain(1e21), "1000000000000000000000");
    EXPECT_EQ(text::format_shortest_plain(0.0001), "0.0001");
    const double tiny = std::numeric_limits<double>::denorm_min();
    // The smallest positive double has over 300 zeros after the point; reading it back shows that
    // no digit was lost and that the buffer was large enough.
    EXPECT_EQ(text::parse_f64_exact(text::format_shortest_plain(tiny)).value(), tiny);
}

TEST(UserConfigDir, AppDataFirstThenXdgThenHome) {
    using S = std::optional<std::string>;
    // The values go straight to user_config_dir_from, so the test does not touch the real
    // environment.
    struct Case { S appdata, xdg, home; std::optional<std::filesystem::path> want; };
    const Case cases[] = {
        {"/w/AppData", "/x", "/h", std::filesystem::path("/w/AppData")},
        {std::nullopt, "/x/conf", "/h", std::filesystem::path("/x/conf")},
        {"", "/x/conf", "/h", std::filesystem::path("/x/conf")},            // empty counts as unset
        {std::nullopt, "relative/conf", "/h", std::filesystem::path("/h/.config")},  // XDG wants absolute
        {std::nullopt, "", "/h", std::filesystem::path("/h/.config")},
        {std::nullopt, std::nullopt, "/h", std::filesystem::path("/h/.config")},
        {std::nullopt, std::nullopt, "", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The message prints a marker for a missing value, so it can be told from an empty one.
        EXPECT_EQ(user_config_dir_from(c.appdata, c.xdg, c.home), c.want)
            << c.appdata.value_or("<unset>") << " | " << c.xdg.value_or("<unset>") << " | " << c.home.value_or("<unset>");
    }
}
