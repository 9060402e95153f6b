/*
 * Couples an open file with an exclusive lock on it, so one object stands for both. try_lock is
 * the way in: it opens the file, asks for the lock without waiting and hands back an object only
 * if both worked. Reads and writes then go through that same open file.
 */
#include "platform/file_lock.hpp"

#include "engine/core/user_file.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace yeln_client::platform {

// Opened like every per-user file: a FIFO or a device under a marker's name
// is never locked, read or waited on.
struct FileLock::Handle {
    engine::UserFile file;
};

std::optional<FileLock> FileLock::try_lock(const std::filesystem::path& path, bool create) {
    auto file = engine::UserFile::open(path, create ? engine::UserFileMode::ReadWriteCreate
                                                    : engine::UserFileMode::ReadWrite);
    if (!file) return std::nullopt;
#if defined(_WIN32)
    // A zeroed OVERLAPPED means offset 0, and the call locks one byte there; Windows allows this
    // even when the file is empty.
    OVERLAPPED at{};
    if (!LockFileEx(file->native_handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return std::nullopt;
#else
    // flock belongs to the open file, not the process, so a second try_lock on the same path
    // within this process fails too.
    if (::flock(file->native_handle(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
#endif
    return FileLock(std::make_unique<Handle>(Handle{std::move(*file)}));
}

bool FileLock::write_all(std::string_view bytes) { return handle_->file.replace_contents(bytes).has_value(); }

std::expected<std::string, std::string> FileLock::read_all(std::uint64_t max_bytes) {
    auto bytes = handle_->file.read_all(max_bytes);
    if (!bytes) return std::unexpected(bytes.error().text);
    return std::move(*bytes);
}

#if defined(_WIN32)
std::uint64_t current_process_id() { return GetCurrentProcessId(); }
#else
std::uint64_t current_process_id() { return static_cast<std::uint64_t>(::getpid()); }
#endif

// The special members are defined here because unique_ptr needs the complete Handle to destroy it.
// A moved-from lock has a null handle_ and must not be read or written.
FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

}  // namespace yeln_client::platform
