// The blueprint shop in a headless app: the tabs and buttons it captions,
// the slots filled by tag for the selected tab, a press that buys once, and
// the tooltip beside the hovered icon, kept inside the window.

#include <gtest/gtest.h>

#include <yeln_fixture/sce.hpp>

#include "../forms/screen_test_kit.hpp"
#include "../support/entities_with.hpp"
#include "msn_fixture.hpp"
#include "social/dfm_legion_blueprint_ui.hpp"
#include "yeln_protocol/client_message.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_legion_blueprint_ui;
namespace c2s = yeln_protocol::client_to_server;
using test_support::entities_with;
using yeln_dfm_client::widget::DfmButton;
using yeln_dfm_client::widget::DfmCaption;

namespace {

// Runs the blueprint shop plugin on a small hand-built form in a headless app and compares what it
// shows and sends. An offer of five blueprints is put into the shop state, and opening the form
// lets the plugin caption the controls and fill the slots. The tests then click, press or hover
// and run a few frames before they look at the entities. Controls are told apart by id, 200 for
// tabs, 201 for buttons and 102 for slots, and by tag within an id.
msn_fixture::DfmObject shop_form() {
    using msn_fixture::box;
    using msn_fixture::with_ids;
    msn_fixture::DfmObject f("FormShop", "TFORM");
    f.num("Width", 400).num("Height", 300);
    for (int tag : {0, 1, 2, 3, 9})
        f.child(with_ids(box("Tab" + std::to_string(tag), "GUIBUTTON", 10 + 70 * (tag % 5), 30, 64, 20), 200, tag));
    // Buttons by tag; a repeated tag and one above 3 are hidden.
    f.child(with_ids(box("BtnRepair", "GUIBUTTON", 10, 260, 60, 20), 201, 0))
        .child(with_ids(box("BtnRepairAll", "GUIBUTTON", 80, 260, 60, 20), 201, 1))
        .child(with_ids(box("BtnAgain", "GUIBUTTON", 150, 260, 60, 20), 201, 1))
        .child(with_ids(box("BtnOther", "GUIBUTTON", 220, 260, 60, 20), 201, 4));
    // Three slots listed out of tag order; the last one sits in the form's bottom-right corner.
    f.child(with_ids(box("Slot2", "GUIPANEL", 345, 245, 50, 50), 102, 2))
        .child(with_ids(box("Slot0", "GUIPANEL", 10, 60, 50, 50), 102, 0))
        .child(with_ids(box("Slot1", "GUIPANEL", 70, 60, 50, 50), 102, 1));
    return f;
}

// A value in another unit fails here instead of being compared as if it were pixels.
float pixels(const engine::Val& v) {
    EXPECT_EQ(v.kind, engine::Val::Kind::Px);
    return v.value;
}

// Copies the whole range, so zero bytes inside the picture do not end the text early.
std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Four Floor items and one Gardening item, listed out of index order: sorting has something to do,
// and Floor has one item more than the form has slots.
const std::vector<ItemTemplateText> TEMPLATES{{"Fn060409", "Tile C", "floor"},
                                              {"Fn050409", "Tile B", "floor"},
                                              {"Fn049409", "Tile A", "floor"},
                                              {"Fn061409", "Tile D", "floor"},
                                              {"Fn080409", "Hedge", "A green hedge."}};

struct ShopApp {
    screen_test_kit::ScreenApp app;
    // The form, the icon file, the message types and the recording are set up before the app
    // starts, so no sent message is missed. The offer goes in after the start, as the shop state
    // must already exist as a resource, and before the form opens, so the slots have something to
    // show.
    ShopApp() {
        app.add_form(shop_form(), "FORMSHOP.DFM");
        app.add_file("ICONS\\EQUIP\\3C3168.DDS", text_of(yeln_fixture::solid_rgba_dds(40, 40, {90, 160, 60, 255})));
        auto& a = app.app();
        a.add_message<yeln_net_client::SendWorldMessage>().add_message<yeln_net_client::ServerWorldEvent>();
        a.add_plugins(dfm_legion_blueprint_ui::plugin);
        app.record<yeln_net_client::SendWorldMessage>();
        app.start();
        std::vector<yeln_protocol::quest::QuestDialogueOption> options;
        for (const auto& t : TEMPLATES) options.push_back({t.display_name, t.template_id});
        LegionBlueprintShopState::begin_with(*world().get_resource_mut<LegionBlueprintShopState>(), "auth-1", options,
                                             TEMPLATES);
        app.open("FORMSHOP.DFM");
        app.frames(3);
    }
    engine::World& world() { return app.world(); }
    const LegionBlueprintShopState& shop() { return *world().get_resource<LegionBlueprintShopState>(); }
    // A missing control is reported with its id and tag, and the caller goes on with a default
    // entity.
    engine::Entity control(std::uint32_t id, std::uint32_t tag) {
        const auto e = app.control("FORMSHOP.DFM", id, tag);
        EXPECT_TRUE(e) << id << "/" << tag;
        return e.value_or(engine::Entity{});
    }
    std::string caption(engine::Entity control) {
        for (const engine::Entity k : world().children(control))
            if (const auto* c = world().get<DfmCaption>(k)) return c->text;
        return {};
    }
    // Looks at the control's own display only; a hidden parent would not show up here.
    bool shown(engine::Entity e) { return world().get<engine::Node>(e)->display != engine::Display::None; }
    // The template id shown in each slot, by slot tag ("" for an empty slot).
    std::vector<std::string> slots() {
        std::vector<std::string> out;
        for (std::uint32_t tag = 0; tag < 3; ++tag) {
            std::string shown_id;
            // Ids are appended, so two icons left in one slot would read as one joined text and
            // fail the comparison.
            for (const engine::Entity k : world().children(control(102, tag)))
                if (const auto* icon = world().get<LegionBlueprintShopIcon>(k)) shown_id += icon->item.template_id;
            out.push_back(shown_id);
        }
        return out;
    }
    std::optional<engine::Entity> icon_of(std::string_view template_id) {
        for (const engine::Entity e : entities_with<LegionBlueprintShopIcon>(world()))
            if (world().get<LegionBlueprintShopIcon>(e)->item.template_id == template_id) return e;
        return std::nullopt;
    }
    const std::vector<yeln_net_client::SendWorldMessage>& sent() {
        return app.recorded<yeln_net_client::SendWorldMessage>();
    }
};

}  // namespace

TEST(LegionShopScreen, TabsCaptionsAndSlotsFollowTheSelection) {
    ShopApp s;
    const char* names[] = {"Floor", "Gardening", "Decorations", "Sundries"};
    for (std::uint32_t tag = 0; tag < 4; ++tag) {
        const engine::Entity tab = s.control(200, tag);
        EXPECT_TRUE(s.shown(tab)) << tag;
        EXPECT_EQ(s.caption(tab), names[tag]);
        EXPECT_EQ(s.world().get<DfmButton>(tab)->down, tag == 0) << tag;
    }
    EXPECT_FALSE(s.shown(s.control(200, 9)));
    // Looked up by name, as are the other buttons, because tag 1 stands on two of them and could
    // not tell them apart.
    EXPECT_EQ(s.caption(*s.app.control("FORMSHOP.DFM", "BtnRepair")), "Repair");
    // The form is visited last child first: of the two buttons with tag 1 the later one is met first.
    EXPECT_EQ(s.caption(*s.app.control("FORMSHOP.DFM", "BtnAgain")), "Repair All");
    EXPECT_FALSE(s.shown(*s.app.control("FORMSHOP.DFM", "BtnRepairAll")));
    EXPECT_FALSE(s.shown(*s.app.control("FORMSHOP.DFM", "BtnOther")));

    // Floor: index order into the lowest tags; the fourth has no slot.
    EXPECT_EQ(s.slots(), (std::vector<std::string>{"Fn049409", "Fn050409", "Fn060409"}));
    EXPECT_FALSE(s.icon_of("Fn061409"));

    s.app.click(s.control(200, 1));
    s.app.frames(2);
    EXPECT_EQ(s.shop().selected_category, 1u);
    EXPECT_EQ(s.slots(), (std::vector<std::string>{"Fn080409", "", ""}));
    // Counted over the whole world, so Floor icons taken out of their slots but left alive would
    // be noticed.
    EXPECT_EQ(entities_with<LegionBlueprintShopIcon>(s.world()).size(), 1u);
    const auto hedge = s.icon_of("Fn080409");
    ASSERT_TRUE(hedge);
    // The selected tab again changes nothing: the same icon stays.
    s.app.click(s.control(200, 1));
    s.app.frames(2);
    // Compares the entities, not just the template: a rebuilt slot would hold a newly spawned icon
    // with the same id.
    EXPECT_EQ(s.icon_of("Fn080409"), hedge);
    EXPECT_TRUE(s.sent().empty());
}

// The button stays down for several frames before it is released, and neither the held frames nor
// the release may send a second purchase.
TEST(LegionShopScreen, APressBuysOnce) {
    ShopApp s;
    const auto icon = s.icon_of("Fn050409");
    ASSERT_TRUE(icon);
    s.app.hover(*icon);
    s.app.press();
    s.app.frames(3);  // held down
    s.app.release();
    s.app.frames(2);
    ASSERT_EQ(s.sent().size(), 1u);
    const auto* decision = std::get_if<c2s::QuestDecision>(&s.sent()[0].message.payload);
    ASSERT_NE(decision, nullptr);
    EXPECT_EQ(decision->quest_id, "legion:buy-blueprint:Fn050409");
    EXPECT_TRUE(decision->accepted);
}

TEST(LegionShopScreen, TooltipBesideTheIconInsideTheWindow) {
    ShopApp s;
    const float height = 18.0f + 16.0f * 4.0f;  // name, description, funds, level: one line each
    // A window size of 0 means that side is cut close to the icon: 60 pixels right of its centre,
    // or 40 below it.
    const struct {
        const char* template_id;
        glm::vec2 window;
        bool on_the_left;
        bool pushed_up;
    } cases[] = {
        {"Fn049409", {1280.0f, 720.0f}, false, false},
        {"Fn060409", {1280.0f, 720.0f}, false, false},
        // The same icons with the window's right or bottom edge close to them.
        {"Fn060409", {0.0f, 720.0f}, true, false},
        {"Fn060409", {1280.0f, 0.0f}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.template_id) + " " + std::to_string(c.window.x) + "x" + std::to_string(c.window.y));
        // The previous case may have shrunk the window and left the cursor on an icon. Restoring
        // the size and parking the cursor in the corner closes that tooltip, so the one found
        // later belongs to this case.
        s.app.resize(1280.0f, 720.0f);
        s.app.move_cursor(glm::vec2{2.0f, 2.0f});
        s.app.frames(2);
        ASSERT_TRUE(entities_with<LegionBlueprintTooltipRoot>(s.world()).empty());
        const auto icon = s.icon_of(c.template_id);
        ASSERT_TRUE(icon);
        const glm::vec2 centre = s.app.centre_of(*icon);
        // Shrunk windows end just past the icon, so the tooltip has no room beside or below it.
        const glm::vec2 window{c.window.x > 0.0f ? c.window.x : centre.x + 60.0f,
                               c.window.y > 0.0f ? c.window.y : centre.y + 40.0f};
        s.app.resize(window.x, window.y);
        s.app.frames(2);
        // The centre is taken again because the resize may have moved the form.
        s.app.move_cursor(s.app.centre_of(*icon));
        s.app.frames(2);
        const auto roots = entities_with<LegionBlueprintTooltipRoot>(s.world());
        ASSERT_EQ(roots.size(), 1u);
        const auto& node = *s.world().get<engine::Node>(roots[0]);
        const glm::vec2 at = s.app.centre_of(*icon);
        // From the centre, 20 pixels reach the icon's edge and 8 more are the gap; on the left the
        // tooltip's width of 310 comes off as well. With only 60 pixels to the right of the
        // centre, 28 + 310 cannot fit, so the tooltip changes sides.
        const float left = c.on_the_left ? at.x - 20.0f - 310.0f - 8.0f : at.x + 20.0f + 8.0f;
        // The height is 18 + 16 * 4 = 82, so a centred tooltip ends 41 pixels below the icon's
        // centre, one past a window cut at 40. It then moves up until 4 pixels are left below it.
        const float top = c.pushed_up ? window.y - height - 4.0f : at.y - height / 2.0f;
        EXPECT_NEAR(pixels(node.left), left, 0.01f);
        EXPECT_NEAR(pixels(node.top), top, 0.01f);
        EXPECT_NEAR(pixels(node.height), height, 0.01f);
        EXPECT_EQ(s.world().get<engine::GlobalZIndex>(roots[0])->value, 10000);
        EXPECT_EQ(s.world().get_resource<LegionBlueprintTooltipState>()->hovered_template_id, c.template_id);
    }
}
