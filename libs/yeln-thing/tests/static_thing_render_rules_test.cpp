/*
 * Runs name tables through the rules that decide which submeshes are drawn, count as lights or are
 * left out as collision platforms.
 */
#include <gtest/gtest.h>

#include <yeln_thing/static_thing_render_rules.hpp>

using namespace yeln_thing::static_thing_render_rules;

TEST(RenderRules, SelectionOutlinesAndLights) {
    // Matching ignores case, and after the keyword only digits may follow: "m_select12" matches,
    // "m_select_a" does not. A selection name may have one leading underscore, a light name none.
    // "_" and "" check that short names are handled.
    const struct {
        const char* name;
        bool renderable;
        bool light;
    } cases[] = {
        {"m_body", true, false},      {"_m_select3", false, false}, {"__m_select3", true, false},
        {"_", true, false},           {"", true, false},            {"M_SELECT", false, false},
        {"m_select12", false, false}, {"m_select_a", true, false},  {"m_selected", true, false},
        {"m_light", true, true},      {"M_LIGHT02", true, true},    {"m_lights", true, false},
        {"_m_light1", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_renderable_static_thing_submesh(c.name), c.renderable) << c.name;
        EXPECT_EQ(should_exclude_light_submesh(c.name), c.light) << c.name;
    }
}

TEST(RenderRules, CollisionPlatforms) {
    EXPECT_TRUE(is_collision_platform_submesh_name("M_HD"));
    EXPECT_TRUE(is_collision_platform_submesh_name("m_Hd"));
    EXPECT_FALSE(is_collision_platform_submesh_name("m_hd1"));
    EXPECT_FALSE(is_collision_platform_submesh_name("_m_hd"));
    // Exclusion needs all three: the exact name, at most 64 triangles, and the last argument true.
    const struct {
        const char* name;
        std::uint32_t triangles;
        bool several;
        bool excluded;
    } cases[] = {
        {"m_hd", 64, true, true}, {"m_hd", 65, true, false}, {"m_hd", 64, false, false}, {"m_hd1", 2, true, false},
    };
    for (const auto& c : cases) EXPECT_EQ(should_exclude_collision_platform(c.name, c.triangles, c.several), c.excluded);
}
