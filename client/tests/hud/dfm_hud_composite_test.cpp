// The faceplate and experience bar images: the fractions and sizes they are
// built from, and in a headless app with synthetic skin layers: a target's
// image goes with the target, a change too small to see rebuilds nothing,
// a same-size rebuild keeps the image handle, and the bar follows the window.

#include <gtest/gtest.h>

#include <yeln_fixture/canvas.hpp>

#include "../forms/screen_test_kit.hpp"
#include "hud/dfm_hud_composite.hpp"

namespace {

namespace bars = yeln_client::dfm_hud_composite;
namespace hud = yeln_dfm_client::controller::hud;
using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;

// Fractions are held between 0 and 1 whatever the states contain, because they decide how much of
// an image is filled. A form that is no faceplate, or a target that is not complete, yields no
// value at all.
TEST(BarValues, FractionsForEveryFaceplate) {
    hud::DfmHeroHudState hero;
    hero.hp = 0;
    hero.max_hp = 0;
    // More mana than the maximum: 30 / 20 = 1.5 must come out as 1.
    hero.mp = 30;
    hero.max_mp = 20;
    hud::DfmTargetHudState target;
    // The lower-case name must work as well as the upper-case one used further down, so the form
    // name is matched without regard to case.
    const auto h = bars::vitals_for_form("formhero.dfm", hero, target);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->hp, 1.0f) << "no maximum draws a full bar";
    EXPECT_EQ(h->mp, 1.0f);
    EXPECT_EQ(h->rage, std::nullopt) << "no rage bar without a maximum";
    hero.rage = 30;
    hero.max_rage = 120;
    // 30 / 120 = 0.25; giving the hero a maximum rage is what brings the third bar into being.
    EXPECT_EQ(bars::vitals_for_form("FORMHERO.DFM", hero, target)->rage, 0.25f);

    EXPECT_EQ(bars::vitals_for_form("FORMTARGET.DFM", hero, target), std::nullopt) << "no target";
    target.target_id = "beast";
    EXPECT_EQ(bars::vitals_for_form("FORMTARGET.DFM", hero, target), std::nullopt) << "no kind";
    target.kind = "mob";
    // The target's values arrive as ready ratios, not as a value and a maximum, but they get the
    // same limits: 1.5 becomes 1 and -1 becomes 0.
    target.hp_ratio = 1.5;
    target.mp_ratio = -1.0;
    EXPECT_EQ(bars::vitals_for_form("FORMTARGET.DFM", hero, target),
              (bars::PanelVitals{1.0f, 0.0f, std::nullopt, bars::Faceplate::Target}));
    EXPECT_EQ(bars::vitals_for_form("FORMCHAT.DFM", hero, target), std::nullopt);

    struct ExpCase {
        double current, span;
        float fraction;
    };
    // A span of 0 gives an empty experience bar, the opposite of the vitals, where a missing
    // maximum gives a full one.
    for (const auto& c : {ExpCase{50, 0, 0.0f}, ExpCase{150, 100, 1.0f}, ExpCase{25, 100, 0.25f}, ExpCase{-5, 100, 0.0f}})
        EXPECT_EQ(bars::exp_fraction({c.current, c.span}), c.fraction) << c.current << " of " << c.span;
}

TEST(BarValues, PixelSizesAndBarWidths) {
    // Pixel lengths are cut down to whole numbers, not rounded: 63.9 gives 63.
    EXPECT_EQ(bars::pixel_length(engine::px(63.9f)), 63u);
    // 0.2 would be cut to 0, but an image needs at least one pixel each way, so 1 is the floor.
    EXPECT_EQ(bars::pixel_length(engine::px(0.2f)), 1u);
    EXPECT_EQ(bars::pixel_length(engine::px(1e12f)), UINT32_MAX);
    // Only pixel values carry a size here. Percentages and automatic lengths fall back to 1.
    EXPECT_EQ(bars::pixel_length(engine::percent(50)), 1u);
    EXPECT_EQ(bars::pixel_length(engine::auto_val()), 1u);
    EXPECT_EQ(bars::exp_bar_width(1, 1280.0f), 1280u);
    EXPECT_EQ(bars::exp_bar_width(1, 1600.0f), 1600u);
    // The given width counts only when the first argument is 1. With 0 or 2 the bar takes its
    // default width of 1024, even if a width is passed.
    EXPECT_EQ(bars::exp_bar_width(0, std::nullopt), 1024u);
    EXPECT_EQ(bars::exp_bar_width(2, 1280.0f), 1024u);
    // NaN cannot be converted to an integer with a defined result, so it must end at the minimum
    // of 1.
    EXPECT_EQ(bars::exp_bar_width(1, std::nanf("")), 1u);
}

// The panel is 64 by 64, the same size as the cover and mask layers in the fixture, which is the
// size the composite is expected to have.
DfmObject faceplate(const char* name) {
    return DfmObject(name, "TFORM").num("Width", 200).num("Height", 80).child(
        DfmObject("panelhpmp", "GUIPANEL").num("Left", 8).num("Top", 8).num("Width", 64).num("Height", 64));
}

// Feeds the composite plugin with solid-colour skin layers, so the images can be built without
// real game art. The HUD states start at their defaults, which means there is no target at first.
struct Bars : ::testing::Test {
    ScreenApp app;
    void SetUp() override {
        // Encodes one plain canvas as DDS and registers it under the skin folder; the files have
        // to be there before the app starts and the plugin asks for them.
        const auto layer = [&](const char* name, std::uint32_t w, std::uint32_t h, yeln_fixture::Rgba colour) {
            const auto bytes = yeln_fixture::RgbaCanvas(w, h, colour).dds();
            app.add_file(std::string("INTERFACE\\GCGENERAL\\") + name, std::string(bytes.begin(), bytes.end()));
        };
        layer("GCHPCOVER.DDS", 64, 64, {0, 0, 0, 0});  // a clear cover: the bars show through
        layer("GCHPMASK.DDS", 64, 64, {255, 255, 255, 255});
        // The two bar layers differ in colour, so a change in the filled part shows up in the
        // pixels.
        layer("GCEXPBARA.DDS", 51, 11, {20, 18, 30, 255});
        layer("GCEXPBARB.DDS", 51, 11, {250, 230, 120, 255});
        app.add_form(faceplate("FormHero"), "FORMHERO.DFM");
        app.add_form(faceplate("FormTarget"), "FORMTARGET.DFM");
        app.add_form(DfmObject("FormExpBar", "TFORM").num("Width", 1024).num("Height", 11).child(
                         DfmObject("panelexp", "GUIPANEL").num("Width", 1024).num("Height", 11)),
                     "FORMEXPBAR.DFM");
        auto& a = app.app();
        a.insert_resource(hud::DfmHeroHudState{});
        a.insert_resource(hud::DfmTargetHudState{});
        a.insert_resource(hud::DfmExpState{});
        a.add_plugins(bars::plugin);
        app.start();
        app.resize(1280, 720);
        app.frames(2);  // the HUD forms spawn at start-up
    }
    engine::Entity panel(const char* form, const char* name = "panelhpmp") { return *app.control(form, name); }
    // Returns null when the entity lacks the component, which is how the tests see that a panel
    // has no image.
    template <class C>
    const C* composite(engine::Entity e) { return app.world().get<C>(e); }
    // Dereferences the asset directly, so the handle must still refer to a stored image.
    const engine::Image& image(const engine::Handle<engine::Image>& h) {
        return *app.world().get_resource<engine::Assets<engine::Image>>()->get(h);
    }
    hud::DfmTargetHudState& target() { return *app.world().get_resource_mut<hud::DfmTargetHudState>(); }
};

TEST_F(Bars, TheTargetImageComesAndGoesWithTheTarget) {
    const auto hero = composite<bars::DfmHudHpMpComposite>(panel("FORMHERO.DFM"));
    ASSERT_TRUE(hero);
    EXPECT_EQ(std::pair(hero->width, hero->height), std::pair(64u, 64u));
    // With the default state there is no target, so its panel must not get even an empty image.
    EXPECT_EQ(composite<bars::DfmHudHpMpComposite>(panel("FORMTARGET.DFM")), nullptr);

    target().target_id = "beast";
    target().kind = "mob";
    app.frames(2);
    ASSERT_TRUE(composite<bars::DfmHudHpMpComposite>(panel("FORMTARGET.DFM")));
    EXPECT_TRUE(app.world().get<engine::ImageNode>(panel("FORMTARGET.DFM")));

    // Back to the default state, as when the target is dropped. Both the composite record and the
    // drawn image node must go, or the old bars would stay on the screen.
    target() = {};
    app.frames(2);
    EXPECT_EQ(composite<bars::DfmHudHpMpComposite>(panel("FORMTARGET.DFM")), nullptr);
    EXPECT_EQ(app.world().get<engine::ImageNode>(panel("FORMTARGET.DFM")), nullptr);
}

TEST_F(Bars, SameSizeRebuildsOverwriteInPlace) {
    ASSERT_TRUE(composite<bars::DfmHudHpMpComposite>(panel("FORMHERO.DFM")));
    // Copied by value, because the component itself may be written again during the frames below.
    const auto before = *composite<bars::DfmHudHpMpComposite>(panel("FORMHERO.DFM"));
    // The pixel data is copied too. The rebuild writes into the same image, so a reference would
    // compare the new picture with itself.
    const auto pixels = image(before.image).data;
    auto& hero = *app.world().get_resource_mut<hud::DfmHeroHudState>();
    // One tenth of the maximum, to make the health bar differ from the one drawn at start-up.
    hero.hp = 0.1;
    hero.max_hp = 1.0;
    app.frames(2);
    const auto after = *composite<bars::DfmHudHpMpComposite>(panel("FORMHERO.DFM"));
    EXPECT_EQ(after.image, before.image) << "the handle is kept";
    EXPECT_EQ(app.world().get<engine::ImageNode>(panel("FORMHERO.DFM"))->image, before.image);
    EXPECT_NE(image(after.image).data, pixels) << "the new bar was drawn";
}

TEST_F(Bars, TheExperienceBarIgnoresTinyChangesAndFollowsTheWindow) {
    const engine::Entity bar = panel("FORMEXPBAR.DFM", "panelexp");
    ASSERT_TRUE(composite<bars::DfmHudExpComposite>(bar));
    const auto first = *composite<bars::DfmHudExpComposite>(bar);
    // The form says 1024, but the bar takes the window's width of 1280, and the panel's node is
    // widened to match.
    EXPECT_EQ(first.width, 1280u);
    EXPECT_EQ(app.node(bar).width, engine::px(1280));

    // Written without a change tick: only the fraction could tell.
    app.world().get_resource_mut_untracked<hud::DfmExpState>()->current = 1e-8;
    // Taken before the frames run, so a redraw caused by the tiny value would show as a
    // difference.
    const auto pixels = image(first.image).data;
    app.frames(2);
    EXPECT_EQ(composite<bars::DfmHudExpComposite>(bar)->fraction, first.fraction);
    EXPECT_EQ(image(first.image).data, pixels);

    // This write goes through the tracked access and is large enough to see. The fraction becomes
    // 0.5 while the size and therefore the image handle stay.
    app.world().get_resource_mut<hud::DfmExpState>()->current = 0.5;
    app.frames(2);
    EXPECT_EQ(composite<bars::DfmHudExpComposite>(bar)->image, first.image);
    EXPECT_EQ(composite<bars::DfmHudExpComposite>(bar)->fraction, 0.5f);

    app.resize(1600, 900);
    app.frames(2);
    // Read again after the resize, since the first copy still holds the old width and handle.
    const auto wide = *composite<bars::DfmHudExpComposite>(bar);
    EXPECT_EQ(wide.width, 1600u);
    EXPECT_NE(wide.image, first.image) << "a new size is a new image";
    EXPECT_EQ(image(wide.image).width, 1600u);
    EXPECT_EQ(app.node(bar).width, engine::px(1600));
}

}  // namespace
