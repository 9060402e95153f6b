#include "engine/core/atomic_file.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <optional>
#include <cstdio>
#include <system_error>
#include <vector>

#include "engine/core/user_file.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace engine {

namespace fs = std::filesystem;

namespace {

// What a backup copy of a linked file may hold; a larger one is left alone.
constexpr std::uint64_t BACKUP_COPY_MAX_BYTES = 64ull * 1024 * 1024;
// Whole-file reads through read_file.
constexpr std::uint64_t READ_FILE_MAX_BYTES = 64ull * 1024 * 1024;

// Moves `from` to `to` only while nothing stands at `to`.
std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
#if defined(_WIN32)
    if (MoveFileExW(from.c_str(), to.c_str(), 0)) return {};
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
#else
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return std::error_code(errno, std::generic_category());
#endif
    // A second name first, then the old one goes: link never replaces.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return {};
    }
    if (errno == EEXIST) return std::error_code(errno, std::generic_category());
    // Folders and file systems without hard links.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) return std::make_error_code(std::errc::file_exists);
    fs::rename(from, to, ec);
    return ec;
#endif
}

// The number of a backup of `name` ("<name>.bad" is 0, "<name>.bad.N" is N).
std::optional<std::uint64_t> backup_number(std::string_view entry, std::string_view name) {
    const std::string base = std::string(name) + ".bad";
    if (!entry.starts_with(base)) return std::nullopt;
    entry.remove_prefix(base.size());
    if (entry.empty()) return 0;
    if (entry.size() < 2 || entry.front() != '.') return std::nullopt;
    entry.remove_prefix(1);
    std::uint64_t n = 0;
    const auto [end, err] = std::from_chars(entry.data(), entry.data() + entry.size(), n);
    if (err != std::errc() || end != entry.data() + entry.size() || n == 0) return std::nullopt;
    return n;
}

fs::path backup_path(const fs::path& real, std::uint64_t number) {
    auto out = real;
    out += ".bad";
    if (number > 0) out += "." + std::to_string(number);
    return out;
}

struct Backup {
    std::uint64_t number;
    fs::path path;
    bool regular;
};

// Every backup of `real` beside it, whatever stands under the name.
std::vector<Backup> backups_of(const fs::path& real) {
    std::vector<Backup> out;
    const std::string name = real.filename().string();
    const auto dir = real.parent_path().empty() ? fs::path(".") : real.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const auto number = backup_number(it->path().filename().string(), name);
        if (!number) continue;
        std::error_code sec;
        out.push_back({*number, it->path(), fs::is_regular_file(fs::symlink_status(it->path(), sec))});
    }
    std::sort(out.begin(), out.end(), [](const Backup& a, const Backup& b) { return a.number < b.number; });
    return out;
}

// Only plain files that carry a backup's name go: the lowest numbers (the
// oldest) beyond the newest few, never "<name>.bad", the newest of all.
void prune_backups(const fs::path& real) {
    auto all = backups_of(real);
    std::erase_if(all, [](const Backup& b) { return !b.regular; });
    if (all.size() <= KEPT_BACKUPS) return;
    const std::size_t newest_first = !all.empty() && all.front().number == 0 ? 1 : 0;
    for (std::size_t i = newest_first; i + KEPT_BACKUPS < all.size() + newest_first; ++i) {
        std::error_code ec;
        fs::remove(all[i].path, ec);
    }
}

std::expected<void, std::string> copy_into_new_file(const fs::path& from, const fs::path& to) {
    auto source = UserFile::open(from, UserFileMode::Read);
    if (!source) return std::unexpected(source.error().text);
    auto bytes = source->read_all(BACKUP_COPY_MAX_BYTES);
    if (!bytes) return std::unexpected(bytes.error().text);
    auto copy = UserFile::open(to, UserFileMode::CreateNew);
    if (!copy) return std::unexpected(copy.error().text);
    if (auto written = copy->replace_contents(*bytes); !written) {
        std::error_code ec;
        fs::remove(to, ec);
        return std::unexpected(written.error().text);
    }
    return {};
}

}  // namespace

fs::path follow_links(const fs::path& path) {
    fs::path current = path;
    // A bound, as the system has one: a loop of links must not hang the caller.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(current, ec) || ec) return current;
        const auto next = fs::read_symlink(current, ec);
        if (ec) return current;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current;
}

std::expected<fs::path, std::string> keep_as_bad(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) return std::unexpected(ec ? ec.message() : std::string("nothing to keep"));
    const bool linked = fs::is_symlink(status);
    const auto real = linked ? follow_links(path) : path;
    // The newest backup is "<name>.bad": an older one there takes the next
    // free number first. Whatever else holds that name stays, and the new
    // backup takes a number instead.
    std::uint64_t next = 1;
    if (const auto all = backups_of(real); !all.empty()) next = std::max<std::uint64_t>(all.back().number + 1, 1);
    const auto newest = backup_path(real, 0);
    std::vector<fs::path> places;
    const auto held = fs::symlink_status(newest, ec);
    if (!fs::exists(held)) {
        places.push_back(newest);
    } else if (fs::is_regular_file(held)) {
        while (rename_no_replace(newest, backup_path(real, next)) == std::errc::file_exists) ++next;
        places.push_back(newest);
    }
    for (int i = 0; i < 16; ++i) places.push_back(backup_path(real, next++));
    for (const auto& bad : places) {
        if (linked) {
            // The link and the file it names stay where the player put them.
            if (auto copied = copy_into_new_file(real, bad); !copied) {
                if (fs::exists(fs::symlink_status(bad, ec))) continue;
                return std::unexpected(copied.error());
            }
        } else if (const auto moved = rename_no_replace(real, bad)) {
            if (moved == std::errc::file_exists) continue;
            return std::unexpected(moved.message());
        }
        prune_backups(real);
        return bad;
    }
    return std::unexpected(std::string("no free backup name"));
}

std::expected<void, std::string> write_file_atomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    static std::atomic<unsigned> counter{0};
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (fs::is_symlink(status)) {
        // Rewritten in place through the link: the file it names keeps its
        // place, its owner and every other name it has.
        auto file = UserFile::open(path, UserFileMode::Truncate);
        if (!file) return std::unexpected("cannot write " + path.string() + ": " + file.error().text);
        if (auto written = file->replace_contents(text); !written)
            return std::unexpected("cannot write " + path.string() + ": " + written.error().text);
        return {};
    }
    // Only a plain file is ever replaced: whatever else stands there is not ours.
    if (fs::exists(status) && !fs::is_regular_file(status))
        return std::unexpected("cannot replace " + path.string() + ": not a regular file");
    const auto parent = path.parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    auto temp = path;
    temp += ".tmp" + std::to_string(counter.fetch_add(1));
    {
        auto out = UserFile::open(temp, UserFileMode::Truncate);
        if (!out) return std::unexpected("cannot create " + temp.string() + ": " + out.error().text);
        if (auto written = out->replace_contents(text); !written) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            return std::unexpected("cannot write " + temp.string() + ": " + written.error().text);
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return std::unexpected("cannot replace " + path.string() + ": " + ec.message());
    }
    return {};
}

std::expected<void, std::string> write_file_atomically(const fs::path& target, std::string_view text) {
    return write_file_atomically(
        target, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::expected<std::string, std::string> read_file(const fs::path& path) {
    auto bytes = read_user_file(path, READ_FILE_MAX_BYTES);
    if (!bytes) return std::unexpected(bytes.error().text);
    return std::move(*bytes);
}

}  // namespace engine
