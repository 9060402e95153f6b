#pragma once
// The single view of the game data: every archive pair of the game directory,
// merged into one table keyed by hash pair. Built once, then only read, from
// any number of threads at once without locking.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "yeln_archive/bhl.hpp"
#include "yeln_archive/bytes.hpp"
#include "yeln_archive/error.hpp"
#include "yeln_archive/name_hash.hpp"

namespace yeln_archive::catalog {

using name_hash::HashPair;

struct ArchiveBundle {
    std::string key;  // index name as listed, A-Z lower-cased
    bhl::ExternalBhl index;
    std::vector<std::uint8_t> payload;
};

// One visible file. It points at the bundle it was read from, so a later
// bundle under the same key never makes it read from the wrong payload.
struct CatalogRecord {
    const ArchiveBundle* bundle = nullptr;
    const bhl::ArchiveFileRecord* record = nullptr;
    std::string_view archive() const { return bundle->key; }
};

struct CatalogArchiveInfo {
    std::string index_name;
    std::string payload_name;
    std::uint32_t entry_count = 0;
    bool operator==(const CatalogArchiveInfo&) const = default;
};

struct CatalogSummary {
    std::vector<CatalogArchiveInfo> archives;
    std::string label;
    std::size_t archive_count = 0;
    std::size_t file_count = 0;
};

class LpqCatalog {
public:
    LpqCatalog(const LpqCatalog&) = delete;
    LpqCatalog& operator=(const LpqCatalog&) = delete;
    LpqCatalog(LpqCatalog&&) noexcept = default;
    LpqCatalog& operator=(LpqCatalog&&) noexcept = default;
    ~LpqCatalog() = default;

    static std::expected<LpqCatalog, ArchiveError> load_archive_pairs(const std::filesystem::path& root_dir,
                                                                      std::vector<std::string> names);
    static std::expected<LpqCatalog, ArchiveError> load_from_directory_with_label(
        const std::filesystem::path& root_dir, std::string label);
    static std::expected<LpqCatalog, ArchiveError> load_bhl_names(const std::filesystem::path& root_dir,
                                                                  std::string label,
                                                                  const std::vector<std::string>& ordered_names);

    bool has_file_by_path(std::string_view path) const;
    std::expected<Bytes, ArchiveLookupError> read_file_by_path(std::string_view path) const;
    bool has_file_by_hash_pair(HashPair pair) const;
    std::expected<Bytes, ArchiveLookupError> read_file_by_hash_pair(HashPair pair) const;
    bool has_file_by_hash_key(std::string_view key) const;
    std::expected<Bytes, ArchiveLookupError> read_file_by_hash_key(std::string_view key) const;

    // One warning per game file that is there but cannot be used (an entry
    // that does not extract, a texture that does not decode): a reader that
    // tries it again every frame says so once. `what` names the file.
    void warn_unusable(std::string_view what, std::string_view reason) const;
    // True only the first time `what` (a file, letter case ignored) fails in
    // the way `kind` names: a reader that looks for a missing or broken file
    // again every frame logs that failure then and never again.
    bool first_report(std::string_view kind, std::string_view what) const;

    // "MAP\{n}.SCE" for n = 100 … 99999 that the catalog holds, ascending.
    std::vector<std::string> discover_map_scene_paths() const;
    CatalogSummary summary() const;

    const std::string& label() const { return label_; }
    const std::filesystem::path& root_dir() const { return root_dir_; }
    const std::unordered_map<std::string, const ArchiveBundle*>& bundles() const { return bundles_; }
    const std::unordered_map<HashPair, CatalogRecord>& records() const { return records_; }
    const CatalogRecord* find_record(HashPair pair) const;

private:
    LpqCatalog() = default;
    std::expected<Bytes, ArchiveLookupError> read_record(HashPair pair, std::string_view what) const;

    struct Warned {
        std::mutex mutex;
        std::unordered_set<std::string> reports;  // kind, a tab, the file in capitals
    };

    std::string label_;
    std::filesystem::path root_dir_;
    // Every bundle opened, in load order; a bundle replaced under its key stays
    // alive for the records that still come from it.
    std::vector<std::unique_ptr<ArchiveBundle>> loaded_;
    std::unordered_map<std::string, const ArchiveBundle*> bundles_;
    std::unordered_map<HashPair, CatalogRecord> records_;
    // Shared by every reader thread; kept apart so the catalog stays movable.
    std::shared_ptr<Warned> warned_ = std::make_shared<Warned>();
};

// A key of 16 hex digits (either half may be "+" and 7 digits) as a pair.
std::optional<HashPair> parse_hash_key(std::string_view key);

// An existing regular file of that name in `dir`, letter case ignored. When
// several entries match, the smallest name wins so the result never depends
// on the listing order.
std::optional<std::filesystem::path> resolve_file_in_dir(const std::filesystem::path& dir, std::string_view name);

}  // namespace yeln_archive::catalog
