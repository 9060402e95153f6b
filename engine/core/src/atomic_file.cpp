#include "engine/core/atomic_file.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine {

std::filesystem::path follow_links(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    // A bound, as the system has one: a loop of links must not hang the caller.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(current, ec) || ec) return current;
        const auto next = std::filesystem::read_symlink(current, ec);
        if (ec) return current;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current;
}

std::expected<std::filesystem::path, std::string> keep_as_bad(const std::filesystem::path& path) {
    const auto real = follow_links(path);
    auto bad = real;
    bad += ".bad";
    std::error_code ec;
    if (std::filesystem::is_directory(bad, ec)) std::filesystem::remove_all(bad, ec);
    std::filesystem::rename(real, bad, ec);
    if (ec) return std::unexpected(ec.message());
    return bad;
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& link_or_target,
                                                       std::span<const std::uint8_t> bytes) {
    static std::atomic<unsigned> counter{0};
    const auto target = follow_links(link_or_target);
    std::error_code ec;
    const auto parent = target.parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    auto temp = target;
    temp += ".tmp" + std::to_string(counter.fetch_add(1));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return std::unexpected(std::string("cannot create ") + temp.string() + ": " + std::strerror(errno));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return std::unexpected(std::string("cannot write ") + temp.string());
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return std::unexpected("cannot replace " + target.string() + ": " + ec.message());
    }
    return {};
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view text) {
    return write_file_atomically(
        target, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(std::string(std::strerror(errno)));
    // Formatted reads catch what the stream buffer throws on a failed read (a
    // directory, say) and set the bad bit; iterating the buffer would not.
    std::string data;
    char chunk[64 * 1024];
    while (in) {
        in.read(chunk, sizeof chunk);
        data.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) return std::unexpected(std::string("is a directory"));
        return std::unexpected(std::string("read error"));
    }
    return data;
}

}  // namespace engine
