/*
 * Loads index and payload pairs from a game directory and serves file reads out of memory. The
 * loaders settle the list and order of index names and hand it to load_bhl_names, which reads each
 * pair and merges its records into one table where a later archive replaces an earlier one.
 * Lookups by path, hash pair or hash key all come down to a hash pair in that table, and reads
 * extract the body from the payload of the bundle the record points to. After loading, the tables
 * are only read; the set of failures already reported is the one thing that still changes, under
 * its own mutex.
 */
#include "yeln_archive/catalog.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <iterator>
#include <system_error>
#include <thread>
#include <unordered_set>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>

#include "yeln_archive/archive_order.hpp"
#include "yeln_archive/lpq.hpp"

namespace yeln_archive::catalog {
namespace fs = std::filesystem;
namespace {

// Messages and name comparisons both use this text, so a file name that is not valid UTF-8 can
// still be printed and compared, though its invalid bytes are not kept as they were.
std::string path_text(const fs::path& path) {
    const auto native = path.u8string();
    return engine::text::to_valid_utf8_lossy(std::string_view(reinterpret_cast<const char*>(native.data()), native.size()));
}

std::string file_name_text(const fs::path& path) { return path_text(path.filename()); }

std::string archive_key(std::string_view name) { return engine::text::ascii_lower(name); }

constexpr std::string_view LOG_TARGET = "yeln_archive::catalog";

// The index is missing: say so, and when the folder holds no archive at all
// (or is no folder), that it holds no game data, which is what the player
// needs to hear. A folder that is there but cannot be reached or listed is
// said to be so, with the system's reason, and nothing is said missing: what
// it holds is not known, and calling it missing or empty would send the
// player looking for the wrong fault.
std::string missing_index_message(const fs::path& root_dir, std::string_view name) {
    const std::string head = fmt::format("Missing index archive {}", name);
    const auto unopened = [&](const std::error_code& ec) {
        return fmt::format("{} could not be opened ({}).", path_text(root_dir), engine::text::ascii_lower(ec.message()));
    };
    std::error_code ec;
    const fs::file_status status = fs::status(root_dir, ec);
    // A missing folder may also set ec, depending on the library, so that one code passes through
    // to the not_found test below.
    if (ec && ec != std::errc::no_such_file_or_directory) return unopened(ec);
    if (status.type() == fs::file_type::not_found)
        return fmt::format("{}: {} has no game data (there is no such folder).", head, path_text(root_dir));
    if (!fs::is_directory(status)) return fmt::format("{}: {} has no game data (it is not a folder).", head, path_text(root_dir));
    // If the folder cannot be opened, ec is set and the loop body never runs. The loop also stops
    // when a later step fails, so ec has to be tested after it, before the folder is said to hold
    // no archive.
    fs::directory_iterator it(root_dir, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        if (engine::text::ascii_iends_with(file_name_text(it->path()), ".bhl")) return head + ".";
    }
    if (ec) return unopened(ec);
    return fmt::format("{}: {} has no game data (no .bhl archive in it).", head, path_text(root_dir));
}

// The error code is dropped on purpose of the result: a path that cannot be examined counts as no
// file, and nothing is thrown.
bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Expects the eight characters parse_hash_key cuts out, so at most 32 bits are shifted in and none
// are lost. "+00000A1" and "000000A1" both give 0xA1; a plus sign anywhere but in front fails as a
// non-digit.
std::optional<std::uint32_t> parse_hex_half(std::string_view half) {
    std::size_t start = 0;
    if (!half.empty() && half.front() == '+') start = 1;
    std::uint32_t value = 0;
    for (std::size_t i = start; i < half.size(); ++i) {
        const char c = half[i];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else return std::nullopt;
        value = (value << 4) | digit;
    }
    return value;
}

}  // namespace

std::optional<HashPair> parse_hash_key(std::string_view key) {
    // The length check comes first because substr throws when its start lies past the end of the
    // key.
    if (key.size() != 16) return std::nullopt;
    const auto a = parse_hex_half(key.substr(0, 8));
    const auto b = parse_hex_half(key.substr(8, 8));
    if (!a || !b) return std::nullopt;
    return HashPair{*a, *b};
}

std::optional<fs::path> resolve_file_in_dir(const fs::path& dir, std::string_view name) {
    const fs::path direct = dir / fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(name.data()), name.size()));
    // The exact spelling wins at once, even over a match that sorts lower; the directory is listed
    // only when it fails.
    if (is_file(direct)) return direct;

    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    const std::string wanted = engine::text::ascii_lower(name);
    std::optional<std::pair<std::string, fs::path>> best;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path entry = it->path();
        std::string entry_name = file_name_text(entry);
        if (engine::text::ascii_lower(entry_name) != wanted) continue;
        // Bytes decide between spellings: with "Map.bhl" and "MAP.bhl" present and "map.bhl"
        // wanted, "MAP.bhl" is kept, since 'A' sorts before 'a'.
        if (!best || entry_name < best->first) best.emplace(std::move(entry_name), entry);
    }
    if (!best || !is_file(best->second)) return std::nullopt;
    return best->second;
}

// The names come from the caller rather than a listing, and the directory's path serves as the
// label. A listed index that is not there fails the whole load.
std::expected<LpqCatalog, ArchiveError> LpqCatalog::load_archive_pairs(const fs::path& root_dir,
                                                                       std::vector<std::string> names) {
    archive_order::sort_archive_names(names);
    return load_bhl_names(root_dir, path_text(root_dir), names);
}

std::expected<LpqCatalog, ArchiveError> LpqCatalog::load_from_directory_with_label(const fs::path& root_dir,
                                                                                   std::string label) {
    std::error_code ec;
    // A folder whose kind cannot be told (its parent may not be entered) is
    // not called "not a directory": the listing below gives the reason.
    if (!fs::is_directory(root_dir, ec) && (!ec || ec == std::errc::no_such_file_or_directory)) {
        return std::unexpected(ArchiveError(fmt::format("{} is not a directory.", path_text(root_dir))));
    }
    fs::directory_iterator it(root_dir, ec);
    if (ec) {
        return std::unexpected(
            ArchiveError(fmt::format("Failed to read game directory {}: {}", path_text(root_dir), ec.message())));
    }
    std::vector<std::string> names;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string name = file_name_text(it->path());
        if (name.size() > 3 && engine::text::ascii_iends_with(name, ".bhl")) names.push_back(std::move(name));
    }
    // A failed step turns the iterator into the end iterator, so the loop may finish without
    // reaching its own ec test. Checking here keeps a half-read listing from being loaded as if it
    // were complete.
    if (ec) {
        return std::unexpected(ArchiveError(
            fmt::format("Failed to read directory entry in {}: {}", path_text(root_dir), ec.message())));
    }
    if (names.empty()) return std::unexpected(ArchiveError("No .bhl files were found in the selected folder."));
    // The listing order is the file system's; sort by bytes first so names
    // that compare equal in the archive order still come out the same way.
    std::sort(names.begin(), names.end());
    archive_order::sort_archive_names(names);
    return load_bhl_names(root_dir, std::move(label), names);
}

// The order of the names decides which archive wins, so callers sort first; nothing is reordered
// here. A missing index, or a file that cannot be read or parsed, ends the load with an error, and
// the partly built catalog is dropped.
std::expected<LpqCatalog, ArchiveError> LpqCatalog::load_bhl_names(const fs::path& root_dir, std::string label,
                                                                   const std::vector<std::string>& ordered_names) {
    LpqCatalog catalog;
    catalog.label_ = std::move(label);
    catalog.root_dir_ = root_dir;
    for (const std::string& name : ordered_names) {
        const auto index_path = resolve_file_in_dir(root_dir, name);
        if (!index_path) return std::unexpected(ArchiveError(missing_index_message(root_dir, name)));
        const auto payload_path = resolve_file_in_dir(root_dir, bhl::payload_name_for(name));
        // An index without a payload is passed over, not an error. If that leaves no pair at all,
        // the check after the loop fails the load.
        if (!payload_path) continue;

        auto index_bytes = lpq::read_whole_file(*index_path);
        if (!index_bytes) {
            return std::unexpected(ArchiveError(
                fmt::format("Failed to read {}: {}", path_text(*index_path), index_bytes.error().message())));
        }
        auto index = bhl::parse_external_bhl(name, *index_bytes);
        if (!index) {
            return std::unexpected(
                ArchiveError(fmt::format("Failed to parse {}: {}", path_text(*index_path), index.error().message())));
        }
        // The parsed index holds its own copies, so the raw bytes can go before the payload, which
        // may be large, is read.
        index_bytes->clear();
        index_bytes->shrink_to_fit();
        auto payload = lpq::read_whole_file(*payload_path);
        if (!payload) {
            return std::unexpected(ArchiveError(
                fmt::format("Failed to read {}: {}", path_text(*payload_path), payload.error().message())));
        }

        // Each bundle has its own heap allocation, so its address, and that of the records inside
        // it, stays the same when loaded_ grows or the catalog is moved. The maps hold plain
        // pointers and rely on this; index.records must not change after this point.
        auto bundle = std::make_unique<ArchiveBundle>();
        bundle->key = archive_key(name);
        bundle->index = std::move(*index);
        bundle->payload = std::move(*payload);
        const ArchiveBundle* held = bundle.get();
        catalog.loaded_.push_back(std::move(bundle));
        // Two names that differ only in case share a key. The later one takes the key, while the
        // earlier bundle stays in loaded_ for records that still point to it.
        catalog.bundles_[held->key] = held;
        catalog.records_.reserve(catalog.records_.size() + held->index.records.size());
        // With map.bhl loaded before mapupdate.bhl, a pair found in both ends up pointing to
        // mapupdate.bhl. Within one index the later slot wins in the same way.
        for (const bhl::ArchiveFileRecord& record : held->index.records) {
            catalog.records_.insert_or_assign(HashPair{record.hash_a, record.hash_b}, CatalogRecord{held, &record});
        }
    }
    if (catalog.bundles_.empty()) {
        return std::unexpected(ArchiveError("No valid BHL/LPQ archive pairs were found in the selected folder."));
    }
    // Bundles that no record and no key refers to any more free their payload.
    std::unordered_set<const ArchiveBundle*> in_use;
    // Both maps must be complete before this runs, or a bundle still needed could be freed and
    // leave dangling pointers. A bundle whose files are all overridden stays as long as it holds
    // its key, because summary() still lists it.
    for (const auto& [key, bundle] : catalog.bundles_) in_use.insert(bundle);
    for (const auto& [pair, record] : catalog.records_) in_use.insert(record.bundle);
    std::erase_if(catalog.loaded_, [&](const std::unique_ptr<ArchiveBundle>& b) { return !in_use.contains(b.get()); });
    return catalog;
}

// The result points into records_, so it must not be kept longer than the catalog. Null means that
// no loaded archive has the pair.
const CatalogRecord* LpqCatalog::find_record(HashPair pair) const {
    const auto it = records_.find(pair);
    return it == records_.end() ? nullptr : &it->second;
}

bool LpqCatalog::has_file_by_path(std::string_view path) const {
    return has_file_by_hash_pair(name_hash::compute_name_hash_pair(path));
}

std::expected<Bytes, ArchiveLookupError> LpqCatalog::read_file_by_path(std::string_view path) const {
    // The path goes along as well as the hash, so that a warning can name the file; reads by pair
    // or key pass nothing and are named by their key.
    return read_record(name_hash::compute_name_hash_pair(path), path);
}

bool LpqCatalog::has_file_by_hash_pair(HashPair pair) const { return records_.contains(pair); }

std::expected<Bytes, ArchiveLookupError> LpqCatalog::read_file_by_hash_pair(HashPair pair) const {
    return read_record(pair, {});
}

std::expected<Bytes, ArchiveLookupError> LpqCatalog::read_record(HashPair pair, std::string_view what) const {
    // The key names the entry in errors only.
    const auto key = [&] { return bhl::hash_key_from_parts(pair.hash_a, pair.hash_b); };
    const CatalogRecord* found = find_record(pair);
    // An absent file returns an error without a warning. A record that is there but does not
    // extract is also logged, once per name.
    if (!found) {
        return std::unexpected(
            ArchiveLookupError(fmt::format("Archive hash {} was not found in the selected archives.", key())));
    }
    auto bytes = lpq::extract_payload_entry(found->bundle->payload, *found->record);
    if (!bytes) {
        auto error = ArchiveLookupError(fmt::format("Failed to extract {} from {}: {}", key(),
                                                    found->bundle->index.payload_name, bytes.error().message()));
        // Readers skip a file they cannot get; this is where it is said.
        warn_unusable(what.empty() ? key() : std::string(what), error.message());
        return std::unexpected(std::move(error));
    }
    // The two expected types differ in their error, so the buffer is moved across rather than
    // copied.
    return std::move(*bytes);
}

// The key is built before the lock is taken, which keeps the locked part down to the insert; its
// second value is true just for a new key. Since the set sits behind a pointer, const readers can
// add to it, but a moved-from catalog has no set and must not be asked.
bool LpqCatalog::first_report(std::string_view kind, std::string_view what) const {
    std::string key = std::string(kind) + '\t' + engine::text::ascii_upper(what);
    const std::lock_guard lock(warned_->mutex);
    return warned_->reports.insert(std::move(key)).second;
}

void LpqCatalog::warn_unusable(std::string_view what, std::string_view reason) const {
    // The mutex is released again by the time this returns, so logging does not hold up other
    // readers.
    if (!first_report("unusable", what)) return;
    engine::log::warn(LOG_TARGET, "[ARCHIVE] {} cannot be used and is skipped: {}", what, reason);
}

bool LpqCatalog::has_file_by_hash_key(std::string_view key) const {
    const auto pair = parse_hash_key(key);
    // A malformed key counts as absent here, whereas read_file_by_hash_key reports it as invalid.
    return pair && has_file_by_hash_pair(*pair);
}

std::expected<Bytes, ArchiveLookupError> LpqCatalog::read_file_by_hash_key(std::string_view key) const {
    const auto pair = parse_hash_key(key);
    if (!pair) return std::unexpected(ArchiveLookupError(fmt::format("Invalid hash key: {}", key)));
    return read_file_by_hash_pair(*pair);
}

std::vector<std::string> LpqCatalog::discover_map_scene_paths() const {
    constexpr std::uint32_t FIRST = 100;
    constexpr std::uint32_t LAST = 99'999;
    // About 100,000 names to hash at start-up: the ranges go to a few
    // threads, each writing its own list, joined in order.
    constexpr std::uint32_t PARTS = 4;
    const auto scan = [this](std::uint32_t from, std::uint32_t to, std::vector<std::string>& out) {
        // The longest path, "MAP\99999.SCE", takes 4 + 5 + 4 = 13 characters. The prefix is
        // written once, and each number overwrites what follows it. Nothing ends the text with a
        // NUL, so its length comes from the end pointer.
        std::array<char, 32> buffer{};
        constexpr std::string_view prefix = "MAP\\";
        constexpr std::string_view suffix = ".SCE";
        std::copy(prefix.begin(), prefix.end(), buffer.begin());
        for (std::uint32_t n = from; n < to; ++n) {
            char* digits_end = std::to_chars(buffer.data() + prefix.size(), buffer.data() + 16, n).ptr;
            char* end = std::copy(suffix.begin(), suffix.end(), digits_end);
            const std::string_view path(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
            if (has_file_by_path(path)) out.emplace_back(path);
        }
    };
    std::array<std::vector<std::string>, PARTS> found;
    // Rounded up so that the last numbers are not lost: (99,900 + 3) / 4 = 24,975. The parts start
    // at 100, 25,075, 50,050 and 75,025, and the last stops before 100,000; the upper bound is
    // never scanned.
    const std::uint32_t step = (LAST + 1 - FIRST + PARTS - 1) / PARTS;
    const auto bounds = [&](std::uint32_t part) {
        return std::pair{FIRST + part * step, std::min(LAST + 1, FIRST + (part + 1) * step)};
    };
    std::vector<std::thread> helpers;
    for (std::uint32_t part = 1; part < PARTS; ++part) {
        const auto [from, to] = bounds(part);
        try {
            // std::ref is needed because std::thread copies its arguments, while scan has to fill
            // this part's own list.
            helpers.emplace_back(scan, from, to, std::ref(found[part]));
        } catch (const std::system_error&) {
            scan(from, to, found[part]);  // no thread to be had: this one does it
        }
    }
    // Part 0 is left to the calling thread, so at most three helpers are started.
    const auto [from, to] = bounds(0);
    scan(from, to, found[0]);
    // Every helper must be joined before the lists are read, and before the thread objects are
    // destroyed, as destroying a joinable std::thread ends the program.
    for (auto& helper : helpers) helper.join();
    std::vector<std::string> out = std::move(found[0]);
    for (std::uint32_t part = 1; part < PARTS; ++part)
        out.insert(out.end(), std::make_move_iterator(found[part].begin()), std::make_move_iterator(found[part].end()));
    return out;
}

CatalogSummary LpqCatalog::summary() const {
    CatalogSummary out;
    out.label = label_;
    out.archive_count = bundles_.size();
    // Counts distinct visible files. The entry counts per archive also include overridden ones, so
    // their sum can be larger.
    out.file_count = records_.size();
    out.archives.reserve(bundles_.size());
    for (const auto& [key, bundle] : bundles_) {
        out.archives.push_back({bundle->index.name, bundle->index.payload_name, bundle->index.entry_count});
    }
    // bundles_ has no fixed order, so the list is sorted into load priority to give the same
    // summary each time.
    std::stable_sort(out.archives.begin(), out.archives.end(), [](const auto& a, const auto& b) {
        const auto c = archive_order::compare_archive_names(a.index_name, b.index_name);
        return c != 0 ? c < 0 : a.index_name < b.index_name;
    });
    return out;
}

}  // namespace yeln_archive::catalog
