// The client module's per-frame followers and diagnostic lines.

#include <gtest/gtest.h>

#include "engine/log/log.hpp"
#include "shell/startup_systems.hpp"
#include "yeln_protocol/snapshot.hpp"

using namespace yeln_client;
namespace option_plus = yeln_dfm_client::controller::option_plus;
namespace hud = yeln_dfm_client::controller::hud;
namespace server = yeln_protocol::server_to_client;

namespace {

// Counts the frames in which a resource was marked changed.
struct ChangeCount {
    int n = 0;
};
// Must run after the system under test in the same frame, which is why the test chains the two.
template <class T>
void count_changes(engine::Res<T> value, engine::ResMut<ChangeCount> count) {
    if (value.is_changed()) ++count.write().n;
}

}  // namespace

// Option volumes run from 0 to 100 and come out as fractions, so 70 gives 0.7. The third wanted
// value repeats the sfx volume while either switch is on, and drops to 0 only when both are off,
// as in the second case.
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
        // Compared with a small tolerance, since a computed fraction need not match the literal
        // bit for bit.
        EXPECT_FLOAT_EQ(got.bgm_volume, c.want.bgm_volume);
        EXPECT_FLOAT_EQ(got.ambient_volume, c.want.ambient_volume);
        EXPECT_FLOAT_EQ(got.sfx_volume, c.want.sfx_volume);
    }
}

// The sync system's writes are seen in two ways: by the volume it leaves, and by how often the
// resource was marked changed. The second catches a rewrite of equal values, which the volume
// alone would hide.
TEST(AudioSync, WritesOnlyWhenTheChangeCounterMoves) {
    engine::App app;
    option_plus::DfmOptionPlusState options;
    options.settings.bgm_volume = 20;
    app.insert_resource(options);
    // 9.0 lies outside the range the options can produce, so reading 0.2 afterwards proves that
    // the system wrote it.
    app.insert_resource(scene_audio::AudioSettings{.bgm_volume = 9.0f});
    app.init_resource<ChangeCount>();
    app.add_systems(engine::Update,
                    engine::chain(sync_audio_settings_from_options, count_changes<scene_audio::AudioSettings>));
    auto& w = app.world();
    // The change counter stays at its default for all five frames. The first run writes and the
    // other four must not, hence the count of 1 below.
    for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(app.update());
    EXPECT_FLOAT_EQ(w.get_resource<scene_audio::AudioSettings>()->bgm_volume, 0.2f);  // the first run applies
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

// Walks the slot through three states: no render target resource at all, an empty slot with a
// portrait ready, and a slot that already holds another image.
TEST(HeroPortrait, FillsAnEmptySlotOnceAndNeverReplacesIt) {
    engine::App app;
    app.init_resource<hud::DfmHeroHudState>();
    app.add_systems(engine::Update, assign_hero_portrait_image);
    auto& w = app.world();
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(w.get_resource<hud::DfmHeroHudState>()->portrait);  // no portraits yet: nothing happens

    // This store stays local and is never inserted into the app. The system has only the handle in
    // the render target to go by, so the checks compare ids, not pixels.
    engine::Assets<engine::Image> images;
    portrait_capture::PortraitRenderTarget target;
    target.hero_portrait = images.add(engine::Image::new_target(128, 128));
    app.insert_resource(std::move(target));
    ASSERT_TRUE(app.update());
    // The target was moved into the app above, so its handle is read back from the world.
    const auto hero = w.get_resource<portrait_capture::PortraitRenderTarget>()->hero_portrait;
    EXPECT_EQ(w.get_resource<hud::DfmHeroHudState>()->portrait->id(), hero.id());

    // A handle with a different id shows whether the next frame overwrites a filled slot with the
    // hero portrait.
    const auto other = images.add(engine::Image::new_target(4, 4));
    w.get_resource_mut<hud::DfmHeroHudState>()->portrait = other;
    ASSERT_TRUE(app.update());
    EXPECT_EQ(w.get_resource<hud::DfmHeroHudState>()->portrait->id(), other.id());
}

// Level and text come from separate functions, so each case checks both. Only the list sizes
// matter for the counts, so default entries are enough.
TEST(NetEventLog, LinesAndLevelsByMessage) {
    using engine::log::Level;
    yeln_protocol::snapshot::SnapshotEvent snapshot;
    snapshot.players.resize(2);
    snapshot.npcs.emplace(3);  // mobs absent: counted as 0
    yeln_protocol::snapshot::MobSnapshotChunkEvent chunk;
    chunk.scene_id = 10300;
    // The index counts from zero but the line counts from one: index 0 of 4 is logged as
    // chunk=1/4.
    chunk.chunk_index = 0;
    chunk.chunk_count = 4;
    chunk.mobs.resize(5);
    yeln_protocol::snapshot::MobSnapshotEvent mobs;
    mobs.scene_id = 7;

    const struct {
        server::ServerToClient message;
        Level level;
        std::string line;
    } cases[] = {
        {{snapshot}, Level::Info, "Client received Snapshot: players=2, mobs=0, npcs=3"},
        {{chunk}, Level::Debug, "Client received MobSnapshotChunk: scene=10300, chunk=1/4, mobs=5"},
        {{mobs}, Level::Debug, "Client received MobSnapshot: scene=7, mobs=0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server_event_log_level(c.message.kind()), c.level) << c.line;
        EXPECT_EQ(server_event_log_text(c.message), c.line);
    }
    // These kinds yield no level at all, which is different from the lowest one: GuildSnapshot
    // below still gets Trace.
    for (auto kind : {server::ServerKind::MobTransform, server::ServerKind::MobVitals,
                      server::ServerKind::PlayerTransform})
        EXPECT_FALSE(server_event_log_level(kind));
    EXPECT_EQ(server_event_log_level(server::ServerKind::GuildSnapshot), Level::Trace);
    // The error text is quoted and escaped, so a line break inside it cannot split the log entry
    // in two.
    EXPECT_EQ(network_error_log_line("lost \"link\"\n"), "Client received NetworkErrorEvent: \"lost \\\"link\\\"\\n\"");
}

TEST(NetEventLog, FrequentUpdatesLogNothing) {
    engine::App app;
    app.add_message<yeln_net_client::ServerWorldEvent>().add_message<yeln_net_client::NetworkErrorEvent>();
    app.add_systems(engine::Update, handle_net_events_system);
    auto& messages = *app.world().get_resource_mut<engine::Messages<yeln_net_client::ServerWorldEvent>>();
    server::ServerToClient transform;
    // The payload alternative is picked by the kind's numeric value, so the order of the
    // alternatives has to match the order of ServerKind.
    transform.payload.emplace<static_cast<std::size_t>(server::ServerKind::MobTransform)>();
    for (int i = 0; i < 300; ++i) messages.write({transform});
    // Starts after the messages are queued but before the update that handles them, and stays
    // active for the second update too.
    engine::log::Capture capture;
    ASSERT_TRUE(app.update());
    EXPECT_EQ(capture.count_containing("Client received"), 0u);

    // Shows that the silence above is due to the message kind: the same system, still capturing,
    // does log an error.
    app.world().get_resource_mut<engine::Messages<yeln_net_client::NetworkErrorEvent>>()->write({"gone"});
    ASSERT_TRUE(app.update());
    EXPECT_EQ(capture.count_containing("Client received NetworkErrorEvent: \"gone\""), 1u);
}

TEST(RendererInfo, NamesTheAdapterAndLimits) {
    engine::RenderAdapter adapter;
    // Vendor, device and device type are not set here, so the expected line shows them as 0x0 and
    // Unknown.
    adapter.info = {engine::gpu::Backend::Gl, "Mesa", "llvmpipe", "4.5"};
    adapter.limits.max_texture_dimension_2d = 16384;
    adapter.limits.max_bind_groups = 4;
    adapter.limits.max_sampled_textures_per_pipeline = 32;
    adapter.limits.max_storage_buffers_per_pipeline = 8;
    adapter.limits.max_uniform_buffer_binding_size = 65536;
    // The value must be capped, not cut: the low 32 bits of 2^40 are all zero, so truncation would
    // print 0, while the line is expected to show 4294967295, the largest 32-bit number.
    adapter.limits.max_storage_buffer_binding_size = 1ull << 40;  // wider than the line's 32 bits
    const auto lines = renderer_info_lines(adapter);
    EXPECT_EQ(lines[0], "Renderer adapter: name=llvmpipe vendor=0x0 device=0x0 device_type=Unknown backend=Gl "
                        "driver=Mesa driver_info=4.5");
    // The two per_shader_stage labels print the per_pipeline fields set above, 32 and 8.
    EXPECT_EQ(lines[1], "Renderer limits: max_texture_dimension_2d=16384 max_bind_groups=4 "
                        "max_sampled_textures_per_shader_stage=32 max_storage_buffers_per_shader_stage=8 "
                        "max_uniform_buffer_binding_size=65536 max_storage_buffer_binding_size=4294967295");
}
