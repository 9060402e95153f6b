// The skill hotbar: the binding rule, slot labels and the pool, then slot
// keys and the compact hotbar's buttons driven through a headless screen.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "engine/log/log.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/form/layout_preferences.hpp"

namespace {

using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;
using yeln_dfm_client::controller::hotkey::DfmCompactHotkeyRow;
using yeln_dfm_client::controller::hotkey::DfmHotkeyState;
using yeln_dfm_client::controller::skill::DfmSkillState;
namespace hotkey = yeln_dfm_client::controller::hotkey;

TEST(HotkeyBindings, RowCountChangesKeepTheBoundRowsApartAndInside) {
    struct Case {
        std::uint32_t rows, f, n;
        std::int32_t delta;
        std::uint32_t want_rows, want_f, want_n;
    };
    const Case cases[] = {
        {3, 2, 0, -2, 1, 1, 0},   // one row left: the non-zero binding moves to 1
        {3, 0, 2, -1, 2, 0, 1},   // the number keys fall back inside
        {3, 2, 1, -1, 2, 1, 0},   // both clamp to 1, then part again
        {1, 0, 1, -1, 1, 0, 1},   // never below one row
        {7, 0, 1, +1, 7, 0, 1},   // never above seven
        {1, 0, 1, -5, 1, 0, 1},   // a large step down is still one row
        {2, 1, 1, +1, 3, 1, 0},   // equal rows are parted
    };
    for (const auto& c : cases) {
        DfmHotkeyState s;
        s.compact_rows = c.rows;
        s.function_key_row = c.f;
        s.number_key_row = c.n;
        s.change_compact_row_count(c.delta);
        EXPECT_EQ(s.compact_rows, c.want_rows) << c.rows << " " << c.delta;
        EXPECT_EQ(s.function_key_row, c.want_f) << c.rows << " " << c.delta;
        EXPECT_EQ(s.number_key_row, c.want_n) << c.rows << " " << c.delta;
    }
    DfmHotkeyState s;
    s.set_compact_row_count(0);
    EXPECT_EQ(s.compact_rows, 1u);
    s.set_compact_row_count(40);
    EXPECT_EQ(s.compact_rows, 7u);
}

TEST(HotkeyBindings, TakingTheOtherKeysRowSwapsThem) {
    DfmHotkeyState s;
    s.set_compact_row_count(4);
    s.set_compact_binding(3, true);
    EXPECT_EQ(s.number_key_row, 3u);
    s.set_compact_binding(3, false);  // the function keys take row 3, the digits get row 0
    EXPECT_EQ(s.function_key_row, 3u);
    EXPECT_EQ(s.number_key_row, 0u);
    s.set_compact_binding(7, false);  // past the last possible row: ignored
    EXPECT_EQ(s.function_key_row, 3u);
}

TEST(HotkeySlots, LabelsOfClassicAndCompactSlots) {
    EXPECT_EQ(hotkey::resolve_hotkey_slot_label(0), "F1");
    EXPECT_EQ(hotkey::resolve_hotkey_slot_label(11), "F12");
    EXPECT_EQ(hotkey::resolve_hotkey_slot_label(12), "1");
    EXPECT_EQ(hotkey::resolve_hotkey_slot_label(20), "9");
    EXPECT_EQ(hotkey::resolve_hotkey_slot_label(21), "0");
    EXPECT_EQ(hotkey::resolve_compact_slot_label(0, 9, 0, 1), "F10");
    EXPECT_EQ(hotkey::resolve_compact_slot_label(1, 0, 0, 1), "1");
    EXPECT_EQ(hotkey::resolve_compact_slot_label(1, 9, 0, 1), "0");
    EXPECT_EQ(hotkey::resolve_compact_slot_label(2, 4, 0, 1), "");
}

TEST(HotkeySlots, PoolGrowsToSeventyAndRefusesWildIndices) {
    DfmHotkeyState s;
    EXPECT_EQ(s.skill_pool().size(), 70u);
    EXPECT_EQ(s.slots.size(), 70u);

    DfmHotkeyState fresh;
    EXPECT_TRUE(fresh.assign_skill_to_pool_index(7, 69));
    EXPECT_EQ(fresh.slots.size(), 70u);
    EXPECT_EQ(fresh.skill_at(69), 7u);
    // A server index far past the hotbar neither grows the pool nor lands.
    EXPECT_FALSE(fresh.assign_skill_to_pool_index(8, 4'000'000'000u));
    EXPECT_FALSE(fresh.assign_skill_to_pool_index(8, hotkey::MAX_POOL_SLOTS));
    EXPECT_EQ(fresh.slots.size(), 70u);
    EXPECT_TRUE(fresh.pool_cap_warned);
    EXPECT_EQ(fresh.skill_at(1'000'000), std::nullopt);
}

TEST(HotkeySlots, ThePoolGrowsToEveryIndexTheBarsReach) {
    DfmHotkeyState s;
    EXPECT_TRUE(s.assign_skill_to_pool_index(5, 100));
    EXPECT_EQ(s.slots.size(), 101u);
    EXPECT_EQ(s.skill_at(100), 5u);
    // The classic bars' third page and on: page × 22 + slot, past the compact rows.
    struct Case {
        std::uint32_t page, slot;
    };
    for (const auto c : {Case{3, 4}, Case{3, 21}, Case{4, 0}, Case{9, 21}}) {
        const std::size_t index = std::size_t{c.page} * hotkey::CLASSIC_PAGE_SLOTS + c.slot;
        EXPECT_TRUE(s.assign_skill_to_pool_index(7000 + c.page, index)) << index;
        EXPECT_EQ(s.skill_at(index), 7000 + c.page) << index;
    }
    EXPECT_TRUE(s.assign_skill_to_pool_index(9, hotkey::MAX_POOL_SLOTS - 1));
    EXPECT_EQ(s.slots.size(), hotkey::MAX_POOL_SLOTS);
    EXPECT_FALSE(s.pool_cap_warned);
    engine::log::Capture capture;
    EXPECT_FALSE(s.assign_skill_to_pool_index(9, hotkey::MAX_POOL_SLOTS));
    EXPECT_FALSE(s.assign_skill_to_pool_index(9, hotkey::MAX_POOL_SLOTS + 5));
    EXPECT_EQ(capture.count_containing("[DFM] hotkey slot"), 1u);
    EXPECT_EQ(s.slots.size(), hotkey::MAX_POOL_SLOTS);
}

// A compact hotbar: row 0 is the form's own, a second container becomes
// row 2 the way the hotbar screens mark their clones; each button sits in
// its own cell so a click reaches only it, clear of the drag grip.
DfmObject button(std::string name, double id, std::optional<double> tag, int cell) {
    DfmObject b(std::move(name), "GUIBUTTON");
    b.num("ComponentId", id).num("Left", 100 + 30 * cell).num("Top", 5).num("Width", 20).num("Height", 20);
    if (tag) b.num("Tag", *tag);
    return b;
}

struct Hotbar : ::testing::Test {
    ScreenApp app;

    void start() {
        app.add_form(DfmObject("FormNewHotkey", "TFORM").num("Width", 400).num("Height", 120)
                         .child(DfmObject("Row0", "GUIPANEL").num("Left", 0).num("Top", 0).num("Width", 400).num("Height", 30)
                                    .child(button("Slot3", 20, 3, 0)))
                         .child(DfmObject("RowX", "GUIPANEL").num("Left", 0).num("Top", 40).num("Width", 400).num("Height", 30)
                                    .child(button("Slot5", 20, 5, 0))
                                    .child(button("BindDigits", 40, 1, 1))
                                    .child(button("BindOdd", 40, 4, 2)))
                         .child(button("AddRow", 30, 0, 4))
                         .child(button("RemoveRow", 30, 1, 5))
                         .child(DfmObject("Note", "GUIEDIT").num("Left", 300).num("Top", 80).num("Width", 60).num("Height", 20)),
                     "FORMNEWHOTKEY.DFM");
        app.start();
        app.frames(2);  // spawned at start-up, laid out after a frame
        app.world().insert(*app.control("FORMNEWHOTKEY.DFM", "RowX"), DfmCompactHotkeyRow{2});
        auto& s = state();
        for (std::uint32_t i = 0; i < 70; ++i) s.slots.push_back(1000 + i);
    }
    DfmHotkeyState& state() { return *app.world().get_resource_mut<DfmHotkeyState>(); }
    std::optional<std::uint32_t> active() { return app.world().get_resource<DfmSkillState>()->pending_skill; }
    void clear_active() { app.world().get_resource_mut<DfmSkillState>()->pending_skill.reset(); }
    void click(std::string_view control) {
        app.click(*app.control("FORMNEWHOTKEY.DFM", control));
        app.frame();
    }
    std::optional<std::uint32_t> saved_rows() {
        std::ifstream in(app.layout_path());
        if (!in) return std::nullopt;
        std::stringstream text;
        text << in.rdbuf();
        auto file = yeln_dfm_client::form::layout_preferences::parse_ui_layout(text.str());
        return file ? file->compact_hotbar_rows : std::nullopt;
    }
};

TEST_F(Hotbar, SlotKeysReachThePoolByPageBarAndBinding) {
    start();
    struct Case {
        std::uint32_t page;
        bool classic;
        engine::KeyCode key;
        std::uint32_t index;
    };
    const Case cases[] = {
        {0, false, engine::KeyCode::F3, 2},     {0, false, engine::KeyCode::Digit1, 10},
        {1, false, engine::KeyCode::F3, 12},    {1, false, engine::KeyCode::Digit1, 20},
        {0, false, engine::KeyCode::Digit0, 19}, {2, true, engine::KeyCode::F1, 44},
        {2, true, engine::KeyCode::Digit0, 63}, {0, true, engine::KeyCode::Digit1, 10},
    };
    for (const auto& c : cases) {
        state().page = c.page;
        state().classic_bars = c.classic;
        clear_active();
        app.tap(c.key);
        EXPECT_EQ(active(), 1000 + c.index) << c.page << " " << c.classic << " " << static_cast<int>(c.key);
    }
    // F11, and a page whose index runs past the pool, select nothing.
    state().page = 0;
    state().classic_bars = false;
    clear_active();
    app.tap(engine::KeyCode::F11);
    state().page = 9;
    app.tap(engine::KeyCode::F1);
    EXPECT_EQ(active(), std::nullopt);
}

TEST_F(Hotbar, ASkillPlacedOnTheThirdClassicPageIsSelectedByItsKey) {
    start();
    state().classic_bars = true;
    state().page = 3;
    ASSERT_TRUE(state().assign_skill_to_pool_index(4242, 3 * hotkey::CLASSIC_PAGE_SLOTS + 4));
    clear_active();
    app.tap(engine::KeyCode::F5);
    EXPECT_EQ(active(), 4242u);
}

TEST_F(Hotbar, KeysSelectNothingWhileTypingOrCaptured) {
    start();
    click("Note");  // the edit box takes the focus
    ASSERT_TRUE(app.world().get_resource<yeln_dfm_client::focus::DfmFocusTarget>()->entity);
    app.tap(engine::KeyCode::F3);
    app.tap(engine::KeyCode::Digit2);
    EXPECT_EQ(active(), std::nullopt);

    app.world().get_resource_mut<yeln_dfm_client::focus::DfmFocusTarget>()->entity.reset();
    app.world().get_resource_mut<yeln_dfm_client::focus::DfmKeyboardCaptured>()->captured = true;
    app.tap(engine::KeyCode::F3);
    EXPECT_EQ(active(), std::nullopt);
}

TEST_F(Hotbar, SlotButtonsUseTheirRowAndBindingButtonsMoveTheKeys) {
    start();
    state().compact_rows = 3;
    app.frames(2);  // the taller hotbar is moved back inside the window first
    click("Slot3");
    EXPECT_EQ(active(), 1003u);
    click("Slot5");  // row 2: index 25
    EXPECT_EQ(active(), 1025u);

    click("BindOdd");  // a tag that is neither binding
    EXPECT_EQ(state().number_key_row, 1u);
    click("BindDigits");
    EXPECT_EQ(state().number_key_row, 2u);
    EXPECT_EQ(state().function_key_row, 0u);
    clear_active();
    app.tap(engine::KeyCode::Digit1);
    EXPECT_EQ(active(), 1020u);
    EXPECT_EQ(saved_rows(), std::nullopt);  // bindings are not kept between runs
}

TEST_F(Hotbar, RowCountButtonsSaveOnlyRealChanges) {
    start();
    click("RemoveRow");  // already one row
    EXPECT_EQ(state().compact_rows, 1u);
    EXPECT_FALSE(std::filesystem::exists(app.layout_path()));

    click("AddRow");
    click("AddRow");
    EXPECT_EQ(state().compact_rows, 3u);
    EXPECT_EQ(saved_rows(), 3u);
    click("RemoveRow");
    EXPECT_EQ(saved_rows(), 2u);
    // No temporary file is left beside the saved one.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(app.layout_path().parent_path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(HotbarRestore, SavedRowCountIsReadOnceAtStart) {
    ScreenApp app;
    app.add_form(DfmObject("FormNewHotkey", "TFORM").num("Width", 100).num("Height", 30), "FORMNEWHOTKEY.DFM");
    auto& prefs = *app.world().get_resource_mut<yeln_dfm_client::form::layout_preferences::DfmUiLayoutPreferences>();
    prefs.file.compact_hotbar_rows = 9;  // clamped to the most rows
    app.start();
    EXPECT_EQ(app.world().get_resource<DfmHotkeyState>()->compact_rows, 7u);
    app.world().get_resource_mut<yeln_dfm_client::form::layout_preferences::DfmUiLayoutPreferences>()
        ->file.compact_hotbar_rows = 2;
    app.frames(2);
    EXPECT_EQ(app.world().get_resource<DfmHotkeyState>()->compact_rows, 7u);
}

}  // namespace
