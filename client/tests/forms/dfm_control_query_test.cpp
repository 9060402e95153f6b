// Finding controls of a spawned form by name and by ComponentId and Tag.

#include <gtest/gtest.h>

#include "engine/ecs/query.hpp"
#include "form_test_kit.hpp"
#include "forms/dfm_control_query.hpp"

namespace {

using form_test_kit::DfmObject;
using form_test_kit::FormApp;
using namespace yeln_client::dfm_control_query;

struct Queries : ::testing::Test {
    FormApp app;
    engine::Entity root;

    void SetUp() override {
        // Two top-level "Twin"s; a deeper "Twin" inside the last sibling; ids with and without tags.
        app.add_form(
            DfmObject("FormEquip", "TFORM")
                .str("Caption", "Equip")
                .child(DfmObject("Twin", "GUIPANEL").num("ComponentId", 5))
                .child(DfmObject("Twin", "GUILABEL").num("ComponentId", 5).num("Tag", 0).str("Caption", "t"))
                .child(DfmObject("Box", "GUIPANEL")
                           .boolean("Visible", false)
                           .child(DfmObject("twin", "GUIPANEL").num("ComponentId", 5).num("Tag", 2))
                           .child(DfmObject("Deep", "GUIBUTTON").num("ComponentId", 7).num("Tag", 1))),
            "FORMEQUIP.DFM");
        app.start();
        app.toggle("FORMEQUIP.DFM");
        app.frame();
        root = *app.instance("FORMEQUIP.DFM");
    }
    ChildrenQuery children() { return engine::query<const engine::Children&>(app.world()); }
    ControlQuery controls() { return engine::query<const yeln_dfm_client::widget::DfmControl&>(app.world()); }
    std::string class_of(std::optional<engine::Entity> e) {
        return e ? app.world().get<yeln_dfm_client::widget::DfmControl>(*e)->class_name : "none";
    }
    std::optional<std::uint32_t> tag_of(engine::Entity e) {
        return app.world().get<yeln_dfm_client::widget::DfmControl>(e)->tag;
    }
};

}  // namespace

TEST_F(Queries, ByNameTestsSiblingsBeforeTheirSubtrees) {
    EXPECT_EQ(class_of(find_control_by_name(root, "twin", children(), controls())), "GUIPANEL");
    EXPECT_EQ(find_control_by_name(root, "Twin", children(), controls()),
              app.control("FORMEQUIP.DFM", "TWIN"));
    // Hidden parents do not hide their controls; a trailing space is another name; the root is never a
    // control.
    EXPECT_EQ(class_of(find_control_by_name(root, "DEEP", children(), controls())), "GUIBUTTON");
    EXPECT_FALSE(find_control_by_name(root, "Deep ", children(), controls()));
    EXPECT_FALSE(find_control_by_name(root, "FormEquip", children(), controls()));
    EXPECT_FALSE(find_control_by_name(engine::Entity{}, "Deep", children(), controls()));
}

TEST_F(Queries, ByComponentAndTag) {
    const auto tagged = find_control_by_component_and_tag(root, 5, 0, children(), controls());
    EXPECT_EQ(class_of(tagged), "GUILABEL");  // the untagged id 5 never matches a tag
    EXPECT_EQ(class_of(find_control_by_component_and_tag(root, 7, 1, children(), controls())), "GUIBUTTON");
    EXPECT_FALSE(find_control_by_component_and_tag(root, 7, 0, children(), controls()));

    const auto all = find_form_controls_by_component_id(root, 5, children(), controls());
    ASSERT_EQ(all.size(), 3u);
    // Search order: the root's children first, then the last child's subtree.
    EXPECT_EQ(all[0].second, std::nullopt);
    EXPECT_EQ(all[1].second, 0u);
    EXPECT_EQ(all[2].second, 2u);
    for (const auto& [e, tag] : all) EXPECT_EQ(tag, tag_of(e));
    EXPECT_TRUE(find_form_controls_by_component_id(root, 99, children(), controls()).empty());
}
