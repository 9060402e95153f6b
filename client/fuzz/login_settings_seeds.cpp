/*
 * Holds settings texts for the login screen fuzzer, mixing line endings, comments, letter case and
 * extreme numbers.
 */
#include <cstdint>
#include <vector>

#include <yeln_fixture/fuzz_seed.hpp>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using yeln_fixture::selector_seed;
    // The selector sets screen and scale together: 9 gives screen 9 % 5 = 4 and scale index 9 >> 3
    // = 1, which is 0.0.
    return {
        selector_seed(0, "// login\nFixedTime\n13.5\nsunlightyaw\n45\nsunlightpitch\n30\ncloudtexture\n\"sky01.dds\"\n"
                         "fog\n200 1000 255 128 0 // haze\ncamera\n0 45 10 4 6 20 9 8\n6 40 1 2 3 4 5 6\n"),
        selector_seed(3, "camera\r\n1 50 1e38 0 0 0 0 0\r\n2 50 0 0 0 0 0 0\r\nCAMERA\n3 1 2 3 4 5 6 7 8 9\n"),
        selector_seed(9, "fog\n99999999999 4294967295 300 -1 0\nfixedtime\n-1e300\ncamera\nnan inf 1 2 3 4 5 6 7 8\n"),
    };
}
