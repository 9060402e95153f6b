// The compact bar's stacked rows: copies of the first row follow the row
// count, the key-set labels and toggles follow the bindings, the buttons,
// drag strip and background follow the row count.
#include <gtest/gtest.h>

#include "../forms/form_test_kit.hpp"
#include "engine/ui/image.hpp"
#include "skills/dfm_hotkey_rows.hpp"
#include "skills/dfm_hotkey_slots.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/window/drag.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_hotkey_ui;
using form_test_kit::DfmObject;
using yeln_dfm_client::controller::hotkey::DfmCompactHotkeyRow;
using yeln_dfm_client::controller::hotkey::DfmCompactHotkeyRowClone;
using yeln_dfm_client::controller::hotkey::DfmHotkeyState;
namespace widget = yeln_dfm_client::widget;

namespace {

DfmObject placed(std::string name, std::string cls, int left, int top, int width, int height) {
    return DfmObject(std::move(name), std::move(cls))
        .num("Left", left)
        .num("Top", top)
        .num("Width", width)
        .num("Height", height);
}

// Builds the bar whose numbers the tests rely on: the panel top of 40 is where row 0 sits, and the
// panel height of 36 is the distance between rows. With panel_top false the panel has no Top at
// all.
DfmObject compact_bar(bool panel_top = true) {
    DfmObject f = placed("FormNewHotkey", "TFORM", 400, 600, 420, 80);
    DfmObject panel = DfmObject("PanelHK1", "GUIPANEL").num("Left", 12).num("Width", 400).num("Height", 36);
    if (panel_top) panel.num("Top", 40);
    // The tag is the slot's column. Slots are 38 px apart, so the last starts at 4 + 38 x 9 = 346
    // and ends at 378, short of the toggles at 384.
    for (int tag = 0; tag < 10; ++tag)
        panel.child(placed("Slot" + std::to_string(tag), "GUIBUTTON", 4 + 38 * tag, 2, 32, 32)
                        .num("ComponentId", 20)
                        .num("Tag", tag));
    // Component 40 marks a row's key-set toggles: tag 0 for the function keys, tag 1 for the
    // digits. They are children of the panel, so each row copy has its own pair.
    panel.child(placed("KeysF", "GUIBUTTON", 384, 2, 16, 16).num("ComponentId", 40).num("Tag", 0));
    panel.child(placed("KeysNum", "GUIBUTTON", 384, 18, 16, 16).num("ComponentId", 40).num("Tag", 1));
    f.child(panel);
    // The labels belong to the form, not the panel, so there is one of each however many rows are
    // shown. Their Top of 0 is a placeholder that the row systems replace.
    f.child(placed("LabelF", "GUILABEL", 0, 0, 12, 12).num("ComponentId", 11).num("Tag", 2));
    f.child(placed("LabelNum", "GUILABEL", 0, 0, 12, 12).num("ComponentId", 11).num("Tag", 3));
    f.child(DfmObject("PanelChangeRow", "GUIPANEL")
                .child(placed("RowAdd", "GUIBUTTON", 0, 0, 10, 10).num("ComponentId", 30))
                .child(placed("RowRemove", "GUIBUTTON", 0, 10, 10, 10).num("ComponentId", 30).num("Tag", 1)));
    return f;
}

// The constructor runs one frame after start, so a test begins with the row systems already
// applied to the default single row.
struct RowsApp {
    form_test_kit::FormApp forms;
    explicit RowsApp(bool panel_top = true) {
        forms.add_form(compact_bar(panel_top), "FORMNEWHOTKEY.DFM");
        forms.app().init_resource<DfmHotkeyState>();
        add_row_systems(forms.app());
        forms.start();
        forms.frame();
    }
    engine::World& world() { return forms.world(); }
    engine::Entity root() { return *forms.instance("FORMNEWHOTKEY.DFM"); }
    // Writes the three settings straight into the state and runs one frame. The default digit row
    // of 1 lies outside a one-row bar, so with rows at 1 its label has nowhere to show.
    void set(std::uint32_t rows, std::uint32_t f_row = 0, std::uint32_t n_row = 1) {
        auto& s = *world().get_resource_mut<DfmHotkeyState>();
        s.compact_rows = rows;
        s.function_key_row = f_row;
        s.number_key_row = n_row;
        forms.frame();
    }
    // Row copies by row, with their tops.
    std::map<std::uint32_t, float> copies() {
        // Only entities with the clone marker are taken, so row 0, the form's own panel, is never
        // in the map and a one-row bar gives an empty one.
        std::map<std::uint32_t, float> out;
        for (auto [e, row] : engine::query<engine::Entity, const DfmCompactHotkeyRow&>(world()))
            if (world().get<DfmCompactHotkeyRowClone>(e)) out[row.row] = world().get<engine::Node>(e)->top.value;
        return out;
    }
    const engine::Node& control_node(std::string_view name) { return forms.node(*forms.control("FORMNEWHOTKEY.DFM", name)); }
    bool enabled(std::string_view name) {
        return world().get<widget::DfmControl>(*forms.control("FORMNEWHOTKEY.DFM", name))->enabled;
    }
    // The argument serves only to name the marker type. The first entity found is returned, which
    // is enough for markers expected on a single entity.
    std::optional<engine::Entity> marked(auto marker) {
        for (auto [e, m] : engine::query<engine::Entity, const decltype(marker)&>(world())) return e;
        return std::nullopt;
    }
};

}  // namespace

TEST(CompactHotkeyRows, RowCopiesFollowTheRowCount) {
    RowsApp t;
    EXPECT_TRUE(t.copies().empty());
    EXPECT_FALSE(t.enabled("RowRemove"));
    EXPECT_TRUE(t.enabled("RowAdd"));
    // The strip sits 10 px above row 0, at the panel's left and width.
    const auto strip = t.marked(DfmCompactHotkeyDragHandle{});
    ASSERT_TRUE(strip);
    EXPECT_TRUE(t.world().get<yeln_dfm_client::window::DfmWindowDragHandle>(*strip));
    EXPECT_FLOAT_EQ(t.forms.node(*strip).top.value, 30.0f);
    EXPECT_FLOAT_EQ(t.forms.node(*strip).left.value, 12.0f);
    EXPECT_FLOAT_EQ(t.forms.node(*strip).width.value, 400.0f);

    struct Step {
        std::uint32_t rows;
        std::map<std::uint32_t, float> copies;
        bool add, remove;
    };
    // Row r sits at 40 - 36 x r, so row 1 is at 4 and row 6 at -176. Seven rows is the upper
    // limit, where RowAdd is disabled. The steps share one app, so going from 7 to 5 to 2 also
    // tests the removal of copies.
    const Step steps[] = {
        {7, {{1, 4}, {2, -32}, {3, -68}, {4, -104}, {5, -140}, {6, -176}}, false, true},
        {5, {{1, 4}, {2, -32}, {3, -68}, {4, -104}}, true, true},
        {2, {{1, 4}}, true, true},
    };
    for (const Step& s : steps) {
        t.set(s.rows);
        EXPECT_EQ(t.copies(), s.copies) << s.rows << " rows";
        EXPECT_EQ(t.enabled("RowAdd"), s.add) << s.rows;
        EXPECT_EQ(t.enabled("RowRemove"), s.remove) << s.rows;
        // The strip stays 10 px above the topmost row: for 7 rows that is 40 - 216 - 10 = -186.
        // The entity found at the start is used throughout, so it must be moved and not spawned
        // anew.
        EXPECT_FLOAT_EQ(t.forms.node(*strip).top.value, 40.0f - 36.0f * static_cast<float>(s.rows - 1) - 10.0f);
    }
    // The copies' slots keep their ids and tags, so the bar finds pool index tag + 10 x row.
    std::size_t slots = 0;
    // With 2 rows left there must be 10 slots in the panel and 10 in its copy. Counting only those
    // owned by this form's root also checks that copied controls are given the right owner.
    for (auto [e, c, owner] : engine::query<engine::Entity, const widget::DfmControl&, const widget::DfmControlOwner&>(t.world()))
        if (c.component_id == 20u && owner.form_root == t.root()) ++slots;
    EXPECT_EQ(slots, 20u);
    // Lowering to 2 left nothing of rows 2-4 behind.
    std::size_t orphans = 0;
    // A control with neither a parent nor the form root marker has lost its place in the tree, as
    // would happen if a row were removed without its children.
    for (auto [e, c] : engine::query<engine::Entity, const widget::DfmControl&>(t.world()))
        if (!t.world().get<engine::ChildOf>(e) && !t.world().get<yeln_dfm_client::form::lifecycle::DfmFormRoot>(e)) ++orphans;
    EXPECT_EQ(orphans, 0u);
}

TEST(CompactHotkeyRows, CopiesLeaveOutSlotIconsAndKeyCaptions) {
    RowsApp t;
    const auto slot = *t.forms.control("FORMNEWHOTKEY.DFM", "Slot3");
    // Both decorations hang on a slot of row 0 before the second row is made, so a plain deep copy
    // would bring them along and raise each count to 2.
    const auto icon = t.world().spawn(DfmHotkeySlotIcon{}, engine::Node{});
    const auto label = t.world().spawn(DfmHotkeyKeyLabel{}, engine::Node{});
    t.world().set_parent(icon, slot);
    t.world().set_parent(label, slot);
    t.set(2);
    std::size_t icons = 0, labels = 0;
    icons = engine::query<engine::Entity, const DfmHotkeySlotIcon&>(t.world()).count();
    labels = engine::query<engine::Entity, const DfmHotkeyKeyLabel&>(t.world()).count();
    EXPECT_EQ(icons, 1u);
    EXPECT_EQ(labels, 1u);
}

TEST(CompactHotkeyRows, PanelWithoutAPixelTopCountsAsTen) {
    RowsApp t(false);
    const auto panel = *t.forms.control("FORMNEWHOTKEY.DFM", "PanelHK1");
    // The node's top is cleared as well as the form's Top, so no pixel value is left to read. Row
    // 1 then sits at 10 - 36 = -26 and row 2 at 10 - 72 = -62.
    t.world().get_mut<engine::Node>(panel).write().top = engine::Val{};
    t.set(3);
    EXPECT_EQ(t.copies(), (std::map<std::uint32_t, float>{{1, -26}, {2, -62}}));
}

TEST(CompactHotkeyRows, KeySetLabelsAndTogglesFollowTheBindings) {
    RowsApp t;
    // Default: one row, F-keys on row 0; the digit row is not shown.
    EXPECT_EQ(t.control_node("LabelF").display, engine::Display::Flex);
    // The label sits 21 px below the top of its row: 40 + 21 = 61 for row 0.
    EXPECT_FLOAT_EQ(t.control_node("LabelF").top.value, 61.0f);
    EXPECT_EQ(t.control_node("LabelNum").display, engine::Display::None);

    // Three rows, function keys on row 2 and digits on row 0. Row 2 is two steps of 36 px higher,
    // which moves LabelF up by 72, while LabelNum appears now that its row exists.
    t.set(3, 2, 0);
    EXPECT_FLOAT_EQ(t.control_node("LabelF").top.value, 61.0f - 72.0f);
    EXPECT_EQ(t.control_node("LabelNum").display, engine::Display::Flex);
    EXPECT_FLOAT_EQ(t.control_node("LabelNum").top.value, 61.0f);

    // Each row's toggles: down only where their key set is bound.
    std::map<std::pair<std::uint32_t, std::uint32_t>, bool> down;
    // The list holds the original panel as row 0 together with the two copies, hence three
    // entries.
    const auto rows = collect_compact_row_entities(t.world(), t.root(), *t.forms.control("FORMNEWHOTKEY.DFM", "PanelHK1"));
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& [row, r] : rows)
        for (const engine::Entity e : t.world().get<engine::Children>(row)->entities())
            if (const auto* c = t.world().get<widget::DfmControl>(e); c && c->component_id == 40u)
                down[{r, c->tag.value_or(0)}] = t.world().get<widget::DfmButton>(e)->down;
    // The keys are row and toggle tag. Just two of the six are down: the digits on row 0 and the
    // function keys on row 2.
    const std::map<std::pair<std::uint32_t, std::uint32_t>, bool> expected{
        {{0, 0}, false}, {{0, 1}, true}, {{1, 0}, false}, {{1, 1}, false}, {{2, 0}, true}, {{2, 1}, false}};
    EXPECT_EQ(down, expected);
}

TEST(CompactHotkeyRows, BackgroundStretchesBehindExtraRows) {
    RowsApp t;
    // The image under the form root plays the form's own background, from which the stretched copy
    // is made.
    const auto image = t.world().spawn(engine::ImageNode{}, engine::Node{});
    t.world().set_parent(image, t.root());
    t.forms.frame();
    EXPECT_FALSE(t.marked(DfmCompactHotkeyStackBackground{})) << "one row needs no background copy";
    t.set(4);
    const auto back = t.marked(DfmCompactHotkeyStackBackground{});
    ASSERT_TRUE(back);
    // Three extra rows of 36 px put the top at -108.
    EXPECT_FLOAT_EQ(t.forms.node(*back).top.value, -108.0f);
    EXPECT_EQ(t.forms.node(*back).display, engine::Display::Flex);
    // Back at one row the copy is hidden but kept, and the next increase must show the same entity
    // again instead of adding a second.
    t.set(1);
    EXPECT_EQ(t.forms.node(*back).display, engine::Display::None);
    t.set(2);
    EXPECT_EQ(t.marked(DfmCompactHotkeyStackBackground{}), back);
    EXPECT_FLOAT_EQ(t.forms.node(*back).top.value, -36.0f);
}
