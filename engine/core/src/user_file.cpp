/*
 * Opens, reads and rewrites files through an owning handle that refuses anything but a regular
 * file. There is one implementation for Windows and one for POSIX; read_all and read_tail at the
 * end are shared and reach the platform through native_handle, size and read_from. The object
 * holds a single handle or descriptor, closed by the destructor unless a move or into_stream has
 * passed it on. Failures come back as a UserFileError whose kind separates missing, not regular,
 * too large and other I/O trouble.
 */
#include "engine/core/user_file.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace engine {

namespace {

// Largest single read on both platforms, and largest single write on Windows. Casts of it to DWORD
// lose nothing.
constexpr std::uint64_t CHUNK = 64 * 1024;

UserFileError too_large(std::uint64_t max_bytes) {
    return {UserFileErrorKind::TooLarge, "larger than " + std::to_string(max_bytes) + " bytes"};
}

UserFileError not_regular(std::string_view what) {
    return {UserFileErrorKind::NotRegular, "not a regular file (" + std::string(what) + ")"};
}

}  // namespace

#if defined(_WIN32)

namespace {

// A missing folder on the way counts as a missing file. The code is passed in, so callers must
// fetch GetLastError before any other call can change it.
UserFileError system_error(DWORD code) {
    const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    return {missing ? UserFileErrorKind::NotFound : UserFileErrorKind::Io,
            std::system_category().message(static_cast<int>(code))};
}

bool read_at(HANDLE h, std::uint64_t offset, char* into, DWORD want, DWORD& got) {
    OVERLAPPED at{};
    // The 64-bit offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (ReadFile(h, into, want, &got, &at)) return true;
    // A positioned read at or past the end fails with this code. It is reported as success with
    // zero bytes, which read_from takes as the end.
    if (GetLastError() == ERROR_HANDLE_EOF) {
        got = 0;
        return true;
    }
    return false;
}

}  // namespace

std::expected<UserFile, UserFileError> UserFile::open(const std::filesystem::path& path, UserFileMode mode) {
    // Starts from the widest case, read and write with creation, and narrows it: Read and
    // ReadWrite need an existing file, and CreateNew fails if there is one.
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_ALWAYS;
    if (mode == UserFileMode::Read) access = GENERIC_READ;
    if (mode == UserFileMode::Read || mode == UserFileMode::ReadWrite) disposition = OPEN_EXISTING;
    if (mode == UserFileMode::CreateNew) disposition = CREATE_NEW;
    // Asked before opening, because CreateFileW refuses a directory with a plain access error that
    // would hide the reason.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::unexpected(not_regular("a directory"));
    // Sharing stays open: the log, the panic hook and the crash reporter hold
    // one file at once, and other starts test and delete stale markers.
    HANDLE h = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(system_error(GetLastError()));
    // From here on the object owns the handle, so the early returns below close it.
    UserFile file(h);
    if (GetFileType(h) != FILE_TYPE_DISK) return std::unexpected(not_regular("a device or pipe"));
    // Emptied only now, after the type check, and not through the disposition.
    if (mode == UserFileMode::Truncate) {
        if (auto emptied = file.replace_contents({}); !emptied) return std::unexpected(emptied.error());
    }
    return file;
}

// The null handle marks a moved-from object, which the destructor then leaves alone.
UserFile::UserFile(UserFile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

UserFile& UserFile::operator=(UserFile&& other) noexcept {
    // Without this test, moving an object onto itself would close its own handle.
    if (this != &other) {
        if (handle_) CloseHandle(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

UserFile::~UserFile() {
    if (handle_) CloseHandle(handle_);
}

std::expected<std::uint64_t, UserFileError> UserFile::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_, &size)) return std::unexpected(system_error(GetLastError()));
    return static_cast<std::uint64_t>(size.QuadPart);
}

namespace {
// Reads at most `limit` bytes from `offset`; `limit` + 1 tells a larger file apart.
std::expected<std::string, UserFileError> read_from(HANDLE h, std::uint64_t offset, std::uint64_t limit) {
    std::string out;
    std::string chunk(CHUNK, '\0');
    while (out.size() < limit) {
        const auto want = static_cast<DWORD>(std::min<std::uint64_t>(CHUNK, limit - out.size()));
        DWORD got = 0;
        if (!read_at(h, offset + out.size(), chunk.data(), want, got)) return std::unexpected(system_error(GetLastError()));
        // Zero bytes means the end of the file; a short read just goes round the loop again.
        if (got == 0) break;
        out.append(chunk.data(), got);
    }
    return out;
}
}  // namespace

std::expected<void, UserFileError> UserFile::replace_contents(std::string_view bytes) {
    LARGE_INTEGER zero{};
    // SetEndOfFile cuts at the file pointer, so the pointer must go to the start first. The writes
    // below then carry on from there. An error on the way leaves the bytes written so far.
    if (!SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_))
        return std::unexpected(system_error(GetLastError()));
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, CHUNK));
        if (!WriteFile(handle_, bytes.data() + done, want, &wrote, nullptr)) return std::unexpected(system_error(GetLastError()));
        // Without this, a write that makes no progress would loop forever.
        if (wrote == 0) return std::unexpected(UserFileError{UserFileErrorKind::Io, "write accepted no bytes"});
        done += wrote;
    }
    return {};
}

// Callable only on an rvalue, since success takes the handle out of the object. The mode string
// should match the access the file was opened with.
std::FILE* UserFile::into_stream(const char* mode) && {
    const std::string_view m(mode);
    int flags = _O_BINARY;
    if (m.starts_with("a")) flags |= _O_APPEND;
    if (m == "rb") flags |= _O_RDONLY;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle_), flags);
    // The conversion failed, so the handle still belongs to this object and its destructor closes
    // it.
    if (fd < 0) return nullptr;
    handle_ = nullptr;  // the descriptor owns it now
    std::FILE* stream = _fdopen(fd, mode);
    // Closing the descriptor also closes the handle beneath it; handle_ is already null, so there
    // is no second close.
    if (!stream) _close(fd);
    return stream;
}

#else

namespace {

const char* type_name(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a plain file";
}

// ENOTDIR means that a parent in the path is itself a file, so the wanted file cannot exist and
// counts as missing.
UserFileError system_error(int code) {
    const bool missing = code == ENOENT || code == ENOTDIR;
    return {missing ? UserFileErrorKind::NotFound : UserFileErrorKind::Io, std::generic_category().message(code)};
}

int open_flags(UserFileMode mode) {
    switch (mode) {
        case UserFileMode::Read: return O_RDONLY;
        case UserFileMode::ReadWrite: return O_RDWR;
        case UserFileMode::ReadWriteCreate: return O_RDWR | O_CREAT;
        case UserFileMode::Append: return O_WRONLY | O_APPEND | O_CREAT;
        case UserFileMode::ReadAppend: return O_RDWR | O_APPEND | O_CREAT;
        case UserFileMode::Truncate: return O_WRONLY | O_CREAT;  // emptied after the type check
        // O_EXCL makes creation fail if the name exists, so of several starters only one succeeds.
        case UserFileMode::CreateNew: return O_WRONLY | O_CREAT | O_EXCL;
    }
    // Reached only by a value outside the enumerators; read-only is the fallback.
    return O_RDONLY;
}

// The descriptor, or -1 with errno set; -2 with `found` set when the path
// names something other than a regular file.
int open_checked(const char* path, int flags, unsigned mode, mode_t& found) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a peer, O_CLOEXEC keeps the
    // descriptor out of programs started later, and O_NOCTTY stops a terminal from becoming the
    // controlling one.
    const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode));
    if (fd < 0) return -1;
    // The type is taken from the open descriptor, not the path, so it describes the very file that
    // was opened even if the name changes meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may overwrite errno, so the cause is saved around it.
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        found = st.st_mode;
        return -2;
    }
    // A regular file never blocks; the flag goes so that nothing later sees it.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) (void)::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

// Reads at most `limit` bytes from `offset`; `limit` + 1 tells a larger file apart.
std::expected<std::string, UserFileError> read_from(int fd, std::uint64_t offset, std::uint64_t limit) {
    std::string out;
    struct stat st {};
    // The size only guides the reservation. The loop still reads until the end or the limit, so a
    // file that reports size 0 or grows is handled too.
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > offset)
        out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size) - offset, limit)));
    char chunk[CHUNK];
    while (out.size() < limit) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK, limit - out.size()));
        // pread takes its own offset and leaves the descriptor's position alone, so repeated reads
        // do not disturb each other.
        const ssize_t got = ::pread(fd, chunk, want, static_cast<off_t>(offset + out.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::unexpected(system_error(errno));
        if (got == 0) break;
        out.append(chunk, static_cast<std::size_t>(got));
    }
    return out;
}

}  // namespace

// Both failure codes of open_checked become -1 here. On success the caller owns the descriptor and
// has to close it.
int open_regular_file_fd(const char* path, int flags, unsigned mode) {
    mode_t found = 0;
    const int fd = open_checked(path, flags, mode, found);
    return fd >= 0 ? fd : -1;
}

std::expected<UserFile, UserFileError> UserFile::open(const std::filesystem::path& path, UserFileMode mode) {
    mode_t found = 0;
    // The permission bits 0666 apply only when the file is created, and the process umask narrows
    // them.
    const int fd = open_checked(path.c_str(), open_flags(mode), 0666, found);
    if (fd == -2) return std::unexpected(not_regular(type_name(found)));
    if (fd < 0) {
        const int err = errno;
        // A FIFO without a reader refuses a writer (ENXIO), a directory any
        // writer (EISDIR): say what stands there instead.
        struct stat st {};
        if (err != ENOENT && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return std::unexpected(not_regular(type_name(st.st_mode)));
        return std::unexpected(system_error(err));
    }
    UserFile file(fd);
    // The object already owns the descriptor, so a failed truncation closes it on return.
    if (mode == UserFileMode::Truncate && ::ftruncate(fd, 0) != 0) return std::unexpected(system_error(errno));
    return file;
}

UserFile::UserFile(UserFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UserFile& UserFile::operator=(UserFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UserFile::~UserFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<std::uint64_t, UserFileError> UserFile::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::unexpected(system_error(errno));
    return static_cast<std::uint64_t>(st.st_size);
}

std::expected<void, UserFileError> UserFile::replace_contents(std::string_view bytes) {
    if (::ftruncate(fd_, 0) != 0) return std::unexpected(system_error(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Explicit offsets make the result independent of the descriptor's position. A partial
        // write moves done forward and the rest follows; an interrupted one is repeated.
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(system_error(errno));
        if (n == 0) return std::unexpected(UserFileError{UserFileErrorKind::Io, "write accepted no bytes"});
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::FILE* UserFile::into_stream(const char* mode) && {
    std::FILE* stream = ::fdopen(fd_, mode);
    // If fdopen fails, fd_ stays set and the destructor closes it.
    if (stream) fd_ = -1;  // the stream owns it now
    return stream;
}

#endif

std::expected<std::string, UserFileError> UserFile::read_all(std::uint64_t max_bytes) {
    // One extra byte is requested to notice a file that is too large: with max_bytes 10 the limit
    // is 11, and getting 11 bytes means TooLarge. At UINT64_MAX the addition would wrap to 0 and
    // read nothing.
    const std::uint64_t limit = max_bytes == UINT64_MAX ? max_bytes : max_bytes + 1;
    auto bytes = read_from(native_handle(), 0, limit);
    if (bytes && bytes->size() > max_bytes) return std::unexpected(too_large(max_bytes));
    return bytes;
}

std::expected<std::string, UserFileError> UserFile::read_tail(std::uint64_t bytes) {
    const auto length = size();
    if (!length) return std::unexpected(length.error());
    // A 100-byte file with bytes = 30 is read from offset 70; a file shorter than bytes is read
    // from 0. The limit still holds if the file grows after size was taken.
    return read_from(native_handle(), *length > bytes ? *length - bytes : 0, bytes);
}

std::expected<std::string, UserFileError> read_user_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    auto file = UserFile::open(path, UserFileMode::Read);
    if (!file) return std::unexpected(file.error());
    return file->read_all(max_bytes);
}

}  // namespace engine
