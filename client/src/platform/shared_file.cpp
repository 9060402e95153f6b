/*
 * Opens files as C streams through the engine's regular-file opener. The mode string is used
 * twice: mapped to the engine's mode for the open, then passed on when the opened file becomes a
 * stream.
 */
#include "platform/shared_file.hpp"

#include <optional>
#include <string_view>

#include "engine/core/user_file.hpp"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace yeln_client::platform {

namespace {
// Matches whole strings, so "r+b" or a plain "w" yields none and open_shared fails before touching
// the file.
std::optional<engine::UserFileMode> mode_of(std::string_view mode) {
    if (mode == "ab") return engine::UserFileMode::Append;
    if (mode == "a+b") return engine::UserFileMode::ReadAppend;
    if (mode == "wb") return engine::UserFileMode::Truncate;
    if (mode == "rb") return engine::UserFileMode::Read;
    return std::nullopt;
}
}  // namespace

std::FILE* open_shared(const std::filesystem::path& path, const char* mode, std::string* reason) {
    const auto fail = [&](std::string why) -> std::FILE* {
        if (reason) *reason = std::move(why);
        return nullptr;
    };
    if (path.empty()) return fail("no path given");
    const auto how = mode_of(mode);
    if (!how) return fail("unsupported mode");
    auto file = engine::UserFile::open(path, *how);
    if (!file) return fail(file.error().text);
    // The file is moved into the stream, which the caller then owns and must close.
    std::FILE* stream = std::move(*file).into_stream(mode);
    return stream ? stream : fail("cannot open a stream");
}

bool truncate_to_zero(std::FILE* file) {
    // Flushing first keeps buffered bytes from landing in the file after it was emptied. If the
    // flush fails, the file is not truncated.
    if (std::fflush(file) != 0) return false;
#if defined(_WIN32)
    return _chsize_s(_fileno(file), 0) == 0;
#else
    return ::ftruncate(::fileno(file), 0) == 0;
#endif
}

}  // namespace yeln_client::platform
