#pragma once
// Scene segments whose colour or UVs animate share one material per look.
// Instead of rewriting every material each frame, the animated values (a
// colour and a UV transform per material, one "frame") live in one storage
// buffer of up to 4096 frames that all such materials bind; each material
// knows its slot. The frame registry hands out slots, the animation systems
// write frames into it, and a snapshot of it is copied into the buffer once
// a frame. YELN_SHARED_ANIMATED_MATERIALS=0 keeps every material on its own
// fallback frame.
//
// Also the one conversion of the legacy depth-bias numbers (10 + k for water,
// 20 + k for shore strips, 200 for effects, 800 for fireflies) into the
// engine's depth-bias state, for the standard and the custom materials alike.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include <engine/app/app.hpp>
#include <engine/assets/assets.hpp>
#include <engine/render/image.hpp>
#include <engine/render/material.hpp>

namespace yeln_client::animated_scene_material {

inline constexpr std::uint32_t FRAME_CAPACITY = 4096;

// ---- depth bias ---------------------------------------------------------------

// A legacy bias counts steps towards the camera: a larger number draws over
// a smaller one at equal depth. The depth test passes nearer fragments
// (less-or-equal), so one step is one unit of constant bias subtracted from
// the fragment's depth. NaN and infinities saturate like any other number
// (NaN gives no bias).
engine::gpu::DepthBiasState legacy_depth_bias(float bias);
// The legacy number back from a depth-bias state made by legacy_depth_bias.
float legacy_depth_bias_value(const engine::gpu::DepthBiasState& state);

// ---- the material -------------------------------------------------------------

// One element of the frame buffer (std430, 48 bytes).
struct AnimatedSceneMaterialFrame {
    glm::vec4 base_color{1.0f};  // linear RGBA
    glm::vec4 uv_transform_row0{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec4 uv_transform_row1{0.0f, 1.0f, 0.0f, 0.0f};
    bool operator==(const AnimatedSceneMaterialFrame&) const = default;
};
static_assert(sizeof(AnimatedSceneMaterialFrame) == 48);

inline constexpr AnimatedSceneMaterialFrame NEUTRAL_FRAME{};

// std140 block at binding 0.
struct AnimatedSceneMaterialUniform {
    AnimatedSceneMaterialFrame fallback_frame;
    // x alpha-test reference (negative: none), y > 0.5 additive, z and w 0
    glm::vec4 render_params{-1.0f, 0.0f, 0.0f, 0.0f};
    bool operator==(const AnimatedSceneMaterialUniform&) const = default;
};
static_assert(sizeof(AnimatedSceneMaterialUniform) == 64);

// std140 block at binding 4.
struct AnimatedSceneMaterialBinding {
    std::uint32_t slot = 0;
    std::uint32_t shared_buffer_enabled = 0;
    std::uint32_t padding[2] = {0, 0};
    bool operator==(const AnimatedSceneMaterialBinding&) const = default;
};
static_assert(sizeof(AnimatedSceneMaterialBinding) == 16);

struct AnimatedSceneMaterial {
    AnimatedSceneMaterialUniform uniform;
    AnimatedSceneMaterialBinding frame_binding;
    // Absent: the engine's white fallback image.
    std::optional<engine::Handle<engine::Image>> color_texture;
    // Absent until the slot assignment hands the material the frame buffer.
    std::optional<engine::Handle<engine::ShaderStorageBuffer>> animated_frames;
    float depth_bias = 0.0f;  // legacy steps, see legacy_depth_bias
    engine::AlphaMode alpha_mode = engine::AlphaMode::Opaque;

    // The look of a standard material: its base colour and texture, its
    // mask cutoff as the alpha test, additive when it adds, its depth bias
    // and alpha mode. Its other textures are dropped.
    static AnimatedSceneMaterial from_standard(engine::StandardMaterial standard);

    static engine::MaterialInfo info();
    void bind(engine::MaterialValues& values) const;
    engine::MaterialProperties properties() const;
    static void specialize(engine::gpu::RenderPipelineDescriptor& descriptor,
                           const engine::MaterialPipelineKey& key);
};

using MaterialStore = engine::Assets<AnimatedSceneMaterial>;
using MaterialId = engine::AssetId<AnimatedSceneMaterial>;

// The GLSL of the fragment stage.
std::string animated_scene_material_shader_source();

// ---- the shared frame buffer -------------------------------------------------------

struct AnimatedSceneMaterialConfig {
    bool shared = true;
};

// Unset → shared; trimmed "0", "no", "NO", "off", "OFF", "false", "FALSE" → legacy; else shared.
bool shared_mode_from_switch(std::optional<std::string_view> value);
// "[ANIMATED-MATERIAL-BUFFER] mode=… fallback=YELN_SHARED_ANIMATED_MATERIALS=0 capacity=4096\n".
std::string mode_line(bool shared);

struct AnimatedSceneFrameBuffer {
    engine::Handle<engine::ShaderStorageBuffer> handle;
};

class AnimatedSceneFrameRegistry {
  public:
    std::span<const AnimatedSceneMaterialFrame> frames() const { return frames_; }
    std::size_t frame_count() const { return frames_.size(); }
    std::optional<std::uint32_t> slot_of(MaterialId id) const;
    // The frame of a slot inside the list, for the animation systems.
    AnimatedSceneMaterialFrame* frame(std::uint32_t slot);

    // The material's slot: its own, else the last freed one (its frame set
    // to `initial`), else a new frame while fewer than 4096 exist; none when
    // exhausted (the first time prints the capacity line).
    std::optional<std::uint32_t> take_slot(MaterialId id, const AnimatedSceneMaterialFrame& initial);
    // Frees the slots of every material `live` does not know: their frames
    // become neutral and the slots go to the free list. Returns how many.
    std::size_t release_stale(const std::function<bool(MaterialId)>& live);

    // A material left without a slot is handled once: it keeps drawing its
    // fallback frame until a slot frees up.
    bool waits_for_slot(MaterialId id) const { return unslotted_.contains(id); }
    void mark_unslotted(MaterialId id) { unslotted_.insert(id); }

    void count_write() { ++writes_; }
    std::uint64_t writes() const { return writes_; }
    std::uint64_t take_writes() { return std::exchange(writes_, 0); }
    bool capacity_reported() const { return capacity_reported_; }

  private:
    std::vector<std::uint32_t> free_slots_;
    std::vector<AnimatedSceneMaterialFrame> frames_;
    std::map<MaterialId, std::uint32_t> slot_map_;
    std::set<MaterialId> unslotted_;
    std::uint64_t writes_ = 0;
    bool capacity_reported_ = false;
};

// The frames to upload; an immutable snapshot replaced as a whole.
struct AnimatedSceneFrameUpload {
    std::shared_ptr<const std::vector<AnimatedSceneMaterialFrame>> frames =
        std::make_shared<const std::vector<AnimatedSceneMaterialFrame>>();
};

// A zero-filled buffer of 4096 frames.
engine::ShaderStorageBuffer make_frame_storage();

// Frees stale slots, then gives every material that does not bind the
// buffer yet (or, shared, has no slot and is not waiting for one) the buffer
// and its slot: binding (slot, 1), or (0, 0) without one.
void assign_animated_scene_frame_slots(const AnimatedSceneMaterialConfig& config,
                                       const AnimatedSceneFrameBuffer& buffer,
                                       AnimatedSceneFrameRegistry& registry, MaterialStore& materials);
// Shared mode: a new snapshot of every frame; resets the write count.
void publish_animated_scene_frames(const AnimatedSceneMaterialConfig& config,
                                   AnimatedSceneFrameRegistry& registry, AnimatedSceneFrameUpload& upload);
// Encodes max(1, n) frames (zeros without any) into `staging` and writes them
// at offset 0 of the buffer's bytes; false (with a message) when the staging
// bytes cannot grow.
bool upload_frames(const AnimatedSceneFrameUpload& upload, std::vector<std::byte>& staging,
                   engine::ShaderStorageBuffer& target);

// Reads the switch, prints the mode line, inserts the config, registry and
// snapshot, and adds the buffer's creation (start-up), the slot assignment
// (pre-update), the publication and the upload (post-update). The material's
// own plugin is added with the program's other materials.
void plugin(engine::App& app);

}  // namespace yeln_client::animated_scene_material
