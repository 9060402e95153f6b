// The three per-user files (settings, login preferences, UI layout) when the
// player's place holds a FIFO, a link to a device or an oversized file: the
// client starts at once with defaults and says why.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/atomic_file.hpp"
#include "engine/log/log.hpp"
#include "yeln_dfm_client/controller/login.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"
#include "yeln_dfm_client/form/layout_preferences.hpp"
#include "yeln_fixture/game_dir.hpp"

namespace fs = std::filesystem;
using yeln_dfm_client::controller::login::DfmLoginPreferences;
using yeln_dfm_client::controller::option_plus::DfmOptionPlusSettings;
using yeln_dfm_client::controller::option_plus::load_or_create_saved_settings_at;
using yeln_dfm_client::form::layout_preferences::DfmUiLayoutFile;
using yeln_dfm_client::form::layout_preferences::DfmUiLayoutPreferences;

namespace {

// A reader that would wait on the FIFO forever is let go after a while (a
// writer comes and goes, so it sees the end), and the test fails on the time
// instead of hanging.
class FifoRescue {
public:
    explicit FifoRescue(std::vector<fs::path> fifos) : fifos_(std::move(fifos)), thread_([this] { run(); }) {}
    ~FifoRescue() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if (wake_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) return;
            for (const auto& fifo : fifos_) {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
        }
    }
    std::vector<fs::path> fifos_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

bool within_a_second(std::chrono::steady_clock::time_point started) {
    return std::chrono::steady_clock::now() - started < std::chrono::seconds(1);
}

}  // namespace

TEST(PerUserFiles, AFifoInAnyPlaceNeitherBlocksNorIsOverwritten) {
    const yeln_fixture::TempGameDir dir;  // a plain temporary folder
    const auto settings = dir.path() / "settings.json";
    const auto prefs = dir.path() / "login-prefs.json";
    const auto layout_path = dir.path() / "ui-layout.json";
    for (const auto& p : {settings, prefs, layout_path}) ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
    FifoRescue rescue({settings, prefs, layout_path});
    engine::log::Capture capture;

    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(load_or_create_saved_settings_at(settings), DfmOptionPlusSettings{});
    EXPECT_TRUE(within_a_second(started)) << "settings";
    ASSERT_FALSE(capture.stderr_lines().empty());
    EXPECT_EQ(capture.stderr_lines()[0], "Could not read " + settings.string() + ": not a regular file (a FIFO)");
    // Moved aside like any unusable file, and the defaults take its place.
    EXPECT_TRUE(fs::is_fifo(dir.path() / "settings.json.bad"));
    EXPECT_TRUE(fs::is_regular_file(settings));

    started = std::chrono::steady_clock::now();
    EXPECT_EQ(DfmLoginPreferences::load_from(prefs), std::nullopt);
    EXPECT_TRUE(within_a_second(started)) << "login preferences";
    EXPECT_EQ(capture.count_containing(prefs.string() + " could not be read (not a regular file (a FIFO))"), 1u);

    started = std::chrono::steady_clock::now();
    const auto layout = DfmUiLayoutPreferences::load(layout_path);
    EXPECT_TRUE(within_a_second(started)) << "UI layout";
    EXPECT_EQ(layout.file, DfmUiLayoutFile{});
    EXPECT_EQ(capture.count_containing("Could not read DFM UI layout at " + layout_path.string() +
                                       ": not a regular file (a FIFO)"),
              1u);
    // Saving never puts a file in its place.
    EXPECT_FALSE(layout.save());
    EXPECT_FALSE(DfmLoginPreferences{}.save_to(prefs));
    EXPECT_TRUE(fs::is_fifo(prefs));
    EXPECT_TRUE(fs::is_fifo(layout_path));
}

TEST(PerUserFiles, ALinkToADeviceIsNotReadWithoutEnd) {
    const yeln_fixture::TempGameDir dir;  // a plain temporary folder
    const auto link = dir.path() / "settings.json";
    fs::create_symlink("/dev/zero", link);
    engine::log::Capture capture;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(load_or_create_saved_settings_at(link), DfmOptionPlusSettings{});
    EXPECT_EQ(DfmLoginPreferences::load_from(link), std::nullopt);
    EXPECT_EQ(DfmUiLayoutPreferences::load(link).file, DfmUiLayoutFile{});
    EXPECT_TRUE(within_a_second(started));
    const auto lines = capture.stderr_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Could not read " + link.string() + ": not a regular file (a device)");
    // The link is the player's: it is neither moved nor written through.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "/dev/zero");
}

TEST(PerUserFiles, AnOversizedFileIsRefusedWithAClearWarning) {
    const yeln_fixture::TempGameDir dir;  // a plain temporary folder
    engine::log::Capture capture;
    const auto big = [&](const char* name) {
        const auto path = dir.path() / name;
        std::ofstream(path, std::ios::binary) << "{";
        fs::resize_file(path, 8ull << 20);  // sparse: its size without the bytes
        return path;
    };

    const auto settings = big("settings.json");
    EXPECT_EQ(load_or_create_saved_settings_at(settings), DfmOptionPlusSettings{});
    ASSERT_FALSE(capture.stderr_lines().empty());
    EXPECT_EQ(capture.stderr_lines()[0], "Could not read " + settings.string() + ": larger than 1048576 bytes");
    // The oversized file is kept aside like any broken one.
    EXPECT_EQ(fs::file_size(dir.path() / "settings.json.bad"), 8ull << 20);

    const auto prefs = big("login-prefs.json");
    EXPECT_EQ(DfmLoginPreferences::load_from(prefs), std::nullopt);
    EXPECT_EQ(capture.count_containing(prefs.string() + " could not be read (larger than 1048576 bytes)"), 1u);

    const auto layout = big("ui-layout.json");
    EXPECT_EQ(DfmUiLayoutPreferences::load(layout).file, DfmUiLayoutFile{});
    EXPECT_EQ(capture.count_containing("Could not read DFM UI layout at " + layout.string() +
                                       ": larger than 1048576 bytes"),
              1u);
}
