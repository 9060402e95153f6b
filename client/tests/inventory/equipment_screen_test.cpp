// The equipment window and the item tooltip in a headless app: small
// stand-in forms, worn items and cosmetics put straight into their states as
// the server's snapshots would, scripted hovers, clicks and a manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <yeln_fixture/canvas.hpp>
#include <yeln_fixture/dfm.hpp>

#include "../forms/screen_test_kit.hpp"
#include "core/client_state.hpp"
#include "engine/app/state.hpp"
#include "engine/assets/assets.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/image.hpp"
#include "inventory/dfm_backpack_tooltip.hpp"
#include "inventory/dfm_equip_slots.hpp"
#include "inventory/dfm_equip_ui.hpp"
#include "inventory/plugin.hpp"
#include "yeln_dfm_client/controller/equipment.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_net_client/events.hpp"
#include "yeln_net_client/plugin.hpp"

using namespace yeln_client;
using screen_test_kit::DfmObject;
using yeln_dfm_client::controller::dialog::DfmBackpackItem;
using yeln_dfm_client::controller::dialog::DfmBackpackState;
using yeln_dfm_client::widget::DfmCaption;
namespace items = yeln_protocol::items;

namespace {

// Runs the inventory plugin in a headless app and checks what a player would see and what would be
// sent to the server. EquipApp loads three small forms and plain-coloured pictures, registers the
// messages and resources the plugin works with, and opens the equipment window. A test then
// changes the worn items, cosmetics, profile or window state, runs frames so the systems can
// react, and reads back entities, captions and recorded messages. Comparing entity ids before and
// after tells whether something was kept or rebuilt. The clock moves when a test advances it,
// which makes the timing of attribute spends exact.
constexpr const char* ICON = "ICONS\\ITEM\\ONE.DDS";
constexpr const char* OTHER_ICON = "ICONS\\ITEM\\TWO.DDS";

DfmObject placed(std::string name, std::string cls, int left, int top, int width, int height) {
    return DfmObject(std::move(name), std::move(cls))
        .num("Left", left)
        .num("Top", top)
        .num("Width", width)
        .num("Height", height);
}

// Many controls are found by this pair and not by name. The component id names the group and the
// tag the member, as in 1212 and 3 for the plus button of the third attribute.
DfmObject with_ids(DfmObject o, int component, int tag) { return o.num("ComponentId", component).num("Tag", tag); }

// Slot panels in a row, three pages with their buttons, the attribute rows
// and plus buttons, and the outfit controls.
DfmObject equipment_form() {
    DfmObject f = placed("FormEquip", "TFORM", 20, 20, 700, 500);
    // One panel for each slot the tests use. PanelJewel2 is there for the cosmetic weapon, which
    // does not share PanelHandR with the real one.
    const char* panels[] = {"PanelHandR", "PanelRingL", "PanelRingR", "PanelGlove", "PanelJewel2", "PanelArmor"};
    for (int i = 0; i < 6; ++i) f.child(placed(panels[i], "GUIPANEL", 10 + 60 * i, 10, 50, 50));
    f.child(placed("LabelName", "GUILABEL", 10, 70, 100, 16)).child(placed("LabelLevel", "GUILABEL", 120, 70, 100, 16));
    for (int tag = 0; tag < 3; ++tag) {
        f.child(with_ids(placed("Page" + std::to_string(tag), "GUIBUTTON", 10 + 60 * tag, 90, 50, 20), 20, tag));
        // A body and its page button carry the same tag, and that tag is the page number that
        // decides which body is displayed.
        DfmObject page = with_ids(placed("Body" + std::to_string(tag), "GUIPANEL", 10, 120, 400, 200), 30, tag);
        // Just the first page has attribute rows. Row 0 has a label and a value but no plus
        // button, so the button tags run from 1 to 6 like the attribute keys.
        if (tag == 0)
            for (int row = 0; row <= 6; ++row) {
                page.child(with_ids(placed("AttrLabel" + std::to_string(row), "GUILABEL", 0, row * 20, 100, 18), 1210, row));
                page.child(with_ids(placed("AttrValue" + std::to_string(row), "GUILABEL", 110, row * 20, 50, 18), 1211, row));
                if (row > 0)
                    page.child(with_ids(placed("Plus" + std::to_string(row), "GUIBUTTON", 170, row * 20, 18, 18), 1212, row));
            }
        f.child(page);
    }
    // A second panel of page 2, and a value label whose form entry names its own colour.
    f.child(with_ids(placed("Body2b", "GUIPANEL", 420, 120, 100, 100), 30, 2));
    // The second number of the list is the red channel, and the 0 in front does not make the text
    // transparent: the label test expects opaque red.
    f.child(with_ids(placed("GuildValue", "GUILABEL", 420, 300, 100, 16).list("TextColor", {0, 255, 0, 0}), 1111, 2));
    f.child(with_ids(placed("LegionValue", "GUILABEL", 420, 320, 100, 16), 1111, 1));
    f.child(with_ids(placed("SinValue", "GUILABEL", 540, 300, 100, 16), 1511, 0));
    f.child(with_ids(placed("GraceValue", "GUILABEL", 540, 320, 100, 16), 1511, 2));
    // These two buttons also stand for pages through their tags, 0 and 2, which is how the test on
    // page 2 finds one white and the other grey.
    f.child(placed("ButtonEquip", "GUIBUTTON", 200, 90, 50, 20).num("Tag", 0));
    f.child(placed("ButtonProp", "GUIBUTTON", 260, 90, 50, 20).num("Tag", 2));
    f.child(placed("EQSuitEditHotkeyPanel", "GUILABEL", 10, 340, 300, 16));
    // Starts with a caption of its own so that a test can see that the outfit's name is not
    // written over it.
    f.child(placed("EQSuitEditIconPanel", "GUILABEL", 10, 360, 300, 16).str("Caption", "as drawn"));
    f.child(placed("EQSuitEditComboBox", "GUICOMBOBOX", 10, 380, 200, 20));
    for (int i = 0; i < 3; ++i)
        f.child(with_ids(placed("ButtonTitlePage" + std::to_string(i), "GUIBUTTON", 540, 340 + 22 * i, 120, 20), 2000, i));
    return f;
}

// The full path of the file that the form names as GCGENERAL/gcTip.dds. The form's reference
// leaves out the INTERFACE folder and differs in case and slashes, so the two must still resolve
// to one file.
constexpr const char* TIP_SKIN = "INTERFACE\\GCGENERAL\\GCTIP.DDS";
constexpr const char* PICTURE_SKIN = "INTERFACE\\GCGENERAL\\GCPANELIMG01.DDS";

// The background and the picture frame carry the skins the tooltip stretches.
DfmObject tooltip_form() {
    // Writes the picture reference, its source rectangle of 64 by 64 and one inset for each of the
    // four sides. The rectangle has to agree with the size of the canvases added as these files.
    const auto skin = [](const char* reference, int inset) {
        return yeln_fixture::dfm_quoted(reference) + ", 0, 0, 64, 64, " + std::to_string(inset) + ", " +
               std::to_string(inset) + ", " + std::to_string(inset) + ", " + std::to_string(inset);
    };
    // As drawn, the text panel spans 14 to 298 and the picture 180 to 298, so they overlap. The
    // tooltip has to narrow the text when it shows a picture, and the preview test relies on this
    // overlap.
    return placed("FormToolTip", "TFORM", 0, 0, 312, 76)
        .child(with_ids(placed("Back", "GUIPANEL", 0, 0, 312, 76), 150, 0).command("BkImage9", skin("GCGENERAL/gcTip.dds", 14)))
        .child(placed("Text", "GUIPANEL", 14, 8, 284, 60).num("ComponentId", 10))
        .child(placed("Picture", "GUIPANEL", 180, 44, 118, 190)
                   .num("ComponentId", 100)
                   .command("BkImage9", skin("GCGENERAL/gcPanelImg01.dds", 19)));
}

DfmObject backpack_page() {
    DfmObject f = placed("FormBackpack", "TFORM", 750, 20, 420, 100);
    // Group 102 holds the item slots, and a slot's tag is the index into the backpack's items that
    // it shows.
    for (int tag = 0; tag < 4; ++tag)
        f.child(with_ids(placed("Slot" + std::to_string(tag), "GUIPANEL", 10 + 50 * tag, 10, 50, 50), 102, tag));
    return f;
}

std::string dds(yeln_fixture::RgbaCanvas canvas) {
    const auto bytes = canvas.dds();
    return std::string(bytes.begin(), bytes.end());
}

// Gives a worn item that is a "Ring" by type whatever its slot. The slot key alone places the
// icon, and a ring asks for no model preview, so a test that wants one must set the type and stems
// itself.
items::EquippedItemDto worn(std::string id, std::string slot, std::string icon = ICON) {
    items::EquippedItemDto w;
    w.instance_id = std::move(id);
    // Reads the id back from the member, because the parameter was moved from two lines earlier.
    w.display_name = "Worn " + w.instance_id;
    w.icon_path = std::move(icon);
    w.slot_key = std::move(slot);
    w.equipment.equipment_type = "Ring";
    return w;
}

// What was marked changed since the counts were last reset.
struct ChangeCounts {
    int equip_state = 0, combo = 0, preview = 0;
};
// Runs in the last stage of a frame, after the systems that might write, so a change made during
// the frame is counted in that same frame. A resource adds at most one per frame, while combo
// boxes add one for each changed entity.
void count_changes(engine::Res<yeln_dfm_client::controller::equipment::DfmEquipState> equip,
                   engine::Res<dfm_backpack_ui::EquipmentTooltipPreviewState> preview,
                   engine::Query<engine::Entity, engine::Changed<yeln_dfm_client::widget::DfmComboBox>> combos,
                   engine::ResMut<ChangeCounts> counts) {
    // Counting must not itself look like a change, so the counter is written behind the change
    // tracking.
    auto& c = counts.bypass_change_detection();
    c.equip_state += equip.is_changed();
    c.preview += preview.is_changed();
    for (auto e : combos) (void)e, ++c.combo;
}

struct EquipApp : screen_test_kit::ScreenApp {
    // The order matters: forms, picture files, messages and session resources are in place before
    // the plugin is added, and the recorder and counter before start, so nothing from the first
    // frame is missed. The window is opened after start, and two more frames let it settle before
    // a test looks.
    EquipApp() {
        add_form(equipment_form(), "FORMEQUIP.DFM");
        add_form(tooltip_form(), "FORMTOOLTIP.DFM");
        add_form(backpack_page(), "FORMBACKPACK.DFM");
        add_file(ICON, dds(yeln_fixture::RgbaCanvas(40, 40, {200, 40, 40, 255})));
        add_file(OTHER_ICON, dds(yeln_fixture::RgbaCanvas(40, 40, {40, 200, 40, 255})));
        add_file(TIP_SKIN, dds(yeln_fixture::RgbaCanvas(64, 64, {14, 36, 84, 235})));
        add_file(PICTURE_SKIN, dds(yeln_fixture::RgbaCanvas(64, 64, {20, 24, 40, 255})));
        app().add_message<yeln_net_client::SendWorldMessage>();
        app().add_message<yeln_net_client::WorldDisconnected>();
        app().init_state<client_state::ClientState>();
        app().insert_resource(yeln_net_client::NetConnectionState::InGame);
        app().insert_resource(yeln_net_client::SelectedCharacterSession{
            yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-0000000000e1")});
        app().add_plugins(inventory::plugin);
        app().init_resource<ChangeCounts>();
        app().add_systems(engine::Last, count_changes);
        record<yeln_net_client::SendWorldMessage>();
        start();
        auto shared = world().get_resource_mut<yeln_dfm_client::form::DfmSharedResources>();
        // Filled just when start left the sections empty, so a bundle that has content is not
        // touched.
        if (shared->bundle.sections.empty()) shared->bundle.sections["UIGENERAL"][1] = "stand-in";
        open("FORMEQUIP.DFM");
        frames(2);
    }
    // A live reference into the world. A change made through it shows on the icons after the
    // systems have run, which is why tests follow it with frames(2).
    dfm_equip_ui::EquippedItemsState& equipped() { return *world().get_resource_mut<dfm_equip_ui::EquippedItemsState>(); }
    dfm_equip_ui::EquippedCosmeticsState& cosmetics() {
        return *world().get_resource_mut<dfm_equip_ui::EquippedCosmeticsState>();
    }
    yeln_dfm_client::controller::player_profile::DfmPlayerProfile& profile() {
        return *world().get_resource_mut<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>();
    }
    // Collects the panel's direct children that carry the given icon component, so worn items and
    // cosmetics on one panel can be asked for separately. The panel must exist in the form, since
    // the lookup is dereferenced at once. A panel without children gives an empty list.
    template <class Icon>
    std::vector<engine::Entity> icons_on(std::string_view panel) {
        std::vector<engine::Entity> out;
        if (const auto* children = world().get<engine::Children>(*control("FORMEQUIP.DFM", panel)))
            for (const engine::Entity c : *children)
                if (world().get<Icon>(c)) out.push_back(c);
        return out;
    }
    // Turns the recorded messages into short texts such as "unequipItem:ring_right", in the order
    // they were sent. The list is rebuilt from the whole record on each call, so counts keep
    // growing until a test clears the record.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const auto& m : recorded<yeln_net_client::SendWorldMessage>()) {
            std::string text(m.message.tag());
            std::visit(
                [&](const auto& p) {
                    using P = std::decay_t<decltype(p)>;
                    namespace c2s = yeln_protocol::client_to_server;
                    // This has to be decided at compile time: the visitor is built for each
                    // payload type, and the slot key or attribute is not a member of them all.
                    if constexpr (std::is_same_v<P, c2s::UnequipItem> || std::is_same_v<P, c2s::UnequipCosmetic>)
                        text += ":" + p.slot_key;
                    if constexpr (std::is_same_v<P, c2s::SpendAttribute>) text += ":" + p.attribute;
                },
                m.message.payload);
            out.push_back(text);
        }
        return out;
    }
    // A control's text sits either on the control or on a child, so both are tried, the control
    // first. No caption at all reads as an empty string, which looks the same as a caption with
    // empty text.
    std::string caption_of(std::string_view name) {
        const engine::Entity c = *control("FORMEQUIP.DFM", name);
        if (const auto* own = world().get<DfmCaption>(c)) return own->text;
        if (const auto* children = world().get<engine::Children>(c))
            for (const engine::Entity e : *children)
                if (const auto* caption = world().get<DfmCaption>(e)) return caption->text;
        return "";
    }
    // The same search as caption_of, but it hands out the component so that a test can check the
    // colour. Null means that neither the control nor a direct child has a caption.
    const DfmCaption* caption_entity(engine::Entity c) {
        if (const auto* own = world().get<DfmCaption>(c)) return own;
        if (const auto* children = world().get<engine::Children>(c))
            for (const engine::Entity e : *children)
                if (const auto* caption = world().get<DfmCaption>(e)) return caption;
        return nullptr;
    }
};

}  // namespace

TEST(EquipmentSlots, OneRingChangeReplacesOnlyThatIconAndItemsLieOverCosmetics) {
    EquipApp t;
    t.equipped().items = {{"weapon", worn("sword", "weapon")}, {"ring", worn("left", "ring")},
                          {"ring_right", worn("right", "ring_right")}, {"gloves", worn("mitts", "gloves")}};
    items::CosmeticEquipmentDto gloves, wand;
    gloves.instance_id = "soft-gloves", gloves.slot_key = "gloves", gloves.icon_path = OTHER_ICON;
    wand.instance_id = "glow-wand", wand.slot_key = "weapon", wand.icon_path = OTHER_ICON;
    // The gloves share their panel with the worn pair, which sets up the overlap that the z
    // comparison below needs.
    t.cosmetics().items = {{"gloves", gloves}, {"weapon", wand}};
    t.frames(2);
    using dfm_equip_ui::DfmCosmeticItemIcon;
    using dfm_equip_ui::DfmEquippedItemIcon;
    const auto hand = t.icons_on<DfmEquippedItemIcon>("PanelHandR");
    const auto left = t.icons_on<DfmEquippedItemIcon>("PanelRingL");
    const auto right = t.icons_on<DfmEquippedItemIcon>("PanelRingR");
    ASSERT_EQ(hand.size(), 1u);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    // A cosmetic "weapon" shows in its own panel, not in the weapon's.
    EXPECT_TRUE(t.icons_on<DfmCosmeticItemIcon>("PanelHandR").empty());
    EXPECT_EQ(t.icons_on<DfmCosmeticItemIcon>("PanelJewel2").size(), 1u);
    const auto glove_item = t.icons_on<DfmEquippedItemIcon>("PanelGlove");
    const auto glove_cosmetic = t.icons_on<DfmCosmeticItemIcon>("PanelGlove");
    ASSERT_EQ(glove_item.size(), 1u);
    ASSERT_EQ(glove_cosmetic.size(), 1u);
    // The higher value is drawn on top, so the worn gloves cover the cosmetic ones and also come
    // first under the pointer.
    EXPECT_GT(t.world().get<engine::ZIndex>(glove_item[0])->value,
              t.world().get<engine::ZIndex>(glove_cosmetic[0])->value);

    t.equipped().items["ring_right"] = worn("new-right", "ring_right", OTHER_ICON);
    t.frames(2);
    // These compare entity ids, not pictures. Icons rebuilt with the same look would have new ids
    // and fail here, so this proves that the sword and the left ring were left alone.
    EXPECT_EQ(t.icons_on<DfmEquippedItemIcon>("PanelHandR"), hand);
    EXPECT_EQ(t.icons_on<DfmEquippedItemIcon>("PanelRingL"), left);
    const auto replaced = t.icons_on<DfmEquippedItemIcon>("PanelRingR");
    ASSERT_EQ(replaced.size(), 1u);
    // The new ring has another instance id and icon, so its entity must be a new one and not the
    // old one with its data changed.
    EXPECT_NE(replaced, right);
    EXPECT_EQ(t.world().get<DfmEquippedItemIcon>(replaced[0])->instance_id, "new-right");

    t.equipped().items.erase("ring");
    t.frames(2);
    EXPECT_TRUE(t.icons_on<DfmEquippedItemIcon>("PanelRingL").empty());
}

TEST(EquipmentSlots, RightClickTakesOffWhatIsUnderThePointerOnce) {
    EquipApp t;
    t.equipped().items = {{"ring_right", worn("right", "ring_right")}};
    items::CosmeticEquipmentDto wand;
    wand.instance_id = "glow-wand", wand.slot_key = "weapon", wand.icon_path = OTHER_ICON;
    t.cosmetics().items = {{"weapon", wand}};
    t.frames(2);
    const auto ring = t.icons_on<dfm_equip_ui::DfmEquippedItemIcon>("PanelRingR").at(0);
    const auto cosmetic = t.icons_on<dfm_equip_ui::DfmCosmeticItemIcon>("PanelJewel2").at(0);

    // The form covers 20 to 520 in height, so this point lies below it.
    t.move_cursor(glm::vec2(600, 600));  // over nothing
    t.frame();
    t.press(engine::MouseButton::Right);
    t.release(engine::MouseButton::Right);
    EXPECT_TRUE(t.sent().empty());

    t.hover(ring);
    t.press(engine::MouseButton::Right);
    // The request belongs to the press, not to the button being down, so more frames with it held
    // must not send again before the server has answered.
    t.frames(3);  // held down: still one request
    t.release(engine::MouseButton::Right);
    EXPECT_EQ(t.sent(), std::vector<std::string>{"unequipItem:ring_right"});
    // Empties the record so that the next comparison sees the cosmetic's request alone.
    t.clear_recorded<yeln_net_client::SendWorldMessage>();
    t.hover(cosmetic);
    t.press(engine::MouseButton::Right);
    t.release(engine::MouseButton::Right);
    EXPECT_EQ(t.sent(), std::vector<std::string>{"unequipCosmetic:weapon"});
}

TEST(EquipmentSlots, CosmeticTooltipFollowsTheHoveredCosmeticAboveEveryForm) {
    EquipApp t;
    items::CosmeticEquipmentDto wand;
    wand.instance_id = "glow-wand", wand.slot_key = "weapon", wand.icon_path = OTHER_ICON;
    wand.display_name = "Glow Wand", wand.description = "It glows.";
    t.cosmetics().items = {{"weapon", wand}};
    t.frames(2);
    const auto icon = t.icons_on<dfm_equip_ui::DfmCosmeticItemIcon>("PanelJewel2").at(0);
    // Looks the roots up afresh on each call, so the same check covers a tooltip that was built,
    // kept or removed.
    const auto roots = [&] {
        std::vector<engine::Entity> out;
        for (auto [e, r] : engine::query<engine::Entity, const dfm_equip_ui::DfmCosmeticTooltipRoot&>(t.world()))
            out.push_back(e);
        return out;
    };
    t.hover(icon);
    t.frames(2);
    ASSERT_EQ(roots().size(), 1u);
    const engine::Entity root = roots()[0];
    EXPECT_EQ(t.world().get<engine::GlobalZIndex>(root)->value, yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z);
    std::vector<std::string> texts;
    // Searches the captions of the whole world for the two texts. Two hits mean the name and the
    // description are each there once, and a leftover tooltip would raise the count.
    for (const DfmCaption& caption : engine::query<const DfmCaption&>(t.world()))
        if (caption.text == "Glow Wand" || caption.text == "It glows.") texts.push_back(caption.text);
    EXPECT_EQ(texts.size(), 2u);
    t.frames(2);
    // The same entity after two more hovered frames.
    EXPECT_EQ(roots(), std::vector<engine::Entity>{root});  // not rebuilt while hovered
    t.move_cursor(glm::vec2(690, 690));
    t.frames(2);
    EXPECT_TRUE(roots().empty());
}

TEST(AttributePoints, FiveClicksOnThreePointsSendThreeSpendsApartAndALostSessionDropsTheQueue) {
    EquipApp t;
    t.profile().remaining_attribute_points = 3;
    t.frames(2);
    const engine::Entity plus = *t.control("FORMEQUIP.DFM", "Plus1");
    // Five clicks while the clock stands: the first spend leaves at once.
    for (int i = 0; i < 5; ++i) {
        t.queue_quick_click(plus);
        // One frame per click and no time in between. The clock does not reach the 0.08 s
        // interval, so the second and third spends stay queued, and the last two clicks find no
        // point to hold.
        t.frame();
    }
    EXPECT_EQ(t.sent().size(), 1u);
    std::vector<double> times;
    // 40 frames are about 0.67 s, far more than the two waiting spends need, so a surplus spend
    // would have time to show up too.
    for (int frame = 0; frame < 40; ++frame) {
        const std::size_t before = t.sent().size();
        t.frame();
        t.advance_time(1.0 / 60);
        // Catches just the two later spends, as the first was sent before this loop. The time is
        // read after the clock has moved on, but that shifts both entries alike and leaves the gap
        // correct.
        if (t.sent().size() > before) times.push_back(t.time());
    }
    EXPECT_EQ(t.sent(), (std::vector<std::string>{"spendAttribute:str", "spendAttribute:str", "spendAttribute:str"}));
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.08 - 1e-6);

    // The server reports no points left: clicks wait until points are gained.
    t.clear_recorded<yeln_net_client::SendWorldMessage>();
    // The drop from 3 to 0 accounts for the three spends sent, so none of them counts against the
    // points gained later.
    t.profile().remaining_attribute_points = 0;
    t.frame();
    t.queue_quick_click(plus);
    t.frames(10);
    EXPECT_TRUE(t.sent().empty());

    // Points gained: two clicks, the first leaves at once, the second waits
    // its turn; the world session is lost before it comes, and it never leaves.
    t.profile().remaining_attribute_points = 5;
    t.frame();
    for (int i = 0; i < 2; ++i) {
        t.queue_quick_click(plus);
        t.frame();
    }
    // The clock is well past the last send by now, so the first of the two clicks needs no wait.
    // The second is held because the clock stands again.
    EXPECT_EQ(t.sent().size(), 1u);
    t.world().insert_resource(yeln_net_client::NetConnectionState::Disconnected);
    t.frames(2);
    t.world().insert_resource(yeln_net_client::NetConnectionState::InGame);
    // After the reconnect, 20 frames give about 0.33 s, four times the interval. A spend that had
    // survived the lost session would leave within it.
    for (int frame = 0; frame < 20; ++frame) {
        t.frame();
        t.advance_time(1.0 / 60);
    }
    EXPECT_EQ(t.sent().size(), 1u);
    EXPECT_TRUE(t.world().get_resource<dfm_equip_ui::PendingAttributeSpends>()->queue.empty());
}

// A server that refuses a spend answers with a record that keeps the point:
// the window shows the server's figures again and the click after it is
// sent, where it once waited for the point to go. A spend nothing answers
// gives its point back after the time limit.
TEST(AttributePoints, AfterTheServerRefusesASpendTheNextClickIsSentAgain) {
    EquipApp t;
    using yeln_dfm_client::controller::equipment::DfmEquipState;
    using yeln_dfm_client::controller::skill::DfmSkillState;
    // The count of server records lives in this resource, and raising it is how the test plays an
    // answer from the server.
    t.world().insert_resource(DfmSkillState{});
    t.profile().remaining_attribute_points = 1;
    t.frames(2);
    const std::int32_t dexterity = t.profile().dexterity;
    // Reads what the window shows, which can run ahead of the profile: the profile keeps the
    // server's figures while the window already includes spends in flight.
    const auto shown = [&] {
        const auto& equip = *t.world().get_resource<DfmEquipState>();
        return std::pair<std::int64_t, std::int64_t>{equip.dexterity, equip.remaining_points};
    };
    const engine::Entity plus = *t.control("FORMEQUIP.DFM", "Plus2");
    // The 0.1 s step is longer than the 0.08 s interval, so a click that sends nothing was refused
    // for lack of a free point and not for coming too soon.
    const auto click = [&] {
        t.queue_quick_click(plus);
        t.frame();
        t.advance_time(0.1);
        t.frame();
    };
    click();
    EXPECT_EQ(t.sent(), std::vector<std::string>{"spendAttribute:dex"});
    // The window counts the spend before any answer: one more dexterity and no point left,
    // although the profile itself has not changed.
    EXPECT_EQ(shown(), (std::pair<std::int64_t, std::int64_t>(dexterity + 1, 0)));
    click();  // unanswered, the spend holds the one point
    EXPECT_EQ(t.sent().size(), 1u);
    // A new record with the profile left as it was is a refusal: the point is still there and the
    // attribute has not risen.
    ++t.world().get_resource_mut<DfmSkillState>()->records_applied;
    t.frame();
    EXPECT_EQ(shown(), (std::pair<std::int64_t, std::int64_t>(dexterity, 1)));
    click();
    EXPECT_EQ(t.sent(), (std::vector<std::string>{"spendAttribute:dex", "spendAttribute:dex"}));
    click();  // and the second holds it again
    EXPECT_EQ(t.sent().size(), 2u);
    // The second spend left two clicks ago, so 0.2 s have already passed. With the full limit
    // added it is certainly overdue, and its point is free for the third send.
    t.advance_time(dfm_equip_ui::ATTRIBUTE_ANSWER_SECONDS);
    click();
    EXPECT_EQ(t.sent().size(), 3u);
}

TEST(EquipWindow, PagesOutfitsAndLabelsFollowTheState) {
    EquipApp t;
    using yeln_dfm_client::controller::equipment::DfmEquipState;
    auto& state = *t.world().get_resource_mut<DfmEquipState>();
    state.page = 2;
    // Beyond the end of the list on purpose, to see how each outfit control treats an index that
    // has no entry.
    state.outfit_index = 7;  // of the five stand-in outfits
    t.profile().level = 12;
    t.profile().sin_value = -3;
    t.profile().grace = -40;
    t.frames(2);
    const auto shown = [&](std::string_view name) {
        return t.node(*t.control("FORMEQUIP.DFM", name)).display != engine::Display::None;
    };
    EXPECT_FALSE(shown("Body0"));
    EXPECT_FALSE(shown("Body1"));
    EXPECT_TRUE(shown("Body2"));
    // Two bodies carry tag 2, so the page switch has to treat them as a group and not stop at the
    // first match.
    EXPECT_TRUE(shown("Body2b"));
    const auto down = [&](std::string_view name) {
        return t.world().get<yeln_dfm_client::widget::DfmButton>(*t.control("FORMEQUIP.DFM", name))->down;
    };
    EXPECT_FALSE(down("Page0"));
    EXPECT_TRUE(down("Page2"));
    using dfm_equip_ui::PAGE_BUTTON_GREY;
    using dfm_equip_ui::WHITE;
    EXPECT_EQ(t.caption_entity(*t.control("FORMEQUIP.DFM", "ButtonEquip"))->color, PAGE_BUTTON_GREY);
    EXPECT_EQ(t.caption_entity(*t.control("FORMEQUIP.DFM", "ButtonProp"))->color, WHITE);
    EXPECT_EQ(t.caption_of("ButtonEquip"), "Equipment");
    EXPECT_EQ(t.caption_of("LabelLevel"), "Lv. 12");
    // Sin value and grace are signed and show their sign.
    EXPECT_EQ(t.caption_of("SinValue"), "-3");
    EXPECT_EQ(t.caption_of("GraceValue"), "-40");

    // Outfit 7 of 5: the last item is selected and shown; the name panel keeps its text.
    const engine::Entity combo = *t.control("FORMEQUIP.DFM", "EQSuitEditComboBox");
    const auto* box = t.world().get<yeln_dfm_client::widget::DfmComboBox>(combo);
    EXPECT_EQ(box->items.size(), 5u);
    // The selection counts from 0, so index 7 is held at 4, which is "Outfit 5".
    EXPECT_EQ(box->selected, 4u);
    EXPECT_EQ(box->items.back(), "Outfit 5");
    EXPECT_EQ(t.caption_of("EQSuitEditComboBox"), "Outfit 5");
    // The hotkey text uses the index as stored, 7 + 1 = 8, while the combo box holds it to the
    // list.
    EXPECT_TRUE(t.caption_of("EQSuitEditHotkeyPanel").ends_with("8"));
    EXPECT_NE(t.caption_of("EQSuitEditIconPanel"), "Outfit 5");

    // A value label with its own colour keeps it; one without shows the grey of "-".
    EXPECT_EQ(t.caption_entity(*t.control("FORMEQUIP.DFM", "GuildValue"))->color,
              yeln_dfm_client::widget::pack_caption_color(255, 0, 0, 255));
    EXPECT_EQ(t.caption_entity(*t.control("FORMEQUIP.DFM", "LegionValue"))->color, dfm_equip_ui::EMPTY_VALUE_GREY);

    // Nothing that shows the same state is written again.
    t.frame();
    *t.world().get_resource_mut<ChangeCounts>() = {};
    t.frames(3);
    EXPECT_EQ(t.world().get_resource<ChangeCounts>()->equip_state, 0);
    EXPECT_EQ(t.world().get_resource<ChangeCounts>()->combo, 0);
}

// A title button is down while its title is the one worn: none before a
// title is chosen or after it is cancelled, and none in another category.
TEST(EquipWindow, OnlyTheWornTitlesButtonIsDown) {
    EquipApp t;
    t.frames(2);
    const auto down = [&](int i) {
        return t.world()
            .get<yeln_dfm_client::widget::DfmButton>(*t.control("FORMEQUIP.DFM", "ButtonTitlePage" + std::to_string(i)))
            ->down;
    };
    const auto downs = [&] { return std::vector<bool>{down(0), down(1), down(2)}; };
    using yeln_dfm_client::controller::equipment::DfmEquipState;
    // Applies one change to the window state and runs two frames, so the button check after it
    // sees the result. The state carries over from step to step, and each step names just the
    // fields it alters.
    const auto set = [&](auto change) {
        change(*t.world().get_resource_mut<DfmEquipState>());
        t.frames(2);
    };
    EXPECT_EQ(t.caption_of("ButtonTitlePage0"), "Realm Hero");
    // The selected title has not been set yet. The first button must stay up because no title is
    // worn, whatever index the state starts with.
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, false})) << "no title worn yet";
    set([](DfmEquipState& s) {
        s.selected_title = 1;
        s.title = "Realm Defender";
    });
    EXPECT_EQ(downs(), (std::vector<bool>{false, true, false}));
    set([](DfmEquipState& s) {
        s.title_category = 1;
        // Index 0 would point at the first button of this category, but the title worn is still
        // "Realm Defender" from the other one, so the index alone must not press it.
        s.selected_title = 0;
    });
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, false})) << "the worn title is in another category";
    set([](DfmEquipState& s) {
        s.title_category = 0;
        // The selected title is still 0 and the category is the first again. The empty title text
        // is now the one thing that keeps the first button up.
        s.title.clear();
    });
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, false})) << "the title was cancelled";
}

TEST(ItemTooltip, HoveringTwiceRebuildsNothingAndAQuantityChangeDoes) {
    EquipApp t;
    t.toggle("FORMBACKPACK.DFM");
    DfmBackpackItem potion;
    potion.instance_id = "potion";
    potion.display_name = "Red Potion";
    potion.description = "Heals.";
    potion.icon_path = ICON;
    potion.item_kind = "consumable";
    potion.quantity = 3;
    t.world().get_resource_mut<DfmBackpackState>()->items[0] = potion;
    t.frames(2);
    // The tooltip's form exists from the start and is shown or hidden through its display, so this
    // root stays the same entity for the whole test.
    const auto root = *t.world().get_resource<yeln_dfm_client::form::lifecycle::DfmFormRegistry>()->get_instance(
        "FORMTOOLTIP.DFM");
    EXPECT_EQ(t.node(root).display, engine::Display::None);
    const engine::Entity slot = *t.control("FORMBACKPACK.DFM", 102, 0);
    const engine::Entity icon = [&] {
        // The slot can have other children, so the icon is picked by its component. Without one
        // the lambda gives a default entity.
        for (const engine::Entity c : *t.world().get<engine::Children>(slot))
            if (t.world().get<dfm_backpack_ui::DfmBackpackItemIcon>(c)) return c;
        return engine::Entity{};
    }();
    t.hover(icon);
    t.frames(2);
    ASSERT_NE(t.node(root).display, engine::Display::None);
    EXPECT_EQ(t.node(root).width, engine::px(312));
    // The smallest size a tooltip takes, for an item that is not equipment and has few lines.
    EXPECT_EQ(t.node(root).height, engine::px(76));
    const auto line_entities = [&] {
        std::vector<engine::Entity> out;
        for (auto [e, caption] : engine::query<engine::Entity, const DfmCaption&>(t.world()))
            if (caption.text == "Red Potion" || caption.text == "Heals.") out.push_back(e);
        return out;
    };
    const auto lines = line_entities();
    EXPECT_EQ(lines.size(), 2u);
    t.frames(3);
    // Equal ids mean that the lines were kept through three hovered frames.
    EXPECT_EQ(line_entities(), lines);
    EXPECT_FALSE(t.world().get_resource<dfm_backpack_ui::EquipmentTooltipPreviewState>()->request);

    // Neither the name nor the description changes with the quantity, so the new ids below can
    // come just from a rebuild and not from different texts.
    t.world().get_resource_mut<DfmBackpackState>()->items[0].quantity = 2;
    t.frames(3);
    const auto rebuilt = line_entities();
    EXPECT_EQ(rebuilt.size(), 2u);
    EXPECT_NE(rebuilt, lines);

    // Left of the equipment form, which starts at 20, and below its end.
    t.move_cursor(glm::vec2(10, 690));
    t.frames(2);
    EXPECT_EQ(t.node(root).display, engine::Display::None);
}

TEST(ItemTooltip, ItemsWithoutIconsStillShowTheirTooltips) {
    EquipApp t;
    t.toggle("FORMBACKPACK.DFM");
    DfmBackpackItem relic;
    relic.instance_id = "relic";
    relic.display_name = "Odd Relic";
    // No file with this name was added to the app, so the picture cannot load. The slot still
    // needs an icon entity, as that is what the pointer hovers over.
    relic.icon_path = "ICONS\\ITEM\\NOT_THERE.DDS";
    relic.item_kind = "consumable";
    relic.quantity = 1;
    t.world().get_resource_mut<DfmBackpackState>()->items[0] = relic;
    t.equipped().items = {{"armor", worn("vest", "armor", "ICONS\\ITEM\\NOR_THIS.DDS")}};
    t.frames(2);
    const auto root = *t.world().get_resource<yeln_dfm_client::form::lifecycle::DfmFormRegistry>()->get_instance(
        "FORMTOOLTIP.DFM");
    // True when a caption with this text exists and the tooltip's root is displayed. Both are
    // needed, since a caption alone could belong to a hidden tooltip.
    const auto shows = [&](std::string_view text) {
        for (auto [e, caption] : engine::query<engine::Entity, const DfmCaption&>(t.world()))
            if (caption.text == text) return t.node(root).display != engine::Display::None;
        return false;
    };
    ASSERT_EQ(t.icons_on<dfm_equip_ui::DfmEquippedItemIcon>("PanelArmor").size(), 1u) << "the worn item keeps its panel";
    t.hover(t.icons_on<dfm_equip_ui::DfmEquippedItemIcon>("PanelArmor").at(0));
    t.frames(2);
    EXPECT_TRUE(shows("Worn vest"));

    const engine::Entity slot = *t.control("FORMBACKPACK.DFM", 102, 0);
    std::optional<engine::Entity> icon;
    for (const engine::Entity c : *t.world().get<engine::Children>(slot))
        if (t.world().get<dfm_backpack_ui::DfmBackpackItemIcon>(c)) icon = c;
    ASSERT_TRUE(icon) << "the backpack item keeps its slot";
    t.hover(*icon);
    t.frames(2);
    EXPECT_TRUE(shows("Odd Relic"));
}

TEST(ItemTooltip, AWornItemWinsAndAsksForItsPreview) {
    EquipApp t;
    auto vest = worn("vest", "armor");
    // Replaces the helper's "Ring", which would ask for no preview. The stems set next are the
    // ones the request must carry over unchanged.
    vest.equipment.equipment_type = "Light Plate Armor";
    vest.equipment_stem = "M_BODY12001";
    vest.equipment_texture_stem = "M_BODY1200101";
    t.equipped().items = {{"armor", vest}};
    t.frames(2);
    const auto icon = t.icons_on<dfm_equip_ui::DfmEquippedItemIcon>("PanelArmor").at(0);
    t.hover(icon);
    t.frames(2);
    const auto& preview = *t.world().get_resource<dfm_backpack_ui::EquipmentTooltipPreviewState>();
    ASSERT_TRUE(preview.request);
    EXPECT_EQ(preview.request->identity, "vest");
    EXPECT_EQ(preview.request->model_stem, "M_BODY12001");
    // The lines stand left of the picture frame, never under it.
    const auto* text = t.world().get<engine::Node>(*t.control("FORMTOOLTIP.DFM", "Text"));
    const auto* frame = t.world().get<engine::Node>(*t.control("FORMTOOLTIP.DFM", "Picture"));
    ASSERT_TRUE(text && frame);
    EXPECT_EQ(frame->display, engine::Display::Flex);
    // The form's own text panel would reach to 298 and run under the picture. Its right edge must
    // now end at least 6 before the frame.
    EXPECT_LE(text->left.value + text->width.value, frame->left.value - 6.0f)
        << "text " << text->left.value << "+" << text->width.value << ", picture at " << frame->left.value;
    // The background's skin (its first child with an image) is remade at the
    // tooltip's size, the picture frame's at the frame's.
    const auto skin_size = [&](std::string_view control) -> std::pair<std::uint32_t, std::uint32_t> {
        // Takes the first child that has an image and reads the size of the pixels behind it, not
        // of the node. An image that is missing from the assets reads as 0 by 0 and fails the
        // comparison.
        for (const engine::Entity c : *t.world().get<engine::Children>(*t.control("FORMTOOLTIP.DFM", control)))
            if (const auto* image = t.world().get<engine::ImageNode>(c)) {
                const auto* pixels =
                    t.world().get_resource<engine::Assets<engine::Image>>()->get(image->image.id());
                return pixels ? std::pair{pixels->width, pixels->height} : std::pair{0u, 0u};
            }
        return {0, 0};
    };
    // The source is 64 by 64, so this size can come just from a new picture made for the tooltip:
    // 420 wide for equipment and 300 high because it has a picture.
    EXPECT_EQ(skin_size("Back"), (std::pair<std::uint32_t, std::uint32_t>{420, 300}));
    EXPECT_EQ(skin_size("Picture"), (std::pair<std::uint32_t, std::uint32_t>{118, 190}));
    *t.world().get_resource_mut<ChangeCounts>() = {};
    t.frames(3);
    // While the same item stays hovered the request is not written again, so systems that watch
    // this state for changes are not woken each frame.
    EXPECT_EQ(t.world().get_resource<ChangeCounts>()->preview, 0);
    t.move_cursor(glm::vec2(10, 690));
    t.frames(2);
    // Leaving the icon has to withdraw the request as well as hide the window.
    EXPECT_FALSE(t.world().get_resource<dfm_backpack_ui::EquipmentTooltipPreviewState>()->request);
}
