// yeln-sample-game-dir <directory>: writes the synthetic sample game directory
// (every archive pair the client opens) into the directory, created if needed.

#include <cstdio>

#include "yeln_sample/sample_game_dir.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const auto written = yeln_sample::write_sample_game_dir(argv[1]);
    if (!written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }
    std::printf(
        "Wrote a sample game directory with %zu archives and %zu scenes (%zu files, %.1f MiB) to %s\n",
        written->archives, written->scenes, written->files,
        static_cast<double>(written->bytes) / (1024.0 * 1024.0), argv[1]);
    return 0;
}
