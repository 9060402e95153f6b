// The hero faceplate's portrait image.

#include <gtest/gtest.h>

#include "characters/hero_portrait_image.hpp"
#include "engine/app/app.hpp"

using namespace yeln_client;
namespace hud = yeln_dfm_client::controller::hud;

// The system runs through three frames of one app, so each step starts from what the frame before
// left in the HUD state.
TEST(HeroPortrait, FillsAnEmptySlotOnceAndNeverReplacesIt) {
    engine::App app;
    app.init_resource<hud::DfmHeroHudState>();
    app.add_systems(engine::Update, assign_hero_portrait_image);
    auto& w = app.world();
    // This frame runs without a PortraitRenderTarget resource, so the system must cope with its
    // absence.
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(w.get_resource<hud::DfmHeroHudState>()->portrait);  // no portraits yet: nothing happens

    engine::Assets<engine::Image> images;
    portrait_capture::PortraitRenderTarget target;
    // This image store is a local that never enters the app, so the test compares handle ids and
    // no pixels.
    target.hero_portrait = images.add(engine::Image::new_target(128, 128));
    app.insert_resource(std::move(target));
    ASSERT_TRUE(app.update());
    const auto hero = w.get_resource<portrait_capture::PortraitRenderTarget>()->hero_portrait;
    EXPECT_EQ(w.get_resource<hud::DfmHeroHudState>()->portrait->id(), hero.id());

    const auto other = images.add(engine::Image::new_target(4, 4));
    // The target still offers the hero portrait here. A system that assigned on every frame would
    // put that id back.
    w.get_resource_mut<hud::DfmHeroHudState>()->portrait = other;
    ASSERT_TRUE(app.update());
    EXPECT_EQ(w.get_resource<hud::DfmHeroHudState>()->portrait->id(), other.id());
}
