// The class window: where it goes (docked right of the skill window's tree
// panel, both centred together when it opens), its class buttons' colours and
// its description, scrolling beside a skinned bar, and its picture.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <yeln_fixture/canvas.hpp>

#include "../forms/form_test_kit.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "forms/dfm_scrollbar.hpp"

#include "skills/dfm_skill_ui.hpp"
#include "skills/dfm_skill_windows.hpp"

using namespace yeln_client::dfm_skill_windows;

// The class window starts 10 px right of the tree panel: 100 + 30 + 200 + 10 = 340. Without a
// panel a fixed 269 px is added to the skill window's left instead, giving 369.
TEST(SkillWindows, Docking) {
    struct Case {
        const char* what;
        float skill_left;
        TreeMetrics tree;
        std::vector<engine::Val> class_children;
        float left;
    };
    const Case cases[] = {
        {"beside a 200-wide panel at 30", 100, {true, 30, 200}, {engine::px(5), engine::auto_val()}, 340},
        {"without the panel", 100, {}, {}, 369},
        {"a child at -15 pushes it right", 100, {true, 30, 200}, {engine::px(-15), engine::px(-3)}, 355},
        {"percent lefts count for nothing", 0, {true, 0, 219}, {engine::percent(-50)}, 229},
    };
    for (const auto& c : cases)
        EXPECT_EQ(docked_class_left(c.skill_left, c.tree, form_left_overflow(c.class_children)), c.left) << c.what;
}

// Both windows are centred as one block: (1280 - 250 - 425) / 2 = 302.5, and the class window
// follows at 302.5 + 250 = 552.5. The taller window sets the common top, (800 - 700) / 2 = 50, and
// (720 - 745) / 2 = -12.5 is raised to 0.
TEST(SkillWindows, CentredTogetherWhenTheClassWindowOpens) {
    EXPECT_EQ(snap_skill_and_class(1280, 720, 250, 745, 425, 745), (SnappedWindows{302.5f, 552.5f, 0.0f}));
    EXPECT_EQ(snap_skill_and_class(1280, 800, 250, 700, 425, 600), (SnappedWindows{302.5f, 552.5f, 50.0f}));
    // A width of 0 gives no position at all, so the caller gets nullopt and not a block centred on
    // a wrong size.
    EXPECT_EQ(snap_skill_and_class(1280, 720, 0, 745, 425, 745), std::nullopt);
}


// The viewed class is tested before the lineage, so 12 gets the viewed colour although it is also
// in the lineage. Membership is by whole id: 121 begins with 12 like 123 does, but it is not in
// the list and stays in the plain colour.
TEST(ClassWindow, ButtonColoursByLineage) {
    using yeln_client::dfm_skill_ui::class_button_colour;
    using yeln_dfm_client::widget::pack_caption_color;
    const auto viewed = pack_caption_color(255, 246, 212, 255), own = pack_caption_color(247, 217, 143, 255),
               other = pack_caption_color(255, 255, 255, 255);
    // Viewing 12 while the character is 123 (lineage 1, 12, 123): the viewed class wins.
    const std::vector<std::uint32_t> lineage{1, 12, 123};
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{12, viewed}, {1, own}, {123, own}, {11, other},
                                                             {2, other}, {121, other}};
    for (const auto& [cls, colour] : cases) EXPECT_EQ(class_button_colour(cls, 12, lineage), colour) << cls;
    // The class id is padded with zeros to five digits.
    EXPECT_EQ(yeln_client::dfm_skill_ui::class_picture_file(11), "SLV_00011.DDS");
    EXPECT_EQ(yeln_client::dfm_skill_ui::class_picture_file(7), "SLV_00007.DDS");
}

namespace {

namespace dsu = yeln_client::dfm_skill_ui;
using form_test_kit::DfmObject;

// The class window with only its description box, open in a headless app.
struct ClassWindowApp {
    form_test_kit::FormApp forms;
    explicit ClassWindowApp(bool with_skin, DfmObject description = DfmObject("InfoJobDesc", "GUILABEL")
                                                                        .num("Left", 10)
                                                                        .num("Top", 180)
                                                                        .num("Width", 220)
                                                                        .num("Height", 120),
                            const std::vector<std::pair<std::string, std::string>>& files = {}) {
        forms.add_form(DfmObject("FormClass", "TFORM").num("Width", 425).num("Height", 600).child(std::move(description)),
                       "FORMCLASS.DFM");
        for (const auto& [path, bytes] : files) forms.add_file(path, bytes);
        // This picture alone decides which of the two description layouts is built: the scrolling
        // viewport with it, plain text without it.
        if (with_skin) {
            const auto bytes = yeln_fixture::RgbaCanvas(96, 36, {120, 84, 44, 255}).dds();
            forms.add_file("INTERFACE\\GCGENERAL\\GCSBV.DDS", std::string(bytes.begin(), bytes.end()));
        }
        auto& app = forms.app();
        if (!app.world().contains_resource<yeln_dfm_client::controller::skill::DfmSkillState>())
            app.init_resource<yeln_dfm_client::controller::skill::DfmSkillState>();
        dsu::add_systems(app);
        forms.start();
        // The texts go in after the start, when the shared resources exist, and before the window
        // opens and reads them.
        auto& bundle = app.world().get_resource_mut<yeln_dfm_client::form::DfmSharedResources>()->bundle;
        bundle.sections["CLASSID"][11] = "Warrior";
        // 300 letters without a space are far too long for the 120 px box, so the description has
        // to scroll.
        bundle.sections["CLASSDESC"][11] = std::string(300, 'w');
        // Class 12 gets a description but no entry in CLASSID, so its name has to come from a
        // fallback.
        bundle.sections["CLASSDESC"][12] = "Short.";
        forms.toggle("FORMCLASS.DFM");
        for (int i = 0; i < 3; ++i) forms.frame();
    }
    engine::World& world() { return forms.world(); }
    // Dereferences the lookup directly, so it is only for tests whose window has an InfoJobDesc
    // control.
    engine::Entity description() { return *forms.control("FORMCLASS.DFM", "InfoJobDesc"); }
    template <class Marker>
    std::vector<engine::Entity> with() {
        std::vector<engine::Entity> out;
        for (const engine::Entity e : engine::query<engine::Entity, engine::With<Marker>>(world())) out.push_back(e);
        return out;
    }
    // A caption may sit on the control itself or on a child. The control's own is preferred, the
    // search goes one level deep, and null means that neither has one.
    const yeln_dfm_client::widget::DfmCaption* caption_under(engine::Entity e) {
        if (const auto* own = world().get<yeln_dfm_client::widget::DfmCaption>(e)) return own;
        if (const auto* kids = world().get<engine::Children>(e))
            for (const engine::Entity child : kids->entities())
                if (const auto* c = world().get<yeln_dfm_client::widget::DfmCaption>(child)) return c;
        return nullptr;
    }
};

}  // namespace

// The bar takes 21 px of the width: 220 - 21 = 199. For 30 px that would leave 9, so the width is
// held at 40. A size that is not in pixels falls back to a default, 199 for the width and 450 for
// the height.
TEST(ClassWindow, DescriptionBoxSizes) {
    const struct {
        engine::Val width, height;
        dsu::ClassDescBox box;
    } cases[] = {
        {engine::px(220), engine::px(120), {199, 120}},
        {engine::px(30), engine::px(120), {40, 120}},
        {engine::auto_val(), engine::px(120), {199, 450}},
        {engine::px(220), engine::percent(50), {199, 450}},
    };
    for (const auto& c : cases) EXPECT_EQ(dsu::class_desc_box(c.width, c.height), c.box);
}

TEST(ClassWindow, TheDescriptionScrollsInAViewportBesideItsScrollbar) {
    ClassWindowApp t(true);
    auto& w = t.world();
    EXPECT_TRUE(w.get<dsu::ClassDescViewport>(t.description()));
    const auto hosts = t.with<dsu::ClassDescScrollHost>();
    const auto contents = t.with<dsu::ClassDescContent>();
    ASSERT_EQ(hosts.size(), 1u) << "built once, not every frame";
    ASSERT_EQ(contents.size(), 1u);
    const engine::Entity host = hosts[0], content = contents[0];
    // The description control holds the viewport, and the viewport holds the content. The viewport
    // keeps its size while the content grows with the text, and the difference is what can be
    // scrolled.
    EXPECT_EQ(w.get<engine::ChildOf>(host)->parent, t.description());
    EXPECT_EQ(w.get<engine::ChildOf>(content)->parent, host);
    const auto& viewport = *w.get<engine::Node>(host);
    EXPECT_EQ(viewport.width, engine::px(199));
    EXPECT_EQ(viewport.height, engine::px(120));
    EXPECT_EQ(viewport.overflow.y, engine::OverflowAxis::Scroll);
    EXPECT_EQ(viewport.overflow.x, engine::OverflowAxis::Visible);
    EXPECT_TRUE(w.get<engine::ScrollPosition>(host));
    EXPECT_TRUE(w.get<yeln_client::dfm_scrollbar::VerticalScrollViewport>(host));
    EXPECT_EQ(w.get<engine::ZIndex>(host)->value, 80);

    // The text sits on the content, at 14 pixels, the content as tall as the
    // wrapped text: the caption draws (199 - 4) / 7 = 27 letters a line, 12
    // lines of 17.5, where the estimate counts 28 a line and would cut the last.
    const auto* text = t.caption_under(content);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, std::string(300, 'w'));
    EXPECT_EQ(text->font_size, 14.0f);
    EXPECT_EQ(w.get<engine::Node>(content)->height, engine::px(12 * 17.5f));
    const auto* own = w.get<yeln_dfm_client::widget::DfmCaption>(t.description());
    EXPECT_TRUE(!own || own->text.empty()) << "no second copy on the control";

    // The bar stands right of the text, as high as the viewport, and scrolls that viewport.
    bool bar_found = false;
    for (auto [e, bar] : engine::query<engine::Entity, const yeln_client::dfm_scrollbar::VerticalScrollBar&>(w)) {
        // Other bars may exist, so the one that belongs here is known by the viewport it points
        // to.
        if (bar.viewport != host) continue;
        bar_found = true;
        // The component may sit deeper inside the bar, so this climbs to the ancestor that is a
        // direct child of the control. That one carries the placement: 199 of text and 2 px of
        // space make 201.
        engine::Entity root = e;
        while (w.get<engine::ChildOf>(root) && w.get<engine::ChildOf>(root)->parent != t.description())
            root = w.get<engine::ChildOf>(root)->parent;
        EXPECT_EQ(w.get<engine::ChildOf>(root)->parent, t.description());
        EXPECT_EQ(w.get<engine::Node>(root)->left, engine::px(201));
        EXPECT_EQ(w.get<engine::Node>(root)->height, engine::px(120));
    }
    EXPECT_TRUE(bar_found);

    // Another class: the same viewport shows its text, the content shrinks to it.
    w.get_resource_mut<yeln_dfm_client::controller::skill::DfmSkillState>()->active_class = 12;
    t.forms.frame();
    t.forms.frame();
    // The same entity as before the change: the viewport is reused and only its text and height
    // are replaced.
    EXPECT_EQ(t.with<dsu::ClassDescScrollHost>(), hosts);
    EXPECT_EQ(t.caption_under(content)->text, "Short.");
    EXPECT_EQ(w.get<engine::Node>(content)->height,
              engine::px(yeln_client::dfm_scrollbar::estimate_label_block_height("Short.", 14.0f, 199.0f)));
}

// Without the skin no viewport is built. The whole text goes on the control, and font_size stays
// unset where the scrolling layout sets 14.
TEST(ClassWindow, WithoutTheScrollbarSkinTheDescriptionIsPlainText) {
    ClassWindowApp t(false);
    EXPECT_FALSE(t.world().get<dsu::ClassDescViewport>(t.description()));
    EXPECT_TRUE(t.with<dsu::ClassDescScrollHost>().empty());
    const auto* text = t.caption_under(t.description());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, std::string(300, 'w'));
    EXPECT_FALSE(text->font_size);
}

// The picture box shows the viewed class only: its picture, or its name
// where the game data has none, never the picture or the name of the class
// viewed before.
TEST(ClassWindow, ThePictureIsTheViewedClassesOrItsName) {
    const auto bytes = yeln_fixture::RgbaCanvas(180, 120, {90, 70, 50, 255}).dds();
    // Panel2 takes the place of the description box here, so description() must not be called in
    // this test. Only class 11 has a picture file.
    ClassWindowApp t(false, DfmObject("Panel2", "GUIPANEL").num("Left", 120).num("Top", 200).num("Width", 180).num("Height", 120),
                     {{"INTERFACE\\GCGENERAL\\SLV_00011.DDS", std::string(bytes.begin(), bytes.end())}});
    auto& w = t.world();
    const engine::Entity box = *t.forms.control("FORMCLASS.DFM", "Panel2");
    // Counts the pictures instead of asking whether there is one, so that a leftover or doubled
    // picture shows up.
    const auto pictures = [&] {
        std::size_t n = 0;
        if (const auto* kids = w.get<engine::Children>(box))
            for (const engine::Entity child : kids->entities()) n += w.get<engine::ImageNode>(child) != nullptr;
        return n;
    };
    const auto name = [&] {
        const auto* c = t.caption_under(box);
        return c ? c->text : std::string();
    };
    struct Step {
        std::int32_t viewed;
        std::size_t pictures;
        const char* name;
    };
    // The order of the steps matters. 11 to 12 must drop the picture and show a name, which is
    // made from the id because class 12 has none; back to 11 must drop that name again; and 11
    // twice must not add a second picture.
    for (const Step step : {Step{11, 1, ""}, Step{12, 0, "Class 12"}, Step{11, 1, ""}, Step{11, 1, ""}}) {
        SCOPED_TRACE(step.viewed);
        w.get_resource_mut<yeln_dfm_client::controller::skill::DfmSkillState>()->active_class = step.viewed;
        t.forms.frame();
        t.forms.frame();
        EXPECT_EQ(pictures(), step.pictures);
        EXPECT_EQ(name(), step.name);
    }
}
