#pragma once
// Points the per-user folder at a fresh temporary directory for one test, so
// saved preferences never touch the real user's files.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace test_support {

class TempUserDir {
public:
    TempUserDir() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("yeln-user-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
        ::setenv("APPDATA", path_.c_str(), 1);
    }
    ~TempUserDir() {
        ::unsetenv("APPDATA");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempUserDir(const TempUserDir&) = delete;
    TempUserDir& operator=(const TempUserDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path login_prefs() const { return path_ / "yeln-native" / "login-prefs.json"; }

private:
    std::filesystem::path path_;
};

}  // namespace test_support
