/*
 * Turns three text literals into byte vectors: a shader of several modules split by 0x01, a shader
 * with nested conditionals and an unfinished BINDING call, and a back-end list mixing separators,
 * letter case and unknown names.
 */
#include <cstdint>
#include <string_view>
#include <vector>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    const std::string_view seeds[] = {
        "#import m1\n#ifdef A\nlayout(binding = BINDING(GROUP, 2)) uniform U { vec4 c; };\n#else\nx\n#endif\n"
        "\x01#define B 3\n#ifndef B\n#import m2\n#endif\nvoid f() {}\x01#import m0",
        "#ifdef A\n#ifdef B\n#else\n#endif\n#endif\n#undef A\n#version 450\n#pragma x\nBINDING(0, 1) BINDING(9,",
        "vulkan, DX12 ;gl|metal all bogus\t\xe3\x80\x80webgpu",
    };
    std::vector<std::vector<std::uint8_t>> out;
    for (std::string_view s : seeds) out.emplace_back(s.begin(), s.end());
    return out;
}
