/*
 * Saves default login preferences under a temporary per-user folder and checks that the return
 * value, the file on disk and the number of logged warnings agree. Each case prepares the folder,
 * adds a log layer that collects warnings, and redirects APPDATA just for the scope of the save.
 * The layer is removed before the warnings are counted and the folder deleted.
 */
#include "form_controllers/login_prefs_save.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/log/log.hpp"

namespace {

namespace fs = std::filesystem;
using yeln_client::login_prefs_save::LOG_TARGET;
using yeln_client::login_prefs_save::save_login_preferences;
using yeln_dfm_client::controller::login::DfmLoginPreferences;

// The per-user folder points at `dir` for the scope, the old value comes back after.
class ConfigDirAt {
  public:
    explicit ConfigDirAt(const fs::path& dir) {
        // Copied into a string because the pointer from getenv may no longer be valid after
        // setenv.
        if (const char* old = std::getenv("APPDATA")) old_ = old;
        ::setenv("APPDATA", dir.c_str(), 1);
    }
    ~ConfigDirAt() {
        if (old_)
            ::setenv("APPDATA", old_->c_str(), 1);
        else
            ::unsetenv("APPDATA");
    }

  private:
    // Empty means that the variable was not set at all, so the destructor removes it instead of
    // leaving an empty value.
    std::optional<std::string> old_;
};

struct Warnings : engine::log::Layer {
    std::vector<std::string> lines;
    void on_record(const engine::log::Record& r) override {
        // Filtering by target keeps warnings from other parts of the program out of the count.
        if (r.level == engine::log::Level::Warn && r.target == LOG_TARGET) lines.push_back(r.message);
    }
};

struct Case {
    const char* name;
    bool blocked;  // a plain file stands where the folder must go
    bool saved;
    std::size_t warnings;
};

}  // namespace

TEST(LoginPreferencesSave, AFailedSaveWarnsOnceAndASavedOneIsSilent) {
    const Case cases[] = {{"writable folder", false, true, 0}, {"folder blocked by a file", true, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = fs::temp_directory_path() / ("yeln-login-prefs-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        // Not created here: in the writable case the save has to make the missing folders itself.
        fs::path config = root / "config";
        if (c.blocked) std::ofstream(config) << "not a folder";
        auto warnings = std::make_shared<Warnings>();
        const auto id = engine::log::add_layer(warnings);
        {
            ConfigDirAt at(config);
            DfmLoginPreferences prefs;
            EXPECT_EQ(save_login_preferences(prefs), c.saved);
            EXPECT_EQ(fs::exists(config / "yeln-native" / "login-prefs.json"), c.saved);
        }
        engine::log::remove_layer(id);
        EXPECT_EQ(warnings->lines.size(), c.warnings);
        fs::remove_all(root);
    }
}
