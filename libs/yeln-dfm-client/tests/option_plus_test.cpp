/*
 * Checks how the option settings are written as JSON, read back, and kept on disk. The text tests
 * call serialize_settings and parse_settings directly. The file tests put chosen bytes in
 * throwaway directories, run a loader on them, then compare the returned record, the bytes left
 * behind and the lines caught from the error stream. Several tests reuse one path from step to
 * step, so each step starts from the file the previous one left and their order matters. The last
 * test works on environment variables instead of files.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/atomic_file.hpp"
#include "engine/log/log.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"

namespace fs = std::filesystem;
using namespace yeln_dfm_client::controller::option_plus;

namespace {
// A fresh directory that lives as long as the object. The counter is shared by all instances in
// the process, so directories alive together differ in their last number, and the process id keeps
// parallel test runs apart.
struct TempDir {
    fs::path path;
    TempDir() {
        static int n = 0;
        path = fs::temp_directory_path() / ("yeln-settings-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        // A killed earlier run with the same process id may have left files here, and the tests
        // rely on starting empty.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};
// Binary mode keeps line ends as given. The temporary stream is destroyed at the end of the
// statement, which flushes and closes the file before a loader opens it.
void spit(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }
// An unreadable file yields a marker text, so a comparison fails with a readable message instead
// of stopping on an empty result.
std::string slurp(const fs::path& p) { return engine::read_file(p).value_or("<missing>"); }

// The default file with one piece of text replaced.
std::string defaults_with(std::string_view from, std::string_view to) {
    // Only the first match is replaced. If the text is absent, the default file comes back
    // unchanged and the test is marked failed, which shows that the layout moved under the case.
    // EXPECT is used because ASSERT can't return from a function with a result.
    std::string text = serialize_settings(DfmOptionPlusSettings{});
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}
}  // namespace

TEST(SavedSettings, DefaultFileLayout) {
    const auto text = serialize_settings(DfmOptionPlusSettings{});
    // Key order, the two-space indent and the missing newline after the last brace are all pinned
    // down, because later tests compare whole files byte for byte.
    EXPECT_TRUE(text.starts_with("{\n  \"view_distance\": 65,\n  \"character_range\": 75,\n"));
    EXPECT_NE(text.find("  \"display_toggles\": [\n    false,\n    true,\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("  \"fps_cap_index\": 0,\n  \"renderer\": \"dx12\"\n}"));
    auto back = parse_settings(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, DfmOptionPlusSettings{});
}

TEST(SavedSettings, ReadingRules) {
    // Starts with the comma that follows the previous value, so cutting it out still leaves valid
    // JSON.
    const std::string tail = ",\n  \"fps_cap_index\": 0,\n  \"renderer\": \"dx12\"";
    // The renderer column counts only for texts that parse; rejected rows leave it at its zero
    // value.
    struct Case { std::string text; bool ok; RendererPreference renderer; };
    // Renderer aliases are accepted in exact lower case only: "vk" works and "Vk" fails. Unknown
    // keys are ignored, but a missing gamma, a repeated key, a toggle list one entry short, a
    // number in place of a boolean, or text after the closing brace rejects the whole file.
    // Nothing is clamped: a view distance of 300 or -1 is an error.
    const Case cases[] = {
        {defaults_with(tail, ""), true, RendererPreference::Dx12},  // both optional keys missing
        {defaults_with("\"renderer\": \"dx12\"", "\"renderer\": \"vk\""), true, RendererPreference::Vulkan},
        {defaults_with("\"renderer\": \"dx12\"", "\"renderer\": \"gl\""), true, RendererPreference::OpenGl},
        {defaults_with("\"renderer\": \"dx12\"", "\"renderer\": \"direct3d12\""), true, RendererPreference::Dx12},
        {defaults_with("\"renderer\": \"dx12\"", "\"renderer\": \"Vk\""), false, {}},
        {defaults_with("\"view_distance\": 65", "\"view_distance\": 300"), false, {}},
        {defaults_with("\"view_distance\": 65", "\"view_distance\": -1"), false, {}},
        {defaults_with("\"gamma\": 50,\n", ""), false, {}},
        {defaults_with("\"display_toggles\": [\n    false,", "\"display_toggles\": ["), false, {}},
        {defaults_with("\"gamma\": 50,", "\"gamma\": 50, \"comment\": \"hi\","), true, RendererPreference::Dx12},
        {defaults_with("\"gamma\": 50,", "\"gamma\": 50, \"gamma\": 51,"), false, {}},
        {defaults_with("\"magic_sounds\": true", "\"magic_sounds\": 1"), false, {}},
        {serialize_settings({}) + " x", false, {}},
        {"{\"view_distance\": \"\xFF\"}", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        auto r = parse_settings(c.text);
        // The error text is asked for only when there is no value. A mismatch ends the test here,
        // before the renderer is read.
        ASSERT_EQ(r.has_value(), c.ok) << c.text << (r ? "" : "\n" + r.error());
        if (r) {
            EXPECT_EQ(r->renderer, c.renderer);
        }
    }
}

TEST(SavedSettings, LoadCreatesMigratesAndRewrites) {
    TempDir dir;
    const auto path = dir.path / "settings.json";
    // Collects error lines from here on. It isn't cleared before the broken file below, so finding
    // exactly one line there also proves that the first two loads printed nothing.
    engine::log::Capture capture;

    // No file: defaults, written.
    EXPECT_EQ(load_or_create_saved_settings_at(path), DfmOptionPlusSettings{});
    // Equal to the serialized defaults to the last byte, so loading it again has nothing to
    // normalize.
    EXPECT_EQ(slurp(path), serialize_settings({}));

    // An alias and an unknown key: loaded, rewritten canonically.
    spit(path, defaults_with("\"renderer\": \"dx12\"", "\"renderer\": \"vk\", \"note\": 1"));
    EXPECT_EQ(load_or_create_saved_settings_at(path).renderer, RendererPreference::Vulkan);
    // The unknown key doesn't survive the rewrite, and the alias "vk" becomes the canonical
    // "vulkan".
    EXPECT_EQ(slurp(path).find("note"), std::string::npos);
    EXPECT_NE(slurp(path).find("\"renderer\": \"vulkan\""), std::string::npos);

    // A broken file: reported once, kept as settings.json.bad, replaced by the defaults.
    spit(path, "{\"view_distance\": 1");
    // The object lacks its closing brace, so nothing of it is used: the view distance of 1 is not
    // carried over.
    EXPECT_EQ(load_or_create_saved_settings_at(path), DfmOptionPlusSettings{});
    ASSERT_EQ(capture.stderr_lines().size(), 1u);
    EXPECT_TRUE(capture.stderr_lines()[0].starts_with("Could not parse " + path.string() + ": ")) << capture.stderr_lines()[0];
    EXPECT_EQ(slurp(path), serialize_settings({}));
    // The player's own bytes are kept unchanged, so a hand-edited file with a typo can still be
    // repaired.
    EXPECT_EQ(slurp(dir.path / "settings.json.bad"), "{\"view_distance\": 1");

    // No path at all.
    capture.clear();
    // With nowhere to write, the caller still gets a usable record; only the line tells of the
    // problem.
    EXPECT_EQ(load_or_create_saved_settings_at(std::nullopt), DfmOptionPlusSettings{});
    EXPECT_EQ(capture.stderr_lines(),
              (std::vector<std::string>{"Could not create settings.json: could not determine the executable directory"}));

    // A directory that cannot be written: a record all the same, and the failure line.
    capture.clear();
    // A plain file stands where a directory is needed, so creating the parent fails even for a
    // user whom permission bits don't stop.
    spit(dir.path / "file", "x");
    const auto blocked = dir.path / "file" / "settings.json";
    EXPECT_EQ(load_or_create_saved_settings_at(blocked), DfmOptionPlusSettings{});
    ASSERT_EQ(capture.stderr_lines().size(), 1u);
    EXPECT_TRUE(capture.stderr_lines()[0].starts_with("Could not create settings.json: could not create "));

    // Migration from the legacy place: copied, legacy kept.
    TempDir exe, legacy_dir;
    const auto legacy = legacy_dir.path / "settings.json";
    DfmOptionPlusSettings custom;
    custom.gamma = 12;
    spit(legacy, serialize_settings(custom));
    // The loader is later given only the chosen path, so a gamma of 12 can reach it only if this
    // call has already copied the legacy file there.
    const auto chosen = settings_file_path_for(exe.path, legacy);
    EXPECT_EQ(chosen, exe.path / "settings.json");
    EXPECT_EQ(load_or_create_saved_settings_at(chosen).gamma, 12);
    EXPECT_TRUE(fs::exists(legacy));
    // Without an executable directory the legacy file is used in place. With neither there is no
    // path, which is the input of the no-path case above.
    EXPECT_EQ(settings_file_path_for(std::nullopt, legacy), legacy);
    EXPECT_EQ(settings_file_path_for(std::nullopt, std::nullopt), std::nullopt);
}

TEST(SavedSettings, AFileThatCannotBeUsedGivesThePlayerASentence) {
    TempDir dir;
    engine::log::Capture capture;
    const auto path = dir.path / "settings.json";
    // Missing, then written and read back: nothing to tell.
    EXPECT_EQ(load_saved_settings_telling_at(path).problem, std::nullopt);
    EXPECT_EQ(load_saved_settings_telling_at(path).problem, std::nullopt);

    spit(path, "{\"view_distance\": 1");
    const auto broken = load_saved_settings_telling_at(path);
    EXPECT_EQ(broken.settings, DfmOptionPlusSettings{});
    ASSERT_TRUE(broken.problem);
    // Start and end are compared separately because the reason in the brackets between them comes
    // from the parser and may change its wording.
    EXPECT_TRUE(broken.problem->starts_with("The settings file " + path.string() + " could not be used ("))
        << *broken.problem;
    EXPECT_TRUE(broken.problem->ends_with("it was kept as settings.json.bad and the default settings are in use."))
        << *broken.problem;
    EXPECT_EQ(slurp(dir.path / "settings.json.bad"), "{\"view_distance\": 1");

    // A second broken file: the sentence names the backup that holds it.
    spit(path, "not json");
    const auto again = load_saved_settings_telling_at(path);
    ASSERT_TRUE(again.problem);
    // The backup's name is read out of the sentence, not assumed. In "it was kept as
    // settings.json.bad and", the name runs from just after "as " to the next space, giving
    // "settings.json.bad". Whatever name is given must lead to the new bytes.
    const auto kept_at = again.problem->find("it was kept as ");
    ASSERT_NE(kept_at, std::string::npos) << *again.problem;
    const auto name_start = kept_at + std::string_view("it was kept as ").size();
    const auto name = again.problem->substr(name_start, again.problem->find(' ', name_start) - name_start);
    EXPECT_EQ(slurp(dir.path / name), "not json") << *again.problem;
}

TEST(SavedSettings, UnusableFilesAreKeptAndLinksFollowed) {
    TempDir dir;
    engine::log::Capture capture;
    // A directory in the file's place: read error, kept aside, defaults written; no throw.
    const auto path = dir.path / "settings.json";
    // The child makes the directory non-empty, so finding it under the backup name below shows
    // that the directory was moved whole, not emptied or recreated.
    fs::create_directories(path / "inner");
    EXPECT_EQ(load_or_create_saved_settings_at(path), DfmOptionPlusSettings{});
    ASSERT_EQ(capture.stderr_lines().size(), 1u);
    EXPECT_TRUE(capture.stderr_lines()[0].starts_with("Could not read " + path.string() + ": "));
    EXPECT_TRUE(fs::is_directory(dir.path / "settings.json.bad" / "inner"));
    EXPECT_EQ(slurp(path), serialize_settings({}));

    // A link to the player's real file: the real file is rewritten, the link stays.
    TempDir real;
    DfmOptionPlusSettings custom;
    custom.gamma = 12;
    // The unknown key makes the file differ from its canonical form, which is what forces a
    // rewrite through the link.
    spit(real.path / "mine.json", defaults_with("\"gamma\": 50", "\"gamma\": 12, \"note\": 1"));
    const auto link = dir.path / "linked.json";
    fs::create_symlink(real.path / "mine.json", link);
    EXPECT_EQ(load_or_create_saved_settings_at(link), custom);
    // Replacing the link's own path would leave a plain file here and cut the player's real file
    // off from later changes.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(real.path / "mine.json"), serialize_settings(custom));
}

TEST(SavedSettings, LegacyPlaceFallsBackToTheConfigDirectory) {
    // A null pointer means the variable is unset; an empty expectation means no path can be
    // formed. A relative XDG_CONFIG_HOME is passed over in favour of HOME.
    struct Env { const char* appdata; const char* xdg; const char* home; std::optional<std::string> expect; };
    const Env cases[] = {
        {"/w/AppData", "/x/cfg", "/h", "/w/AppData/yeln-native/settings.json"},
        {nullptr, "/x/cfg", "/h", "/x/cfg/yeln-native/settings.json"},
        {nullptr, "relative", "/h", "/h/.config/yeln-native/settings.json"},
        {nullptr, nullptr, "/h", "/h/.config/yeln-native/settings.json"},
        {nullptr, nullptr, nullptr, std::nullopt},
    };
    // setenv needs a string, so null has to go through unsetenv. The 1 lets a later case overwrite
    // an earlier value.
    const auto set = [](const char* key, const char* value) {
        if (value) ::setenv(key, value, 1); else ::unsetenv(key);
    };
    const char* saved_home = std::getenv("HOME");
    // Copied into a string because the pointer from getenv may no longer hold the old value once
    // the loop changes HOME.
    const std::optional<std::string> home = saved_home ? std::optional<std::string>(saved_home) : std::nullopt;
    for (const auto& c : cases) {
        set("APPDATA", c.appdata);
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        const auto got = legacy_settings_file_path();
        // EXPECT lets the loop finish after a mismatch, so HOME is still put back below.
        EXPECT_EQ(got ? std::optional<std::string>(got->string()) : std::nullopt, c.expect);
    }
    ::unsetenv("APPDATA");
    ::unsetenv("XDG_CONFIG_HOME");
    set("HOME", home ? home->c_str() : nullptr);
}
