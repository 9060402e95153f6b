/*
 * Tests how login preferences are parsed, written, loaded and saved, where their file lives and
 * how language codes are read. File tests work in a TempDir that is removed with the scope, and
 * ScopedEnv points the path lookup there or takes it away. Environment variables belong to the
 * whole process, so each change is undone when its block ends. Log captures count the warnings a
 * load gives.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/core/atomic_file.hpp"
#include "engine/log/log.hpp"
#include "yeln_dfm_client/controller/login.hpp"

namespace fs = std::filesystem;
using namespace yeln_dfm_client::controller::login;
using yeln_dfm::DfmLanguageCode;

namespace {

// Owns a fresh folder for one test. The process id keeps parallel runs apart and the counter keeps
// folders within one process apart; anything left under the same name by an earlier process is
// removed first.
struct TempDir {
    fs::path path;
    TempDir() {
        static int n = 0;
        path = fs::temp_directory_path() / ("yeln-login-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        // The error_code form keeps a failed clean-up from throwing out of the destructor, which
        // would end the process.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next line runs. Binary mode keeps line ends as given, and older content is replaced.
void spit(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }

// Sets (or, with none, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before the change, because the pointer from getenv may not
        // outlive a setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        // No stored value means the variable was not set, which is restored as unset and not as an
        // empty string.
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

std::size_t warnings(const engine::log::Capture& capture) {
    std::size_t n = 0;
    for (const auto& r : capture.records()) n += r.level == engine::log::Level::Warn;
    return n;
}

}  // namespace

TEST(LoginPreferencesFile, AcceptsObjectAndArrayFormsAndRejectsTheRest) {
    using P = DfmLoginPreferences;
    struct Case {
        std::string_view text;
        std::optional<P> want;  // none: rejected
    };
    // Object keys may come in any order and unknown ones are skipped. A missing e-mail reads as
    // none and a missing language as "eng"; null is accepted for the e-mail but not for the
    // language. The array form goes by position (account flag, e-mail, language), needs at least
    // the flag and allows no fourth element.
    const Case cases[] = {
        {R"({"remember_account":true})", P{true, std::nullopt, "eng"}},
        {R"({"last_email":null,"language":"fra"})", std::nullopt},  // remember_account is required
        {R"({"remember_account":false,"last_email":null,"language":"fra"})", P{false, std::nullopt, "fra"}},
        {R"({"language":"deu","extra":[1,2],"remember_account":true,"last_email":"a@b.c"})",
         P{true, "a@b.c", "deu"}},
        {R"({"remember_account":true,"remember_account":false})", std::nullopt},  // a key twice
        {R"({"remember_account":true,"language":"fra","language":"deu"})", std::nullopt},
        {" \n {\"remember_account\":true} \t\n", P{true, std::nullopt, "eng"}},
        {R"({"remember_account":true} x)", std::nullopt},
        {R"({"remember_account":true}{})", std::nullopt},
        {R"({"remember_account":"yes"})", std::nullopt},
        {R"({"remember_account":true,"language":null})", std::nullopt},
        {R"([true,"a@b.c","rus"])", P{true, "a@b.c", "rus"}},
        {R"([false,null])", P{false, std::nullopt, "eng"}},
        {R"([false])", P{false, std::nullopt, "eng"}},
        {R"([])", std::nullopt},
        {R"([true,null,"eng",1])", std::nullopt},
        {"{\"remember_account\":true,\"last_email\":\"\xFF\"}", std::nullopt},  // not UTF-8
        {"", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = parse_login_preferences(c.text);
        if (!c.want) {
            EXPECT_FALSE(got.has_value()) << c.text;
            continue;
        }
        // Stops here on a rejected text, since reading the value below needs a successful parse.
        ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error();
        EXPECT_EQ(*got, *c.want) << c.text;
    }
}

TEST(LoginPreferencesFile, WrittenFormIsByteExact) {
    // Fixes the key order, the two-space indent and the absence of a final line break.
    EXPECT_EQ(serialize_login_preferences({true, "me@example.org", "fra"}),
              "{\n  \"remember_account\": true,\n  \"last_email\": \"me@example.org\",\n  \"language\": \"fra\"\n}");
    // No e-mail: the key is left out.
    EXPECT_EQ(serialize_login_preferences({false, std::nullopt, "deu"}),
              "{\n  \"remember_account\": false,\n  \"language\": \"deu\"\n}");
    // Quotes and backslashes are escaped, and an empty language is written as it stands, not
    // replaced by "eng".
    EXPECT_EQ(serialize_login_preferences({false, "q\"uote\\", ""}),
              "{\n  \"remember_account\": false,\n  \"last_email\": \"q\\\"uote\\\\\",\n  \"language\": \"\"\n}");
}

TEST(LoginPreferencesFile, LoadAndSaveInAFolder) {
    TempDir dir;
    // The folder in between does not exist yet, so the first save has to create it.
    const auto path = dir.path / "yeln-native" / "login-prefs.json";

    // Missing: nothing, and nothing is created.
    EXPECT_EQ(DfmLoginPreferences::load_from(path), std::nullopt);
    EXPECT_FALSE(fs::exists(path.parent_path()));

    // Save creates the folder; an unknown key read earlier is gone afterwards.
    ASSERT_TRUE((DfmLoginPreferences{true, "a@b.c", "tha"}.save_to(path)));
    EXPECT_EQ(DfmLoginPreferences::load_from(path), (DfmLoginPreferences{true, "a@b.c", "tha"}));
    spit(path, R"({"remember_account":true,"theme":"dark"})");
    auto loaded = DfmLoginPreferences::load_from(path);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->save_to(path));
    // The file named no language, so the default taken on loading is now written out; the e-mail
    // was absent and stays absent.
    EXPECT_EQ(engine::read_file(path).value(), "{\n  \"remember_account\": true,\n  \"language\": \"eng\"\n}");

    // The older positional copy reads, and the next save writes the object form.
    spit(path, R"([true,"old@mail.test","pol"])");
    loaded = DfmLoginPreferences::load_from(path);
    ASSERT_EQ(loaded, (DfmLoginPreferences{true, "old@mail.test", "pol"}));
    ASSERT_TRUE(loaded->save_to(path));
    EXPECT_EQ(engine::read_file(path).value(), serialize_login_preferences(*loaded));

    // No temporary file is left beside it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(path.parent_path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(LoginPreferencesFile, BrokenFileIsKeptAsBadWithOneWarning) {
    TempDir dir;
    const auto path = dir.path / "login-prefs.json";
    const auto bad = dir.path / "login-prefs.json.bad";
    // The first text is cut off; the second is complete but repeats a key, which the parser
    // refuses as well. The second round also finds the .bad file of the first and must replace it
    // with the newer text.
    for (std::string_view broken : {std::string_view(R"({"remember_account":tru)"),
                                    std::string_view(R"({"remember_account":true,"remember_account":true})")}) {
        spit(path, broken);
        // A new capture for each round starts the count again from zero.
        engine::log::Capture capture;
        EXPECT_EQ(DfmLoginPreferences::load_from(path), std::nullopt) << broken;
        EXPECT_EQ(warnings(capture), 1u);
        // The warning names the file the broken text was moved to, so that it can be found again.
        EXPECT_EQ(capture.count_containing("login-prefs.json.bad"), 1u);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(engine::read_file(bad).value_or("<missing>"), broken);
        // Moved aside: the next start reads nothing and warns no more.
        EXPECT_EQ(DfmLoginPreferences::load_from(path), std::nullopt);
        EXPECT_EQ(warnings(capture), 1u);
    }
}

TEST(LoginPreferencesFile, UnwritablePlaceLeavesWhatIsThere) {
    TempDir dir;
    // A plain file where the folder should be: no folder can be made there.
    const auto blocker = dir.path / "yeln-native";
    spit(blocker, "not a folder");
    // The file stands where a parent folder is needed; the save reports failure and leaves its
    // content alone.
    EXPECT_FALSE((DfmLoginPreferences{true, std::nullopt, "eng"}.save_to(blocker / "login-prefs.json")));
    EXPECT_EQ(engine::read_file(blocker).value(), "not a folder");

    // The target itself a folder: rename cannot replace it; nothing else changes.
    const auto target = dir.path / "prefs-as-dir";
    // The inner folder makes the target non-empty, and its survival shows that neither the save
    // nor the load touched the content.
    fs::create_directories(target / "inside");
    EXPECT_FALSE(DfmLoginPreferences{}.save_to(target));
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    // Nor is a folder read, or moved aside as a broken file.
    EXPECT_EQ(DfmLoginPreferences::load_from(target), std::nullopt);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    // The two expected entries are the plain file and the target folder; a third would be a
    // leftover from a failed save.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 2u);  // no temporary left behind

    // Without a path there is nowhere to write, and the save reports that as a failure.
    EXPECT_FALSE(DfmLoginPreferences{}.save_to(std::nullopt));
}

TEST(LoginPreferencesFile, PathFollowsAppDataThenXdg) {
    TempDir dir;
    {
        // XDG_CONFIG_HOME is left as it is here, because APPDATA wins whatever the other holds.
        ScopedEnv appdata("APPDATA", (dir.path / "roaming").string());
        EXPECT_EQ(DfmLoginPreferences::file_path(), dir.path / "roaming" / "yeln-native" / "login-prefs.json");
    }
    {
        // APPDATA has to be unset, or it would win over the XDG folder.
        ScopedEnv appdata("APPDATA", std::nullopt);
        ScopedEnv xdg("XDG_CONFIG_HOME", (dir.path / "xdg").string());
        EXPECT_EQ(DfmLoginPreferences::file_path(), dir.path / "xdg" / "yeln-native" / "login-prefs.json");
        DfmLoginPreferences prefs;
        prefs.set_language_code(DfmLanguageCode::rus);
        // Goes to the path from the environment, which lies inside the TempDir, so the user's own
        // preferences are not touched. The load below finds the same path again.
        prefs.save();
        EXPECT_EQ(DfmLoginPreferences::load(), prefs);
    }
    {
        // With all three variables unset there is no path, so loading gives nothing.
        ScopedEnv appdata("APPDATA", std::nullopt);
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnv home("HOME", std::nullopt);
        EXPECT_EQ(DfmLoginPreferences::file_path(), std::nullopt);
        EXPECT_EQ(DfmLoginPreferences::load(), std::nullopt);
        DfmLoginPreferences{}.save();  // does nothing, reports nothing
    }
}

TEST(LoginPreferences, LanguageCodeReadsUnknownAsEnglish) {
    struct Case { std::string_view text; DfmLanguageCode want; };
    // An empty or unknown code reads as English, and "CHN" shows that letter case does not matter.
    const Case cases[] = {{"", DfmLanguageCode::eng}, {"xyz", DfmLanguageCode::eng}, {"fra", DfmLanguageCode::fra},
                          {"CHN", DfmLanguageCode::chn}};
    for (const auto& c : cases) {
        DfmLoginPreferences prefs;
        prefs.language = std::string(c.text);
        EXPECT_EQ(prefs.language_code(), c.want) << c.text;
    }
    DfmLoginPreferences prefs;
    // Setting a code stores its lower-case text, the form that goes into the file.
    prefs.set_language_code(DfmLanguageCode::twn);
    EXPECT_EQ(prefs.language, "twn");
    EXPECT_EQ(default_language_code(), "eng");
}
