#pragma once
// Files the client log, the panic hook and the crash reporter hold open at the
// same time: opened with read, write and delete sharing where the OS asks,
// without waiting, and only when they are regular files.

#include <cstdio>
#include <filesystem>
#include <string>

namespace yeln_client::platform {

// fopen-style modes ("ab", "a+b", "wb", "rb"); none for any other mode, a
// path that cannot be opened, or one that names no regular file (a FIFO or a
// device there never blocks the caller). `reason`, when given, receives why.
std::FILE* open_shared(const std::filesystem::path& path, const char* mode, std::string* reason = nullptr);

// Empties an open file; false on failure.
bool truncate_to_zero(std::FILE* file);

}  // namespace yeln_client::platform
