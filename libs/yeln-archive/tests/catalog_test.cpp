/*
 * Tests the catalog that joins index and payload pairs of a game folder into one lookup by path
 * hash. Most tests write a temporary folder with GameDirBuilder or TempGameDir, load it either by
 * listing the folder or from a given list of names, and then read files back or compare the error
 * text. They pin down which archive wins when several hold one path, how names are matched
 * whatever their case, and which failures stop a load, skip a pair or wait until a read. The
 * folder test also changes permission bits and thread capabilities, which have to be put back in
 * the right order.
 */
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <yeln_archive/archive_order.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/byte_writer.hpp>
#include <yeln_fixture/game_dir.hpp>

#include <engine/log/log.hpp>

using yeln_archive::catalog::LpqCatalog;
using yeln_archive::catalog::parse_hash_key;
using yeln_archive::catalog::resolve_file_in_dir;
using yeln_fixture::ArchiveBuilder;
using yeln_fixture::GameDirBuilder;
using yeln_fixture::Storage;
using yeln_fixture::to_bytes;
namespace order = yeln_archive::archive_order;

namespace {
std::string text(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// While it lives, the calling thread gives up overriding permission bits
// (which root may do), where it holds that power; otherwise it does nothing.
class WithoutAccessOverride {
public:
    WithoutAccessOverride() {
        // On failure lowered_ stays false, and the destructor then leaves the thread's
        // capabilities alone.
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct bound[_LINUX_CAPABILITY_U32S_3];
        std::copy(std::begin(saved_), std::end(saved_), std::begin(bound));
        // Both capability numbers are below 32, so their bits sit in the first of the two words.
        // Only the effective set is cut; the permitted set keeps them, which is what lets the
        // destructor raise them again.
        bound[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = ::syscall(SYS_capset, &header_, bound) == 0;
    }
    ~WithoutAccessOverride() {
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
    }
    // A copy would put the saved capabilities back when it died, while the first object was still
    // meant to hold them down.
    WithoutAccessOverride(const WithoutAccessOverride&) = delete;
    WithoutAccessOverride& operator=(const WithoutAccessOverride&) = delete;

private:
    // Version 3 of the interface takes two data structs, matching the array below; pid 0 means the
    // calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3]{};
    bool lowered_ = false;
};

// Gives folders back their owner's full access, so that they can be removed.
struct RestorePermissions {
    std::vector<std::filesystem::path> dirs;
    ~RestorePermissions() {
        for (const auto& dir : dirs) {
            // The error is dropped: a destructor must not throw, and one folder that fails should
            // not keep the next from being restored.
            std::error_code ec;
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        }
    }
};
}  // namespace

TEST(ArchiveOrder, ListedBeforeUnlistedAndStable) {
    // The number is the place in the load order, looked up without regard to case. A higher number
    // loads later, so mapupdate at 25 overrides map at 22.
    EXPECT_EQ(order::order_index("map.bhl"), 22u);
    EXPECT_EQ(order::order_index("MAPDATA1.BHL"), 27u);
    EXPECT_EQ(order::order_index("mapupdate.bhl"), 25u);
    // A name outside the list has no index at all, rather than a large one.
    EXPECT_FALSE(order::order_index("zzz.bhl"));

    // Mixes listed and unlisted names and has two pairs that differ only in case: MAP.BHL and
    // map.bhl, Alpha.bhl and alpha.bhl.
    std::vector<std::string> names = {"zeta.bhl", "meshupdate.bhl", "Alpha.bhl", "mesh.bhl", "MAP.BHL",
                                      "alpha.bhl", "map.bhl", "mapdata.bhl", "mapupdate.bhl", "alph.bhl"};
    order::sort_archive_names(names);
    // Listed names come first by index, then the unlisted ones alphabetically without regard to
    // case. Names equal but for case keep their input order.
    const std::vector<std::string> expected = {"MAP.BHL", "map.bhl", "mapupdate.bhl", "mapdata.bhl", "mesh.bhl",
                                               "meshupdate.bhl", "alph.bhl", "Alpha.bhl", "alpha.bhl", "zeta.bhl"};
    EXPECT_EQ(names, expected);
}

TEST(HashKey, Parsing) {
    using Pair = yeln_archive::name_hash::HashPair;
    EXPECT_EQ(parse_hash_key("0123abcd89ABCDEF"), (Pair{0x0123ABCDu, 0x89ABCDEFu}));
    // Each half of eight characters is read as its own number and may start with one plus sign:
    // "+123ABCD" gives 0x0123ABCD.
    EXPECT_EQ(parse_hash_key("+123ABCD+9ABCDEF"), (Pair{0x0123ABCDu, 0x09ABCDEFu}));
    // Covers lengths 15, 17 and 0, a non-hex letter, a minus, a space and a double plus. The last
    // key is 16 bytes long with a two-byte character across the middle; its literal is split
    // because the hex escape would otherwise swallow the digits after it.
    for (std::string_view bad : {"0123ABCD89ABCDE", "0123ABCD89ABCDEF0", "0123ABCG89ABCDEF", "", "0123ABCD-9ABCDEF",
                                 "0123 BCD89ABCDEF", "++23ABCD89ABCDEF", "0123ABC\xC3\xA9" "9ABCDEF"}) {
        EXPECT_FALSE(parse_hash_key(bad)) << bad;
    }
}

TEST(Catalog, LaterArchiveOverridesEarlier) {
    // The files are added out of load order on purpose: meshupdate.bhl is written before mesh.bhl,
    // so its win below must come from the archive order and not from the order of creation.
    auto dir = GameDirBuilder()
                   .file("meshupdate.bhl", "MESH\\A.ATM", "from update")
                   .file("mesh.bhl", "MESH\\A.ATM", "from base")
                   .file("mesh.bhl", "MESH\\B.ATM", "only base", Storage::Lzo)
                   .file("zz_mod.bhl", "MESH\\B.ATM", "from unlisted")
                   .file("mesh2.bhl", "MESH\\C.ATM", "second")
                   .build();
    const auto catalog = LpqCatalog::load_from_directory_with_label(dir.path(), "fixture");
    ASSERT_TRUE(catalog) << catalog.error().message();
    // The query uses lower case and a forward slash, while the file was added as MESH\\A.ATM; the
    // hash folds both to the same pair.
    EXPECT_EQ(text(*catalog->read_file_by_path("mesh/a.atm")), "from update");
    // zz_mod.bhl is not in the known order, so it loads after the listed archives and overrides
    // them.
    EXPECT_EQ(text(*catalog->read_file_by_path("MESH\\B.ATM")), "from unlisted");
    EXPECT_EQ(text(*catalog->read_file_by_path("Mesh\\C.atm")), "second");
    EXPECT_EQ(catalog->records().at(yeln_archive::name_hash::compute_name_hash_pair("MESH\\A.ATM")).archive(),
              "meshupdate.bhl");

    const auto summary = catalog->summary();
    EXPECT_EQ(summary.label, "fixture");
    EXPECT_EQ(summary.archive_count, 4u);
    // Five files were added, but A.ATM and B.ATM each exist twice, so three distinct paths remain.
    EXPECT_EQ(summary.file_count, 3u);
    ASSERT_EQ(summary.archives.size(), 4u);
    EXPECT_EQ(summary.archives[0].index_name, "mesh.bhl");
    EXPECT_EQ(summary.archives[0].payload_name, "mesh.lpq");
    // Counts what the archive itself holds, including the two entries that later archives
    // override.
    EXPECT_EQ(summary.archives[0].entry_count, 2u);
    EXPECT_EQ(summary.archives[1].index_name, "mesh2.bhl");
    EXPECT_EQ(summary.archives[2].index_name, "meshupdate.bhl");
    EXPECT_EQ(summary.archives[3].index_name, "zz_mod.bhl");
}

TEST(Catalog, LastSlotWinsWithinOneArchive) {
    // Both spellings hash alike, so two slots of one index compete for one path. The empty slot
    // between them must not disturb the order.
    auto dir = GameDirBuilder()
                   .archive("map.bhl", ArchiveBuilder()
                                           .add_file("MAP\\1.TXT", "first")
                                           .add_empty_slot()
                                           .add_file("map/1.txt", "second"))
                   .build();
    const auto catalog = LpqCatalog::load_archive_pairs(dir.path(), {"map.bhl"});
    ASSERT_TRUE(catalog) << catalog.error().message();
    EXPECT_EQ(text(*catalog->read_file_by_path("MAP\\1.TXT")), "second");
}

TEST(Catalog, LoadFailures) {
    const auto lpq_only = [] {
        yeln_fixture::TempGameDir dir;
        dir.write("map.bhl", yeln_fixture::write_bhl({}));  // index without payload
        return dir;
    };
    {
        auto dir = lpq_only();
        // An index without its payload is skipped, which leaves nothing to load. An empty list
        // below ends in the same error.
        EXPECT_EQ(LpqCatalog::load_archive_pairs(dir.path(), {"map.bhl"}).error().message(),
                  "No valid BHL/LPQ archive pairs were found in the selected folder.");
        EXPECT_EQ(LpqCatalog::load_archive_pairs(dir.path(), {}).error().message(),
                  "No valid BHL/LPQ archive pairs were found in the selected folder.");
        // A listed index that does not exist fails the whole load, unlike a missing payload, which
        // only drops its pair.
        EXPECT_EQ(LpqCatalog::load_archive_pairs(dir.path(), {"map.bhl", "mesh.bhl"}).error().message(),
                  "Missing index archive mesh.bhl.");
    }
    {
        yeln_fixture::TempGameDir dir;
        dir.write("readme.txt", to_bytes("x"));
        // Has no dot, so it does not count as an index file and the folder is still reported as
        // having none.
        dir.write("bhl", to_bytes("x"));
        EXPECT_EQ(LpqCatalog::load_from_directory_with_label(dir.path(), "l").error().message(),
                  "No .bhl files were found in the selected folder.");
        // A file named ".bhl" alone counts as an index file.
        dir.write(".bhl", to_bytes("short"));
        // Gives the index a payload to pair with, so that the failure can come only from parsing
        // the index.
        dir.write(".lpq", to_bytes(""));
        const auto bad = LpqCatalog::load_from_directory_with_label(dir.path(), "l");
        EXPECT_EQ(bad.error().message(), "Failed to parse " + (dir.path() / ".bhl").string() +
                                             ": .bhl is too small to be a valid BHL file.");
        const auto file = dir.path() / "readme.txt";
        EXPECT_EQ(LpqCatalog::load_from_directory_with_label(file, "l").error().message(),
                  file.string() + " is not a directory.");
    }
    {
        // One pair lacks its payload and is skipped; the other loads.
        auto dir = GameDirBuilder().file("mesh.bhl", "MESH\\A.ATM", "a").build();
        // An index with no map.lpq beside it.
        dir.write("map.bhl", yeln_fixture::write_bhl({}));
        const auto catalog = LpqCatalog::load_archive_pairs(dir.path(), {"map.bhl", "mesh.bhl"});
        ASSERT_TRUE(catalog) << catalog.error().message();
        EXPECT_EQ(catalog->summary().archive_count, 1u);
    }
}

TEST(Catalog, FindsIndexFilesWhateverTheirCase) {
    auto dir = GameDirBuilder()
                   .file("MAP.BHL", "MAP\\100.SCE", "upper")
                   .file("Mesh.bhl", "MESH\\A.ATM", "mixed")
                   .build();
    // The payload of MAP.BHL is MAP.lpq; the listed name map.bhl finds both.
    const auto catalog = LpqCatalog::load_archive_pairs(dir.path(), {"mesh.bhl", "map.bhl"});
    ASSERT_TRUE(catalog) << catalog.error().message();
    EXPECT_EQ(text(*catalog->read_file_by_path("MAP\\100.SCE")), "upper");
    // The bundle is found under the lower-case name although the file on disk is MAP.BHL.
    EXPECT_TRUE(catalog->bundles().contains("map.bhl"));
    const auto summary = catalog->summary();
    ASSERT_EQ(summary.archives.size(), 2u);
    EXPECT_EQ(summary.archives[0].index_name, "map.bhl");  // order index 22 before mesh at 30

    EXPECT_FALSE(resolve_file_in_dir(dir.path(), "nothing.bhl"));
    // The result carries the spelling found on disk, not the one asked for.
    EXPECT_EQ(resolve_file_in_dir(dir.path(), "mesh.BHL")->filename(), "Mesh.bhl");
}

TEST(Catalog, CaseTwinsResolveDeterministically) {
    yeln_fixture::TempGameDir dir;
    // Written in the opposite order to their byte order: 'M' (0x4D) sorts before 'm' (0x6D), so
    // MAP.bhl is the smallest name although it is created second.
    dir.write("map.BHL", to_bytes("b"));
    dir.write("MAP.bhl", to_bytes("a"));
    dir.write("sub.bhl", {});
    // Every spelling that is not an exact match resolves to the smallest name.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(resolve_file_in_dir(dir.path(), "Map.Bhl")->filename(), "MAP.bhl");
    // The file has to go first, since on a case-folding file system the folder made next would
    // clash with it.
    std::filesystem::remove(dir.path() / "sub.bhl");
    std::filesystem::create_directory(dir.path() / "SUB.BHL");
    EXPECT_FALSE(resolve_file_in_dir(dir.path(), "sub.bhl"));  // a directory is not a file
}

TEST(Catalog, CaseTwinsInTheListKeepTheirOwnPayloads) {
    // Two listed spellings share one archive key. Records of the first that
    // the second does not override must still read from the first payload.
    auto dir = GameDirBuilder()
                   .file("Map.bhl", "MAP\\ONLY_FIRST.TXT", "first payload")
                   .file("Map.bhl", "MAP\\BOTH.TXT", "old")
                   .file("map.bhl", "MAP\\BOTH.TXT", "new")
                   .file("map.bhl", "MAP\\ONLY_SECOND.TXT", "second payload xxxxxxxxxxxxxxxxxxxxxxxxxx")
                   .build();
    // This third spelling was not written, so it exists only where the file system folds case.
    // There the check is skipped, because the two archives cannot be kept apart.
    if (!std::filesystem::exists(dir.path() / "MAP.bhl")) {
        // On a case-folding file system the two spellings are one file.
        const auto catalog = LpqCatalog::load_archive_pairs(dir.path(), {"Map.bhl", "map.bhl"});
        ASSERT_TRUE(catalog) << catalog.error().message();
        // The two payloads hold different bytes, so reading this record's slice from map.lpq would
        // not give this text.
        EXPECT_EQ(text(*catalog->read_file_by_path("MAP\\ONLY_FIRST.TXT")), "first payload");
        EXPECT_EQ(text(*catalog->read_file_by_path("MAP\\BOTH.TXT")), "new");
        EXPECT_EQ(text(*catalog->read_file_by_path("MAP\\ONLY_SECOND.TXT")),
                  "second payload xxxxxxxxxxxxxxxxxxxxxxxxxx");
        // Two indexes were loaded, but their shared key makes them count as one archive.
        EXPECT_EQ(catalog->summary().archive_count, 1u);
    }
}

TEST(Catalog, ReadErrorsAndHashKeys) {
    const auto pair = yeln_archive::name_hash::compute_name_hash_pair("MAP\\BROKEN.SCE");
    // The second record points at bytes 1000 to 1004 of a far smaller payload. Loading must accept
    // it, since the range is checked only when the entry is read.
    auto dir = GameDirBuilder()
                   .archive("map.bhl", ArchiveBuilder()
                                           .add_file("MAP\\OK.TXT", "ok", Storage::Lzo)
                                           .add_record(pair, {1000, 4, 4}))
                   .build();
    const auto catalog = LpqCatalog::load_archive_pairs(dir.path(), {"map.bhl"});
    ASSERT_TRUE(catalog) << catalog.error().message();
    const std::string ok_key = yeln_archive::name_hash::compute_name_hash_key("MAP\\OK.TXT");
    EXPECT_TRUE(catalog->has_file_by_hash_key(ok_key));
    EXPECT_EQ(text(*catalog->read_file_by_hash_key(ok_key)), "ok");
    // Eight letters cannot be a key of sixteen hex digits. The yes-or-no query just answers false,
    // while the read below reports the bad key.
    EXPECT_FALSE(catalog->has_file_by_hash_key("nonsense"));
    EXPECT_EQ(catalog->read_file_by_hash_key("nonsense").error().message(), "Invalid hash key: nonsense");

    // A record whose body is out of range is present but fails on read.
    EXPECT_TRUE(catalog->has_file_by_path("map/broken.sce"));
    const std::string key = yeln_archive::name_hash::compute_name_hash_key("MAP\\BROKEN.SCE");
    const auto payload_size = catalog->bundles().at("map.bhl")->payload.size();
    // The text is built up in layers: the catalog adds the hash key and payload name, and the
    // range check in extract_payload_entry supplies the rest. Entry 1 is the second record added.
    EXPECT_EQ(catalog->read_file_by_path("MAP\\BROKEN.SCE").error().message(),
              "Failed to extract " + key + " from map.lpq: entry 1 slice [1000, 1004) exceeds LPQ size " +
                  std::to_string(payload_size) + ".");
    // A path that is absent gets its own error, apart from one that is present but cannot be
    // extracted.
    EXPECT_FALSE(catalog->has_file_by_path("MAP\\MISSING.SCE"));
    const auto missing = catalog->read_file_by_path("MAP\\MISSING.SCE");
    EXPECT_EQ(missing.error().message(), "Archive hash " +
                                             yeln_archive::name_hash::compute_name_hash_key("MAP\\MISSING.SCE") +
                                             " was not found in the selected archives.");
    // The message contains no quotes or backslashes, so the debug form shows it unescaped.
    EXPECT_EQ(missing.error().debug_string(), "ArchiveLookupError { message: \"" + missing.error().message() + "\" }");
    EXPECT_EQ(fmt::format("{}", missing.error()), missing.error().message());
}

TEST(Catalog, SceneDiscoveryOrder) {
    // Surrounds the accepted scene numbers, 100 to 99999 without leading zeros, with near misses:
    // 99, 100000 and 0100. The valid ones are spread over two archives.
    auto dir = GameDirBuilder()
                   .file("map.bhl", "MAP\\10300.SCE", "b")
                   .file("map.bhl", "MAP\\99.SCE", "too low")
                   .file("map.bhl", "MAP\\100000.SCE", "too high")
                   .file("map.bhl", "MAP\\0100.SCE", "leading zero")
                   .file("mapupdate.bhl", "map/100.sce", "a")
                   .file("mapupdate.bhl", "MAP\\99999.SCE", "c")
                   .file("mapupdate.bhl", "MAP\\1000.SCE", "d")
                   .build();
    const auto catalog = LpqCatalog::load_from_directory_with_label(dir.path(), "scenes");
    ASSERT_TRUE(catalog) << catalog.error().message();
    // The scenes of both archives are merged in order of number. The file added as map/100.sce
    // comes back as MAP\\100.SCE, since both spellings share one hash.
    const std::vector<std::string> expected = {"MAP\\100.SCE", "MAP\\1000.SCE", "MAP\\10300.SCE", "MAP\\99999.SCE"};
    EXPECT_EQ(catalog->discover_map_scene_paths(), expected);
}

TEST(Catalog, AFolderWithoutGameDataOrOutOfReachSaysWhichAndNamesIt) {
    namespace fs = std::filesystem;
    yeln_fixture::TempGameDir top;
    const auto with_files = GameDirBuilder().file("map.bhl", "MAP\\1.TXT", "x").build();
    const auto empty = top.path() / "empty";
    const auto readme_only = top.path() / "readme-only";
    const auto locked = top.path() / "locked";
    const auto unlisted = top.path() / "unlisted";
    // The folders must exist before the permission bits change; afterwards nothing could be
    // created inside the locked one.
    for (const auto& dir : {empty, readme_only, locked / "game", unlisted}) fs::create_directories(dir);
    top.write("readme-only/readme.txt", to_bytes("x"));
    const auto file = readme_only / "readme.txt";
    // The parent may not be entered; the folder may be entered but not listed.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
    // Without the read bit the entries cannot be listed; without the execute bit, as on the locked
    // folder above, nothing below it can be reached.
    fs::permissions(unlisted, fs::perms::owner_write | fs::perms::owner_exec);
    // Declared after top, so it is destroyed first: the folders are accessible again by the time
    // the temporary tree is cleaned up. It also runs when an assertion leaves the test early.
    const RestorePermissions restore{{locked, unlisted}};

    struct Case {
        const char* what;
        fs::path dir;
        bool needs_permission_bits;
        std::string message;  // of the game's archive list
        std::string listed;   // of a listing of the folder; empty: it loads
    };
    // The catalog uses this form when the folder itself explains the missing archive. A folder
    // that cannot be opened gets a message of its own instead.
    const auto missing_audio = [](const fs::path& dir, std::string_view why) {
        return "Missing index archive audio.bhl: " + dir.string() + std::string(why);
    };
    // The reason is the system's own wording with a capital letter, unlike the lower-case text in
    // the other load's message.
    const auto unreadable = [](const fs::path& dir, std::string_view reason) {
        return "Failed to read game directory " + dir.string() + ": " + std::string(reason);
    };
    const std::string none_found = "No .bhl files were found in the selected folder.";
    // Each folder is tried both ways, because the two loads word the same condition differently. A
    // path through a file is told apart from a plain missing folder, and the last folder holds
    // map.bhl but no audio.bhl, so only the load by list fails there.
    const Case cases[] = {
        {"missing", top.path() / "no-such-folder", false,
         missing_audio(top.path() / "no-such-folder", " has no game data (there is no such folder)."),
         (top.path() / "no-such-folder").string() + " is not a directory."},
        {"not a folder", file, false, missing_audio(file, " has no game data (it is not a folder)."),
         file.string() + " is not a directory."},
        {"through a file", file / "game", false, (file / "game").string() + " could not be opened (not a directory).",
         unreadable(file / "game", "Not a directory")},
        {"parent may not be entered", locked / "game", true,
         (locked / "game").string() + " could not be opened (permission denied).",
         unreadable(locked / "game", "Permission denied")},
        {"may not be listed", unlisted, true, unlisted.string() + " could not be opened (permission denied).",
         unreadable(unlisted, "Permission denied")},
        {"empty", empty, false, missing_audio(empty, " has no game data (no .bhl archive in it)."), none_found},
        {"no archive", readme_only, false, missing_audio(readme_only, " has no game data (no .bhl archive in it)."),
         none_found},
        {"without the index archive", with_files.path(), false, "Missing index archive audio.bhl.", ""},
    };
    // Run as root, permission bits stop this thread only once it gives up
    // overriding them; where it cannot, those cases are not shown.
    std::string not_shown;
    {
        // The enclosing block ends its life before the later part of the test, which then runs
        // with the thread's usual capabilities.
        const WithoutAccessOverride no_override;
        // Tries both kinds of refusal directly instead of testing for root, so it also notices
        // when the capabilities could not be lowered or the file system ignores the bits.
        const bool bits_hold = [&] {
            std::error_code entered, listed;
            (void)fs::status(locked / "game", entered);
            // The iterator is built only for the error code it leaves behind.
            fs::directory_iterator(unlisted, listed);
            return entered == std::errc::permission_denied && listed == std::errc::permission_denied;
        }();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.needs_permission_bits && !bits_hold) {
                // Collects the case names, separated by commas, for the skip message at the end.
                not_shown += std::string(not_shown.empty() ? "" : ", ") + c.what;
                continue;
            }
            // audio.bhl comes first in the list and is in none of these folders, so this load has
            // to fail in each case.
            const auto loaded = LpqCatalog::load_archive_pairs(c.dir, {"audio.bhl", "map.bhl"});
            ASSERT_FALSE(loaded);
            EXPECT_EQ(loaded.error().message(), c.message);
            const auto listed = LpqCatalog::load_from_directory_with_label(c.dir, "fixture");
            // A successful listing counts as empty text, which is what the case without audio.bhl
            // expects.
            EXPECT_EQ(listed ? "" : listed.error().message(), c.listed);
        }
    }
    // A truncated or garbage index names its file and what is wrong with it.
    auto dir = GameDirBuilder().file("map.bhl", "MAP\\1.TXT", "x").build();
    const auto index = dir.path() / "map.bhl";
    // Ten bytes are fewer than the 64-byte header, so the size check refuses the file before any
    // field matters.
    dir.write("map.bhl", std::vector<std::uint8_t>(10, 0));
    EXPECT_EQ(LpqCatalog::load_archive_pairs(dir.path(), {"map.bhl"}).error().message(),
              "Failed to parse " + index.string() + ": map.bhl is too small to be a valid BHL file.");
    // Exactly header-sized, so it passes the size check. Four bytes of 0xA5 read as 0xA5A5A5A5,
    // which is 2779096485 in the message, whatever the byte order.
    dir.write("map.bhl", std::vector<std::uint8_t>(64, 0xA5));
    EXPECT_EQ(LpqCatalog::load_archive_pairs(dir.path(), {"map.bhl"}).error().message(),
              "Failed to parse " + index.string() + ": map.bhl uses unsupported BHL version 2779096485.");
    // Comes last because the macro returns from the test: the cases that could run have been
    // checked by then, and a failure among them still counts.
    if (!not_shown.empty()) GTEST_SKIP() << "permission bits do not stop this process; not shown: " << not_shown;
}

TEST(Catalog, AnEntryThatDoesNotExtractIsWarnedOncePerFile) {
    using yeln_archive::name_hash::compute_name_hash_pair;
    // Two entries are broken in different ways. HUGE.DDS claims a slice far past the end of the
    // payload, so the range check refuses it; CLAIM.DDS has 64 real bytes but claims 256 MiB of
    // output, which decompress_lzo refuses before allocating.
    auto dir = GameDirBuilder()
                   .archive("map.bhl", ArchiveBuilder()
                                           .add_file("MAP\\GOOD.TXT", "fine")
                                           .add_record(compute_name_hash_pair("MAP\\HUGE.DDS"),
                                                       {.offset = 0, .stored_size = 0x7FFFFFFF, .original_size = 0x7FFFFFFF})
                                           .add_raw(compute_name_hash_pair("MAP\\CLAIM.DDS"),
                                                    std::vector<std::uint8_t>(64, 0x11), 256u * 1024 * 1024))
                   .build();
    const auto catalog = LpqCatalog::load_archive_pairs(dir.path(), {"map.bhl"});
    ASSERT_TRUE(catalog) << catalog.error().message();
    // Started after the load, so that only messages from the reads below are counted.
    engine::log::Capture capture;
    // Repeats the reads as a caller would frame after frame: six reads fail on broken entries, yet
    // only two warnings may come out.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(catalog->read_file_by_path("MAP\\HUGE.DDS"));
        EXPECT_FALSE(catalog->read_file_by_path("map/claim.dds"));
        EXPECT_TRUE(catalog->read_file_by_path("MAP\\GOOD.TXT"));
        EXPECT_FALSE(catalog->read_file_by_path("MAP\\ABSENT.DDS"));  // not there: nothing to say
    }
    ASSERT_EQ(capture.records().size(), 2u);
    EXPECT_EQ(capture.count_containing("[ARCHIVE] MAP\\HUGE.DDS cannot be used and is skipped: Failed to extract "), 1u);
    // The warning shows the path as the caller spelled it, not as it was added to the archive.
    EXPECT_EQ(capture.count_containing("[ARCHIVE] map/claim.dds cannot be used and is skipped: Failed to extract "), 1u);
    EXPECT_EQ(capture.count_containing("LZO entry claims 268435456 bytes"), 1u);
    // A reader's own finding (a texture that does not decode) is said once as well.
    catalog->warn_unusable("INTERFACE\\A.DDS", "Bad DDS magic.");
    // Differs only in case from the line before, so it counts as the same file and adds no record.
    catalog->warn_unusable("interface\\a.dds", "Bad DDS magic.");
    EXPECT_EQ(capture.count_containing("INTERFACE\\A.DDS cannot be used and is skipped: Bad DDS magic."), 1u);
    // The two extraction warnings plus the one for A.DDS.
    EXPECT_EQ(capture.records().size(), 3u);
}

TEST(Catalog, AFailureIsFirstReportedOncePerKindAndFile) {
    auto dir = GameDirBuilder().file("map.bhl", "MAP\\1.TXT", "x").build();
    const auto catalog = LpqCatalog::load_archive_pairs(dir.path(), {"map.bhl"});
    ASSERT_TRUE(catalog) << catalog.error().message();
    EXPECT_TRUE(catalog->first_report("missing", "MESH\\A.ATF"));
    // The path is compared without regard to case, so this is a repeat of the report above.
    EXPECT_FALSE(catalog->first_report("missing", "mesh\\a.atf"));
    EXPECT_TRUE(catalog->first_report("missing", "MESH\\B.ATF"));
    // The kind is part of what is remembered: a file already reported as missing can still be
    // reported once as undecodable.
    EXPECT_TRUE(catalog->first_report("undecodable", "MESH\\A.ATF"));
    // Another catalog (another game directory) starts afresh.
    const auto again = LpqCatalog::load_archive_pairs(dir.path(), {"map.bhl"});
    ASSERT_TRUE(again);
    // The first catalog is still alive and reads the same folder, so the memory of past reports
    // must belong to each catalog and not be shared or tied to the path.
    EXPECT_TRUE(again->first_report("missing", "MESH\\A.ATF"));
}
