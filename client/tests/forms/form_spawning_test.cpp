// Spawning forms built in code: the root and control components, sizes,
// captions, class components and the per-form rules.

#include <gtest/gtest.h>

#include "engine/ecs/commands.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/text.hpp"
#include "form_test_kit.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/renderer.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/window.hpp"

namespace {

using form_test_kit::DfmObject;
using namespace yeln_dfm_client::widget;
namespace renderer = yeln_dfm_client::form::renderer;
namespace lifecycle = yeln_dfm_client::form::lifecycle;

// Spawns one document straight into a bare world.
struct Spawned {
    // No app and no systems run over this world, so the tests see the components exactly as
    // spawning left them.
    engine::World world;
    engine::Entity root;

    // The file name matters as well as the form, since some rules go by it. Without a bundle,
    // captions that name a resource cannot be resolved.
    explicit Spawned(const DfmObject& form, std::string_view file_name = "FORMTEST.DFM",
                     const yeln_dfm::DfmResourceBundle* bundle = nullptr) {
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        // Spawning only records commands. The root's id is known at once, but its components and
        // children are in the world only after the queue is applied, so no test may look before
        // that.
        root = renderer::spawn_form(commands, form_test_kit::form_document(form, file_name), false, {.bundle = bundle});
        queue.apply(world);
    }
    // The control of that name, searched by hand so these tests stand apart from the queries.
    engine::Entity named(std::string_view name) {
        // Names are compared with their case, and the first match in the tree wins, so a test form
        // should not use a name twice. A missing name fails the test but returns the root, which
        // lets the remaining checks run on a live entity.
        for (engine::Entity e : world.descendants(root)) {
            const auto* c = world.get<DfmControl>(e);
            if (c && c->name == name) return e;
        }
        ADD_FAILURE() << "no control " << name;
        return root;
    }
    // Looks at direct children only and returns the first one's component, or null if none has it.
    // Callers that need the child entity itself have to walk the children on their own.
    template <class T>
    const T* child_with(engine::Entity control) {
        for (engine::Entity c : world.children(control)) {
            if (const auto* t = world.get<T>(c)) return t;
        }
        return nullptr;
    }
    const engine::Node& node(engine::Entity e) { return *world.get<engine::Node>(e); }
};

// Sets no size and no position, so whatever a test does not add shows the spawner's defaults.
DfmObject form(std::string name = "FormTest") {
    return DfmObject(std::move(name), "TFORM");
}

}  // namespace

TEST(FormSpawning, RootAndControlsDefaultsAndOwners) {
    Spawned s(form("FormTest")
                  .boolean("StayOnTop", true)
                  .boolean("CanDrag", false)
                  .child(DfmObject("Outer", "GUIPANEL").child(DfmObject("Inner", "GUIPANEL"))));
    // The object name is stored in upper case: "FormTest" becomes "FORMTEST".
    EXPECT_EQ(*s.world.get<lifecycle::DfmFormRoot>(s.root),
              (lifecycle::DfmFormRoot{"FORMTEST.DFM", "FORMTEST", false}));
    EXPECT_EQ(*s.world.get<yeln_dfm_client::window::DfmWindowCapabilities>(s.root),
              (yeln_dfm_client::window::DfmWindowCapabilities{false, true, true}));
    const auto& root = s.node(s.root);
    // The form gives no size, so the root falls back to 800 x 600; controls without a size fall
    // back to 50 x 20 below.
    EXPECT_EQ(root.width, engine::px(800));
    EXPECT_EQ(root.height, engine::px(600));
    EXPECT_EQ(root.position_type, engine::PositionType::Absolute);
    EXPECT_EQ(s.world.get<engine::ZIndex>(s.root), nullptr);  // the caller stacks it

    const auto inner = s.named("Inner");
    EXPECT_EQ(s.node(inner).width, engine::px(50));
    EXPECT_EQ(s.node(inner).height, engine::px(20));
    // Nesting in the document becomes nesting in the world, while the owner component points to
    // the form's root at every depth. A control two levels down therefore finds its form without
    // climbing.
    EXPECT_EQ(s.world.parent(inner), s.named("Outer"));
    for (engine::Entity e : {s.named("Outer"), inner}) {
        EXPECT_EQ(s.world.get<DfmControlOwner>(e)->form_root, s.root);
    }
    // A panel is not clickable.
    EXPECT_EQ(s.world.get<engine::Interaction>(inner), nullptr);
}

TEST(FormSpawning, NumbersFromTheFileAreConverted) {
    struct Case {
        const char* property;
        double value;
        engine::Val left, width;
        std::optional<std::uint32_t> component_id;
    };
    // Widths are rounded and kept between 1 and 1000000: 0 and -7 become 1, 10.5 becomes 11.
    // Positions may be negative, and a half rounds away from zero, so -3.5 becomes -4. Component
    // ids are cut, not rounded, and held to the range of 32 unsigned bits: 12.9 becomes 12, -5
    // becomes 0 and 5e9 becomes 4294967295.
    const Case cases[] = {
        {"Width", 0, engine::px(0), engine::px(1), {}},
        {"Width", -7, engine::px(0), engine::px(1), {}},
        {"Width", 10.5, engine::px(0), engine::px(11), {}},
        {"Width", 1e12, engine::px(0), engine::px(1e6), {}},
        {"Left", -3.5, engine::px(-4), engine::px(50), {}},
        {"ComponentId", -5, engine::px(0), engine::px(50), 0u},
        {"ComponentId", 5e9, engine::px(0), engine::px(50), 4294967295u},
        {"ComponentId", 12.9, engine::px(0), engine::px(50), 12u},
    };
    for (const auto& c : cases) {
        // One property per form, so the other two expectations in the row are the defaults: left
        // 0, width 50 and no id.
        Spawned s(form().child(DfmObject("C", "GUIPANEL").num(c.property, c.value)));
        const auto e = s.named("C");
        EXPECT_EQ(s.node(e).left, c.left) << c.property << " " << c.value;
        EXPECT_EQ(s.node(e).width, c.width) << c.property << " " << c.value;
        EXPECT_EQ(s.world.get<DfmControl>(e)->component_id, c.component_id) << c.property << " " << c.value;
    }
    // An id written as text is not converted, even when the text is a number; the control simply
    // has no id.
    Spawned text_id(form().child(DfmObject("C", "GUIPANEL").str("ComponentId", "7")));
    EXPECT_EQ(text_id.world.get<DfmControl>(text_id.named("C"))->component_id, std::nullopt);
}

TEST(FormSpawning, ClassComponents) {
    Spawned s(form()
                  .child(DfmObject("Edit", "GUIEDITNUM")
                             .str("Text", "12")
                             .num("MaxLength", 3)
                             .boolean("Visible", false))
                  .child(DfmObject("Memo", "GUIMEMO").boolean("Enabled", false))
                  .child(DfmObject("Button", "guiButton").num("GroupIndex", 2).boolean("Selected", true))
                  .child(DfmObject("Report", "GUIREPORT").num("ColumnCount", 4.7))
                  .child(DfmObject("List", "GUILISTBOX"))
                  .child(DfmObject("Combo", "GUICOMBOBOX").boolean("Visible", false))
                  .child(DfmObject("Track", "GUITRACKBAR").num("Max", 50).num("Position", 20))
                  .child(DfmObject("Scroll", "GUISCROLLBAR").str("Orientation", "Vertical"))
                  .child(DfmObject("Bar", "GUIPROGRESSBAR").num("Min", 10).num("Max", 20).num("Value", 15))
                  .child(DfmObject("Hidden", "GUIPANEL")
                             .boolean("Visible", false)
                             .child(DfmObject("Kid", "GUIPANEL"))));

    const auto edit = s.named("Edit");
    EXPECT_EQ(*s.world.get<DfmEdit>(edit), (DfmEdit{"12", 3u, true, false}));
    EXPECT_TRUE(s.world.has<yeln_dfm_client::focus::DfmFocusable>(edit));
    EXPECT_EQ(s.node(edit).display, engine::Display::Flex);  // edits ignore Visible
    EXPECT_EQ(s.node(edit).padding.left, engine::px(6));
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(s.child_with<engine::Text>(edit), nullptr);
    EXPECT_EQ(s.child_with<engine::Text>(edit)->font_size, 12.0f);
    EXPECT_TRUE(s.world.get<DfmEdit>(s.named("Memo"))->multiline);
    // The memo is disabled, which draws its text at an alpha of 0.62. The expected value goes
    // through float first, since 0.62 written as a double differs from the float by more than this
    // comparison allows.
    EXPECT_DOUBLE_EQ(s.child_with<engine::Text>(s.named("Memo"))->color.a, double{0.62f});

    const auto button = s.named("Button");
    // The class was written "guiButton" in the form, so this also shows that class names are
    // matched without regard to case.
    EXPECT_EQ(*s.world.get<DfmButton>(button), (DfmButton{2u, false, true, false, true}));
    EXPECT_TRUE(s.world.has<DfmButtonState>(button));
    EXPECT_TRUE(s.world.has<engine::Interaction>(button));

    // Column counts are cut like ids: 4.7 gives 4.
    EXPECT_EQ(s.world.get<DfmReport>(s.named("Report"))->column_count, 4u);
    EXPECT_EQ(s.node(s.named("List")).overflow, engine::Overflow::scroll_y());

    const auto combo = s.named("Combo");
    EXPECT_TRUE(s.world.has<DfmComboBox>(combo));
    // Combo boxes ignore Visible = false in the same way as edits; the hidden panel at the end
    // shows what other controls do with it.
    EXPECT_EQ(s.node(combo).display, engine::Display::Flex);
    EXPECT_EQ(s.world.get<engine::BackgroundColor>(combo)->color, (engine::gpu::Color{0.2, 0.2, 0.3, 0.9}));
    ASSERT_NE(s.child_with<DfmComboBoxText>(combo), nullptr);

    // The form gives only Max and Position, so the minimum of 0 is the default.
    EXPECT_EQ(*s.world.get<DfmTrackBar>(s.named("Track")), (DfmTrackBar{0, 50, 20}));
    EXPECT_TRUE(s.world.get<DfmScrollBar>(s.named("Scroll"))->vertical);

    const auto bar = s.named("Bar");
    ASSERT_NE(s.child_with<ProgressBarFill>(bar), nullptr);
    // The width sits on the fill's node, and child_with returns the component without its entity,
    // hence the walk. A value of 15 between 10 and 20 fills half the bar.
    for (engine::Entity c : s.world.children(bar)) {
        if (s.world.has<ProgressBarFill>(c)) {
            EXPECT_EQ(s.node(c).width, engine::percent(50));
        }
    }

    // The panel is hidden through its display, not left out: its child is still spawned beneath
    // it.
    EXPECT_EQ(s.node(s.named("Hidden")).display, engine::Display::None);
    EXPECT_EQ(s.world.parent(s.named("Kid")), s.named("Hidden"));
}

// The share of the range, held between 0 and 100: 15 in 10 to 20 gives 50, 150 in 0 to 100 gives
// 100 and -5 gives 0. An empty range such as 5 to 5 gives 0 instead of dividing by zero.
TEST(FormSpawning, BarPercentage) {
    EXPECT_FLOAT_EQ(renderer::bar_percentage(0, 100, 150), 100.0f);
    EXPECT_FLOAT_EQ(renderer::bar_percentage(0, 100, -5), 0.0f);
    EXPECT_FLOAT_EQ(renderer::bar_percentage(5, 5, 5), 0.0f);
    EXPECT_FLOAT_EQ(renderer::bar_percentage(10, 20, 15), 50.0f);
}

TEST(FormSpawning, CaptionsAndTheirColours) {
    yeln_dfm::DfmResourceBundle bundle;
    // The label's command "UI, 4" names this section and this key.
    bundle.sections["UI"][4] = "From bundle";
    Spawned s(
        form()
            .child(DfmObject("TextOnly", "GUIBUTTON").str("Caption", "").str("Text", "From text"))
            .child(DfmObject("Nothing", "GUIBUTTON"))
            .child(DfmObject("ByRes", "GUILABEL").command("CaptionByResID", "UI, 4"))
            .child(DfmObject("Grey", "GUIBUTTON").str("Caption", "Off").boolean("Enabled", false))
            .child(DfmObject("Colour", "GUILABEL").str("Caption", "c").list("TextColor", {10, 20, 30, 40}))
            .child(DfmObject("Short", "GUILABEL").str("Caption", "c").list("TextColor", {10, 20, 30})),
        "FORMTEST.DFM", &bundle);

    const auto* text_only = s.child_with<DfmCaption>(s.named("TextOnly"));
    ASSERT_NE(text_only, nullptr);
    // The empty Caption does not count as a caption, so the button falls back to its Text.
    EXPECT_EQ(text_only->text, "From text");
    EXPECT_EQ(text_only->variant, 0);
    EXPECT_EQ(text_only->alignment, 1);  // buttons are centred
    // With neither Caption nor Text, no caption child is made at all, so code that looks for one
    // must expect null.
    EXPECT_EQ(s.child_with<DfmCaption>(s.named("Nothing")), nullptr);

    const auto by_res = s.named("ByRes");
    ASSERT_NE(s.child_with<DfmCaption>(by_res), nullptr);
    EXPECT_EQ(s.child_with<DfmCaption>(by_res)->text, "From bundle");
    EXPECT_EQ(s.child_with<DfmCaption>(by_res)->variant, 3);
    // The resolved text is stored twice, in the label and in its caption child; both must hold the
    // bundle's string.
    EXPECT_EQ(s.world.get<DfmLabel>(by_res)->caption, "From bundle");

    // Disabled controls get the same fading as the memo's text: 0.62 of 255 is 158.
    EXPECT_EQ(s.child_with<DfmCaption>(s.named("Grey"))->color, pack_caption_color(255, 255, 255, 158));

    const auto colour = s.named("Colour");
    // The caption packs the four numbers in the order of the list, while the label below takes the
    // last three as red, green and blue, skips the first and is fully opaque. The same list
    // therefore gives two different colours.
    EXPECT_EQ(s.child_with<DfmCaption>(colour)->color, pack_caption_color(10, 20, 30, 40));
    EXPECT_EQ(s.world.get<DfmLabel>(colour)->text_color,
              (engine::gpu::Color{20 / 255.0, 30 / 255.0, 40 / 255.0, 1.0}));
    // Three numbers are not accepted as a colour. The caption stays white and the label keeps no
    // colour of its own.
    EXPECT_EQ(s.child_with<DfmCaption>(s.named("Short"))->color, pack_caption_color(255, 255, 255, 255));
    EXPECT_EQ(s.world.get<DfmLabel>(s.named("Short"))->text_color, std::nullopt);

    // The caption node covers its control above the skin images.
    for (engine::Entity c : s.world.children(colour)) {
        if (!s.world.has<DfmCaption>(c)) continue;
        EXPECT_EQ(s.world.get<engine::ZIndex>(c)->value, renderer::CAPTION_Z_INDEX);
        EXPECT_EQ(s.node(c).width, engine::percent(100));
    }
    // Without a bundle a resource caption gives no caption child.
    Spawned bare(form().child(DfmObject("ByRes", "GUILABEL").command("CaptionByResID", "UI, 4")));
    EXPECT_EQ(bare.child_with<DfmCaption>(bare.named("ByRes")), nullptr);
}

TEST(FormSpawning, FramedFormsGetABackingPanel) {
    struct Case {
        const char* arguments;
        bool backed;
    };
    // The file name decides, without its folder and without regard to case. Sharing the beginning
    // is not enough, as gcform2.dds shows, and an argument that is not a string gives no backing.
    const Case cases[] = {
        {"\"interface/gcgeneral/gcformimg01.dds\", 1", true},
        {"\"GCFORM.DDS\"", true},
        {"\"gcform2.dds\"", false},
        {"5", false},
    };
    for (const auto& c : cases) {
        Spawned s(form().command("BkImage9", c.arguments).child(DfmObject("C", "GUIPANEL")));
        const auto children = s.world.children(s.root);
        ASSERT_FALSE(children.empty());
        // On a form the backing is the first child, ahead of the controls, and it is told apart by
        // having no DfmControl.
        const bool backed = !s.world.has<DfmControl>(children[0]);
        EXPECT_EQ(backed, c.backed) << c.arguments;
        if (backed) {
            // Drawn behind its siblings and set in by 12 pixels, so that it stays within the
            // frame's border.
            EXPECT_EQ(s.world.get<engine::ZIndex>(children[0])->value, -1);
            EXPECT_EQ(s.node(children[0]).left, engine::px(12));
            EXPECT_EQ(s.node(children[0]).bottom, engine::px(12));
            // Opaque, whatever the frame's middle: nothing of the world shows through.
            EXPECT_FLOAT_EQ(s.world.get<engine::BackgroundColor>(children[0])->color.a, 1.0f) << c.arguments;
        }
    }
    // A panel skinned with a form frame is framed as a form is, after its
    // own objects; one too small for the inset is not.
    Spawned panels(form()
                       .child(DfmObject("Box", "GUIPANEL")
                                  .num("Width", 120)
                                  .num("Height", 80)
                                  .command("BkImage9", "\"gcformimg01.dds\", 0, 0, 32, 32, 16, 16, 16, 16")
                                  .child(DfmObject("Inner", "GUILABEL")))
                       .child(DfmObject("Tiny", "GUIPANEL")
                                  .num("Width", 20)
                                  .num("Height", 20)
                                  .command("BkImage9", "\"gcformimg01.dds\", 0, 0, 32, 32, 16, 16, 16, 16")));
    // Searches by content because a panel's backing is not its first child. Children that are
    // controls are skipped, and so are fully transparent fills, which cover nothing.
    const auto backing_of = [&](engine::Entity control) -> const engine::BackgroundColor* {
        for (engine::Entity c : panels.world.children(control))
            if (!panels.world.has<DfmControl>(c))
                if (const auto* fill = panels.world.get<engine::BackgroundColor>(c); fill && fill->color.a > 0.0)
                    return fill;
        return nullptr;
    };
    // On a panel the backing is appended last, so the indexes of the panel's own children do not
    // shift.
    const auto box_children = panels.world.children(panels.named("Box"));
    ASSERT_FALSE(box_children.empty());
    EXPECT_NE(panels.world.get<engine::BackgroundColor>(box_children.back()), nullptr)
        << "the box's own children keep their places before it";
    ASSERT_NE(backing_of(panels.named("Box")), nullptr);
    EXPECT_FLOAT_EQ(backing_of(panels.named("Box"))->color.a, 1.0f);
    // An inset of 12 on each side needs 24 pixels and this panel has 20, so nothing would be left
    // to fill. The larger box keeps 96 x 56.
    EXPECT_EQ(backing_of(panels.named("Tiny")), nullptr);
}

TEST(FormSpawning, FormRules) {
    // Only the id varies between the two forms below. The child is there to show that removing the
    // panel takes everything under it along.
    const auto logo = [](double id) {
        return DfmObject("PANEL_LOGO", "GUIPANEL")
            .num("ComponentId", id)
            .child(DfmObject("LogoKid", "GUIPANEL"));
    };
    // The file name is in lower case, so these rules must find their form whatever the case.
    Spawned hero(
        form("FormHeroSelect")
            .child(logo(100))
            .child(DfmObject("Pick", "GUIPANEL").num("ComponentId", 1110))
            .child(DfmObject("Slot", "GUILABEL").num("ComponentId", 2113).num("Tag", 1).str("Caption", "x")),
        "formheroselect.dfm");
    for (engine::Entity e : hero.world.descendants(hero.root)) {
        const auto* c = hero.world.get<DfmControl>(e);
        // Entities without a DfmControl, such as caption nodes, have no name to check and pass.
        EXPECT_TRUE(c == nullptr || (c->name != "PANEL_LOGO" && c->name != "LogoKid"));
    }
    // A plain panel gets no Interaction; on this form the one with id 1110 does, so it can be
    // clicked.
    EXPECT_TRUE(hero.world.has<engine::Interaction>(hero.named("Pick")));
    // The label has the caption "x" in the document, yet on this form no caption child is made for
    // it.
    EXPECT_EQ(hero.child_with<DfmCaption>(hero.named("Slot")), nullptr);

    Spawned kept(form("FormHeroSelect").child(logo(101)), "FORMHEROSELECT.DFM");
    // The lookup is itself the check, since named() fails the test when the control is absent.
    // With id 101 the panel stays, so the name alone does not remove it.
    kept.named("PANEL_LOGO");

    Spawned pet(
        form("FormPet")
            .child(DfmObject("panel2", "GUIPANEL").num("ComponentId", 30).num("Tag", 2).num("Width", 90))
            .child(DfmObject("Panel2b", "GUIPANEL").num("ComponentId", 30).num("Tag", 3).num("Width", 90)),
        "FORMPET.DFM");
    // The rule replaces the width of 90 given in the form. The second panel shares the id 30 but
    // not the tag or the name, and keeps its own width, so the id alone does not trigger the rule.
    EXPECT_EQ(pet.node(pet.named("panel2")).width, engine::px(485));
    EXPECT_EQ(pet.node(pet.named("Panel2b")).width, engine::px(90));
}
