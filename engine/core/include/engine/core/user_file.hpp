#pragma once
// Files a player can put anything at: settings, login preferences, the UI
// layout, run markers, the client log and crash reports. A FIFO there must not
// block the client and a link to a device must not feed it without end, so
// every open here is non-blocking, keeps the handle only when it names a
// regular file (checked on the open handle, so nothing can be swapped in
// between), and every read stops at a size the caller states.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

enum class UserFileErrorKind {
    NotFound,    // nothing at the path (or a link that leads nowhere)
    NotRegular,  // a directory, FIFO, socket or device
    TooLarge,    // more bytes than the caller allows
    Io,          // any other failure of the system
};

struct UserFileError {
    UserFileErrorKind kind = UserFileErrorKind::Io;
    std::string text;  // "not a regular file (a FIFO)", "larger than 1048576 bytes", or the system's reason
    const std::string& message() const { return text; }
};

enum class UserFileMode {
    Read,             // an existing file
    ReadWrite,        // an existing file
    ReadWriteCreate,  // created when missing
    Append,           // writes land at the end; created when missing
    ReadAppend,       // reads anywhere, writes at the end; created when missing
    Truncate,         // created when missing, emptied once known to be a regular file
    CreateNew,        // only when nothing stands at the path yet
};

class UserFile {
public:
    static std::expected<UserFile, UserFileError> open(const std::filesystem::path& path, UserFileMode mode);

    UserFile(UserFile&& other) noexcept;
    UserFile& operator=(UserFile&& other) noexcept;
    UserFile(const UserFile&) = delete;
    UserFile& operator=(const UserFile&) = delete;
    ~UserFile();

    std::expected<std::uint64_t, UserFileError> size() const;
    // Everything from the start; TooLarge when the file holds more than `max_bytes`.
    std::expected<std::string, UserFileError> read_all(std::uint64_t max_bytes);
    // The last `bytes` bytes (the whole file when it is shorter).
    std::expected<std::string, UserFileError> read_tail(std::uint64_t bytes);
    // Empties the file and writes `bytes` from its start.
    std::expected<void, UserFileError> replace_contents(std::string_view bytes);

    // A C stream over the handle, for the writers that work with stdio
    // (modes "rb", "ab", "a+b", "wb", "r+b"); the handle belongs to the stream
    // afterwards. None when the system refuses.
    std::FILE* into_stream(const char* mode) &&;

#if defined(_WIN32)
    void* native_handle() const { return handle_; }
#else
    int native_handle() const { return fd_; }
#endif

private:
#if defined(_WIN32)
    explicit UserFile(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
#else
    explicit UserFile(int fd) : fd_(fd) {}
    int fd_ = -1;
#endif
};

// A whole per-user file of at most `max_bytes`.
std::expected<std::string, UserFileError> read_user_file(const std::filesystem::path& path, std::uint64_t max_bytes);

#if !defined(_WIN32)
// For a fatal-signal handler: open(2) with O_NONBLOCK added, kept only when
// it is a regular file; -1 otherwise. Only async-signal-safe calls.
int open_regular_file_fd(const char* path, int flags, unsigned mode);
#endif

}  // namespace engine
