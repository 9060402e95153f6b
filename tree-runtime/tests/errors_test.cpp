/*
 * Checks how the tree runtime words its errors and reads numbers from text. The two exception
 * classes build bracketed messages, and the guard folds such messages into one error string while
 * returning a fallback value. That string is global, so the guard test clears it before every
 * case. The other tests cover the formatter and the lenient number parser.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "durizirir/errors.hpp"

using namespace durizirir;

TEST(TreeErrors, ExceptionTextsCarryTheirBrackets) {
    EXPECT_EQ(ZovFileError("missing begin_file token"), "missing begin_file token []");
    EXPECT_EQ(ZovRuntimeError("frond vertices exceed 65535"), "frond vertices exceed 65535 []");
    errno = ENOENT;
    // The expected text is taken from the platform, since the wording of ENOENT differs between
    // systems.
    const std::string expected = "failed [" + std::generic_category().message(ENOENT) + "]";
    EXPECT_EQ(ZovFileError("failed", true), expected);
    // Both are the string class, so one handler catches either.
    try {
        throw ZovRuntimeError("limit");
    } catch (const std::string& e) {
        EXPECT_EQ(e, "limit []");
    }
}

TEST(TreeErrors, FormatString) {
    EXPECT_EQ(ZovFormatString("%s - failed [%s]", "CRurizIzavER::SaveTree", "malformed floor info []"),
              "CRurizIzavER::SaveTree - failed [malformed floor info []]");
    EXPECT_EQ(ZovFormatString("\t%g %g %g %g %g\n", 0.0, 1.0, 0.5, -2.25, 1e-7), "\t0 1 0.5 -2.25 1e-07\n");
    // Longer than the work buffer: kept whole.
    const std::string long_text(3000, 'x');
    EXPECT_EQ(ZovFormatString("<%s>", long_text.c_str()), "<" + long_text + ">");
}

TEST(TreeErrors, AtofReadsTheCurveNumberForm) {
    struct Case {
        const char* text;
        float expected;
    };
    // Parsing keeps the longest usable prefix: "1e" gives 1 because the exponent has no digits.
    // The last literal is split so that the 5 is not read as part of the hex escape.
    const Case cases[] = {
        {"  -1.5e2", -150.0f}, {"3.", 3.0f},     {".25", 0.25f},  {"abc", 0.0f},     {"1e", 1.0f},
        {"", 0.0f},            {"\t\n 7x", 7.0f}, {"+2.5", 2.5f}, {"12.5e-1", 1.25f}, {"\x01" "5", 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ZovAtof<float>(c.text), c.expected) << '"' << c.text << '"';
    const float minus = ZovAtof<float>("-");
    EXPECT_EQ(minus, 0.0f);
    // Negative zero compares equal to zero, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(minus));
    // Exponents far outside the float range stay defined.
    EXPECT_TRUE(std::isinf(ZovAtof<float>("1e99999999999")));
}

TEST(TreeErrors, GuardTurnsExceptionsIntoTheErrorText) {
    struct Case {
        void (*thrower)();
        const char* expected;
    };
    const Case cases[] = {
        {[] { throw ZovFileError("malformed lod info"); }, "Op - failed [malformed lod info []]"},
        {[] { throw std::runtime_error("boom"); }, "Op - failed [boom]"},
        {[] { throw std::bad_alloc(); }, "Op - failed [std::bad_alloc]"},
        {[] { throw 42; }, "Op - threw an unknown system exception"},
    };
    for (const Case& c : cases) {
        // Cleared so that the text of the previous case cannot satisfy this one.
        g_strError.clear();
        const bool result = ZovGuard("Op", false, [&] {
            c.thrower();
            return true;
        });
        EXPECT_FALSE(result);
        EXPECT_EQ(g_strError, c.expected);
    }
    // When nothing is thrown, the callable's own result comes back instead of the fallback -1.
    EXPECT_EQ(ZovGuard("Op", -1, [] { return 5; }), 5);
}
