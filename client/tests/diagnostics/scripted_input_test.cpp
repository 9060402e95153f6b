/*
 * Checks the script language that drives the client, and two helpers that work on what the client
 * draws. Script text goes through parse_script(), which gives either a list of steps or an error
 * naming the line; the tables compare both outcomes. ink_box() is fed small hand-made pictures,
 * and WorldAim is called once per imagined frame on a bare world. WorldAim keeps its count of
 * still frames between calls, so the order of calls in that test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/third_person_camera.hpp"
#include "core/remote_npc.hpp"
#include "diagnostics/scripted_input.hpp"
#include "engine/render/camera.hpp"
#include "engine/transform/transform.hpp"
#include "engine/window/window.hpp"
#include "scene/scene_markers.hpp"

using namespace yeln_client::scripted_input;

namespace {

// One table row: a script line and the step it should give. The rows fill the members by position,
// so a new member belongs at the end or every row shifts. The defaults stand for words the line
// does not carry, so the test also proves that a step leaves its unused fields alone.
struct Parsed {
    const char* line;
    StepKind kind;
    std::string first, second, text;
    PointerButton button = PointerButton::Left;
    float x = 0.0f, y = 0.0f;
    double lines = 0.0;
    // Holds every key of a chord, while first and second repeat only its first two words: "keys
    // Control Alt F4" gives first Control, second Alt and all three here.
    std::vector<std::string> keys = {};
    // Set by walk_to alone among the rows. That step names its key in first and leaves keys empty.
    float reach = 0.0f;
};

}  // namespace

TEST(ScriptedInput, InputStepsTakeTheirWordsAndTexts) {
    const Parsed cases[] = {
        {"move FORMLOGIN.DFM EditID", StepKind::Move, "FORMLOGIN.DFM", "EditID", ""},
        {"move_to 12 340.5", StepKind::MoveTo, "", "", "", PointerButton::Left, 12.0f, 340.5f},
        {"press", StepKind::Press, "", "", ""},
        {"release right", StepKind::Release, "", "", "", PointerButton::Right},
        {"quick_click FORMHEROSELECT.DFM ButtonPlay", StepKind::QuickClick, "FORMHEROSELECT.DFM", "ButtonPlay", ""},
        {"quick_click A.DFM B middle", StepKind::QuickClick, "A.DFM", "B", "", PointerButton::Middle},
        {"quick_click_at 5 6 right", StepKind::QuickClickAt, "", "", "", PointerButton::Right, 5.0f, 6.0f},
        {"double_click A.DFM List", StepKind::DoubleClick, "A.DFM", "List", ""},
        {"wheel A.DFM List -3", StepKind::Wheel, "A.DFM", "List", "", PointerButton::Left, 0, 0, -3.0},
        {"wheel_at 512 300.5 -4", StepKind::WheelAt, "", "", "", PointerButton::Left, 512.0f, 300.5f, -4.0},
        {"key_down Shift", StepKind::KeyDown, "Shift", "", "", PointerButton::Left, 0, 0, 0, {"Shift"}},
        {"key_up q", StepKind::KeyUp, "q", "", "", PointerButton::Left, 0, 0, 0, {"q"}},
        {"keys NumpadEnter", StepKind::Keys, "NumpadEnter", "", "", PointerButton::Left, 0, 0, 0, {"NumpadEnter"}},
        {"keys Control Alt F4", StepKind::Keys, "Control", "Alt", "", PointerButton::Left, 0, 0, 0,
         {"Control", "Alt", "F4"}},
        // The text keeps its inner spaces and its punctuation.
        {"fast_type  Hello, World@1! ", StepKind::FastType, "Hello, World@1!", "", ""},
        {"click_world Hut Keeper", StepKind::ClickWorld, "Hut Keeper", "", ""},
        {"click_world Hut Keeper right", StepKind::ClickWorld, "Hut Keeper", "", "", PointerButton::Right},
        // A one-word name is a name, even one that names a button.
        {"click_world right", StepKind::ClickWorld, "right", "", ""},
        {"click_text  with the Guild Registrar ", StepKind::ClickText, "with the Guild Registrar", "", ""},
        {"wait_text Quest accepted: The Lost Lantern", StepKind::WaitText, "Quest accepted: The Lost Lantern", "", ""},
        {"wait_world Bristleback", StepKind::WaitWorld, "Bristleback", "", ""},
        {"wait_walked", StepKind::WaitWalked, "", "", ""},
        {"double_click_world static:3:1:M_HUT01 right", StepKind::DoubleClickWorld, "static:3:1:M_HUT01", "", "",
         PointerButton::Right},
        {"wait_shown FORMESCAPE.DFM", StepKind::WaitShown, "FORMESCAPE.DFM", "", ""},
        {"expect_hidden FORMESCAPE.DFM", StepKind::ExpectHidden, "FORMESCAPE.DFM", "", ""},
        {"wait_caption A.DFM Label1 Level 3  of 5", StepKind::WaitCaption, "A.DFM", "Label1", "Level 3  of 5"},
        {"wait_caption_has A.DFM Label1 of", StepKind::WaitCaptionHas, "A.DFM", "Label1", "of"},
        {"expect_caption A.DFM Label1 \"\"", StepKind::ExpectCaption, "A.DFM", "Label1", ""},
        {"expect_caption A.DFM Label1 Wanderer", StepKind::ExpectCaption, "A.DFM", "Label1", "Wanderer"},
        {"wait_text Cannot attack: No monster", StepKind::WaitText, "Cannot attack: No monster", "", ""},
        {"expect_text lost", StepKind::ExpectText, "lost", "", ""},
        {"wait_ticked A.DFM CheckCloak", StepKind::WaitTicked, "A.DFM", "CheckCloak", ""},
        {"expect_unticked A.DFM CheckCloak", StepKind::ExpectUnticked, "A.DFM", "CheckCloak", ""},
        {"wait_knob A.DFM TrackMusic 20", StepKind::WaitKnob, "A.DFM", "TrackMusic", ""},
        {"type newcomer@example.test", StepKind::Type, "newcomer@example.test", "", ""},
        {"click FORMLOGIN.DFM ButtonLogin", StepKind::Click, "FORMLOGIN.DFM", "ButtonLogin", ""},
        {"click_and_type FORMCHAT.DFM EditChat bcn mol", StepKind::ClickAndType, "FORMCHAT.DFM", "EditChat", "bcn mol"},
        {"tap_and_type Enter hi bcn", StepKind::TapAndType, "Enter", "", "hi bcn", PointerButton::Left, 0, 0, 0, {"Enter"}},
        {"wait_chat_line Gatekeeper: I hear you", StepKind::WaitChatLine, "Gatekeeper: I hear you", "", ""},
        {"expect_chat_line_out Hero: hi", StepKind::ExpectChatLineOut, "Hero: hi", "", ""},
        {"expect_no_chat_line Hero: hi", StepKind::ExpectNoChatLine, "Hero: hi", "", ""},
        {"expect_camera_distance 8", StepKind::ExpectCameraDistance, "8", "", ""},
        {"expect_camera_yaw -90", StepKind::ExpectCameraYaw, "-90", "", ""},
        {"dump_layout world", StepKind::DumpLayout, "world", "", ""},
        {"walk_to S -12.5 40 1.5", StepKind::WalkTo, "S", "", "", PointerButton::Left, -12.5f, 40.0f, 0, {}, 1.5f},
    };
    // A failed ASSERT below ends the whole test, not just this row, so later rows then go
    // unchecked. The trace names the script line at fault.
    for (const Parsed& c : cases) {
        SCOPED_TRACE(c.line);
        const auto steps = parse_script(std::string("# a comment line\n\n") + c.line + "\n");
        ASSERT_TRUE(steps) << steps.error();
        ASSERT_EQ(steps->size(), 1u);
        const ScriptStep& s = steps->front();
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.line, 3u);
        EXPECT_EQ(s.first, c.first);
        EXPECT_EQ(s.second, c.second);
        // The text loses its outer blanks but keeps inner ones, as in "Level 3  of 5" with its two
        // spaces. A pair of quotes alone stands for an empty text, which could not be written
        // otherwise because a missing text is an error.
        EXPECT_EQ(s.text, c.text);
        // In click_world the last word is taken as a button only when a name is left before it:
        // "Hut Keeper right" is the right button on Hut Keeper, but "right" alone is a name with
        // the left button.
        EXPECT_EQ(s.button, c.button);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.lines, c.lines);
        EXPECT_EQ(s.keys, c.keys);
        EXPECT_EQ(s.reach, c.reach);
    }
}

// The box of a caption's drawn pixels tells where its text reaches; a box on
// the picture's edge is a cut text.
TEST(ScriptedInput, InkBoxFindsTheDrawnPixelsOfACaption) {
    // Builds a wholly transparent picture and marks the listed pixels as drawn.
    const auto picture = [](std::uint32_t w, std::uint32_t h, std::vector<std::pair<std::uint32_t, std::uint32_t>> ink) {
        std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4, 0);
        // Only the alpha byte, the fourth of each pixel, is set, so black but opaque pixels must
        // count as ink. With w = 6, pixel (2, 1) is pixel 8 and its alpha is byte 35. Widening y
        // first keeps the product out of 32-bit arithmetic.
        for (auto [x, y] : ink) rgba[(std::size_t{y} * w + x) * 4 + 3] = 200;
        return rgba;
    };
    EXPECT_EQ(ink_box(picture(6, 4, {}), 6, 4), std::nullopt) << "nothing drawn";
    // The right and bottom edges are exclusive: ink at x 2 and 4 and y 1 and 2 gives 2, 1, 5, 3. A
    // box that touches the far edges therefore equals the picture's size, as in the next case.
    EXPECT_EQ(ink_box(picture(6, 4, {{2, 1}, {4, 2}}), 6, 4), (InkBox{2, 1, 5, 3}));
    EXPECT_EQ(ink_box(picture(6, 4, {{0, 0}, {5, 3}}), 6, 4), (InkBox{0, 0, 6, 4})) << "edge to edge";
    // Three rows of six pixels are 72 bytes where a height of 4 needs 96. The size is checked
    // against the buffer, and the one drawn pixel does not count.
    EXPECT_EQ(ink_box(picture(6, 3, {{1, 1}}), 6, 4), std::nullopt) << "rows short of the height";
    EXPECT_EQ(ink_box({}, 0, 0), std::nullopt);
}

// Each row pairs a bad line with the exact error. The ranges differ by kind of number: window
// pixels refuse negatives, a percent stops at 100, a reach of 0 is refused, and nan or inf is not
// accepted as a number.
TEST(ScriptedInput, BadLinesAreRefusedNamingTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"quick_click A.DFM", "line 2: 'quick_click' takes 2 to 3 argument(s)"},
        {"quick_click A.DFM B sideways", "line 2: unknown button 'sideways'"},
        {"press left right", "line 2: 'press' takes 0 to 1 argument(s)"},
        {"move_to 10", "line 2: 'move_to' takes 2 argument(s)"},
        {"move_to -1 10", "line 2: bad window pixel '-1'"},
        {"quick_click_at 10 nan", "line 2: bad window pixel 'nan'"},
        {"wheel A.DFM B up", "line 2: bad wheel lines 'up'"},
        {"wheel A.DFM B inf", "line 2: bad wheel lines 'inf'"},
        {"wheel_at 10 -2 1", "line 2: bad window pixel '-2'"},
        {"key_down Hyper", "line 2: unknown key 'Hyper'"},
        {"keys a Hyper", "line 2: unknown key 'Hyper'"},
        {"keys", "line 2: 'keys' takes at least 1 argument(s)"},
        {"fast_type", "line 2: 'fast_type' needs its text"},
        {"fast_type   # only a comment", "line 2: 'fast_type' needs its text"},
        {"click_world", "line 2: 'click_world' needs its text"},
        {"wait_text", "line 2: 'wait_text' needs its text"},
        {"wait_walked far", "line 2: 'wait_walked' takes 0 argument(s)"},
        {"wait_caption A.DFM Label1", "line 2: 'wait_caption' needs 2 word(s), then its text"},
        {"expect_shown", "line 2: 'expect_shown' takes 1 argument(s)"},
        {"click_and_type FORMCHAT.DFM EditChat", "line 2: 'click_and_type' needs 2 word(s), then its text"},
        {"expect_camera_distance far", "line 2: bad number 'far'"},
        {"expect_knob A.DFM Track 101", "line 2: bad percent '101'"},
        {"wait_knob A.DFM Track", "line 2: 'wait_knob' takes 3 argument(s)"},
        {"expect_ticked A.DFM", "line 2: 'expect_ticked' takes 2 argument(s)"},
        {"tap_and_type Hyper hi", "line 2: unknown key 'Hyper'"},
        {"wait_state Nowhere", "line 2: unknown state 'Nowhere'"},
        {"walk_to S 1 2", "line 2: 'walk_to' takes 4 argument(s)"},
        {"walk_to Hyper 1 2 3", "line 2: unknown key 'Hyper'"},
        {"walk_to S 1 nan 3", "line 2: bad world coordinate 'nan'"},
        {"walk_to S 1 2 0", "line 2: bad reach '0'"},
        {"quick-click A.DFM B", "line 2: unknown command 'quick-click'"},
        {"+quick_click A.DFM B", "line 2: '+' joins only input to the input before it"},
    };
    for (const auto& [line, error] : cases) {
        SCOPED_TRACE(line);
        // The valid first line makes the expected line number 2, so an error that merely reported
        // the first line would be noticed.
        const auto steps = parse_script(std::string("quit\n") + line + "\n");
        ASSERT_FALSE(steps);
        EXPECT_EQ(steps.error(), error);
    }
}

// "+" puts a step's input in the same frame as the input before it.
TEST(ScriptedInput, APlusJoinsInputToTheStepBefore) {
    // Blanks before and after the plus are allowed, as the third line shows. The mark applies to
    // one step only, so wait_frames afterwards is back in a frame of its own.
    const auto steps = parse_script("quick_click A.DFM Box\n+fast_type hi there\n + keys Enter\nwait_frames 2\n");
    ASSERT_TRUE(steps) << steps.error();
    ASSERT_EQ(steps->size(), 4u);
    EXPECT_FALSE((*steps)[0].same_frame);
    EXPECT_TRUE((*steps)[1].same_frame);
    EXPECT_EQ((*steps)[1].first, "hi there");
    EXPECT_TRUE((*steps)[2].same_frame);
    EXPECT_FALSE((*steps)[3].same_frame);
    // The first script has no input before the plus and the second joins a step that is not input.
    // The last two show that double_click and walk_to cannot be joined either, though both act on
    // the pointer or keys.
    for (const auto* bad : {"wait_frames 2\n+keys Enter\n", "keys a\n+wait_frames 2\n", "keys a\n+double_click A.DFM B\n",
                            "keys a\n+walk_to W 1 2 3\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_script(bad));
    }
}

// A click on a world entity waits for the view to hold still: while the
// camera swings on after a turn, or the entity moves under a still camera,
// no point is given; once both have held still, the point is where the
// entity shows through the resting camera.
TEST(ScriptedInput, AWorldClickWaitsForTheViewToHoldStill) {
    using yeln_client::MainCamera;
    // No schedule runs in this world, so the test writes the transforms itself and each call to
    // settled() stands for one frame.
    engine::World world;
    const engine::Entity window = world.spawn(engine::Window{});
    // Places the camera around the origin. Only the yaw changes between calls, so equal yaws give
    // equal views.
    const auto orbit = [](float yaw) {
        return yeln_client::third_person_camera::camera_transform({0.0f, 0.0f, 0.0f}, {yaw, 0.35f, 8.0f});
    };
    const engine::Entity camera = world.spawn(engine::Projection{}, orbit(0.0f), MainCamera{});
    yeln_client::net::server_event_apply::RemoteNpc keeper;
    keeper.display_name = "Hut Keeper";
    const auto standing = [](glm::vec3 at) { return engine::GlobalTransform::from(engine::Transform::from_translation(at)); };
    const engine::Entity npc = world.spawn(standing({0.0f, 0.0f, -2.0f}), std::move(keeper));
    // One aim is used through the whole test because it remembers the last view and how long that
    // view has held.
    WorldAim aim;
    // After the frame that first shows the view at rest, the aim comes on
    // the STILL_FRAMES-th frame that repeats it.
    const auto hold_still_then_aim = [&]() -> std::optional<glm::vec2> {
        // Expects nothing from the first STILL_FRAMES - 1 calls and a point from the next. With a
        // value of 3, calls one and two must be empty and call three must aim. The caller must
        // already have shown the resting view once, or the count falls one short.
        for (std::uint32_t frame = 1; frame < WorldAim::STILL_FRAMES; ++frame)
            if (aim.settled(world, "Hut Keeper", window)) {
                // ASSERT macros return void and cannot be used in a lambda that returns a value,
                // so the failure is added by hand.
                ADD_FAILURE() << "aimed after " << frame << " still frame(s)";
                return std::nullopt;
            }
        return aim.settled(world, "Hut Keeper", window);
    };

    // The yaw grows by 0.01 each frame and ends at 0.12, the resting view used from here on. Since
    // every call sees a new view, the still count must not build up.
    for (int frame = 1; frame <= 12; ++frame) {  // the camera turns on, the keeper in view throughout
        world.get_mut<engine::Transform>(camera).write() = orbit(0.01f * static_cast<float>(frame));
        EXPECT_FALSE(aim.settled(world, "Hut Keeper", window)) << "aimed while the camera turned, frame " << frame;
    }
    const auto at = hold_still_then_aim();
    ASSERT_TRUE(at);
    const auto* w = world.get<engine::Window>(window);
    // The aim point lies one unit above the keeper's origin: the keeper stands at (0, 0, -2) and
    // the point projected is (0, 1, -2). The camera is the one left by the last turn.
    const auto expected = engine::world_to_viewport(engine::Projection{}, engine::GlobalTransform::from(orbit(0.12f)),
                                                    {w->width(), w->height()}, {0.0f, 1.0f, -2.0f});
    ASSERT_TRUE(expected);
    EXPECT_NEAR(at->x, expected->x, 0.01f);
    EXPECT_NEAR(at->y, expected->y, 0.01f);

    // The keeper steps aside under the still camera: the aim waits again.
    world.get_mut<engine::GlobalTransform>(npc).write() = standing({1.0f, 0.0f, -2.0f});
    // This call meets the new position, so it gives nothing and becomes the first frame of the new
    // rest. The helper then counts the repeats.
    EXPECT_FALSE(aim.settled(world, "Hut Keeper", window));
    EXPECT_TRUE(hold_still_then_aim());

    // Turned away, the keeper is off screen: nothing, and the count starts
    // again once it is back.
    world.get_mut<engine::Transform>(camera).write() =
        engine::Transform::from_translation({0.0f, 1.0f, 0.0f}).looking_at({0.0f, 1.0f, 10.0f}, {0.0f, 1.0f, 0.0f});
    // The camera now looks along +z while the keeper stands at z = -2, behind it.
    EXPECT_FALSE(aim.settled(world, "Hut Keeper", window));
    world.get_mut<engine::Transform>(camera).write() = orbit(0.12f);
    // The view equals the one that had settled before, yet the aim must not come at once: losing
    // sight of the entity clears the earlier count.
    EXPECT_FALSE(aim.settled(world, "Hut Keeper", window));
    EXPECT_TRUE(hold_still_then_aim());
    // The view is at rest here, so only the unmatched name can be the reason for the empty result.
    EXPECT_FALSE(aim.settled(world, "Nobody", window));
}
