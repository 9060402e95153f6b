// The backpack pages in a headless app with stand-in forms: icons follow the
// items, scripted drags and clicks become world messages, and the delete
// prompt shares the message box properly.

#include <gtest/gtest.h>

#include <fstream>

#include "backpack_fixture.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/widget/caption.hpp"

using namespace backpack_fixture;
using yeln_client::dfm_backpack_ui::DfmBackpackItemIcon;
using yeln_dfm_client::widget::DfmCaption;
namespace c2s = yeln_protocol::client_to_server;

namespace {

// Looks at direct children only and returns the first caption found. An empty result can mean no
// children, no caption or an empty one, so it proves that no text shows and nothing more.
std::string caption_under(engine::World& world, engine::Entity node) {
    if (const auto* children = world.get<engine::Children>(node))
        for (const engine::Entity c : *children)
            if (const auto* caption = world.get<DfmCaption>(c)) return caption->text;
    return "";
}

}  // namespace

TEST(BackpackScreen, IconsFollowTheItemsOfTheSlots) {
    BackpackApp app;
    // Slot 45 has no control on the small main page, whose tags are 0 to 7, 251 and 252. Its item
    // must simply not be drawn, without disturbing the others.
    app.backpack().items = {{0, item("potion", "Potion")}, {251, item("bag", "Bag", 1, "additional_backpack")},
                            {45, item("elsewhere", "Not on a page")}};
    app.open("FORMBACKPACK.DFM");
    app.frames(1);
    const auto potion = app.icon_on(app.slot_control(0));
    ASSERT_TRUE(potion);
    EXPECT_EQ(*app.world().get<DfmBackpackItemIcon>(*potion), (DfmBackpackItemIcon{"potion", "consumable", 0, 1}));
    EXPECT_EQ(caption_under(app.world(), *potion), "") << "a single item has no label";
    // A regular slot insets its icon by 5 and a bag slot by 3, so the two kinds of slot are told
    // apart in the layout as well.
    EXPECT_EQ(app.world().get<engine::Node>(*potion)->left, engine::px(5));
    const auto bag = app.icon_on(app.slot_control(251));
    ASSERT_TRUE(bag);
    EXPECT_EQ(app.world().get<engine::Node>(*bag)->left, engine::px(3));
    EXPECT_EQ(app.world().get<DfmBackpackItemIcon>(*bag)->slot_index, 251u);

    // A quantity change replaces the icon as a whole, with its label, in one frame.
    app.backpack().items[0].quantity = 2;
    app.frames(1);
    // The icon has to be looked up anew, since the entity found before the change is gone.
    const auto again = app.icon_on(app.slot_control(0));
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *potion);
    EXPECT_FALSE(app.world().is_alive(*potion));
    EXPECT_EQ(caption_under(app.world(), *again), "2");

    // Nothing changes while the items stay; an emptied slot loses its icon.
    app.frames(2);
    // Comparing entities, not contents, shows that the icon was left alone and not rebuilt alike
    // in each frame.
    EXPECT_EQ(app.icon_on(app.slot_control(0)), again);
    app.backpack().items.erase(0);
    app.frames(1);
    EXPECT_FALSE(app.icon_on(app.slot_control(0)));
}

TEST(BackpackScreen, NoIconsBeforeTheLanguageDataAndMissingIconsWaitForThem) {
    BackpackApp app;
    // The constructor has just filled in the language data, so it is emptied again before the page
    // first opens.
    app.world().get_resource_mut<yeln_dfm_client::form::DfmSharedResources>()->bundle.sections.clear();
    app.backpack().items = {{0, item("potion", "Potion")}};
    auto missing = item("ghost", "Ghost");
    missing.icon_path = "ICONS\\ITEM\\MISSING.DDS";
    app.backpack().items[1] = missing;
    // A server's icon path names a key of the game archives, never a file of the disk.
    const auto loose = app.world().get_resource<yeln_client::scene_state::DurizIrirCatalog>()->game_dir / "loose.dds";
    {
        const auto bytes = yeln_fixture::RgbaCanvas(40, 40, {1, 2, 3, 255}).dds();
        // The stream is a temporary, so the file is written out and closed by the end of this
        // statement, before the page can look for it.
        std::ofstream(loose, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto on_disk = item("disk", "On disk");
    on_disk.icon_path = loose.string();
    app.backpack().items[2] = on_disk;
    app.open("FORMBACKPACK.DFM");
    app.frames(1);
    // Even the item whose picture exists must wait here, which shows that the language data alone
    // holds the icons back.
    EXPECT_FALSE(app.icon_on(app.slot_control(0)));
    // The backpack has no use for this section; that the bundle is no longer empty is enough to
    // start the drawing.
    app.world().get_resource_mut<yeln_dfm_client::form::DfmSharedResources>()->bundle.sections["X"][1] = "x";
    app.frames(1);
    const auto found = app.icon_on(app.slot_control(0));
    ASSERT_TRUE(found);
    EXPECT_FALSE(app.world().get<DfmBackpackItemIcon>(*found)->stand_in);
    // An icon the archives lack, or a file of the disk, is no icon: the item keeps its slot with a stand-in.
    for (const std::uint32_t tag : {1u, 2u}) {
        const auto stand_in = app.icon_on(app.slot_control(tag));
        ASSERT_TRUE(stand_in) << tag;
        EXPECT_TRUE(app.world().get<DfmBackpackItemIcon>(*stand_in)->stand_in) << tag;
    }
    EXPECT_EQ(caption_under(app.world(), *app.icon_on(app.slot_control(1))), "G") << "its name's first letter";
    EXPECT_EQ(caption_under(app.world(), *app.icon_on(app.slot_control(2))), "O");
}

TEST(BackpackScreen, AStandInGivesWayWhenTheIconTurnsUp) {
    BackpackApp app;
    auto late = item("late", "late comer");
    late.icon_path = "ICONS\\ITEM\\LATE.DDS";
    app.backpack().items = {{0, late}};
    app.open("FORMBACKPACK.DFM");
    app.frames(1);
    const auto stand_in = app.icon_on(app.slot_control(0));
    ASSERT_TRUE(stand_in);
    ASSERT_TRUE(app.world().get<DfmBackpackItemIcon>(*stand_in)->stand_in);
    app.frames(3);
    EXPECT_EQ(app.icon_on(app.slot_control(0)), stand_in) << "while the icon stays missing the stand-in is kept";

    // The id, slot and quantity stay the same; what changes is that the path now leads to a
    // registered picture.
    app.backpack().items[0].icon_path = ICON;
    app.frames(300);  // past the longest pause between tries
    const auto real = app.icon_on(app.slot_control(0));
    ASSERT_TRUE(real);
    EXPECT_FALSE(app.world().get<DfmBackpackItemIcon>(*real)->stand_in);
    EXPECT_EQ(caption_under(app.world(), *real), "");
}

TEST(BackpackScreen, ExtraPagesNumberTheirSlotsFromForty) {
    BackpackApp app;
    // Both items could claim tag 0 if the page's offset were ignored. Slot 40 must win here, as 40
    // + 0, while slot 0 belongs to the main page.
    app.backpack().items = {{40, item("forty", "Forty")}, {0, item("zero", "Zero")}};
    app.open("FORMBACKPACKEX.DFM");
    app.frames(1);
    const auto icon = app.icon_on(app.slot_control(0, "FORMBACKPACKEX.DFM"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(app.world().get<DfmBackpackItemIcon>(*icon)->instance_id, "forty");
    EXPECT_FALSE(app.icon_on(app.slot_control(40, "FORMBACKPACKEX.DFM"))) << "tag 40 is no slot of an extra page";
}

// The backpack's key toggles the main page; the extra page it opened goes
// with it, and opening the main page again does not bring it back.
TEST(BackpackScreen, ClosingTheMainPageClosesTheExtraPage) {
    BackpackApp app;
    // A form counts as shown when it has a root and that root is displayed. Both are tested
    // because a closed form may keep its hidden root.
    const auto shown = [&](std::string_view form) {
        const auto root = app.instance(form);
        return root && app.node(*root).display != engine::Display::None;
    };
    app.open("FORMBACKPACK.DFM");
    app.open("FORMBACKPACKEX.DFM");
    ASSERT_TRUE(shown("FORMBACKPACK.DFM") && shown("FORMBACKPACKEX.DFM"));
    app.toggle("FORMBACKPACK.DFM");
    // The close is a request the form runtime answers a few frames on.
    app.frames(5);
    EXPECT_FALSE(shown("FORMBACKPACK.DFM"));
    EXPECT_FALSE(shown("FORMBACKPACKEX.DFM")) << "the extra page closes with the main page";
    app.open("FORMBACKPACK.DFM");
    app.frames(1);
    EXPECT_TRUE(shown("FORMBACKPACK.DFM"));
    EXPECT_FALSE(shown("FORMBACKPACKEX.DFM"));
    // A second close for a page already closed would raise this count to three. Opening the main
    // page again adds none.
    EXPECT_EQ(app.events().closed.size(), 2u) << "each page closed once";
}

TEST(BackpackScreen, AutoSellLabelIsLeftAsDrawnWithoutItsText) {
    BackpackApp app;
    app.open("FORMBACKPACK.DFM");
    app.frames(1);
    const auto arrange = *app.control("FORMBACKPACK.DFM", "BtnItemArrange");
    EXPECT_EQ(caption_under(app.world(), arrange), "Arrange");
    const auto label = *app.control("FORMBACKPACK.DFM", "LabelAutoSell");
    const auto before = caption_under(app.world(), label);
    // The text arrives while the page is already open, so the label has to pick it up without
    // being opened again.
    app.world().get_resource_mut<yeln_dfm_client::form::DfmSharedResources>()->bundle.sections["FORMAUTOSELLITEM"][300] =
        "Auto sell";
    app.frames(1);
    EXPECT_EQ(caption_under(app.world(), label), "Auto sell");
    EXPECT_NE(before, "Auto sell");
}

// A new app is built for each test, with one item for each way a drop can go: a stack without
// equipment data, gear for one panel, gear for two panels, and a bag that cannot be dragged.
struct BackpackDrags : ::testing::Test {
    BackpackApp app;
    void SetUp() override {
        app.backpack().items = {{0, item("potion", "Red Potion", 3)},
                                {1, gear("bow", "Long Bow")},
                                {2, gear("guard", "Iron Knee Guard")},
                                {251, item("bag", "Bag", 1, "additional_backpack")}};
        // The backpack is opened last. The two windows do not overlap where the fixture places
        // them, so the order matters only once a test moves one over the other.
        app.open("FORMEQUIP.DFM");
        app.open("FORMBACKPACK.DFM");
        app.frames(1);
    }
    // The form must be open, since the control is dereferenced without a check.
    glm::vec2 at(std::string_view form, std::string_view control) { return app.centre_of(*app.control(form, control)); }
    // A point of the window under no form.
    glm::vec2 outside() { return {1200, 700}; }
};

TEST_F(BackpackDrags, DropsMoveEquipOrAskAccordingToWhereTheyLand) {
    struct Case {
        const char* name;
        std::uint32_t from_slot;
        // The target is a function and not a point, because positions are worked out when the case
        // runs, from the layout of that moment.
        std::function<glm::vec2(BackpackDrags&)> to;
        // The expected message tags in sending order; an empty list means that the drop must send
        // nothing at all.
        std::vector<std::string> tags;
        // Whether the drop leaves a delete waiting for an answer. In this table only the world
        // does, so a refused drop on a panel, a bag slot or the page must not count as throwing
        // the item away.
        bool prompts;
    } cases[] = {
        {"another slot", 0, [](BackpackDrags& t) { return t.app.centre_of(t.app.slot_control(5)); },
         {"moveInventoryItem"}, false},
        {"its own slot", 0, [](BackpackDrags& t) { return t.app.centre_of(t.app.slot_control(0)) + glm::vec2(8); },
         {}, false},
        {"a bag slot", 0, [](BackpackDrags& t) { return t.app.centre_of(t.app.slot_control(252)); }, {}, false},
        {"the page's body", 0,
         [](BackpackDrags& t) { return t.app.centre_of(*t.app.control("FORMBACKPACK.DFM", "LabelAutoSell")); }, {},
         false},
        {"a fitting panel", 1, [](BackpackDrags& t) { return t.at("FORMEQUIP.DFM", "PanelHandR"); }, {"equipItem"},
         false},
        {"an unfitting panel", 1, [](BackpackDrags& t) { return t.at("FORMEQUIP.DFM", "PanelArmor"); }, {}, false},
        {"either knee", 2, [](BackpackDrags& t) { return t.at("FORMEQUIP.DFM", "PanelKneeR"); }, {"equipItem"},
         false},
        {"a potion on a panel", 0, [](BackpackDrags& t) { return t.at("FORMEQUIP.DFM", "PanelHandR"); }, {}, false},
        {"the world", 0, [](BackpackDrags& t) { return t.outside(); }, {}, true},
    };
    for (const auto& c : cases) {
        app.clear_recorded<yeln_net_client::SendWorldMessage>();
        // The drop into the world leaves a pending delete behind, so the state is reset before
        // each case. The items need no reset: nothing answers the messages, so they stay where
        // SetUp put them. The drop on its own slot moves the cursor by 8, well within the 25 from
        // centre to edge.
        app.drag_state() = {};
        app.drag_item(app.slot_control(c.from_slot), c.to(*this));
        EXPECT_EQ(app.sent_tags(), c.tags) << c.name;
        EXPECT_EQ(app.drag_state().pending_delete.has_value(), c.prompts) << c.name;
        // However the drop ends, accepted, refused or asked about, the drag must be over and its
        // preview gone.
        EXPECT_FALSE(app.drag_state().dragging) << c.name;
        EXPECT_FALSE(app.drag_state().preview) << c.name;
    }
}

// The window drawn on top takes the pointer where it lies over the page: a
// press on the equipment window where an item lies beneath picks nothing up,
// and an item dropped on the extra page's body where a slot of the main page
// lies beneath stays where it was.
TEST_F(BackpackDrags, TheWindowOnTopTakesThePressAndTheDrop) {
    // Slot 6 is a good target because its centre is covered by both windows that are moved below:
    // it lies at x 20 + 10 + 300 + 25 = 355 and y 55.
    app.backpack().items[6] = item("draught", "Healing Draught");
    app.backpack().items[40] = item("spare", "Spare Potion");
    const auto place = [&](std::string_view form, float left, float top) {
        auto node = app.world().get_mut<engine::Node>(*app.instance(form));
        node.write().left = engine::px(left);
        node.write().top = engine::px(top);
        // The frames let the layout follow the new position, as the drags below take their points
        // from it.
        app.frames(2);
    };
    // The window now spans x 220 to 520 and so covers slot 6, while the main page ends at 440.
    // That leaves a strip at its right where a click cannot touch the page.
    place("FORMEQUIP.DFM", 220, 20);
    app.click_at({500, 200});  // on the equipment window alone: it comes to the front
    app.frames(2);
    app.drag_item(app.slot_control(6), outside());
    EXPECT_TRUE(app.sent_tags().empty());
    EXPECT_FALSE(app.drag_state().pending_delete) << "the draught under the window was dragged out";

    app.open("FORMBACKPACKEX.DFM");
    // The extra page now spans x 200 to 620, and its two slots end at 310. The centre of slot 6,
    // at 355, is therefore on its body and on none of its slots.
    place("FORMBACKPACKEX.DFM", 200, 20);
    const glm::vec2 body = app.centre_of(app.slot_control(6));
    app.clear_recorded<yeln_net_client::SendWorldMessage>();
    app.drag_item(app.slot_control(0, "FORMBACKPACKEX.DFM"), body);
    EXPECT_TRUE(app.sent_tags().empty()) << "moved into the slot under the extra page";
    // The body of a form is not the world either, so the refused drop must not turn into a
    // question about deleting.
    EXPECT_FALSE(app.drag_state().pending_delete);
}

TEST_F(BackpackDrags, AMoveNamesTheItemAndTheTargetAndThePreviewFollowsOnTop) {
    // The drag is scripted step by step here, because the helper releases before a test could look
    // at the preview.
    const glm::vec2 start = app.centre_of(app.slot_control(0));
    app.move_cursor(start);
    app.frame();
    app.press();
    app.move_cursor(start + glm::vec2(30, 40));
    app.frames(2);
    const auto preview = app.drag_state().preview;
    ASSERT_TRUE(preview);
    const auto* node = app.world().get<engine::Node>(*preview);
    // The preview is centred on the cursor: its left edge is the cursor's x less 20, half of the
    // 40 pixels of the icon.
    EXPECT_EQ(node->left, engine::px(start.x + 30 - 20));
    EXPECT_EQ(node->top, engine::px(start.y + 40 - 20));
    EXPECT_EQ(app.world().get<engine::GlobalZIndex>(*preview)->value,
              yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z);
    // Over a slot, the slot is highlighted.
    app.move_cursor(app.centre_of(app.slot_control(6)));
    app.frames(2);
    using Highlight = yeln_client::dfm_backpack_ui::DfmBackpackDragSlotHighlight;
    // The extra parentheses keep the macro from taking the comma between the template arguments as
    // its own.
    EXPECT_FALSE((engine::query<engine::Entity, engine::With<Highlight>>(app.world()).is_empty()));
    app.release();
    app.frames(1);
    const auto& sent = app.recorded<yeln_net_client::SendWorldMessage>();
    ASSERT_EQ(sent.size(), 1u);
    // std::get throws if the message is of another type, so a wrong message fails here and not
    // through odd field values.
    const auto& move = std::get<c2s::MoveInventoryItem>(sent[0].message.payload);
    EXPECT_EQ(move.instance_id, "potion");
    EXPECT_EQ(move.target_slot_index, 6u);
    // The preview is an entity of its own, so ending the drag has to despawn it; otherwise it
    // would stay on the screen above the forms.
    EXPECT_FALSE(app.world().is_alive(*preview));
}

TEST_F(BackpackDrags, ReleasingOutsideTheWindowCancelsSilently) {
    const glm::vec2 start = app.centre_of(app.slot_control(0));
    app.move_cursor(start);
    app.frame();
    app.press();
    // No position at all is not the same as a point over the world. A release then has no target,
    // so it must neither send a move nor ask about deleting.
    app.move_cursor(std::nullopt);
    app.frame();
    app.release();
    app.frames(2);
    EXPECT_TRUE(app.sent_tags().empty());
    EXPECT_FALSE(app.drag_state().pending_delete);
}

TEST_F(BackpackDrags, BagsAreNotDraggedAndRightClicksUseOrOpenPages) {
    // Slot 6 is empty and would accept the potion, so it is the bag, not the target, that stops
    // this drag.
    app.drag_item(app.slot_control(251), app.centre_of(app.slot_control(6)));
    EXPECT_TRUE(app.sent_tags().empty()) << "a bag starts no drag";

    app.move_cursor(app.centre_of(app.slot_control(251)));
    app.frame();
    app.click_here(engine::MouseButton::Right);
    app.frames(2);
    // Opening a page is a matter for the client alone, so the server hears nothing of it.
    EXPECT_TRUE(app.sent_tags().empty());
    ASSERT_TRUE(app.instance("FORMBACKPACKEX.DFM")) << "the bag in the first bag slot opens the first extra page";

    app.move_cursor(app.centre_of(app.slot_control(0)));
    app.frame();
    app.click_here(engine::MouseButton::Right);
    const auto& sent = app.recorded<yeln_net_client::SendWorldMessage>();
    // The count covers the whole test, so this also confirms that neither the bag's drag nor its
    // click has sent anything late.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<c2s::UseInventoryItem>(sent[0].message.payload).instance_id, "potion");
}

// Items the archives hold no icons for do all that items with icons do.
TEST(BackpackScreen, ItemsWithoutIconsAreUsedMovedEquippedAndDropped) {
    BackpackApp app;
    app.backpack().items = {{0, item("potion", "Red Potion", 3)}, {1, gear("bow", "Long Bow")}};
    for (auto& [slot, held] : app.backpack().items) held.icon_path = "ICONS\\ITEM\\UNKNOWN.DDS";
    app.open("FORMEQUIP.DFM");
    app.open("FORMBACKPACK.DFM");
    app.frames(1);

    app.move_cursor(app.centre_of(app.slot_control(0)));
    app.frame();
    app.click_here(engine::MouseButton::Right);
    app.frames(1);
    app.drag_item(app.slot_control(0), app.centre_of(app.slot_control(5)));
    app.drag_item(app.slot_control(1), app.centre_of(*app.control("FORMEQUIP.DFM", "PanelHandR")));
    // One message for each of the three actions, in order. The move does not empty slot 0, since
    // no server confirms it, and the drop below can start from there again.
    EXPECT_EQ(app.sent_tags(), (std::vector<std::string>{"useInventoryItem", "moveInventoryItem", "equipItem"}));

    app.drag_item(app.slot_control(0), glm::vec2(1200, 700));
    EXPECT_TRUE(app.drag_state().pending_delete) << "dropped in the world, it is offered for deletion";
}

struct DeletePrompt : BackpackDrags {
    // The box must have been opened once. A hidden box can still be asked for its controls, which
    // the last test relies on.
    engine::Entity box_control(std::string_view name) { return *app.control("FORMMESSAGEBOX.DFM", name); }
    // The extra frames give the prompt time to open the box and write its question after the drop
    // has been noticed.
    void drop_outside() {
        app.drag_item(app.slot_control(0), outside());
        app.frames(3);
    }
    // Picks the deletes out of whatever was sent and keeps counting over the whole test, so a
    // later answer that deletes nothing leaves the size as it was.
    std::vector<std::string> deletes() {
        std::vector<std::string> ids;
        for (const auto& m : app.recorded<yeln_net_client::SendWorldMessage>())
            if (const auto* d = std::get_if<c2s::DeleteInventoryItem>(&m.message.payload)) ids.push_back(d->instance_id);
        return ids;
    }
    bool box_shown() {
        const auto root = app.instance("FORMMESSAGEBOX.DFM");
        return root && app.node(*root).display != engine::Display::None;
    }
};

TEST_F(DeletePrompt, YesDeletesOnceNoAndEscapeDeleteNothing) {
    drop_outside();
    ASSERT_TRUE(box_shown());
    EXPECT_EQ(caption_under(app.world(), box_control("Info1")), "Delete Red Potion forever?");
    app.click(box_control("button1"));
    app.frames(3);
    EXPECT_EQ(deletes(), std::vector<std::string>{"potion"});
    EXPECT_FALSE(box_shown());
    // The owner must be cleared along with the box, or the next prompt, from here or from another
    // window, would wait for good.
    EXPECT_FALSE(app.dialog().message_box_owner) << "the box is free again";
    app.frames(3);
    // A "yes" that is still stored in a later frame would delete a second time, so the count is
    // checked again after a pause.
    EXPECT_EQ(deletes().size(), 1u);

    // The potion is still in slot 0, because no server has carried out the delete, and it can be
    // thrown out again.
    drop_outside();
    ASSERT_TRUE(box_shown());
    app.click(box_control("button2"));
    app.frames(3);
    EXPECT_EQ(deletes().size(), 1u);
    EXPECT_FALSE(box_shown());

    drop_outside();
    ASSERT_TRUE(box_shown());
    app.tap(engine::KeyCode::Escape);
    app.frames(3);
    EXPECT_FALSE(box_shown());
    EXPECT_EQ(deletes().size(), 1u) << "a box closed without an answer means no";
    // Escape gives no answer through a button, so the prompt has to notice the closed box itself,
    // forget the item and free the box.
    EXPECT_FALSE(app.drag_state().pending_delete);
    EXPECT_FALSE(app.dialog().message_box_owner);
}

TEST_F(DeletePrompt, AnotherOwnersQuestionIsNeitherRewrittenNorAnswered) {
    // Claiming only records who owns the box in the dialog state; the test opens the form itself,
    // as the other owner would.
    yeln_dfm_client::controller::dialog::claim_message_box(app.dialog(), "guild");
    app.open("FORMMESSAGEBOX.DFM");
    drop_outside();
    // The drop may not touch a caption that belongs to the other question, or the player would
    // answer something other than what is asked.
    EXPECT_NE(caption_under(app.world(), box_control("Info1")), "Delete Red Potion forever?");
    app.click(box_control("button1"));
    app.frames(3);
    EXPECT_TRUE(deletes().empty()) << "the yes was the guild's";
    EXPECT_EQ(app.dialog().message_box_owner, "guild");
    EXPECT_TRUE(app.drag_state().pending_delete) << "the delete waits for the box";

    // Once the box is free the prompt opens with its own question.
    yeln_dfm_client::controller::dialog::release_message_box(app.dialog(), "guild");
    // The waiting delete must claim the freed box and open it without another drop from the
    // player.
    app.frames(4);
    ASSERT_TRUE(box_shown());
    EXPECT_EQ(caption_under(app.world(), box_control("Info1")), "Delete Red Potion forever?");
    // The click above was made while the guild owned the box. If it counted now, the potion would
    // be deleted before its question was ever answered.
    EXPECT_TRUE(deletes().empty()) << "an old answer is not taken for a new one";
}

TEST_F(DeletePrompt, APendingDeleteEndsWithTheWorldSession) {
    drop_outside();
    ASSERT_TRUE(box_shown());
    // The message is written by hand, because the fixture runs no connection that could end.
    app.world().get_resource_mut<engine::Messages<yeln_net_client::WorldDisconnected>>()->write({});
    app.frames(3);
    EXPECT_FALSE(app.drag_state().pending_delete);
    EXPECT_FALSE(app.dialog().message_box_owner);
    EXPECT_FALSE(box_shown());
    // The click goes to where the button was. With the item forgotten and the box hidden, it must
    // not bring the old delete back.
    app.click(box_control("button1"));
    app.frames(2);
    EXPECT_TRUE(deletes().empty());
}
