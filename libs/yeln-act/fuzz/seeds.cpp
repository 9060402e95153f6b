/*
 * Builds two starting inputs for fuzzing, one with nodes and windows and one with windows only, so
 * both parts of the decoder are reached.
 */
#include <cstdint>
#include <vector>

#include <yeln_fixture/act.hpp>

using namespace yeln_fixture;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    ActFile file;
    file.nodes.push_back(
        act_node("Bip01").position_key(0, 1, 2, 3).position_key(4800, 4, 5, 6).rotation_key(2400, 0, 0, 0, 1).scale_key(0, 1, 1, 1));
    // No keys, so its three tracks stay empty.
    file.nodes.push_back(act_node("Tail"));
    file.windows = std::vector<ActWindow>{{"hit", 100, 200, 0.5f, 1.0f}, {"", 0, 4800, 0.0f, 0.0f}};
    ActFile windows_only;
    windows_only.windows = std::vector<ActWindow>{{"a", 1, 2, 3.0f, 4.0f}};
    return {act_file(file), act_file(windows_only)};
}
