// Learning and placing a skill against the loopback server: the character
// starts with the sample's attack on slot 0; a right click on a learnable
// skill of the tree spends a point and the server's record confirms it, and
// dragging the skill onto the compact bar stores the new assignments.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../forms/screen_test_kit.hpp"
#include "../support/client_process.hpp"
#include "../support/world_session_client.hpp"
#include "engine/input/input.hpp"
#include "skills/skills_plugin.hpp"
#include "yeln_dfm_client/catalog_source.hpp"
#include "yeln_dfm_client/widget/skill_node.hpp"

using namespace yeln_client;
using screen_test_kit::DfmObject;
namespace skill = yeln_dfm_client::controller::skill;

namespace {

constexpr const char* EMAIL = "learner@example.test";
constexpr const char* PASSWORD = "correct horse";
constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000006a";
// The sample's self buff, learnable from level 1.
constexpr std::uint32_t BATTLE_CRY = 102;

DfmObject placed(std::string name, std::string cls, int left, int top, int width, int height) {
    return DfmObject(std::move(name), std::move(cls))
        .num("Left", left)
        .num("Top", top)
        .num("Width", width)
        .num("Height", height);
}

// The skill window with its tree panel, and one compact row of ten slots.
DfmObject skill_window() {
    return placed("FormSK2", "TFORM", 20, 20, 250, 700).child(placed("PanelSKTree", "GUIPANEL", 16, 86, 219, 600));
}
DfmObject compact_bar() {
    DfmObject f = placed("FormNewHotkey", "TFORM", 400, 700, 420, 44);
    DfmObject panel = placed("PanelHK1", "GUIPANEL", 0, 0, 420, 44);
    for (int tag = 0; tag < 10; ++tag)
        panel.child(placed("SlotButton" + std::to_string(tag), "GUIBUTTON", 4 + 41 * tag, 4, 36, 36)
                        .num("ComponentId", 20)
                        .num("Tag", tag));
    return f.child(panel);
}

struct Client : test_support::WorldSessionClient {
    explicit Client(const std::filesystem::path& game_dir)
        : WorldSessionClient({}, {EMAIL, PASSWORD, CHARACTER_ID, "Learner"}, &game_dir, [this](engine::App& app) {
              forms.add_form(skill_window(), "FORMSK2.DFM");
              forms.add_form(compact_bar(), "FORMNEWHOTKEY.DFM");
              app.add_plugins(skills::plugin);
          }) {}
    // The skill data as the form loader reads it from the game directory. This
    // app's loader reads the in-memory forms instead and leaves the bundle empty
    // at start-up, so it is read again once the client is in the world.
    void load_sample_skill_data() {
        const auto* game = world().get_resource<scene_state::DurizIrirCatalog>();
        if (game && game->archives) {
            const yeln_dfm_client::catalog_source::CatalogDfmFileSource source(game->archives.get());
            world().insert_resource(yeln_dfm_client::skill_data::load_skill_data(source));
        }
    }
    bool until(const std::function<bool()>& done) {
        return frames_until(done);
    }
    const skill::DfmSkillState& skills() { return *world().get_resource<skill::DfmSkillState>(); }
    glm::vec2 centre(engine::Entity node) {
        const auto* t = world().get<engine::UiGlobalTransform>(node);
        const auto* c = world().get<engine::ComputedNode>(node);
        return t && c ? t->translation : glm::vec2{};
    }
    void cursor(glm::vec2 physical) {
        world().get_mut<engine::Window>(forms.window()).write().set_physical_cursor_position(physical);
        frame();
    }
    void button(engine::MouseButton b, engine::ButtonState s) {
        engine::inject_mouse_button(world(), b, s, forms.window());
        frame();
    }
    std::optional<engine::Entity> tree_node(std::uint32_t skill_id) {
        for (auto [e, node] : engine::query<engine::Entity, const yeln_dfm_client::widget::DfmSkillNode&>(world()))
            if (node.skill_id == skill_id && centre(e) != glm::vec2{}) return e;
        return std::nullopt;
    }
    bool server_got(std::string_view needle) {
        for (const auto& f : server.world_frames())
            if (f.find(needle) != std::string::npos) return true;
        return false;
    }
};

TEST(SkillScreensEndToEnd, APointSpentWithARightClickAndTheSkillDraggedOntoTheBar) {
    test_support::SampleGameDir game;
    ASSERT_TRUE(game.written);
    Client c(game.path);
    c.log_in_and_play();
    if (HasFatalFailure()) return;
    c.load_sample_skill_data();
    ASSERT_FALSE(c.world().get_resource<yeln_dfm_client::skill_data::DfmSkillDataBundle>()->class_layouts.empty());

    // The loopback character's record: the attack learned and on slot 0.
    ASSERT_TRUE(c.until([&] { return c.skills().learned_levels.contains(101); })) << "no character record";
    EXPECT_EQ(c.skills().character_class, 1);
    EXPECT_EQ(c.skills().active_class, 1) << "the tree shows the character's own class";
    EXPECT_EQ(c.skills().character_level, 5);
    const auto& bar = c.world().get_resource<yeln_dfm_client::controller::hotkey::DfmHotkeyState>()->slots;
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar[0], 101u);

    c.forms.toggle("FORMSK2.DFM");
    ASSERT_TRUE(c.until([&] { return c.tree_node(BATTLE_CRY).has_value(); })) << "the tree never showed 102";
    const std::uint64_t records = c.skills().records_applied;
    c.cursor(c.centre(*c.tree_node(BATTLE_CRY)));
    c.button(engine::MouseButton::Right, engine::ButtonState::Pressed);
    c.button(engine::MouseButton::Right, engine::ButtonState::Released);
    ASSERT_TRUE(c.until([&] { return c.server_got(R"("type":"learnSkill")"); })) << "no learnSkill sent";
    EXPECT_TRUE(c.server_got(R"("skillId":102)"));
    // Another record of the character may come first and drop the local raise
    // until the server's answer lands, so wait for a record that holds the skill.
    ASSERT_TRUE(c.until([&] {
        return c.skills().records_applied > records && c.skills().learned_levels.contains(BATTLE_CRY);
    })) << "the server never answered";
    EXPECT_EQ(c.skills().learned_levels.at(BATTLE_CRY), 1u);

    // The learned skill from the tree onto slot 1 of the bar.
    ASSERT_TRUE(c.until([&] { return c.tree_node(BATTLE_CRY).has_value(); }));
    const auto slot1 = c.forms.control("FORMNEWHOTKEY.DFM", 20, 1);
    ASSERT_TRUE(slot1);
    ASSERT_TRUE(c.until([&] { return c.centre(*slot1) != glm::vec2{}; })) << "the bar is not laid out";
    const glm::vec2 from = c.centre(*c.tree_node(BATTLE_CRY)), to = c.centre(*slot1);
    c.cursor(from);
    c.button(engine::MouseButton::Left, engine::ButtonState::Pressed);
    c.cursor((from + to) / 2.0f);
    c.cursor(to);
    c.button(engine::MouseButton::Left, engine::ButtonState::Released);
    ASSERT_TRUE(c.until([&] { return c.server_got(R"("assignments":[101,102])"); }))
        << "the bar's new assignments never reached the server";
}

}  // namespace
