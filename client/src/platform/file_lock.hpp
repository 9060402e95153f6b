#pragma once
// An exclusive lock on a file, held while the handle lives; the system drops
// it when the process ends however it ends, so a lock that can be taken means
// the process that held it is gone.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace yeln_client::platform {

class FileLock {
public:
    // Opens (creating when `create`) and locks without waiting; none when the
    // file cannot be opened, is no regular file, or another process holds the lock.
    static std::optional<FileLock> try_lock(const std::filesystem::path& path, bool create);

    FileLock(FileLock&&) noexcept;
    FileLock& operator=(FileLock&&) noexcept;
    ~FileLock();

    // Replaces the file's contents through the locked handle.
    bool write_all(std::string_view bytes);
    // The file's contents through the locked handle, at most `max_bytes`.
    std::expected<std::string, std::string> read_all(std::uint64_t max_bytes);

private:
    struct Handle;
    explicit FileLock(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

std::uint64_t current_process_id();

}  // namespace yeln_client::platform
