/*
 * Checks the way of a pose palette from a material to the storage buffer. assign_palette_slots
 * gives materials a slot in the registry, poses are written into the registry's palettes,
 * publish_snapshot hands a shared, read-only copy to the frame upload, and
 * upload_gpu_pose_palettes sends that copy as a single write. The steps must run in this order,
 * since a later one sees just what the one before passed on. Most tests drive the steps by hand;
 * the last runs them through the plugin in an app.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>

#include "world_objects/gpu_pose_palette.hpp"

using namespace yeln_client::gpu_pose_palette;
using yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial;

namespace {

// The state one assignment pass works on. buffers must be declared before buffer, because members
// are initialised in order and buffer's initialiser adds to buffers.
struct Slots {
    MaterialStore materials;
    GpuPosePaletteRegistry registry;
    engine::Assets<engine::ShaderStorageBuffer> buffers;
    GpuPosePaletteBuffer buffer{buffers.add(engine::ShaderStorageBuffer{})};

    void assign(bool shared = true) { assign_palette_slots(GpuPosePaletteConfig{shared}, buffer, registry, materials); }
    const GpuAnimatedThingMaterial& at(const engine::Handle<GpuAnimatedThingMaterial>& h) {
        // The result of get is dereferenced unchecked, so the handle must name a material still in
        // the store.
        return *materials.get(h.id());
    }
};

}  // namespace

TEST(GpuPosePaletteRegistry, SlotsRunOutAtTheCapacityWithOneWarning) {
    Slots s;
    std::vector<engine::Handle<GpuAnimatedThingMaterial>> held;
    // With a capacity of 1024 this adds 1023 materials, which take slots 1 to 1023. The count of
    // 1024 below includes the reserved slot 0.
    for (std::uint32_t i = 0; i < PALETTE_CAPACITY - 1; ++i) held.push_back(s.materials.add({}));
    s.assign();
    EXPECT_EQ(s.registry.palette_count(), PALETTE_CAPACITY);
    EXPECT_EQ(s.at(held.front()).pose_palette_binding.slot, 1u);  // slot 0 is never handed out
    EXPECT_EQ(s.at(held.back()).pose_palette_binding.slot, PALETTE_CAPACITY - 1);

    // Capturing starts after the slots are full. Two passes then each meet a new material without
    // a slot, and comparing the whole text proves that the warning is printed once, not once a
    // pass.
    testing::internal::CaptureStderr();
    const auto extra = s.materials.add({});
    s.assign();
    const auto another = s.materials.add({});
    s.assign();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[GPU-POSE-BUFFER] palette capacity 1024 exhausted; excess materials use the legacy upload path\n");
    // Materials beyond the capacity still get the shared buffer bound, but with the flag off and
    // slot 0.
    for (const auto& h : {extra, another}) {
        EXPECT_EQ(s.at(h).pose_palette_binding.shared_buffer_enabled, 0u);
        EXPECT_EQ(s.at(h).pose_palette_binding.slot, 0u);
        EXPECT_EQ(s.at(h).shared_pose_palettes, s.buffer.handle);
    }
}

TEST(GpuPosePaletteRegistry, FreedSlotsAreResetAndReusedLastFreedFirst) {
    Slots s;
    auto a = s.materials.add({});
    auto b = s.materials.add({});
    auto c = s.materials.add({});
    s.assign();
    const std::uint32_t slot_a = s.at(a).pose_palette_binding.slot;
    const std::uint32_t slot_c = s.at(c).pose_palette_binding.slot;
    // Leaves a mark in a's palette, so that the reset to identities can be seen after the slot is
    // reused.
    s.registry.palette(slot_a).matrices[0] = glm::translate(glm::mat4(1.0f), {1, 2, 3});
    s.materials.remove(a.id());
    s.materials.remove(c.id());
    // This pass notices that a and c are gone and frees their slots. It has to run before d and e
    // are added, or there would be nothing freed to take.
    s.assign();
    const auto d = s.materials.add({});
    const auto e = s.materials.add({});
    s.assign();
    // c was freed last, so its slot comes back first; a's palette is identities again.
    EXPECT_EQ(s.at(d).pose_palette_binding.slot, slot_c);
    EXPECT_EQ(s.at(e).pose_palette_binding.slot, slot_a);
    EXPECT_EQ(s.registry.palette(slot_a), GpuPoseUniform{});
    // Slot 0 and the three slots from the start: reuse has not made the registry grow.
    EXPECT_EQ(s.registry.palette_count(), 4u);
    EXPECT_EQ(s.at(b).pose_palette_binding.shared_buffer_enabled, 1u);
}

TEST(GpuPosePaletteRegistry, LegacyModeBindsTheBufferWithoutSlots) {
    Slots s;
    const auto a = s.materials.add({});
    s.assign(false);
    EXPECT_EQ(s.at(a).shared_pose_palettes, s.buffer.handle);
    EXPECT_EQ(s.at(a).pose_palette_binding.shared_buffer_enabled, 0u);
    EXPECT_EQ(s.registry.palette_count(), 1u);
    GpuPoseFrameUpload upload;
    // Keeps the pointer, not the content, so even a new snapshot with equal palettes would fail
    // the comparison below.
    const auto before = upload.palettes;
    s.registry.count_write();
    publish_snapshot(GpuPosePaletteConfig{false}, s.registry, upload);
    EXPECT_EQ(upload.palettes, before);  // nothing published
    // The pending write count also survives, whereas publishing in shared mode sets it back to 0.
    EXPECT_EQ(s.registry.writes(), 1u);
}

TEST(GpuPosePaletteUpload, AFrameIsOneQueueWriteOfTheSnapshot) {
    GpuPosePaletteRegistry registry;
    // The registry works on asset ids alone, so no material is needed. The two ids get slots 1 and
    // 2, which makes three palettes with slot 0.
    for (int i = 0; i < 2; ++i) (void)registry.assign(engine::AssetId<GpuAnimatedThingMaterial>(engine::AssetIndex{std::uint32_t(i), 0}));
    registry.palette(2).matrices[5] = glm::translate(glm::mat4(1.0f), {4, 5, 6});
    registry.count_write();
    registry.count_write();
    GpuPoseFrameUpload upload;
    // Publishing moves the count of 2 writes into the upload and clears it in the registry, so the
    // next frame starts counting from 0.
    publish_snapshot(GpuPosePaletteConfig{true}, registry, upload);
    EXPECT_EQ(upload.updates, 2u);
    EXPECT_EQ(registry.writes(), 0u);

    struct Write {
        std::uint64_t offset;
        std::vector<std::byte> bytes;
    };
    std::vector<Write> writes;
    // The bytes are copied because the span is a view that need not outlive the call; the staging
    // vector is used again for the second upload.
    const PaletteWriteQueue fake = [&](std::uint64_t offset, std::span<const std::byte> b) {
        writes.push_back({offset, {b.begin(), b.end()}});
    };
    std::vector<std::byte> staging;
    GpuPoseUploadLog log;
    upload_gpu_pose_palettes(upload, staging, log, fake);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].offset, 0u);
    ASSERT_EQ(writes[0].bytes.size(), 3 * PALETTE_BYTES);
    glm::mat4 m;
    // Skips the palettes of slots 0 and 1, then five matrices, to land on the matrix written
    // above.
    std::memcpy(&m, writes[0].bytes.data() + 2 * PALETTE_BYTES + 5 * sizeof(glm::mat4), sizeof m);
    EXPECT_EQ(m, glm::translate(glm::mat4(1.0f), {4, 5, 6}));
    EXPECT_EQ(log.uploads, 1u);
    EXPECT_EQ(log.bytes, 3 * PALETTE_BYTES);
    EXPECT_EQ(log.updates, 2u);

    // An empty snapshot still writes one palette of zeros.
    writes.clear();
    GpuPoseFrameUpload empty;
    empty.palettes = std::make_shared<const std::vector<GpuPoseUniform>>();
    // staging still holds the three palettes of the first upload, so the zeros also show that no
    // old bytes are sent again.
    upload_gpu_pose_palettes(empty, staging, log, fake);
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].bytes.size(), PALETTE_BYTES);
    EXPECT_TRUE(std::all_of(writes[0].bytes.begin(), writes[0].bytes.end(), [](std::byte b) { return b == std::byte{0}; }));
}

TEST(GpuPosePaletteUpload, ASnapshotSomeoneHoldsIsNeverWrittenOver) {
    GpuPosePaletteRegistry registry;
    (void)registry.assign(engine::AssetId<GpuAnimatedThingMaterial>(engine::AssetIndex{0, 0}));
    // Changes the palette through the reference from palette(), not through write(). The snapshot
    // must pick up changes made this way as well.
    const auto moved = [&](float x) {
        registry.palette(1).matrices[0] = glm::translate(glm::mat4(1.0f), {x, 0, 0});
        return registry.palette(1).matrices[0];
    };
    GpuPoseFrameUpload upload;
    const glm::mat4 first = moved(1);
    publish_snapshot(GpuPosePaletteConfig{true}, registry, upload);
    const auto held = upload.palettes;  // a reader keeps the first frame's snapshot
    const glm::mat4 second = moved(2);
    publish_snapshot(GpuPosePaletteConfig{true}, registry, upload);
    EXPECT_NE(upload.palettes, held);
    EXPECT_EQ((*held)[1].matrices[0], first);
    EXPECT_EQ((*upload.palettes)[1].matrices[0], second);

    // Once only the upload holds its snapshot, the next one is written over it.
    const auto* place = upload.palettes.get();
    // place is a raw pointer and does not count as a holder. The upload is now the sole owner of
    // its snapshot, which is why the address may stay the same.
    const glm::mat4 third = moved(3);
    publish_snapshot(GpuPosePaletteConfig{true}, registry, upload);
    EXPECT_EQ(upload.palettes.get(), place);
    EXPECT_EQ((*upload.palettes)[1].matrices[0], third);
    EXPECT_EQ(upload.palettes->size(), registry.palette_count());
    // A snapshot put there by someone else is not written over either.
    const auto foreign = std::make_shared<const std::vector<GpuPoseUniform>>(2);
    upload.palettes = foreign;
    publish_snapshot(GpuPosePaletteConfig{true}, registry, upload);
    EXPECT_EQ((*foreign)[1], GpuPoseUniform{});
    // Nothing has moved since the last publish, so bringing just changed rows up to date would
    // miss this matrix. A snapshot of unknown content has to be replaced by a full copy.
    EXPECT_EQ((*upload.palettes)[1].matrices[0], third);
}

TEST(GpuPosePaletteUpload, AReusedSnapshotTakesOnlyTheChangedRowsAndStillEqualsTheRegistry) {
    // Frame after frame of prefix writes, whole-palette writes, new, freed
    // and reused slots: each published snapshot equals the palettes, whether
    // it was brought up to date row by row or copied whole.
    GpuPosePaletteRegistry registry;
    GpuPoseFrameUpload upload;
    const auto key = [](std::uint32_t i) { return engine::AssetId<GpuAnimatedThingMaterial>(engine::AssetIndex{i, 0}); };
    // 31 matrices are the longest prefix written below: 8 + 23.
    std::vector<glm::mat4> pose(31);
    std::shared_ptr<const std::vector<GpuPoseUniform>> held;
    std::uint32_t live = 0;
    for (int frame = 0; frame < 24; ++frame) {
        if (frame % 6 == 0) {
            live += 3;  // new slots: the snapshot grows
            for (std::uint32_t i = 0; i < live; ++i) (void)registry.assign(key(i));
        }
        // Six ids are live at this point, half of them odd. In frame 10 six new ids come in, so
        // three can take freed slots and three make the registry grow.
        if (frame == 9) registry.release_missing([](auto k) { return k.index() && k.index()->index % 2 == 0; });
        if (frame == 10) {
            for (std::uint32_t i = 0; i < live; ++i) (void)registry.assign(key(i + 100));  // reuses the freed slots
        }
        for (std::size_t b = 0; b < pose.size(); ++b)
            pose[b] = glm::translate(glm::mat4(1.0f), {float(frame), float(b), 0.0f});
        // Even frames write all slots from 1 up, odd frames every second one. Slots left out keep
        // older rows, and the prefix length changes from frame to frame, so a snapshot lagging
        // behind would show.
        for (std::uint32_t slot = 1; slot < registry.palette_count(); slot += 1 + frame % 2)
            registry.write(slot, std::span(pose).first(8 + (slot + frame) % 24));
        // Row 150 lies far past the longest prefix, so tracking the written prefix alone would
        // lose it.
        if (frame % 4 == 1) registry.palette(1).matrices[150] = glm::translate(glm::mat4(1.0f), {0, 0, float(frame)});
        // Taken before this frame is published, so it is the snapshot of frame 14.
        if (frame == 15) held = upload.palettes;  // someone keeps a frame's snapshot: the next is a new copy
        publish_snapshot(GpuPosePaletteConfig{true}, registry, upload);
        ASSERT_EQ(upload.palettes->size(), registry.palette_count()) << frame;
        for (std::size_t slot = 0; slot < registry.palette_count(); ++slot)
            ASSERT_EQ((*upload.palettes)[slot], registry.palettes()[slot]) << "frame " << frame << " slot " << slot;
    }
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, upload.palettes);
}

TEST(GpuPosePaletteSwitch, OnlyTheListedWordsSelectLegacy) {
    // The word is trimmed, and all-lower or all-upper spelling counts. Mixed case such as Off does
    // not, so it leaves the shared mode on.
    for (const char* off : {"0", "no", "NO", "off", "OFF", "false", "FALSE", " off "})
        EXPECT_EQ(palette_mode_from_switch(off), PaletteMode::Legacy) << off;
    for (const char* on : {"1", "Off", "False", "", "shared"})
        EXPECT_EQ(palette_mode_from_switch(on), PaletteMode::Shared) << on;
    EXPECT_EQ(palette_mode_from_switch(std::nullopt), PaletteMode::Shared);
}

TEST(GpuPosePalettePlugin, SlotsAndTheFrameUploadReachTheStorageBuffer) {
    engine::App app;
    app.init_resource<MaterialStore>();
    app.add_plugins(GpuPosePalettePlugin{});
    // Added before the first update, so that this update already gives the material its slot.
    const auto mat = app.world().get_resource_mut<MaterialStore>()->add({});
    app.update();
    const auto* buffer = app.world().get_resource<GpuPosePaletteBuffer>();
    ASSERT_NE(buffer, nullptr);
    const auto* m = app.world().get_resource<MaterialStore>()->get(mat.id());
    // The mode can come from the environment. In legacy mode no slot is handed out, and the checks
    // below would fail for no good reason.
    if (!app.world().get_resource<GpuPosePaletteConfig>()->enabled) GTEST_SKIP() << "legacy mode from the environment";
    ASSERT_EQ(m->pose_palette_binding.shared_buffer_enabled, 1u);
    const std::uint32_t slot = m->pose_palette_binding.slot;
    auto* registry = app.world().get_resource_mut_untracked<GpuPosePaletteRegistry>();
    registry->palette(slot).matrices[3] = glm::translate(glm::mat4(1.0f), {7, 8, 9});
    registry->count_write();
    // The second update carries the changed palette through publishing and upload into the storage
    // asset.
    app.update();
    const auto* storage =
        app.world().get_resource<engine::Assets<engine::ShaderStorageBuffer>>()->get(buffer->handle.id());
    ASSERT_NE(storage, nullptr);
    // The buffer has its full size although one material is in use, unlike the queue write, which
    // covers the palettes in the snapshot.
    EXPECT_EQ(storage->data.size(), STORAGE_BYTES);
    glm::mat4 got;
    std::memcpy(&got, storage->data.data() + slot * PALETTE_BYTES + 3 * sizeof(glm::mat4), sizeof got);
    EXPECT_EQ(got, glm::translate(glm::mat4(1.0f), {7, 8, 9}));
}
