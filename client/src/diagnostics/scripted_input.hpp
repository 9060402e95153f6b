#pragma once
// Scripted input for the end-to-end screen tests: with YELN_SCRIPTED_INPUT
// naming a script file, the client plays it step by step (wait for a state or
// a control, click, type, press keys, save a screenshot, quit), so a test can
// drive the real binary through its screens. Off unless the variable is set;
// nothing is registered then. Screenshots go to YELN_SCRIPTED_INPUT_SHOTS
// (default: the script's folder) as "<name>.rgba": width and height as
// little-endian u32, then RGBA8 rows from the top.
//
// `click`, `type` and `key` put input straight into the engine. The other
// input steps push the events the window system would send (with the real
// window's id), so they go through the window back end's own translation;
// events pushed by one step are taken in one frame (the back end moves
// what follows a click, and a click that follows a move, to the next
// frame). Coordinates are window
// pixels; BUTTON is left, right or middle (left when left out).
//
//   move FORM CTRL | move_to X Y            the pointer moves there
//   press [BUTTON] | release [BUTTON]       at the pointer, a frame each
//   quick_click FORM CTRL [BUTTON]          move, press and release in one burst
//   quick_click_at X Y [BUTTON]
//   double_click FORM CTRL [BUTTON]         two such clicks in two frames
//   wheel FORM CTRL DY                      move there and turn DY lines
//   wheel_at X Y DY
//   key_down NAME | key_up NAME
//   keys NAME NAME ...                      all down, then all up, one frame
//   fast_type TEXT                          every key of TEXT in one frame
//   click_and_type FORM CTRL TEXT           a quick click there and TEXT typed, one frame
//   tap_and_type NAME TEXT                  the key tapped and TEXT typed, one frame
//   click_world NAME [BUTTON]               a quick click on the entity shown as NAME, once the
//                                           camera and the entity's spot on screen hold still
//   click_text TEXT                         a quick click on the pressable interface text holding TEXT
//                                           (a form caption: on the button or row it sits on)
//   wait_world NAME                         until the entity shown as NAME is on screen
//   wait_walked                             until a click-to-move walk has begun and ended
//   walk_to KEY X Z R                       KEY held down until the local player stands within R
//                                           of the world point (X, Z), then let go; a walk that
//                                           passes the point by more than R fails
//   double_click_world NAME [BUTTON]        two such clicks in two frames, the second a double
//   wait_shown FORM | wait_hidden FORM
//   wait_caption FORM CTRL TEXT | wait_caption_has FORM CTRL TEXT
//   expect_caption FORM CTRL TEXT | expect_shown FORM | expect_hidden FORM
//   wait_ticked FORM CTRL | wait_unticked FORM CTRL      the check box (a button) is down, or up
//   expect_ticked FORM CTRL | expect_unticked FORM CTRL
//   wait_knob FORM CTRL P | expect_knob FORM CTRL P       the slider's knob is drawn P percent
//                                           along it (within 1.5)
//   wait_text TEXT | expect_text TEXT       a shown interface text (or a line of them) or form caption holds TEXT
//   wait_chat_line TEXT                     the newest chat row holding TEXT shows whole
//   expect_chat_line_out TEXT               it does not (scrolled away or cut)
//   expect_no_chat_line TEXT                no chat row holds TEXT at all
//   expect_camera_distance D                the follow camera is D away from the player
//   expect_camera_yaw DEG                   the follow camera's turn about the player is DEG degrees
//                                           (a whole turn more or less is the same)
//   expect_live KIND N                      at most N entities of KIND live (an observation, no input):
//                                           rings, effects, numbers, transients (what the scene's play
//                                           spawned) or monsters
//   click_empty FORM [BUTTON]               (FORM may hold spaces) a quick click on the shown form's point nearest its middle
//                                           where it draws nothing, so the press is the world's
//   dump_layout NAME                        what is drawn, as "<NAME>.layout", and where a press is the
//                                           interface's, as "<NAME>.presses" (see press_map)
//   terminate                               SIGTERM to the client itself, as a desktop ends a program
//
// A "+" before an input step pushes its events in the same frame as the input
// step before it (the window back end may still spread them over frames, as
// it does a real burst).
//
// CTRL "NAME.knob" is the knob of the slider NAME, and "NAME.P%" the point P
// percent along the control NAME at its middle height (a slider drag:
// move to the knob, press, move to a percent, release).
// The chat log's scrollbar arrows are the controls "CHATBAR up" and "CHATBAR down",
// the system messages' "MESSAGEBAR up" and "MESSAGEBAR down" (shown while the lines overflow);
// CTRL "NAME.up" or "NAME.down" is an arrow of the scrollbar inside the control NAME.
// No control counts as there while the frozen frame of a world being left
// covers the window, and no world entity while it or the loading screen does:
// a player cannot see, so cannot click, what lies under them.
//
// CTRL "NAME:N" is the Nth control of that name on the form (row buttons share
// names), e.g. `quick_click FORMEQUIPMAKE.DFM CraftPlus:2`. A CTRL that names
// no control of the form names a node the client made inside it by its name,
// e.g. `quick_click FORMPET.DFM MountChroma3` (a colour swatch).
//
// FORM "PANEL" names the client's own panels (no form file): CTRL is the
// text a displayed panel node shows, its words run together or its first
// word, e.g. `quick_click PANEL Delete` or `quick_click PANEL
// SampleValley(10100)`; "ROW/TEXT" is the node showing TEXT (or its words
// run together) in the row captioned ROW, written without its spaces and
// closing colon, e.g.
// `quick_click PANEL RotateY/+` or `quick_click PANEL GlovesTex/>`; a text
// scrolled out of its list's view is not there until scrolled back. NAME is
// also an editable scene mesh's id (e.g. static:3:1:M_HUT01). A caption TEXT
// of "" is an empty caption.
//
// A wait that times out ends the client with exit code 3, a failed
// expectation with 4.
//
//   wait_state LoginScreen
//   wait_frames 300
//   click FORMLOGIN.DFM EditID
//   type newcomer@example.test
//   key Enter
//   shot login
//   quit

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"

namespace yeln_client::scripted_input {

enum class StepKind : std::uint8_t {
    WaitState, WaitControl, Wait, WaitFrames, Click, Type, Key, Shot, Quit,
    Move, MoveTo, Press, Release, QuickClick, QuickClickAt, DoubleClick, Wheel, WheelAt,
    KeyDown, KeyUp, Keys, FastType, ClickWorld, DoubleClickWorld,
    WaitShown, WaitHidden, WaitCaption, WaitCaptionHas, ExpectCaption, ExpectShown, ExpectHidden,
    WaitText, ExpectText,
    ClickAndType, TapAndType, WaitChatLine, ExpectChatLineOut, ExpectNoChatLine, ExpectCameraDistance,
    ClickText, WaitWorld, WaitWalked,
    DumpLayout, WalkTo, ExpectLive, Terminate,
    ExpectCameraYaw, ClickEmpty, ExpectTicked, ExpectUnticked, ExpectKnob, WaitTicked, WaitUnticked, WaitKnob,
    WaitSplashGone,
};

enum class PointerButton : std::uint8_t { Left, Right, Middle };

struct ScriptStep {
    StepKind kind = StepKind::Quit;
    std::string first;   // state, form, key name, text, shot name or entity name
    std::string second;  // control name
    std::string text;    // the caption a caption step compares with
    std::vector<std::string> keys;  // the key names of `keys`
    PointerButton button = PointerButton::Left;
    float x = 0.0f, y = 0.0f;  // window pixels of move_to and quick_click_at; walk_to's world x and z
    float reach = 0.0f;        // walk_to's R
    double lines = 0.0;        // the wheel's turn
    double seconds = 0.0;      // of wait; the distance of expect_camera_distance; the degrees of expect_camera_yaw
    std::uint32_t frames = 0;
    std::size_t line = 0;
    bool same_frame = false;  // "+" before the line: pushed in the frame of the step before
};

// One step per line; "#" starts a comment, blank lines are skipped. Unknown
// commands and missing arguments are errors naming the line.
std::expected<std::vector<ScriptStep>, std::string> parse_script(std::string_view text);

// The rows of a screenshot as RGBA8 from whatever 8-bit colour format the
// frame was read back in (blue-first formats are swapped).
std::vector<std::uint8_t> rgba_rows(std::span<const std::uint8_t> pixels, bool blue_first);

// The box of a caption picture's drawn pixels (alpha above 0), in picture
// pixels; none when nothing is drawn or the rows are short. Ink on the
// picture's edge means the text ran over its control and was cut.
struct InkBox {
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool operator==(const InkBox&) const = default;
};
std::optional<InkBox> ink_box(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

// One line of a layout dump: what a drawn UI node is, where (logical pixels,
// clipped), in which drawing order, and for a caption its text and ink.
//   <kind> <stack> <form> <control> <left> <top> <width> <height> <overlay> <ink left top right bottom> <cut> <text>
// kind is image, fill, caption or text (a plain text node: its box is the
// part of its laid-out lines a clip lets show, cut where the clip takes
// some), or world for a world thing that hangs like a label (a shown quest
// marker's sign, the control "MARKER", drawn before every node); form and control are "-" off the forms, the client's own panels
// count as the forms "GM NPC EDITOR", "GM MESH EDITOR", "GM TELEPORT" and
// "SYSTEM MESSAGES", and a nameplate's parts are the control "NAMEPLATE"; overlay is
// 1 under a global z-index; the ink is in logical pixels, and cut is "x",
// "y", "xy" or "-".
struct LayoutLine {
    std::string kind, form, control, text;
    std::uint32_t stack = 0;
    float left = 0, top = 0, width = 0, height = 0;
    bool overlay = false;
    float ink_left = 0, ink_top = 0, ink_right = 0, ink_bottom = 0;
    std::string cut = "-";
};
std::string format_layout_line(const LayoutLine& line);

// Where a click on a world entity goes. The view moves on after a turn, a
// zoom or a walk (a player's position settles, a slow frame moves it
// farther), and a point read meanwhile misses its entity, so a point counts
// only once the main camera and the entity's spot on screen have held still
// for STILL_FRAMES frames in a row.
class WorldAim {
  public:
    static constexpr std::uint32_t STILL_FRAMES = 3;
    // Once a frame: the entity's point in logical pixels once it has held
    // still, none before or while the entity is off screen.
    std::optional<glm::vec2> settled(engine::World& world, std::string_view name, engine::Entity window);
    void reset() { *this = WorldAim{}; }
    // What the aim still waits for, for a timed-out step's line.
    std::string_view waiting_for() const {
        return point_ ? "the view to hold still" : "the entity to show on screen";
    }

  private:
    std::optional<glm::vec2> point_;
    glm::vec3 camera_at_{0.0f};
    glm::quat camera_turn_{1.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t still_ = 0;
};

void plugin(engine::App& app);

}  // namespace yeln_client::scripted_input
