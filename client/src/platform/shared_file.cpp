#include "platform/shared_file.hpp"

#if defined(_WIN32)
#include <io.h>
#include <share.h>
#include <string>
#else
#include <unistd.h>
#endif

namespace yeln_client::platform {

std::FILE* open_shared(const std::filesystem::path& path, const char* mode) {
    if (path.empty()) return nullptr;
#if defined(_WIN32)
    std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    return _wfsopen(path.c_str(), wmode.c_str(), _SH_DENYNO);
#else
    return std::fopen(path.c_str(), mode);
#endif
}

bool truncate_to_zero(std::FILE* file) {
    if (std::fflush(file) != 0) return false;
#if defined(_WIN32)
    return _chsize_s(_fileno(file), 0) == 0;
#else
    return ::ftruncate(::fileno(file), 0) == 0;
#endif
}

}  // namespace yeln_client::platform
