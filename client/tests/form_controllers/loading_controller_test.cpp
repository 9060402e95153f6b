// The loading screen: title, destination, tips and spinner timing as rules,
// then the loading form's nodes driven from the loading state on a manual
// clock.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/image.hpp"
#include "yeln_dfm_client/controller/loading.hpp"
#include "yeln_dfm_client/widget/caption.hpp"

namespace {

using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;
namespace loading = yeln_dfm_client::controller::loading;
using loading::DfmLoadingState;
using yeln_dfm_client::widget::DfmCaption;
using yeln_dfm_client::widget::DfmCaptionHorizontalFill;

// The title prefers status over message, both trimmed, and ends at a fixed sentence when neither
// holds more than white space. The destination prefers the trimmed name over the map number.
TEST(LoadingText, TitleAndDestinationFallBackOnBlankText) {
    struct Case {
        std::string status, message, title;
    };
    // The first row has both texts filled in, so it shows that status wins. The second has a
    // status of spaces only, which counts as blank and lets the trimmed message through. The third
    // leaves both blank, a lone tab included, and gets the fixed sentence.
    const Case titles[] = {
        {"  Connecting  ", "Loading", "Connecting"},
        {"   ", " Loading map ", "Loading map"},
        {"", "\t", "Reading data. Please wait."},
    };
    for (const auto& c : titles) {
        DfmLoadingState s;
        s.status = c.status;
        s.message = c.message;
        EXPECT_EQ(loading::loading_title(s), c.title) << c.status << "|" << c.message;
    }
    struct Dest {
        std::string name;
        std::optional<std::uint32_t> map;
        std::string line;
    };
    // A name wins even when a map number is there too. Map 0 counts as no destination, just like
    // an unset map, so both give an empty line instead of "Forward MAP 0".
    const Dest dests[] = {
        {" Port Town ", 12, "Forward Port Town"}, {"", 12, "Forward MAP 12"}, {"   ", 12, "Forward MAP 12"},
        {"", 0, ""},                              {"", std::nullopt, ""},
    };
    for (const auto& d : dests) {
        DfmLoadingState s;
        s.destination_name = d.name;
        s.destination_map = d.map;
        EXPECT_EQ(loading::destination_line(s), d.line) << d.name;
    }
}

// No map, map 0 and map 1 all start at the first tip. From map 2 on, the number is mixed first,
// and the result has to stay below 13, the modulus that the screen test below also uses to index
// the tips.
TEST(LoadingText, TipOffsetAndSpinnerFrameFollowTheirFormulas) {
    EXPECT_EQ(loading::tip_offset(std::nullopt), 0u);
    EXPECT_EQ(loading::tip_offset(1), 0u);
    EXPECT_EQ(loading::tip_offset(0), 0u);
    for (std::uint32_t map : {2u, 7u, 4000000000u}) {
        // The product is meant to wrap at 32 bits, which is well defined for unsigned values. For
        // map 7 the sum 7724619060 wraps to 3429651764; that leaves 14 modulo 35, and (14 + 1) %
        // 13 gives offset 2. A wider type would skip the wrap and could pick another tip.
        const std::uint32_t mixed = map * 1103515245u + 12345u;
        EXPECT_EQ(loading::tip_offset(map), (mixed % 35 + 1) % 13) << map;
        EXPECT_LT(loading::tip_offset(map), 13u);
    }
    struct Case {
        double secs;
        std::size_t index;
    };
    // The times fit steps of 0.12 second in a cycle of four: 0.36 is already frame 3, which a step
    // of 0.125 would still put in frame 2, and 0.5 has wrapped to frame 0. Negative and NaN times
    // give 0, huge and infinite ones give 3, so even these inputs yield an index from 0 to 3.
    const Case frames[] = {{0.0, 0},  {0.13, 1}, {0.25, 2}, {0.36, 3}, {0.5, 0}, {-3.0, 0},
                           {std::nan(""), 0}, {1e300, 3}, {std::numeric_limits<double>::infinity(), 3}};
    for (const auto& c : frames) EXPECT_EQ(loading::spinner_frame_index(c.secs), c.index) << c.secs;
}

// Tests write the loading state through state(), run frames so that the controller can act on it,
// then read the form's nodes back. Nothing is written to the nodes directly.
struct LoadingScreen : ::testing::Test {
    ScreenApp app;
    engine::Handle<engine::Image> background, ring, frame0, frame1;

    void SetUp() override {
        auto label = [](std::string name) {
            return DfmObject(std::move(name), "GUILABEL").num("Left", 0).num("Top", 0).num("Width", 50).num("Height", 10);
        };
        // LabelLoadingArea starts hidden so that a test can see the controller show it. OtherBar
        // is the same kind of control as LoadProgress and differs by name alone, which makes it
        // the counter-check for the progress fill.
        app.add_form(DfmObject("FormLoading", "TFORM").num("Width", 800).num("Height", 600)
                         .child(label("LabelLoading"))
                         .child(label("LabelLoading2"))
                         .child(label("LabelLoadingArea").boolean("Visible", false))
                         .child(label("LabelLoadingTip1"))
                         .child(label("LabelLoadingTip2"))
                         .child(label("LabelLoadingTip3"))
                         .child(DfmObject("LoadProgress", "GUIPROGRESSBAR").num("Width", 300).num("Height", 10))
                         .child(DfmObject("OtherBar", "GUIPROGRESSBAR").num("Width", 300).num("Height", 10)),
                     "FORMLOADING.DFM");
        app.start();
        auto& images = *app.world().get_resource_mut<engine::Assets<engine::Image>>();
        // Four separate assets give four different handles, so comparing handles tells which
        // picture a node shows even though the images themselves are empty.
        background = images.add(engine::Image{});
        ring = images.add(engine::Image{});
        frame0 = images.add(engine::Image{});
        frame1 = images.add(engine::Image{});
        // root() and control() dereference their lookups, so the form has to exist before a test
        // body runs. A fatal failure in SetUp keeps the body from running.
        ASSERT_TRUE(app.instance("FORMLOADING.DFM"));
    }
    DfmLoadingState& state() { return *app.world().get_resource_mut<DfmLoadingState>(); }
    engine::Entity control(std::string_view name) { return *app.control("FORMLOADING.DFM", name); }
    engine::Entity root() { return *app.instance("FORMLOADING.DFM"); }
    // The caption a label carries, on itself or on its first caption child.
    engine::Entity caption_carrier(engine::Entity host) {
        if (app.world().get<DfmCaption>(host)) return host;
        if (const auto* kids = app.world().get<engine::Children>(host))
            for (engine::Entity child : *kids)
                if (app.world().get<DfmCaption>(child)) return child;
        // The ASSERT macros return without a value and so cannot be used in a function that
        // returns an entity. ADD_FAILURE marks the test as failed and lets it go on to the return.
        ADD_FAILURE() << "no caption";
        return host;
    }
    std::string caption_text(std::string_view label) { return app.world().get<DfmCaption>(caption_carrier(control(label)))->text; }
    // The fill is the first child of the bar. Its width is read as a share of the bar and not in
    // pixels: full progress is expected as 100 although the bar is 300 wide.
    float fill_width(std::string_view bar) {
        const auto* kids = app.world().get<engine::Children>(control(bar));
        return app.node((*kids)[0]).width.value;
    }
    // Every node of the loading form carrying a component.
    template <class Marker>
    std::vector<engine::Entity> with() {
        // Walks the tree under the form's root with its own stack, so nodes outside this form are
        // not counted. Later children are visited first, so callers should rely on the number of
        // hits or on a single hit, not on their order.
        std::vector<engine::Entity> found, stack{root()};
        while (!stack.empty()) {
            const engine::Entity at = stack.back();
            stack.pop_back();
            if (app.world().get<Marker>(at)) found.push_back(at);
            if (const auto* kids = app.world().get<engine::Children>(at))
                for (engine::Entity child : *kids) stack.push_back(child);
        }
        return found;
    }
};

TEST_F(LoadingScreen, ProgressTitleDestinationAndTips) {
    // The state has not been touched yet, so this frame shows that the form stays hidden until
    // visible is set.
    app.frame();
    EXPECT_EQ(app.node(root()).display, engine::Display::None);

    state().visible = true;
    // Out of range on purpose: 150 must be held at 100, which gives a bar fill of 100 and a
    // caption fraction of 1. The -5 further down must be held at 0 in the same way.
    state().progress = 150;
    state().destination_map = 12;
    state().message = " Loading ";
    app.frames(2);
    EXPECT_EQ(app.node(root()).display, engine::Display::Flex);
    EXPECT_FLOAT_EQ(fill_width("LoadProgress"), 100.0f);
    EXPECT_FLOAT_EQ(fill_width("OtherBar"), 0.0f);  // not a loading progress bar by name
    EXPECT_EQ(caption_text("LabelLoading"), "Loading");
    const auto* fill = app.world().get<DfmCaptionHorizontalFill>(caption_carrier(control("LabelLoading")));
    ASSERT_TRUE(fill);
    EXPECT_FLOAT_EQ(fill->fraction, 1.0f);
    EXPECT_EQ(fill->filled_color, yeln_dfm_client::widget::pack_caption_color(241, 58, 47, 255));
    // Hidden by the form file, shown by the controller.
    EXPECT_EQ(app.node(control("LabelLoadingArea")).display, engine::Display::Flex);
    EXPECT_EQ(caption_text("LabelLoadingArea"), "Forward MAP 12");
    EXPECT_EQ(app.node(control("LabelLoading2")).display, engine::Display::None);
    // Map 12 gives offset 2: the wrapped sum is 357293397, which leaves 27 modulo 35, and 28 % 13
    // is 2. The first label therefore shows tip 2 and the third shows tip 4, counted from 0.
    const std::uint32_t offset = loading::tip_offset(12);
    EXPECT_EQ(caption_text("LabelLoadingTip1"), loading::LOADING_TIPS[offset % 13]);
    EXPECT_EQ(caption_text("LabelLoadingTip3"), loading::LOADING_TIPS[(offset + 2) % 13]);

    state().progress = -5;
    // Without a map the tip offset falls back to 0 and the destination line becomes empty, so text
    // from the previous destination must not linger in either label.
    state().destination_map.reset();
    app.frames(2);
    EXPECT_FLOAT_EQ(fill_width("LoadProgress"), 0.0f);
    EXPECT_FLOAT_EQ(app.world().get<DfmCaptionHorizontalFill>(caption_carrier(control("LabelLoading")))->fraction, 0.0f);
    EXPECT_EQ(caption_text("LabelLoadingArea"), "");
    EXPECT_EQ(caption_text("LabelLoadingTip1"), loading::LOADING_TIPS[0]);
    // Captions are updated in place, not stacked up frame after frame.
    EXPECT_EQ(with<DfmCaption>().size() , [&] {
        app.frames(3);
        return with<DfmCaption>().size();
    }());
}

TEST_F(LoadingScreen, BackgroundAndSpinnerAreSpawnedOnceAndAnimated) {
    state().visible = true;
    state().spinner_enabled = true;  // without a ring: no spinner
    state().spinner_frames = {frame0, frame1};
    app.frames(2);
    EXPECT_TRUE(with<loading::DfmLoadingSpinner>().empty());
    EXPECT_TRUE(with<loading::DfmLoadingBackground>().empty());

    state().background = background;
    state().spinner_ring = ring;
    state().spinner_size = {128, 96};
    // 0.13 second falls in step 1, so the lights must show frame1. Several frames are run at this
    // one time to give a repeated spawn the chance to show up in the counts below.
    app.set_time(0.13);
    app.frames(3);
    ASSERT_EQ(with<loading::DfmLoadingBackground>().size(), 1u);
    ASSERT_EQ(with<loading::DfmLoadingSpinner>().size(), 1u);
    const auto lights = with<loading::DfmLoadingSpinnerLights>();
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(app.world().get<engine::ImageNode>(lights[0])->image, frame1);
    // The ring is recognised by its node name, which carries the spinner size set above. The loop
    // looks through all named nodes of the form because their order is not fixed.
    bool ring_named = false;
    for (engine::Entity e : with<engine::Name>())
        ring_named |= app.world().get<engine::Name>(e)->name == "DfmLoadingSpinnerStatic_128x96";
    EXPECT_TRUE(ring_named);

    app.set_time(0.5);  // frame 0 again
    app.frame();
    EXPECT_EQ(app.world().get<engine::ImageNode>(lights[0])->image, frame0);
    app.set_time(0.26);  // frame 2 does not exist: the lights keep their picture
    app.frame();
    EXPECT_EQ(app.world().get<engine::ImageNode>(lights[0])->image, frame0);
    // Changing pictures must reuse the existing nodes. A second spinner or background here would
    // mean that the animation spawns instead of updating.
    EXPECT_EQ(with<loading::DfmLoadingSpinner>().size(), 1u);
    EXPECT_EQ(with<loading::DfmLoadingBackground>().size(), 1u);
}

}  // namespace
