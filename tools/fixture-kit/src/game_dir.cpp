/*
 * Collects archives by index name and writes them into a fresh temporary directory that lives as
 * long as its TempGameDir object. GameDirBuilder gathers files in memory, and nothing reaches the
 * disk until build turns each archive into its index and data files. The caller must keep the
 * returned object alive while the files are in use.
 */
#include "yeln_fixture/game_dir.hpp"

#include <fstream>
#include <random>
#include <stdexcept>

#include "yeln_fixture/byte_writer.hpp"

namespace yeln_fixture {
namespace fs = std::filesystem;

TempGameDir::TempGameDir() {
    std::random_device device;
    std::mt19937_64 rng((std::uint64_t{device()} << 32) ^ device());
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("yeln-game-" + std::to_string(rng()));
        std::error_code ec;
        // This is true when the call itself made the directory, so a name that already exists
        // leads to another attempt. The destructor therefore deletes a directory that this object
        // created.
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary game directory");
}

TempGameDir::~TempGameDir() {
    // An empty path marks an object whose directory was moved to another owner.
    if (path_.empty()) return;
    std::error_code ec;
    // The error_code form reports failure without throwing a filesystem error out of the
    // destructor.
    fs::remove_all(path_, ec);
}

// A moved-from path has no guaranteed value, so it is cleared explicitly; otherwise the source
// could delete the directory the new owner still uses.
TempGameDir::TempGameDir(TempGameDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

void TempGameDir::write(std::string_view file_name, std::span<const std::uint8_t> bytes) const {
    std::ofstream out(path_ / fs::path(std::string(file_name)), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write fixture file " + std::string(file_name));
}

void TempGameDir::write_archive(std::string_view index_name, const ArchivePair& pair) const {
    std::string stem(index_name);
    if (stem.size() >= 4) {
        std::string tail = stem.substr(stem.size() - 4);
        // Lowercasing ASCII letters lets the ending match in either case: "Data.BHL" gives
        // "Data.lpq". A name without that ending keeps its full text before ".lpq", and the index
        // file keeps the name as given.
        for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (tail == ".bhl") stem.resize(stem.size() - 4);
    }
    write(index_name, pair.bhl);
    write(stem + ".lpq", pair.lpq);
}

GameDirBuilder& GameDirBuilder::file(std::string_view index_name, std::string_view game_path,
                                     std::span<const std::uint8_t> bytes, Storage storage) {
    // The first use of a name creates its archive, and later calls add to the same one.
    archives_[std::string(index_name)].add_file(game_path, bytes, storage);
    return *this;
}

GameDirBuilder& GameDirBuilder::file(std::string_view index_name, std::string_view game_path, std::string_view text,
                                     Storage storage) {
    const auto bytes = to_bytes(text);
    return file(index_name, game_path, bytes, storage);
}

GameDirBuilder& GameDirBuilder::files(std::string_view index_name,
                                      const std::map<std::string, std::vector<std::uint8_t>>& files) {
    auto& builder = archives_[std::string(index_name)];
    for (const auto& [path, bytes] : files) builder.add_file(path, bytes);
    return *this;
}

GameDirBuilder& GameDirBuilder::archive(std::string_view index_name, ArchiveBuilder builder) {
    // Replaces whatever was collected under this name, unlike file and files.
    archives_[std::string(index_name)] = std::move(builder);
    return *this;
}

GameDirBuilder& GameDirBuilder::empty_archive(std::string_view index_name) {
    // The lookup alone inserts an empty archive; one that already exists keeps its files.
    archives_[std::string(index_name)];
    return *this;
}

TempGameDir GameDirBuilder::build() const {
    TempGameDir dir;
    // If a write throws, the destructor of dir removes the partly filled directory.
    for (const auto& [name, builder] : archives_) dir.write_archive(name, builder.build());
    return dir;
}

}  // namespace yeln_fixture
