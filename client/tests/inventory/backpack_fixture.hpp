/*
 * Form builders, item builders and one scripted drag feed BackpackApp, whose constructor registers
 * the forms and pictures, adds the plugin and then starts the app. A test then opens forms, writes
 * items through backpack(), runs frames and reads back the icons, the drag state and the recorded
 * world messages. No server answers here, so a move or delete that was sent leaves the items as
 * the test put them. Forms and files are registered before start(), and language data is filled in
 * after it.
 */
#pragma once
// A headless backpack: the main and extra pages, an equipment window with
// a few panels and the message box as small stand-in forms, one icon and the
// coins in the game data, and the backpack's plugin. Items are put straight
// into the backpack state, as the server's inventory would.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <yeln_fixture/canvas.hpp>

#include "../forms/screen_test_kit.hpp"
#include "core/client_state.hpp"
#include "engine/app/state.hpp"
#include "inventory/dfm_backpack_actions.hpp"
#include "inventory/dfm_backpack_ui.hpp"
#include "inventory/plugin.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_net_client/events.hpp"
#include "yeln_net_client/plugin.hpp"

namespace backpack_fixture {

using screen_test_kit::DfmObject;
using yeln_dfm_client::controller::dialog::DfmBackpackItem;
using yeln_dfm_client::controller::dialog::DfmBackpackState;
using yeln_dfm_client::controller::dialog::DfmDialogState;

// BackpackApp registers its one item picture under this key and item() gives the same key to what
// it builds, so an item draws a real icon unless a test changes its path.
inline constexpr const char* ICON = "ICONS\\ITEM\\ONE.DDS";

inline DfmObject placed(std::string name, std::string cls, int left, int top, int width, int height) {
    return DfmObject(std::move(name), std::move(cls))
        .num("Left", left)
        .num("Top", top)
        .num("Width", width)
        .num("Height", height);
}

// The slots of a page share component id 102 and differ by tag, and slot_control() looks them up
// by that pair. A tag must therefore be unique within its form; the name plays no part in the
// lookup.
inline DfmObject slot(int tag, int left, int top) {
    return placed("Slot" + std::to_string(tag), "GUIPANEL", left, top, 50, 50).num("ComponentId", 102).num("Tag", tag);
}

// Eight slots in a row at the top, the two bags and the money panels below,
// the close button in the bottom corner.
inline DfmObject main_page() {
    DfmObject f = placed("FormBackpack", "TFORM", 20, 20, 420, 300);
    // Tag 7 starts at 10 + 50 * 7 = 360 and ends at 410, just inside the page's width of 420. The
    // slots touch, so a drag between neighbours crosses no gap.
    for (int tag = 0; tag < 8; ++tag) f.child(slot(tag, 10 + 50 * tag, 10));
    f.child(slot(251, 10, 80)).child(slot(252, 60, 80));
    // The money panels lie in pairs on the same spot: PanelMoney with PanelCrystal, and
    // PanelElfMoney with PanelArmyMoney.
    f.child(placed("PanelMoney", "GUIPANEL", 130, 80, 280, 16))
        .child(placed("PanelElfMoney", "GUIPANEL", 130, 100, 280, 16))
        .child(placed("PanelCrystal", "GUIPANEL", 130, 80, 280, 16))
        .child(placed("PanelArmyMoney", "GUIPANEL", 130, 100, 280, 16))
        .child(placed("BtnChangeMoney", "GUIBUTTON", 130, 130, 24, 24))
        .child(placed("BtnItemArrange", "GUIBUTTON", 160, 130, 100, 24))
        .child(placed("LabelAutoSell", "GUILABEL", 10, 200, 100, 16).str("Caption", "as drawn"))
        .child(placed("BtnExit", "GUIBUTTON", 386, 266, 24, 24));
    return f;
}

inline DfmObject extra_page() {
    DfmObject f = placed("FormBackpackEx", "TFORM", 20, 340, 420, 80);
    // Tag 0 here is backpack slot 40. Tag 40 lies one past the last tag of an extra page, so that
    // a test can check that it stays without an icon.
    f.child(slot(0, 10, 10)).child(slot(40, 60, 10));
    return f;
}

inline DfmObject equipment_form() {
    // The window starts at x 600, clear of the pages, which end at 440. Tests that need an overlap
    // move it themselves.
    DfmObject f = placed("FormEquip", "TFORM", 600, 20, 300, 300);
    const char* panels[] = {"PanelHandR", "PanelArmor", "PanelKneeL", "PanelKneeR"};
    for (int i = 0; i < 4; ++i) f.child(placed(panels[i], "GUIPANEL", 10 + 70 * i, 10, 60, 60));
    return f;
}

inline DfmObject message_box() {
    return placed("FormMessageBox", "TFORM", 600, 400, 320, 150)
        .child(placed("Info1", "GUILABEL", 24, 22, 272, 60))
        .child(placed("button1", "GUIBUTTON", 40, 100, 100, 30))
        .child(placed("button2", "GUIBUTTON", 180, 100, 100, 30));
}

inline std::string dds_text(const yeln_fixture::RgbaCanvas& canvas) {
    const auto bytes = canvas.dds();
    // The iterator range keeps the zero bytes inside the picture, which a conversion from a C
    // string would cut at the first one.
    return std::string(bytes.begin(), bytes.end());
}

inline DfmBackpackItem item(std::string id, std::string name, std::uint32_t quantity = 1, std::string kind = "consumable") {
    DfmBackpackItem i;
    i.instance_id = std::move(id);
    i.display_name = std::move(name);
    i.item_kind = std::move(kind);
    i.icon_path = ICON;
    i.quantity = quantity;
    return i;
}

inline DfmBackpackItem gear(std::string id, std::string type) {
    DfmBackpackItem i = item(id, id);
    // Having equipment data is what sets gear apart from item() here: the kind stays "consumable",
    // and the id doubles as the display name.
    i.equipment.emplace();
    i.equipment->equipment_type = std::move(type);
    return i;
}

// Press on the slot's icon, move to `to` over two frames, release there.
inline void drag_item(screen_test_kit::ScreenApp& app, engine::Entity from_slot, glm::vec2 to) {
    // The start is read once, before the press, so the halfway point is exact: from (45, 55) to
    // (295, 55) the cursor stops at (170, 55) for a frame.
    const glm::vec2 start = app.centre_of(from_slot);
    app.move_cursor(start);
    app.frame();
    app.press();
    app.move_cursor((start + to) / 2.0f);
    app.frame();
    app.move_cursor(to);
    app.frame();
    app.release();
    // The release is handled while frames run, so callers can check messages and drag state as
    // soon as this returns.
    app.frames(2);
}

struct BackpackApp : screen_test_kit::ScreenApp {
    // `more` adds forms and plugins of other screens before the start.
    explicit BackpackApp(bool with_coins = true, const std::function<void(BackpackApp&)>& more = {}) {
        add_form(main_page(), "FORMBACKPACK.DFM");
        add_form(extra_page(), "FORMBACKPACKEX.DFM");
        add_form(equipment_form(), "FORMEQUIP.DFM");
        add_form(message_box(), "FORMMESSAGEBOX.DFM");
        // The picture is 40 square in a slot of 50, which leaves 5 on either side when it is
        // centred.
        add_file(ICON, dds_text(yeln_fixture::RgbaCanvas(40, 40, {200, 40, 40, 255})));
        if (with_coins)
            for (const char* coin : {"gcGold01.dds", "gcGold02.dds", "gcGold03.dds"})
                add_file(std::string("INTERFACE\\GCGENERAL\\") + coin,
                         dds_text(yeln_fixture::RgbaCanvas(16, 16, {230, 190, 60, 255})));
        // A gold ring on white, as the highlight's skin is drawn.
        yeln_fixture::RgbaCanvas ring(42, 42, {255, 255, 255, 255});
        ring.frame(0, 0, 42, 42, 3, {214, 178, 104, 255});
        add_file("INTERFACE\\GCGENERAL\\GCEQSEL.DDS", dds_text(ring));
        // The constructor adds no network plugin, so the message types the backpack uses are
        // registered by hand. What it sends goes no further than the recorder below.
        app().add_message<yeln_net_client::SendWorldMessage>();
        app().add_message<yeln_net_client::WorldDisconnected>();
        app().init_state<yeln_client::client_state::ClientState>();
        app().add_plugins(yeln_client::inventory::plugin);
        record<yeln_net_client::SendWorldMessage>();
        if (more) more(*this);
        start();
        // The stand-in language data, so the pages draw.
        auto shared = world().get_resource_mut<yeln_dfm_client::form::DfmSharedResources>();
        // Filled in only when empty, so language data that is already there is kept. While there
        // are no sections at all, the page draws no icons.
        if (shared->bundle.sections.empty()) shared->bundle.sections["UIGENERAL"][1] = "stand-in";
    }
    DfmBackpackState& backpack() { return *world().get_resource_mut<DfmBackpackState>(); }
    DfmDialogState& dialog() { return *world().get_resource_mut<DfmDialogState>(); }
    yeln_client::dfm_backpack_ui::DfmBackpackDragState& drag_state() {
        return *world().get_resource_mut<yeln_client::dfm_backpack_ui::DfmBackpackDragState>();
    }
    // The result is dereferenced unchecked, so the form must already be open and must hold the
    // tag.
    engine::Entity slot_control(std::uint32_t tag, std::string_view form = "FORMBACKPACK.DFM") {
        return *control(form, 102, tag);
    }
    // The icon shown on a slot control, if exactly one.
    std::optional<engine::Entity> icon_on(engine::Entity slot) {
        std::optional<engine::Entity> found;
        int count = 0;
        if (const auto* children = world().get<engine::Children>(slot))
            for (const engine::Entity c : *children)
                if (world().get<yeln_client::dfm_backpack_ui::DfmBackpackItemIcon>(c)) found = c, ++count;
        // Two icons on one slot give the same empty result as none, so a leftover duplicate fails
        // a test just as a missing icon does.
        return count == 1 ? found : std::nullopt;
    }
    // The tags come in sending order and pile up over the whole test until clear_recorded() is
    // called.
    std::vector<std::string> sent_tags() {
        std::vector<std::string> tags;
        for (const auto& m : recorded<yeln_net_client::SendWorldMessage>()) tags.emplace_back(m.message.tag());
        return tags;
    }
    // The qualified name is needed: inside the struct the plain name finds this member and hides
    // the free function.
    void drag_item(engine::Entity from_slot, glm::vec2 to) { backpack_fixture::drag_item(*this, from_slot, to); }
};

}  // namespace backpack_fixture
