#pragma once
// Best-effort record of a fatal signal (segmentation fault, illegal
// instruction, …): only async-signal-safe work happens in the handler, so it
// appends the panic block to the client log and leaves the run marker in
// place; the next start turns that marker into an unclean-exit report.

#include <filesystem>

namespace yeln_client::platform {

void install_fatal_signal_handlers(const std::filesystem::path& log_path);

}  // namespace yeln_client::platform
