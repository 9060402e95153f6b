#pragma once
// A temporary game directory, removed when the object goes away.
//
//   auto dir = GameDirBuilder()
//                  .file("map.bhl", "MAP\\100.SCE", scene_bytes)
//                  .archive("mesh.bhl", ArchiveBuilder().add_file("MESH\\A.ATM", atm))
//                  .build();
//   auto catalog = LpqCatalog::load_from_directory_with_label(dir.path(), "test");

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_fixture/archive.hpp"

namespace yeln_fixture {

class TempGameDir {
public:
    TempGameDir();
    ~TempGameDir();
    TempGameDir(TempGameDir&& other) noexcept;
    TempGameDir& operator=(TempGameDir&&) = delete;
    TempGameDir(const TempGameDir&) = delete;
    TempGameDir& operator=(const TempGameDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a plain file (any name, letter case as given).
    void write(std::string_view file_name, std::span<const std::uint8_t> bytes) const;
    // Writes NAME.bhl and its payload (".bhl" replaced by ".lpq"; other names get ".lpq" appended).
    void write_archive(std::string_view index_name, const ArchivePair& pair) const;

private:
    std::filesystem::path path_;
};

class GameDirBuilder {
public:
    // Adds a game file to the archive named by its index file.
    GameDirBuilder& file(std::string_view index_name, std::string_view game_path, std::span<const std::uint8_t> bytes,
                         Storage storage = Storage::Stored);
    GameDirBuilder& file(std::string_view index_name, std::string_view game_path, std::string_view text,
                         Storage storage = Storage::Stored);
    // Adds every {game path: bytes} to one archive.
    GameDirBuilder& files(std::string_view index_name, const std::map<std::string, std::vector<std::uint8_t>>& files);
    // Replaces the archive with one built elsewhere.
    GameDirBuilder& archive(std::string_view index_name, ArchiveBuilder builder);
    // An archive with no files (it still gets both files of its pair).
    GameDirBuilder& empty_archive(std::string_view index_name);

    TempGameDir build() const;

private:
    std::map<std::string, ArchiveBuilder> archives_;
};

}  // namespace yeln_fixture
