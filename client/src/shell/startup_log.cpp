/*
 * Decides where the client log lives and writes to it. Banner blocks open and close the file on
 * each call, so no handle stays open between them, while the layer for the engine log is built on
 * the same path rule.
 */
#include "shell/startup_log.hpp"

#include <cstdio>

#include "crash_reporting/rolling_log.hpp"
#include "engine/core/env.hpp"
#include "platform/executable_path.hpp"

namespace yeln_client {

std::filesystem::path resolve_log_path() {
    if (auto value = engine::env::var("YELN_LOG_FILE")) return std::filesystem::path(*value);
    return platform::executable_dir_or_cwd() / "yeln-client.log";
}

void append_startup_log(const std::filesystem::path& path, std::string_view message) {
    std::FILE* file = crash_reporting::open_for_append(path);
    if (file == nullptr) return;
    // Each line is attempted even when an earlier one failed.
    const std::string header = "\n===== " + std::string(message) + " =====\n";
    std::fwrite(header.data(), 1, header.size(), file);
    const std::string time = "time=" + crash_reporting::render_system_time() + "\n";
    std::fwrite(time.data(), 1, time.size(), file);
    std::fclose(file);
}

// Resolves the path afresh, so it matches the banners' file only while YELN_LOG_FILE stays
// unchanged.
std::shared_ptr<engine::log::Layer> yeln_file_log_layer() {
    return crash_reporting::file_log_layer(resolve_log_path());
}

}  // namespace yeln_client
