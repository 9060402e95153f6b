// Placement of the HUD forms on the real window and the layout preferences
// file, in temporary folders.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "engine/core/atomic_file.hpp"
#include "form_test_kit.hpp"
#include "yeln_dfm_client/form/layout_preferences.hpp"
#include "yeln_dfm_client/form/placement.hpp"

namespace {

using form_test_kit::DfmObject;
using form_test_kit::FormApp;
using namespace yeln_dfm_client::form::layout_preferences;
namespace placement = yeln_dfm_client::form::placement;

// Only names a folder and removes it at the end of the test; creating it is left to write_text()
// or to the code under test.
struct TempDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        fmt::format("yeln-layout-{}", std::chrono::steady_clock::now().time_since_epoch().count());
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void write_text(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bytes exactly as given. The unnamed stream is closed at the end of
    // this statement, so the next line can already read the whole file.
    std::ofstream(path, std::ios::binary) << text;
}

// Starts from a default node, so the tests see just what the placement sets. The default window of
// 1280 x 600 is the basis of the numbers expected below.
engine::Node place(yeln_dfm::DfmFormPlacement p, std::string_view name = "FORMX.DFM",
                   std::optional<DfmNormalizedPosition> saved = std::nullopt, float w = 1280, float h = 600) {
    return placement::placed_form_node(engine::Node{}, name, p, saved, w, h);
}

}  // namespace

TEST(UiLayoutFile, ReadsBothFormsAndWritesOne) {
    // The unknown key "extra" must be skipped rather than make the parse fail.
    const auto object = parse_ui_layout(
        R"({"compact_hotbar_rows": 3, "extra": [1], "forms": {"FORMNEWHOTKEY.DFM": {"x": 0.5, "y": 1}}, "version": 1})");
    ASSERT_TRUE(object) << object.error();
    EXPECT_EQ(object->forms.at("FORMNEWHOTKEY.DFM"), (DfmNormalizedPosition{0.5f, 1.0f}));
    EXPECT_EQ(object->compact_hotbar_rows, 3u);

    // The array form gives version, forms and hotbar rows by position. Each saved position may in
    // turn be an [x, y] pair or an object with its keys in either order, and null rows mean no
    // value.
    const auto array = parse_ui_layout(R"([1, {"B": [0.25, 0], "A": {"y": 0.1, "x": 0.2}}, null])");
    ASSERT_TRUE(array) << array.error();
    EXPECT_EQ(array->forms.size(), 2u);
    EXPECT_EQ(array->compact_hotbar_rows, std::nullopt);

    const auto only_version = parse_ui_layout(R"({"version": 1})");
    ASSERT_TRUE(only_version);
    EXPECT_TRUE(only_version->forms.empty());

    // A repeated key, a position without y and a name that is not valid UTF-8 must each fail the
    // whole parse. The last one uses an ordinary literal because a raw string would not turn \xFF
    // into a byte.
    EXPECT_FALSE(parse_ui_layout(R"({"version": 1, "version": 1})"));
    EXPECT_FALSE(parse_ui_layout(R"({"forms": {"A": {"x": 1}}})"));
    EXPECT_FALSE(parse_ui_layout("{\"forms\": {\"\xFF\": [0, 0]}}"));

    // The output is the same whatever the input order: B came first above, yet A is written first.
    // Whole numbers keep a decimal (0.0), and missing rows are written as null.
    EXPECT_EQ(
        serialize_ui_layout(*array),
        "{\n  \"version\": 1,\n  \"forms\": {\n    \"A\": {\n      \"x\": 0.2,\n      \"y\": 0.1\n    },\n"
        "    \"B\": {\n      \"x\": 0.25,\n      \"y\": 0.0\n    }\n  },\n  \"compact_hotbar_rows\": "
        "null\n}\n");
    EXPECT_EQ(parse_ui_layout(serialize_ui_layout(*object)).value(), *object);
}

TEST(UiLayoutFile, LoadSaveAndRemember) {
    TempDir dir;
    const auto path = dir.path / "deep" / "ui-layout.json";
    auto prefs = DfmUiLayoutPreferences::load(path);  // no file: silently empty
    EXPECT_EQ(prefs.file, DfmUiLayoutFile{});
    // A position is stored as a share of the room left to move in: 300 / (1000 - 400) is 0.5
    // across, and 489 / (589 - 100) is 1 down.
    ASSERT_TRUE(prefs.remember("formnewhotkey.dfm", 300, 489, 1000, 589, 400, 100));
    // Across this gives 10 / (800 - 100). Down, the room is 600 - 600 = 0, so there is nothing to
    // divide by and 0 is expected.
    ASSERT_TRUE(prefs.remember("FORMTALL.DFM", 10, 10, 800, 600, 100, 600));  // as tall as the window
    ASSERT_TRUE(prefs.remember_compact_hotbar_rows(4));

    const auto again = DfmUiLayoutPreferences::load(path);
    // Both names are asked for in the opposite case to the one they were remembered in, and both
    // must be found.
    EXPECT_EQ(again.position("FORMNEWHOTKEY.DFM"), (DfmNormalizedPosition{0.5f, 1.0f}));
    EXPECT_EQ(again.position("formtall.dfm"), (DfmNormalizedPosition{10.0f / 700.0f, 0.0f}));
    EXPECT_EQ(again.file.compact_hotbar_rows, 4u);
    // No stray temporary file stays beside it.
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "ui-layout.json");
    }

    // Another version: ignored, and the next save writes version 1 without the old content.
    write_text(path, R"({"version": 2, "forms": {"A": [0.5, 0.5]}})");
    auto newer = DfmUiLayoutPreferences::load(path);
    EXPECT_TRUE(newer.file.forms.empty());
    ASSERT_TRUE(newer.save());
    EXPECT_EQ(parse_ui_layout(engine::read_file(path).value()).value(), DfmUiLayoutFile{});

    // Hand-edited lower-case keys are not found.
    write_text(path, R"({"forms": {"formx.dfm": [0.5, 0.5]}})");
    EXPECT_FALSE(DfmUiLayoutPreferences::load(path).position("FORMX.DFM"));
    write_text(path, "not json");
    EXPECT_TRUE(DfmUiLayoutPreferences::load(path).file.forms.empty());
}

TEST(UiLayoutFile, PathFromTheEnvironment) {
    const char* names[] = {"YELN_UI_LAYOUT_PATH", "APPDATA", "XDG_CONFIG_HOME", "HOME"};
    // The environment belongs to the whole process, so it is put back at the end for later tests.
    // Values are copied because setenv may invalidate what getenv returned, and an unset variable
    // is kept apart from an empty one.
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        saved[n] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    struct Case {
        std::vector<std::pair<const char*, const char*>> set;
        std::filesystem::path expected;
    };
    // The cases go down the order of precedence, ending with a bare relative file name when
    // nothing is set. In the second and third an empty variable counts as unset, so the next one
    // decides.
    const Case cases[] = {
        {{{"YELN_UI_LAYOUT_PATH", "/tmp/a.json"}, {"HOME", "/h"}}, "/tmp/a.json"},
        {{{"YELN_UI_LAYOUT_PATH", ""}, {"APPDATA", "/ad"}},
         std::filesystem::path("/ad") / "YELN" / "ui-layout.json"},
        {{{"APPDATA", ""}, {"XDG_CONFIG_HOME", "/x"}},
         std::filesystem::path("/x") / "yeln" / "ui-layout.json"},
        {{{"HOME", "/h"}}, std::filesystem::path("/h") / ".config" / "yeln" / "ui-layout.json"},
        {{}, "ui-layout.json"},
    };
    for (const auto& c : cases) {
        // All four are cleared first, so that no case sees a variable set by the one before it or
        // by the user.
        for (const char* n : names) ::unsetenv(n);
        for (const auto& [n, v] : c.set) ::setenv(n, v, 1);
        // EXPECT lets the loop carry on after a mismatch, so the restoring below is still reached.
        EXPECT_EQ(resolve_ui_layout_path(), c.expected);
    }
    for (const auto& [n, v] : saved) {
        if (v)
            ::setenv(n.c_str(), v->c_str(), 1);
        else
            ::unsetenv(n.c_str());
    }
}

TEST(HudPlacement, DesignPlacementOnTheWindow) {
    const auto centred = place({.left = 10, .top = 0, .width = 200, .height = 50, .center_horizontal = true});
    // When centred, the design's left is an offset from the middle: (1280 - 200) / 2 + 10 = 550.
    EXPECT_EQ(centred.left, engine::px(550));
    const auto right = place(
        {.left = 20, .top = 5, .width = 200, .height = 50, .anchor_right = true, .anchor_bottom = true});
    // With both anchors set, left and top of the design become the distances from the right and
    // bottom edges, and the opposite sides stay auto.
    EXPECT_TRUE(right.left.is_auto());
    EXPECT_EQ(right.right, engine::px(20));
    EXPECT_EQ(right.bottom, engine::px(5));
    EXPECT_TRUE(right.top.is_auto());

    // Saved positions replace the design; hotkey bars keep the bottom strip free.
    const auto bar =
        place({.width = 300, .height = 100}, "FORMNEWHOTKEY.DFM", DfmNormalizedPosition{0.5f, 1.0f});
    // A y of 1 means the lowest allowed place, which for this form ends 11 pixels above the
    // window's bottom; across, 0.5 * (1280 - 300) gives 490.
    EXPECT_EQ(bar.top, engine::px(600 - 11 - 100));
    EXPECT_EQ(bar.left, engine::px(490));
    const auto wide =
        place({.width = 1280, .height = 100}, "FORMCHAT.DFM", DfmNormalizedPosition{0.7f, 2.0f});
    // A form as wide as the window has no room to move, so 0.7 still gives 0. The y of 2.0 is
    // limited to 1, and without a bottom strip that is 600 - 100 = 500.
    EXPECT_EQ(wide.left, engine::px(0));
    EXPECT_EQ(wide.top, engine::px(500));

    const auto exp = place({.left = 90, .top = 700, .width = 400, .height = 20}, "FORMEXPBAR.DFM");
    // This form is stretched over the window's width from the left edge, whatever its own left and
    // width, while its top is kept even beyond the window height of 600.
    EXPECT_EQ(exp.width, engine::px(1280));
    EXPECT_EQ(exp.left, engine::px(0));
    EXPECT_EQ(exp.top, engine::px(700));
}

TEST(HudPlacement, PlacedOnceThenOnEveryResize) {
    FormApp app;
    app.add_form(DfmObject("FormHero", "TFORM")
                     .num("Width", 200)
                     .num("Height", 80)
                     .raw("AnchorKind", "[akRight]")
                     .num("Left", 800),
                 "FORMHERO.DFM");
    app.start();
    // The form has an instance without any toggle() once start() has returned.
    const auto hero = *app.instance("FORMHERO.DFM");
    app.frame();
    EXPECT_TRUE(app.world().has<placement::DfmInitialHudPlacementApplied>(hero));
    EXPECT_EQ(app.node(hero).right, engine::px(24));  // 1024 - 800 - 200

    // Nudged by hand, it stays: the first placement is not repeated...
    app.world().get_mut<engine::Node>(hero).write().right = engine::px(3);
    app.frame();
    EXPECT_EQ(app.node(hero).right, engine::px(3));
    // ...until the window is resized.
    app.world().get_resource_mut<engine::Messages<engine::WindowResized>>()->write({app.window(), 900, 500});
    app.frame();
    EXPECT_EQ(app.node(hero).right, engine::px(24));
}
