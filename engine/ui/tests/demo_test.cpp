// The whole UI in one headless app: a window of nested nodes with an image
// and text, a button that starts and stops a sound on click, and a panel
// moved by pointer drags, checked on the offscreen window's pixels.

#include "engine/app/core_plugins.hpp"
#include "engine/audio/audio.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render.hpp"
#include "engine/text/plugin.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"
#include "wav_fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

namespace demo_test {

using namespace engine;
using namespace std::chrono_literals;

// The target has to hold the panel after its drag, when it reaches (130, 120), since pixel()
// doesn't check bounds.
constexpr std::uint32_t W = 200;
constexpr std::uint32_t H = 150;

struct PlayButton {};
struct DragPanel {};
struct Music {};
struct Demo {
    Handle<AudioSource> clip;
};

// A click (pressed, then hovered: released over the button) starts the
// music, the next one stops it.
void toggle_music_on_click(World& world, Local<Interaction> last) {
    // The previous state sits in a single Local, so this expects one PlayButton; with several, the
    // last one visited would decide.
    bool clicked = false;
    for (auto [e, interaction] : query<Entity, const Interaction&, With<PlayButton>>(world)) {
        // Compare before storing, or the change from Pressed to Hovered would be lost. Pressed
        // followed by None is no click.
        clicked = *last == Interaction::Pressed && interaction == Interaction::Hovered;
        *last = interaction;
    }
    if (!clicked) return;
    std::vector<Entity> playing;
    // Entities are gathered first and acted on after the loop, so the world isn't changed while
    // the query runs. Finished sinks don't count, which lets a click after a stop start a new
    // player.
    for (auto [e, sink] : query<Entity, const AudioSink&, With<Music>>(world))
        if (!sink.finished()) playing.push_back(e);
    if (playing.empty()) {
        // Looping keeps the sound from running out by itself, so the test can put a finished sink
        // down to stop().
        world.spawn(AudioPlayer{world.get_resource<Demo>()->clip}, PlaybackSettings::loop(), Music{});
        return;
    }
    for (Entity e : playing) world.get_mut<AudioSink>(e).write().stop();
}

// Drags on the panel or anything inside it move the panel.
void drag_panel(World& world, Local<std::uint64_t> cursor) {
    // The read position is kept in a Local between runs, so a drag already applied isn't added
    // again.
    MessageCursorRange<PointerDrag> drags(world.get_resource<Messages<PointerDrag>>(), &*cursor);
    for (const auto& d : drags) {
        // Climbs from the dragged entity to the nearest DragPanel: a drag on the picture reaches
        // the panel in one step, one on the root runs out of parents and is skipped.
        std::optional<Entity> at = d.target;
        while (at && !world.has<DragPanel>(*at)) at = world.parent(*at);
        if (!at) continue;
        auto node = world.get_mut<Node>(*at);
        // The old value is read back as pixels, so the panel's left and top must be set with px(),
        // as SetUp does.
        node.write().left = px(node.write().left.value + d.delta.x);
        node.write().top = px(node.write().top.value + d.delta.y);
    }
}

Node sized(float width, float height) {
    Node n;
    n.width = px(width);
    n.height = px(height);
    return n;
}

// Rounds to the nearest byte, halves upwards: 0.1 gives 25.5 and so 26.
int byte_of(double srgb) { return static_cast<int>(std::lround(std::clamp(srgb, 0.0, 1.0) * 255.0)); }

// SetUp only spawns the scene. box() and centre() read what layout computed, so at least one frame
// must have run before they are called. The pointer from music() refers to a component in the
// world; fetch it again after a frame instead of keeping it.
struct DemoScene : ::testing::Test {
    App app;
    Entity root, panel, title, picture, button;
    const gpu::Color backdrop{0.1, 0.1, 0.1, 1}, blue{0.2, 0.3, 0.9, 1}, green{0.1, 0.8, 0.2, 1};

    void SetUp() override {
        Window win;
        win.resolution = WindowResolution(static_cast<float>(W), static_cast<float>(H));
        // A fixed step of 100 ms for an update keeps the test from depending on how fast the
        // machine runs.
        app.insert_resource(TimeUpdateStrategy{TimeUpdateManualDuration{100ms}});
        app.add_plugins(time_plugin, InputPlugin{},
                        WindowPlugin{.primary_window = win, .backend = WindowBackend::Offscreen}, TransformPlugin{},
                        VisibilityPlugin{}, RenderPlugin{}, text::TextPlugin{}, UiPlugin{},
                        AudioPlugin{.backend = AudioPlugin::Backend::Null});
        app.insert_resource(ClearColor{{0, 0, 0, 1}});
        app.add_systems(Update, toggle_music_on_click, drag_panel);

        // Dereferenced unchecked, so this has to come after the plugins that set up the asset
        // stores.
        auto& clips = *w().get_resource_mut<Assets<AudioSource>>();
        app.insert_resource(Demo{clips.add(AudioSource::from_vector(audio_fixture::wav(8000)))});
        std::vector<std::uint8_t> red(4 * 4 * 4);
        // The buffer starts zeroed; setting bytes 0 and 3 of each pixel makes it opaque red.
        for (std::size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
        auto image = w().get_resource_mut<Assets<Image>>()->add(Image::from_rgba8(4, 4, std::move(red)));

        Node full;
        full.width = full.height = percent(100);
        root = w().spawn(full, BackgroundColor{backdrop});
        Node p;
        p.position_type = PositionType::Absolute;
        // The panel spans 10 to 90 on both axes, and its padding of 4 puts the children's left
        // edge at x = 14.
        p.left = p.top = px(10);
        p.width = p.height = px(80);
        p.padding = UiRect::all(px(4));
        p.flex_direction = FlexDirection::Column;
        p.row_gap = px(4);
        panel = w().spawn(p, BackgroundColor{blue}, DragPanel{}, ChildOf{root});
        // The title ignores the pointer, so a press on its text goes to the panel beneath.
        title = w().spawn(Node{}, Text{"Demo"}, Pickable::ignore(), ChildOf{panel});
        picture = w().spawn(sized(16, 16), ImageNode{image}, ChildOf{panel});
        // Interaction is spawned along with the button because toggle_music_on_click only matches
        // entities that have one.
        button = w().spawn(sized(40, 16), BackgroundColor{green}, Interaction::None,
                           PlayButton{}, ChildOf{panel});
        w().spawn(Node{}, Text{"Play"}, Pickable::ignore(), ChildOf{button});
    }
    World& w() { return app.world(); }
    bool has_window() { return w().contains_resource<PrimaryGlContext>(); }
    void frame() { ASSERT_TRUE(app.update()); }
    void cursor(glm::vec2 p) {
        for (auto win : query<Mut<Window>, With<PrimaryWindow>>(w())) win.write().set_physical_cursor_position(p);
    }
    void mouse(ButtonState state) {
        // Running a frame for each change lets toggle_music_on_click see Pressed before the
        // release; with both in one frame it could miss the click.
        inject_mouse_button(w(), MouseButton::Left, state);
        frame();
    }
    // The node's border box in window pixels, from last frame's layout.
    std::pair<glm::vec2, glm::vec2> box(Entity e) {
        glm::vec2 size = w().get<ComputedNode>(e)->size;
        // The translation is the node's centre, so half the size leads back to the top left
        // corner.
        glm::vec2 min = w().get<UiGlobalTransform>(e)->translation - size * 0.5f;
        return {min, min + size};
    }
    glm::vec2 centre(Entity e) { return w().get<UiGlobalTransform>(e)->translation; }
    std::optional<Image> shot() {
        std::optional<Image> img;
        // The callback writes to a local by reference, so it must fire during the update below. If
        // it doesn't, the result stays empty and the caller's ASSERT_TRUE stops the test.
        request_screenshot(w(), [&](Image i) { img = std::move(i); });
        EXPECT_TRUE(app.update());
        return img;
    }
    const AudioSink* music() {
        // Takes the first match, which is enough here because the second click stops the sound and
        // spawns nothing.
        for (auto [e, sink] : query<Entity, const AudioSink&, With<Music>>(w())) return &sink;
        return nullptr;
    }
};

glm::ivec3 pixel(const Image& img, glm::vec2 at) {
    auto x = static_cast<std::size_t>(at.x), y = static_cast<std::size_t>(at.y);
    // Four bytes a pixel, row by row: (5, 5) in a 200 wide image starts at byte 4020. Fractions
    // are cut off, and the point must lie inside the image.
    const auto* p = &img.data[(y * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult is_colour(glm::ivec3 got, const gpu::Color& want, int tol = 3) {
    // Alpha isn't compared; a channel may be off by tol byte steps.
    glm::ivec3 w{byte_of(want.r), byte_of(want.g), byte_of(want.b)};
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - w[i]) > tol)
            return ::testing::AssertionFailure()
                   << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << w.r << "," << w.g << "," << w.b
                   << ")";
    return ::testing::AssertionSuccess();
}

TEST_F(DemoScene, ClicksPlayAndStopTheSoundAndDragsMoveThePanel) {
    if (!has_window()) GTEST_SKIP() << "no offscreen GL window here";
    frame();
    auto first = shot();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->width, W);

    // Nested layout: the panel at (10, 10), its children stacked in a column inside the padding.
    auto [pmin, pmax] = box(panel);
    EXPECT_EQ(pmin, glm::vec2(10, 10));
    EXPECT_EQ(pmax, glm::vec2(90, 90));
    auto [imin, imax] = box(picture);
    auto [bmin, bmax] = box(button);
    EXPECT_EQ(imin.x, 14.0f);
    // The title's height depends on the font, so this only asks that the picture starts below it,
    // with half a pixel to spare for rounding.
    EXPECT_GT(imin.y, box(title).second.y - 0.5f);
    EXPECT_EQ(bmin.y, imax.y + 4.0f);

    EXPECT_TRUE(is_colour(pixel(*first, {5, 5}), backdrop));
    // (88, 88) lies in the panel's padding, where no child covers the blue.
    EXPECT_TRUE(is_colour(pixel(*first, pmax - glm::vec2(2)), blue));
    EXPECT_TRUE(is_colour(pixel(*first, (imin + imax) * 0.5f), {1, 0, 0, 1}));
    EXPECT_TRUE(is_colour(pixel(*first, bmax - glm::vec2(1)), green));
    // The caption draws light glyphs somewhere inside the title's box.
    auto [tmin, tmax] = box(title);
    // The panel's own red is byte 51, so a value above 150 inside the title's box has to come from
    // a glyph.
    int bright = 0;
    for (float y = tmin.y; y < tmax.y; ++y)
        for (float x = tmin.x; x < tmax.x; ++x)
            if (pixel(*first, {x, y}).r > 150) ++bright;
    EXPECT_GT(bright, 5);

    // A click on the button (its caption lets the pointer through) starts the music.
    cursor(centre(button));
    mouse(ButtonState::Pressed);
    EXPECT_EQ(*w().get<Interaction>(button), Interaction::Pressed);
    mouse(ButtonState::Released);
    EXPECT_EQ(*w().get<Interaction>(button), Interaction::Hovered);
    // music() finds nothing until the spawned player has an AudioSink, so the click gets two more
    // frames to take effect and the position time to move past 0.
    frame();
    frame();
    ASSERT_NE(music(), nullptr);
    EXPECT_FALSE(music()->finished());
    EXPECT_GT(music()->position_secs(), 0.0);

    // Drag the panel by its padding: 40 right and 30 down in two moves.
    glm::vec2 grip = pmax - glm::vec2(2);
    cursor(grip);
    mouse(ButtonState::Pressed);
    cursor(grip + glm::vec2(20, 15));
    frame();
    cursor(grip + glm::vec2(40, 30));
    frame();
    mouse(ButtonState::Released);
    frame();
    // The start of 10 plus moves of 20 and 20 gives 50; downwards 10 plus 15 and 15 gives 40.
    EXPECT_EQ(w().get<Node>(panel)->left, px(50));
    EXPECT_EQ(w().get<Node>(panel)->top, px(40));
    EXPECT_FALSE(music()->finished());  // a drag is no click

    auto moved = shot();
    ASSERT_TRUE(moved);
    EXPECT_EQ(box(panel).first, glm::vec2(50, 40));
    // The panel now spans (50, 40) to (130, 120). Its old corner at (11, 11) shows the backdrop
    // again, while (51, 41) and (128, 118) lie just inside the new corners.
    EXPECT_TRUE(is_colour(pixel(*moved, pmin + glm::vec2(1)), backdrop));
    EXPECT_TRUE(is_colour(pixel(*moved, pmin + glm::vec2(41, 31)), blue));
    EXPECT_TRUE(is_colour(pixel(*moved, pmax + glm::vec2(38, 28)), blue));
    // The picture's own node was not touched; it moves by (40, 30) because it is laid out inside
    // the panel.
    EXPECT_TRUE(is_colour(pixel(*moved, (imin + imax) * 0.5f + glm::vec2(40, 30)), {1, 0, 0, 1}));

    // A second click, on the button where it is now, stops the music.
    cursor(centre(button));
    mouse(ButtonState::Pressed);
    mouse(ButtonState::Released);
    frame();
    // Stopping leaves the entity and its sink in the world, so music() still finds it and can
    // report it as finished.
    ASSERT_NE(music(), nullptr);
    EXPECT_TRUE(music()->finished());
}

}  // namespace demo_test
