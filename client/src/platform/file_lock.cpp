#include "platform/file_lock.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace yeln_client::platform {

#if defined(_WIN32)

struct FileLock::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
};

std::optional<FileLock> FileLock::try_lock(const std::filesystem::path& path, bool create) {
    auto handle = std::make_unique<Handle>();
    // Sharing stays open so other starts can test the lock and delete a stale file.
    handle->file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle->file == INVALID_HANDLE_VALUE) return std::nullopt;
    OVERLAPPED at{};
    if (!LockFileEx(handle->file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return std::nullopt;
    return FileLock(std::move(handle));
}

bool FileLock::write_all(std::string_view bytes) {
    if (SetFilePointer(handle_->file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    if (!SetEndOfFile(handle_->file)) return false;
    DWORD done = 0;
    return WriteFile(handle_->file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
           done == bytes.size();
}

std::uint64_t current_process_id() { return GetCurrentProcessId(); }

#else

struct FileLock::Handle {
    int fd = -1;
    ~Handle() {
        if (fd >= 0) ::close(fd);
    }
};

std::optional<FileLock> FileLock::try_lock(const std::filesystem::path& path, bool create) {
    auto handle = std::make_unique<Handle>();
    handle->fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    if (handle->fd < 0) return std::nullopt;
    if (::flock(handle->fd, LOCK_EX | LOCK_NB) != 0) return std::nullopt;
    return FileLock(std::move(handle));
}

bool FileLock::write_all(std::string_view bytes) {
    if (::ftruncate(handle_->fd, 0) != 0 || ::lseek(handle_->fd, 0, SEEK_SET) < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(handle_->fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(::getpid()); }

#endif

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

}  // namespace yeln_client::platform
