/*
 * Supplies starting inputs for the settings parser: the default file, one with another renderer
 * and frame cap index, and a short text with a renderer alias and a gamma of 300.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "yeln_dfm_client/controller/option_plus.hpp"

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace yeln_dfm_client::controller::option_plus;
    DfmOptionPlusSettings custom;
    custom.renderer = RendererPreference::OpenGl;
    custom.fps_cap_index = 9;
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const std::string& s : {serialize_settings({}), serialize_settings(custom),
                                 std::string("{\"renderer\":\"vk\",\"gamma\":300}")}) {
        seeds.emplace_back(s.begin(), s.end());
    }
    return seeds;
}
