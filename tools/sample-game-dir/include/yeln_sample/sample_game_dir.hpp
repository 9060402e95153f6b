#pragma once
// The synthetic sample game directory: every archive pair the client opens,
// with small scenes, skinned stand-in forms, bodies, the dressed login scene
// and its music. Everything in it is synthetic; real game data replaces it
// file for file.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace yeln_sample {

struct SampleSummary {
    std::size_t archives = 0;
    std::size_t scenes = 0;
    std::size_t files = 0;
    std::size_t bytes = 0;  // on disk, index and payload files together
};

// The world scenes' bridge: the middle of its deck (world x and z), the
// deck's top there and the ground beneath it.
struct SampleBridge {
    float x = 0.0f;
    float z = 0.0f;
    float deck_top = 0.0f;
    float ground = 0.0f;
};
SampleBridge sample_bridge();

// Writes (or overwrites) the archive pairs into `dir`, creating it if needed.
std::expected<SampleSummary, std::string> write_sample_game_dir(const std::filesystem::path& dir);

}  // namespace yeln_sample
