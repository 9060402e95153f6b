#pragma once
// Files the client log, the panic hook and the crash reporter hold open at the
// same time: opened with read, write and delete sharing where the OS asks.

#include <cstdio>
#include <filesystem>

namespace yeln_client::platform {

// fopen-style modes ("ab", "a+b", "rb").
std::FILE* open_shared(const std::filesystem::path& path, const char* mode);

// Empties an open file; false on failure.
bool truncate_to_zero(std::FILE* file);

}  // namespace yeln_client::platform
