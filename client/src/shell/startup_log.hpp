#pragma once
// The client log's path rule and the start-up banner blocks.

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/log/log.hpp"

namespace yeln_client {

// YELN_LOG_FILE when set (taken as given), else "yeln-client.log" beside the
// executable, else in the working directory.
std::filesystem::path resolve_log_path();

// Appends "\n===== message =====\ntime=…\n"; creates the file, never truncates,
// and silently does nothing when the file cannot be opened.
void append_startup_log(const std::filesystem::path& path, std::string_view message);

// The engine's extra output layer that copies every kept record into the client
// log file, or none when the file cannot be opened.
std::shared_ptr<engine::log::Layer> yeln_file_log_layer();

}  // namespace yeln_client
