// The shared frame buffer of animated scene materials: slot reuse before
// growth, the 4097th material, stale release, publication and upload; the
// switch; the conversion from a standard material and of depth biases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scene/animated_scene_material.hpp"

namespace {

using namespace yeln_client::animated_scene_material;
using Handle = engine::Handle<AnimatedSceneMaterial>;

// Holds the pieces that the slot assignment works on, without an app, so a test decides exactly
// when a pass runs. Removing or adding a material has no effect on the slots until the next
// assign().
struct Slots {
    MaterialStore materials;
    AnimatedSceneFrameRegistry registry;
    engine::Assets<engine::ShaderStorageBuffer> buffers;
    // Filled from the member above it. Members are initialised in the order they are declared, so
    // the asset store has to stay in front of this one.
    AnimatedSceneFrameBuffer buffer{buffers.add(make_frame_storage())};

    void assign(bool shared = true) {
        assign_animated_scene_frame_slots(AnimatedSceneMaterialConfig{shared}, buffer, registry, materials);
    }
    // The colour goes into the material's fallback frame. When the material is given a slot, that
    // frame is what the slot starts with.
    Handle add(glm::vec4 colour = glm::vec4(1.0f)) {
        AnimatedSceneMaterial m;
        m.uniform.fallback_frame.base_color = colour;
        return materials.add(m);
    }
    // Valid only while the material is in the store: a removed id would give a null pointer to
    // dereference.
    const AnimatedSceneMaterial& at(const Handle& h) { return *materials.get(h.id()); }
};

TEST(AnimatedSceneFrames, FreedSlotsAreNeutralisedAndReusedBeforeTheListGrows) {
    Slots s;
    auto a = s.add({1, 0, 0, 1});
    auto b = s.add({0, 1, 0, 1});
    auto c = s.add({0, 0, 1, 1});
    s.assign();
    EXPECT_EQ(s.registry.frame_count(), 3u);
    // Noted before the removal, since the binding can no longer be read once the material is gone.
    const std::uint32_t slot_b = s.at(b).frame_binding.slot;
    EXPECT_EQ(s.at(b).frame_binding.shared_buffer_enabled, 1u);
    EXPECT_EQ(s.at(b).animated_frames, s.buffer.handle);
    EXPECT_EQ(s.registry.frames()[slot_b].base_color, glm::vec4(0, 1, 0, 1));

    // The handle itself is still held here. Being absent from the store is what makes the slot
    // free, and the next pass finds that out.
    s.materials.remove(b.id());  // the material is dropped
    s.assign();
    // A freed slot goes back to the neutral frame at once and does not keep the last colour until
    // somebody reuses it.
    EXPECT_EQ(s.registry.frames()[slot_b], NEUTRAL_FRAME);
    auto d = s.add({0.5f, 0.5f, 0.5f, 1});
    s.assign();
    // The free slot is taken before a fourth is opened, so the count stays at 3 and the slot now
    // starts with the new material's colour.
    EXPECT_EQ(s.at(d).frame_binding.slot, slot_b);
    EXPECT_EQ(s.registry.frame_count(), 3u);
    EXPECT_EQ(s.registry.frames()[slot_b].base_color, glm::vec4(0.5f, 0.5f, 0.5f, 1));
}

TEST(AnimatedSceneFrames, The4097thMaterialDrawsItsFallbackAndIsHandledOnce) {
    Slots s;
    std::vector<Handle> held;
    // Fills every slot. The handles are kept in the vector so that none of these materials can be
    // dropped and free a slot early.
    for (std::uint32_t i = 0; i < FRAME_CAPACITY; ++i) held.push_back(s.add());
    s.assign();
    EXPECT_EQ(s.registry.frame_count(), FRAME_CAPACITY);
    // Capturing starts after the list is full, so the text compared below can only come from the
    // passes that deal with the extra material.
    testing::internal::CaptureStderr();
    const auto extra = s.add({1, 0, 0, 1});
    s.assign();
    // A second pass with the same overflow. The exact comparison of the text shows that the
    // warning is printed once and not per pass.
    s.assign();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        err,
        "[ANIMATED-MATERIAL-BUFFER] capacity 4096 exhausted; excess materials use their initial frame\n");
    // Both fields zero means the shared buffer is not used and the material draws its own fallback
    // frame. It still gets the buffer handle.
    EXPECT_EQ(s.at(extra).frame_binding, (AnimatedSceneMaterialBinding{0, 0}));
    EXPECT_EQ(s.at(extra).animated_frames, s.buffer.handle);
    // Handled once: later frames leave it (and its change tick) alone.
    s.materials.drain_events();
    s.assign();
    EXPECT_EQ(s.materials.pending_events(), 0u);
    // A freed slot goes to it.
    s.materials.remove(held.front().id());
    // A single pass both notices the freed slot and gives it to the waiting material.
    s.assign();
    EXPECT_EQ(s.at(extra).frame_binding.shared_buffer_enabled, 1u);
}

TEST(AnimatedSceneFrames, LegacyModeHandsTheBufferWithoutSlots) {
    Slots s;
    const auto a = s.add();
    s.assign(false);
    EXPECT_EQ(s.at(a).frame_binding, (AnimatedSceneMaterialBinding{0, 0}));
    EXPECT_EQ(s.at(a).animated_frames, s.buffer.handle);
    EXPECT_EQ(s.registry.frame_count(), 0u);
    AnimatedSceneFrameUpload upload;
    publish_animated_scene_frames(AnimatedSceneMaterialConfig{false}, s.registry, upload);
    // Publishing in this mode leaves a valid but empty list, so the pointer can be followed
    // without a check.
    EXPECT_TRUE(upload.frames->empty());
}

TEST(AnimatedSceneFrames, PublishedFramesReachTheBufferBytes) {
    Slots s;
    const auto a = s.add({0.25f, 0.5f, 0.75f, 1});
    s.assign();
    // Makes the write counter non-zero, so that the zero expected after publishing shows it was
    // reset and not merely untouched.
    s.registry.count_write();
    AnimatedSceneFrameUpload upload;
    publish_animated_scene_frames(AnimatedSceneMaterialConfig{true}, s.registry, upload);
    EXPECT_EQ(s.registry.writes(), 0u);
    ASSERT_EQ(upload.frames->size(), 1u);
    std::vector<std::byte> staging;
    engine::ShaderStorageBuffer target = make_frame_storage();
    ASSERT_TRUE(upload_frames(upload, staging, target));
    // The target keeps its full size, 48 bytes for each of the 4096 possible frames or 196608
    // bytes, although only one frame was published.
    EXPECT_EQ(target.data.size(), 48u * FRAME_CAPACITY);
    float first[4];
    // The base colour comes first in a frame and the only material has the first slot, so the
    // first four floats are its colour. The third of them is 0.75.
    std::memcpy(first, target.data.data(), sizeof first);
    EXPECT_EQ(first[2], 0.75f);
    // No frame at all still writes one zero frame.
    ASSERT_TRUE(upload_frames(AnimatedSceneFrameUpload{}, staging, target));
    EXPECT_EQ(staging.size(), 48u);
    (void)a;
}

TEST(AnimatedSceneMaterialSwitch, OnlyTheListedSpellingsTurnSharingOff) {
    struct Case {
        std::optional<std::string_view> value;
        bool shared;
    };
    // Blanks around the word are ignored, but case is not ignored in general: "FALSE" turns
    // sharing off while "Off" does not. Unset, empty and unknown values leave it on.
    const Case cases[] = {{std::nullopt, true}, {" off ", false}, {"Off", true},   {"0", false},
                          {"FALSE", false},     {"no", false},    {"maybe", true}, {"", true}};
    for (const auto& c : cases)
        EXPECT_EQ(shared_mode_from_switch(c.value), c.shared) << c.value.value_or("(unset)");
    EXPECT_EQ(
        mode_line(false),
        "[ANIMATED-MATERIAL-BUFFER] mode=legacy fallback=YELN_SHARED_ANIMATED_MATERIALS=0 capacity=4096\n");
}

TEST(AnimatedSceneMaterialFromStandard, TakesTheLookAndOneDepthBiasConversion) {
    engine::Assets<engine::Image> images;
    engine::StandardMaterial standard;
    standard.base_color = {0.2f, 0.4f, 0.6f, 0.8f};
    standard.base_color_texture = images.add(engine::Image{});
    standard.alpha_mode = engine::AlphaMode::Mask;
    standard.alpha_cutoff = 0.3f;
    // The value is stored with its sign turned, yet the converted material must report 200 again.
    // Applying the conversion twice, or not at all, would show up there.
    standard.depth_bias = legacy_depth_bias(200.0f);
    const auto m = AnimatedSceneMaterial::from_standard(standard);
    EXPECT_EQ(m.uniform.fallback_frame.base_color, standard.base_color);
    EXPECT_EQ(m.uniform.fallback_frame.uv_transform_row0, glm::vec4(1, 0, 0, 0));
    // With the mask mode the cutoff travels in the first component of the render parameters.
    EXPECT_EQ(m.uniform.render_params, glm::vec4(0.3f, 0, 0, 0));
    EXPECT_EQ(m.frame_binding, (AnimatedSceneMaterialBinding{0, 0}));
    EXPECT_FALSE(m.animated_frames);
    EXPECT_EQ(m.color_texture, standard.base_color_texture);
    EXPECT_FLOAT_EQ(m.depth_bias, 200.0f);
    // Both kinds of material hand the renderer the same state for one legacy number.
    EXPECT_EQ(m.properties().depth_bias.constant, standard.properties().depth_bias.constant);
    // The number changes sign and is otherwise kept: 10 gives -10. Input that is not a number
    // gives 0 instead of an undefined integer.
    EXPECT_EQ(legacy_depth_bias(10.0f).constant, -10);
    EXPECT_EQ(legacy_depth_bias(800.0f).constant, -800);
    EXPECT_EQ(legacy_depth_bias(std::nanf("")).constant, 0);

    standard.alpha_mode = engine::AlphaMode::Add;
    // Only the mode has changed. The cutoff of 0.3 is still set on the source but must be ignored:
    // the first component becomes -1 and the second 1 marks the additive mode.
    EXPECT_EQ(AnimatedSceneMaterial::from_standard(standard).uniform.render_params, glm::vec4(-1, 1, 0, 0));
}

}  // namespace

// ---- headless render ---------------------------------------------------------------------

#include <engine/render/camera.hpp>
#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>

#include "../support/image_render_fixture.hpp"

namespace {

// Pixels per quad. The target is two such cells wide and one high, 32 by 16 pixels.
constexpr std::uint32_t CELL = 16;

TEST(AnimatedSceneMaterialRender, MaterialsDrawTheirSharedFrameAndKeepTheAlphaTest) {
    engine::App app;
    app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{}, engine::RenderPlugin{},
                    engine::MaterialPlugin<AnimatedSceneMaterial>{}, plugin);
    auto& w = app.world();
    const auto target =
        w.get_resource_mut<engine::Assets<engine::Image>>()->add(engine::Image::new_target(2 * CELL, CELL));
    engine::OrthographicProjection ortho;
    // One world unit fills the height, so the width shows two. With the camera centred at x = 1
    // the view spans x from 0 to 2, and the unit quads at 0.5 and 1.5 fill one half each.
    ortho.fixed_height = 1.0f;
    w.spawn(
        image_render_fixture::image_camera(target), engine::Camera3d{},
        engine::Projection::orthographic(ortho),
        engine::Transform::from_xyz(1.0f, 10.0f, 0.5f).looking_at({1.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -1.0f}));
    const auto quad = [&](float x, AnimatedSceneMaterial m) {
        auto mesh = w.get_resource_mut<engine::Assets<engine::Mesh>>()->add(engine::Mesh::plane(1.0f));
        auto h = w.get_resource_mut<MaterialStore>()->add(std::move(m));
        w.spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d<AnimatedSceneMaterial>{h},
                engine::Transform::from_xyz(x, 0.0f, 0.5f), engine::Visibility::Inherited);
        return h;
    };
    AnimatedSceneMaterial red;
    red.uniform.fallback_frame.base_color = {1, 0, 0, 1};
    const auto animated = quad(0.5f, red);
    AnimatedSceneMaterial faint = red;
    faint.uniform.fallback_frame.base_color.a = 0.2f;
    faint.uniform.render_params.x = 0.5f;  // below the test: discarded
    quad(1.5f, faint);
    // One update has to run first, because a material gets its slot during the frame and slot_of()
    // would find nothing before it.
    app.update();
    auto& registry = *w.get_resource_mut<AnimatedSceneFrameRegistry>();
    const auto slot = registry.slot_of(animated.id());
    ASSERT_TRUE(slot);
    // Only the shared frame turns green, while the material's own fallback stays red. A green
    // pixel therefore shows that the shader read the shared buffer.
    registry.frame(*slot)->base_color = {0, 1, 0, 1};
    const auto px = image_render_fixture::settled_frame(app, target);
    if (px.empty()) GTEST_SKIP() << "no GPU";
    const auto at = [&](std::uint32_t x) {
        // Takes the middle row. For x = 8 the index is (8 * 32 + 8) * 4 = 1056, with four bytes
        // per pixel.
        const auto* p = &px[(std::size_t{CELL / 2} * 2 * CELL + x) * 4];
        return glm::ivec3(p[0], p[1], p[2]);
    };
    image_render_fixture::expect_rgb(at(CELL / 2), {0, 255, 0});
    // Alpha 0.2 is under the cutoff of 0.5, so nothing of this quad is drawn and the black
    // background remains.
    image_render_fixture::expect_rgb(at(CELL + CELL / 2), {0, 0, 0});
}

}  // namespace
