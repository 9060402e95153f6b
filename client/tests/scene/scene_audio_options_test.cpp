// The scene audio's volumes from the saved options.

#include <gtest/gtest.h>

#include "engine/app/app.hpp"
#include "scene/scene_audio_options.hpp"

using namespace yeln_client;
namespace option_plus = yeln_dfm_client::controller::option_plus;

namespace {

// Counts the frames in which a resource was marked changed.
struct ChangeCount {
    int n = 0;
};
template <class T>
void count_changes(engine::Res<T> value, engine::ResMut<ChangeCount> count) {
    if (value.is_changed()) ++count.write().n;
}

}  // namespace

TEST(AudioSync, VolumesFollowTheOptions) {
    const struct {
        std::uint8_t bgm, sfx;
        bool magic, special;
        scene_audio::AudioSettings want;
    } cases[] = {
        {70, 80, true, true, {0.7f, 0.8f, 0.8f}},
        {70, 80, false, false, {0.7f, 0.8f, 0.0f}},
        {0, 100, true, false, {0.0f, 1.0f, 1.0f}},
        {100, 50, false, true, {1.0f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        option_plus::DfmOptionPlusSettings s;
        s.bgm_volume = c.bgm;
        s.sfx_volume = c.sfx;
        s.magic_sounds = c.magic;
        s.special_sfx = c.special;
        const auto got = audio_settings_for(s);
        EXPECT_FLOAT_EQ(got.bgm_volume, c.want.bgm_volume);
        EXPECT_FLOAT_EQ(got.ambient_volume, c.want.ambient_volume);
        EXPECT_FLOAT_EQ(got.sfx_volume, c.want.sfx_volume);
    }
}

TEST(AudioSync, WritesOnlyWhenTheChangeCounterMoves) {
    engine::App app;
    option_plus::DfmOptionPlusState options;
    options.settings.bgm_volume = 20;
    app.insert_resource(options);
    app.insert_resource(scene_audio::AudioSettings{.bgm_volume = 9.0f, .muted = true});
    app.init_resource<ChangeCount>();
    app.add_systems(engine::Update,
                    engine::chain(sync_audio_settings_from_options, count_changes<scene_audio::AudioSettings>));
    auto& w = app.world();
    for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(app.update());
    EXPECT_FLOAT_EQ(w.get_resource<scene_audio::AudioSettings>()->bgm_volume, 0.2f);  // the first run applies
    EXPECT_TRUE(w.get_resource<scene_audio::AudioSettings>()->muted);                // which the options never touch
    EXPECT_EQ(w.get_resource<ChangeCount>()->n, 1);

    // Settings changed behind an unchanged counter are not picked up ...
    w.get_resource_mut<option_plus::DfmOptionPlusState>()->settings.bgm_volume = 40;
    ASSERT_TRUE(app.update());
    EXPECT_EQ(w.get_resource<ChangeCount>()->n, 1);
    // ... a moved counter applies them, and moving it alone rewrites the same values.
    w.get_resource_mut<option_plus::DfmOptionPlusState>()->change_counter = 1;
    ASSERT_TRUE(app.update());
    EXPECT_FLOAT_EQ(w.get_resource<scene_audio::AudioSettings>()->bgm_volume, 0.4f);
    EXPECT_EQ(w.get_resource<ChangeCount>()->n, 2);
}
