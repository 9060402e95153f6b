// Per-user files: what the client accepts to read, and how it keeps and
// rewrites the files a player may have placed, linked or broken.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/atomic_file.hpp"
#include "engine/core/user_file.hpp"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// A scratch directory that lives as long as the object. The process id separates test processes
// running at once, and the static counter separates instances within one process, as where `dir`
// and `other` exist together.
struct TempDir {
    fs::path path;
    TempDir() {
        static int n = 0;
        path = fs::temp_directory_path() / ("yeln-user-file-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        // Process ids get reused, so an interrupted run may have left a directory of this name;
        // its entries would upset the exact listings from names_in().
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        // With an error_code a failed removal is reported instead of thrown; an exception leaving
        // a destructor would end the process.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before the next step looks at it.
void spit(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }
// A failed read turns into a marker text, so a comparison fails with a readable value instead of
// an exception.
std::string slurp(const fs::path& p) { return read_file(p).value_or("<missing>"); }

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory iteration has no specified order; sorting lets the tests compare whole listings.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(UserFile, OnlyRegularFilesOpenAndNoneOfTheOthersBlocks) {
    TempDir dir;
    const auto fifo = dir.path / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto zero = dir.path / "zero.json";
    // The link itself is harmless to open, but its target never reaches end of file, so a read
    // that waited for the end would not finish.
    fs::create_symlink("/dev/zero", zero);
    fs::create_directories(dir.path / "folder.json");
    struct Case {
        fs::path path;
        std::string_view text;
    };
    const Case cases[] = {
        {fifo, "not a regular file (a FIFO)"},
        {zero, "not a regular file (a device)"},
        {dir.path / "folder.json", "not a regular file (a directory)"},
    };
    const auto started = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        // A FIFO can block either way: a plain read-only open waits for a writer and a write-only
        // open waits for a reader. Nobody holds the other end here, so each mode has to be refused
        // without waiting.
        for (const auto mode : {UserFileMode::Read, UserFileMode::ReadWrite, UserFileMode::Append,
                                UserFileMode::ReadAppend, UserFileMode::Truncate}) {
            const auto opened = UserFile::open(c.path, mode);
            ASSERT_FALSE(opened) << c.path << " mode " << static_cast<int>(mode);
            EXPECT_EQ(opened.error().kind, UserFileErrorKind::NotRegular) << c.path;
            EXPECT_EQ(opened.error().text, c.text) << c.path << " mode " << static_cast<int>(mode);
        }
        EXPECT_EQ(read_user_file(c.path, 1024).error().kind, UserFileErrorKind::NotRegular);
        EXPECT_FALSE(read_file(c.path));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(read_user_file(dir.path / "missing.json", 1024).error().kind, UserFileErrorKind::NotFound);
}

TEST(UserFile, ReadsStopAtTheStatedSize) {
    TempDir dir;
    const auto path = dir.path / "settings.json";
    spit(path, "0123456789");
    // The limit is inclusive: ten bytes pass a limit of 10 and fail a limit of 9, with an error
    // instead of a shortened text.
    EXPECT_EQ(read_user_file(path, 10).value(), "0123456789");
    const auto over = read_user_file(path, 9);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, UserFileErrorKind::TooLarge);
    EXPECT_EQ(over.error().text, "larger than 9 bytes");
    // A sparse file claims its size without the bytes: refused all the same.
    const auto big = dir.path / "big.json";
    spit(big, "");
    // The file claims 4 GiB against a limit of 1 MiB (1 << 20).
    fs::resize_file(big, 4ull * 1024 * 1024 * 1024);
    EXPECT_EQ(read_user_file(big, 1 << 20).error().kind, UserFileErrorKind::TooLarge);

    auto file = UserFile::open(path, UserFileMode::Read);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->read_tail(4).value(), "6789");
    // Asking for more than the file holds yields the whole file, not an error.
    EXPECT_EQ(file->read_tail(100).value(), "0123456789");
    auto large = UserFile::open(big, UserFileMode::Read);
    ASSERT_TRUE(large);
    // The hole reads back as zero bytes. The tail starts at offset 4294967293, beyond what a
    // signed 32-bit offset can hold, and read_tail works on a file that read_user_file refused for
    // its size.
    EXPECT_EQ(large->read_tail(3).value(), std::string(3, '\0'));
}

TEST(BrokenFileBackups, NumberedBesideTheFileAndNothingElseIsTouched) {
    TempDir dir;
    const auto path = dir.path / "settings.json";
    // An older backup, and a folder of the player's under the next name.
    spit(dir.path / "settings.json.bad", "older");
    // The folder is not empty, so the check on "keep" further down also shows that its contents
    // survived.
    fs::create_directories(dir.path / "settings.json.bad.1" / "keep");
    spit(dir.path / "settings.json.bad.notes", "mine");
    spit(path, "broken");
    const auto kept = keep_as_bad(path);
    ASSERT_TRUE(kept) << kept.error();
    // The newest is "<name>.bad"; the older one took the next free number.
    EXPECT_EQ(*kept, dir.path / "settings.json.bad");
    EXPECT_EQ(slurp(*kept), "broken");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(slurp(dir.path / "settings.json.bad.2"), "older");
    EXPECT_TRUE(fs::is_directory(dir.path / "settings.json.bad.1" / "keep"));

    // Many broken starts: the newest plain-file backups stay, the folder and other names too.
    for (int i = 3; i <= 9; ++i) {
        // Each round moves the current ".bad" to a number and puts the new text in its place:
        // round 3 files "broken" as .3, and round 9 files "broken 8" as .9. Numbers keep rising
        // past the highest one, and those freed by pruning, such as .2, are not filled again. That
        // leaves 6 to 9 beside the newest.
        spit(path, "broken " + std::to_string(i));
        ASSERT_EQ(keep_as_bad(path).value(), dir.path / "settings.json.bad");
    }
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"settings.json.bad", "settings.json.bad.1",
                                                             "settings.json.bad.6", "settings.json.bad.7",
                                                             "settings.json.bad.8", "settings.json.bad.9",
                                                             "settings.json.bad.notes"}));
    EXPECT_EQ(slurp(dir.path / "settings.json.bad"), "broken 9");
    EXPECT_EQ(slurp(dir.path / "settings.json.bad.9"), "broken 8");
    EXPECT_EQ(slurp(dir.path / "settings.json.bad.6"), "broken 5");
    // The limit counts ".bad" itself plus four numbered files; the folder at .1 and the .notes
    // file take no place in it.
    EXPECT_EQ(KEPT_BACKUPS, 5u);

    // A folder holding the newest name: left alone, the backup is numbered.
    TempDir other;
    fs::create_directories(other.path / "login-prefs.json.bad" / "inside");
    spit(other.path / "login-prefs.json", "broken");
    EXPECT_EQ(keep_as_bad(other.path / "login-prefs.json").value(), other.path / "login-prefs.json.bad.1");
    EXPECT_TRUE(fs::is_directory(other.path / "login-prefs.json.bad" / "inside"));
}

// When the settings path is a symlink, the backup is a copy and the link stays usable; both the
// backup and the later write act on the link's target.
TEST(BrokenFileBackups, ALinkedFileIsCopiedAndRewrittenThroughTheLink) {
    TempDir dir;
    fs::create_directories(dir.path / "real");
    const auto real = dir.path / "real" / "mine.json";
    spit(real, "broken");
    fs::create_hard_link(real, dir.path / "real" / "second-name.json");
    // The inode recorded here is compared after the write to tell an in-place rewrite from a
    // replacement.
    struct stat before {};
    ASSERT_EQ(::stat(real.c_str(), &before), 0);
    const auto link = dir.path / "settings.json";
    fs::create_symlink(real, link);

    const auto kept = keep_as_bad(link);
    ASSERT_TRUE(kept) << kept.error();
    // The backup lands beside the link's target, not beside the link.
    EXPECT_EQ(*kept, dir.path / "real" / "mine.json.bad");
    EXPECT_EQ(slurp(*kept), "broken");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(real), "broken");

    ASSERT_TRUE(write_file_atomically(link, std::string_view("defaults")));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(real), "defaults");
    // The same file, written in place: its other name sees the new text.
    struct stat after {};
    ASSERT_EQ(::stat(real.c_str(), &after), 0);
    // Renaming a new file over the target would give it another inode and leave second-name.json
    // with the old text.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(slurp(dir.path / "real" / "second-name.json"), "defaults");
    // The exact listing also proves that no temporary file stays behind.
    EXPECT_EQ(names_in(dir.path / "real"),
              (std::vector<std::string>{"mine.json", "mine.json.bad", "second-name.json"}));
}

TEST(BrokenFileBackups, WhatIsNoPlainFileIsNeverCopiedOrReplaced) {
    TempDir dir;
    const auto fifo = dir.path / "ui-layout.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Given directly, the FIFO is refused as something that cannot be replaced; reached through a
    // link, the same FIFO gives the "cannot write" text below.
    const auto refused = write_file_atomically(fifo, std::string_view("{}"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "cannot replace " + fifo.string() + ": not a regular file");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // Through a link (as to a device): neither a backup copy nor a write.
    const auto link = dir.path / "settings.json";
    fs::create_symlink(fifo, link);
    EXPECT_FALSE(keep_as_bad(link));
    const auto unwritten = write_file_atomically(link, std::string_view("defaults"));
    ASSERT_FALSE(unwritten);
    EXPECT_EQ(unwritten.error(), "cannot write " + link.string() + ": not a regular file (a FIFO)");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_fifo(fifo));
    // Neither a ".bad" entry nor a temporary file may appear after the refused calls.
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"settings.json", "ui-layout.json"}));
}
