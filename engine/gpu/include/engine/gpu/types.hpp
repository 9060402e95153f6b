/*
 * Defines the plain values that callers fill in to describe GPU objects and that the device hands
 * back as limits, features and errors. Descriptors start from usable or neutral defaults, so a
 * caller sets just the fields that differ, then passes them to the calls in device.hpp, which
 * answer with a GpuResult. Usage, stage and channel masks are scoped enums that gain bit operators
 * by opting in through is_flag_enum. Layout entries and blend states compare by value, which lets
 * bind group layouts be matched by their contents.
 */
#pragma once
// Descriptors and plain values of the GPU layer. Free of any graphics API.

#include "engine/gpu/backend.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <type_traits>

namespace engine::gpu {

enum class GpuErrorKind {
    NoContext,          // no device or context could be made
    Unsupported,        // the device lacks a feature or limit the request needs
    InvalidDescriptor,  // a descriptor or argument is malformed
    OutOfBounds,        // a write or read outside a resource
    ShaderCompile,
    PipelineLink,
    NotReady,           // a result (such as a timer query) is not available yet
};

struct GpuError {
    GpuErrorKind kind;
    std::string text;
    // Returns a reference into this error, so it stays valid just as long as the GpuError does;
    // copy the text to keep it longer.
    const std::string& message() const { return text; }
};

// Holds either the value or a GpuError. Test it before dereferencing, since reading the value of a
// failed result through `*` is undefined behaviour.
template <class T>
using GpuResult = std::expected<T, GpuError>;

// ---- flag sets -------------------------------------------------------------

template <class E>
inline constexpr bool is_flag_enum = false;

// Scoped enums have no built-in `|`. The constraint limits this one to enums that specialise
// is_flag_enum, so ordinary enums such as FilterMode still refuse to combine. Vertex | CopyDst
// gives 4 | 32 = 36, a value with no enumerator of its own, which the fixed underlying type
// allows.
template <class E>
    requires is_flag_enum<E>
constexpr E operator|(E a, E b) {
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}

template <class E>
    requires is_flag_enum<E>
constexpr bool has_flag(E set, E flag) {
    using U = std::underlying_type_t<E>;
    // Demands every bit of `flag`, not just one: a set of Vertex (1) tested for VertexFragment (3)
    // gives 1 & 3 = 1, so false. The last test makes a `None` flag answer false; without it, zero
    // would count as present in every set.
    return (static_cast<U>(set) & static_cast<U>(flag)) == static_cast<U>(flag) && static_cast<U>(flag) != 0;
}

enum class BufferUsage : std::uint32_t {
    None = 0,
    Uniform = 1u << 0,
    Storage = 1u << 1,
    Vertex = 1u << 2,
    Index = 1u << 3,
    CopySrc = 1u << 4,
    CopyDst = 1u << 5,
};
// Opts the enum in to `|` and has_flag. The specialisation has to come before the first use of
// either with this enum.
template <>
inline constexpr bool is_flag_enum<BufferUsage> = true;

enum class TextureUsage : std::uint32_t {
    None = 0,
    TextureBinding = 1u << 0,
    RenderAttachment = 1u << 1,
    CopySrc = 1u << 2,
    CopyDst = 1u << 3,
};
template <>
inline constexpr bool is_flag_enum<TextureUsage> = true;

enum class ShaderStages : std::uint32_t {
    None = 0,
    Vertex = 1u << 0,
    Fragment = 1u << 1,
    Compute = 1u << 2,
    VertexFragment = (1u << 0) | (1u << 1),
};
template <>
inline constexpr bool is_flag_enum<ShaderStages> = true;

enum class ColorWrites : std::uint32_t {
    None = 0,
    Red = 1u << 0,
    Green = 1u << 1,
    Blue = 1u << 2,
    Alpha = 1u << 3,
    // The four channel bits together, 1 + 2 + 4 + 8 = 15.
    All = 0xF,
};
template <>
inline constexpr bool is_flag_enum<ColorWrites> = true;

// ---- device ----------------------------------------------------------------

struct DeviceLimits {
    // The zero defaults permit nothing, so a field left unfilled reads as the strictest limit
    // rather than a generous one.
    std::uint32_t max_texture_dimension_2d = 0;
    std::uint32_t max_bind_groups = 4;
    std::uint32_t max_bindings_per_bind_group = 32;
    std::uint32_t max_uniform_buffer_binding_size = 0;
    std::uint64_t max_storage_buffer_binding_size = 0;
    std::uint64_t max_buffer_size = 0;
    std::uint32_t max_uniform_buffers_per_pipeline = 0;
    std::uint32_t max_storage_buffers_per_pipeline = 0;
    std::uint32_t max_storage_buffers_in_vertex_stage = 0;
    std::uint32_t max_sampled_textures_per_pipeline = 0;
    std::uint32_t max_vertex_buffers = 0;
    std::uint32_t max_vertex_attributes = 0;
    std::uint32_t max_color_attachments = 1;
    // An offset that is a multiple of 256 also meets any smaller power-of-two alignment, so this
    // default is the cautious one.
    std::uint32_t min_uniform_buffer_offset_alignment = 256;
    std::uint32_t min_storage_buffer_offset_alignment = 256;
    float max_sampler_anisotropy = 1.0f;
};

struct DeviceFeatures {
    bool timer_queries = false;              // GPU time of render passes
    bool vertex_storage_buffers = false;     // storage buffers readable in the vertex stage
    bool sampler_anisotropy = false;
    bool depth_bias_clamp = false;
};

struct AdapterInfo {
    Backend backend = Backend::Gl;
    std::string vendor;
    std::string renderer;
    std::string version;
    // Why the back end in use is not the first one requested; empty when it is.
    std::string fallback_reason;
};

// ---- buffers ---------------------------------------------------------------

struct BufferDescriptor {
    std::string label;
    std::uint64_t size = 0;
    BufferUsage usage = BufferUsage::None;
};

enum class IndexFormat { Uint16, Uint32 };

// ---- textures and samplers -------------------------------------------------

enum class TextureFormat {
    Rgba8Unorm,
    Rgba8UnormSrgb,
    Bgra8Unorm,
    Bgra8UnormSrgb,
    Rgba16Float,
    Rgba32Float,  // not filterable
    Depth32Float,
    Depth24Plus,
};

std::uint32_t bytes_per_texel(TextureFormat format);
bool is_depth_format(TextureFormat format);
bool is_filterable_format(TextureFormat format);
// Levels down to 1x1 for a texture of this size (1 for 1x1).
std::uint32_t full_mip_level_count(std::uint32_t width, std::uint32_t height);

struct TextureDescriptor {
    std::string label;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    // Just the base level by default. A full chain for 256x64 has 9 levels, as the longer side
    // halves from 256 down to 1.
    std::uint32_t mip_level_count = 1;
    // Sampling an sRGB format decodes colour to linear values; data that is not colour, such as
    // normals, needs Rgba8Unorm to arrive unchanged.
    TextureFormat format = TextureFormat::Rgba8UnormSrgb;
    TextureUsage usage = TextureUsage::TextureBinding;
};

enum class AddressMode { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode { Nearest, Linear };

struct SamplerDescriptor {
    std::string label;
    AddressMode address_mode_u = AddressMode::ClampToEdge;
    AddressMode address_mode_v = AddressMode::ClampToEdge;
    AddressMode address_mode_w = AddressMode::ClampToEdge;
    FilterMode mag_filter = FilterMode::Nearest;
    FilterMode min_filter = FilterMode::Nearest;
    FilterMode mipmap_filter = FilterMode::Nearest;
    float lod_min_clamp = 0.0f;
    // Cuts off no level: a chain whose sides fit in 32 bits ends at level 31 at the latest.
    float lod_max_clamp = 32.0f;
    std::uint16_t anisotropy_clamp = 1;  // 1 = off; clamped to the device limit
};

// ---- bind groups -----------------------------------------------------------

enum class BindingType { UniformBuffer, StorageBuffer, ReadOnlyStorageBuffer, Texture, Sampler };
enum class TextureSampleType { Float, UnfilterableFloat, Depth, Sint, Uint };
enum class SamplerBindingType { Filtering, NonFiltering, Comparison };

// One struct serves all binding types, and which of the later fields matter depends on `type`.
// Equality still compares every field, and BindGroupLayout::compatible_with relies on it, so leave
// the fields that do not apply at their defaults: two uniform buffer entries that differ just in
// sampler_type are unequal.
struct BindGroupLayoutEntry {
    std::uint32_t binding = 0;
    ShaderStages visibility = ShaderStages::VertexFragment;
    BindingType type = BindingType::UniformBuffer;
    std::uint64_t min_binding_size = 0;  // buffers; 0 = no minimum
    TextureSampleType sample_type = TextureSampleType::Float;
    SamplerBindingType sampler_type = SamplerBindingType::Filtering;
    bool operator==(const BindGroupLayoutEntry&) const = default;
};

// ---- pipelines -------------------------------------------------------------

enum class ShaderStage { Vertex, Fragment };

enum class VertexFormat {
    Float32, Float32x2, Float32x3, Float32x4,
    Uint32, Uint32x2, Uint32x3, Uint32x4,
    Sint32, Sint32x2, Sint32x3, Sint32x4,
    Unorm8x4, Uint8x4, Uint16x4,
};
std::uint32_t vertex_format_size(VertexFormat format);

enum class VertexStepMode { Vertex, Instance };

struct VertexAttribute {
    VertexFormat format = VertexFormat::Float32x3;
    // Bytes from the start of one vertex or instance element. After a Float32x3 at offset 0, the
    // next tightly packed attribute starts at 12.
    std::uint64_t offset = 0;
    std::uint32_t shader_location = 0;
};

enum class PrimitiveTopology { PointList, LineList, LineStrip, TriangleList, TriangleStrip };
enum class FrontFace { Ccw, Cw };
enum class CullMode { None, Front, Back };

struct PrimitiveState {
    PrimitiveTopology topology = PrimitiveTopology::TriangleList;
    FrontFace front_face = FrontFace::Ccw;
    CullMode cull_mode = CullMode::None;
};

enum class CompareFunction { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

struct DepthBiasState {
    std::int32_t constant = 0;
    float slope_scale = 0.0f;
    float clamp = 0.0f;  // 0 = no clamp
};

struct DepthStencilState {
    TextureFormat format = TextureFormat::Depth32Float;
    bool depth_write_enabled = true;
    // With depth cleared to 1, nearer fragments win and equal depths fail. Drawing the same
    // geometry again over itself needs LessEqual or Equal.
    CompareFunction depth_compare = CompareFunction::Less;
    DepthBiasState bias;
};

enum class BlendFactor {
    Zero, One, Src, OneMinusSrc, SrcAlpha, OneMinusSrcAlpha, Dst, OneMinusDst, DstAlpha, OneMinusDstAlpha,
    SrcAlphaSaturated, Constant, OneMinusConstant,
};
// Min and Max compare the raw source and destination and ignore the blend factors.
enum class BlendOperation { Add, Subtract, ReverseSubtract, Min, Max };

// The defaults compute source × 1 + destination × 0, so an untouched component simply overwrites;
// BlendState::replace() rests on this.
struct BlendComponent {
    BlendFactor src_factor = BlendFactor::One;
    BlendFactor dst_factor = BlendFactor::Zero;
    BlendOperation operation = BlendOperation::Add;
    bool operator==(const BlendComponent&) const = default;
};

struct BlendState {
    BlendComponent color;
    BlendComponent alpha;
    bool operator==(const BlendState&) const = default;

    static constexpr BlendState replace() { return {}; }
    static constexpr BlendState alpha_blending() {
        // For colour not yet multiplied by alpha: 0.8 at alpha 0.5 over 0.2 gives 0.4 + 0.1 = 0.5.
        // Alpha takes One as its source factor so that coverage accumulates: 0.5 over 0.5 gives
        // 0.75, where SrcAlpha would give 0.5.
        return {{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add},
                {BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add}};
    }
    static constexpr BlendState premultiplied_alpha_blending() {
        // The source colour already contains its alpha, so it is added whole: 0.4 at alpha 0.5
        // over 0.2 gives 0.5. Using alpha_blending() on such a source would apply alpha twice and
        // darken it to 0.3.
        return {{BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add},
                {BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add}};
    }
    static constexpr BlendState additive() {
        // Sums can pass 1: 0.7 + 0.6 is clamped to 1 in a Unorm target but stays 1.3 in
        // Rgba16Float. Alpha is summed too.
        return {{BlendFactor::One, BlendFactor::One, BlendOperation::Add},
                {BlendFactor::One, BlendFactor::One, BlendOperation::Add}};
    }
    // the brighter of source and destination, channel by channel; the destination's alpha stays
    static constexpr BlendState lighten() {
        // Max disregards the One factors given for colour. Alpha uses Add with Zero and One, which
        // is what leaves the destination's alpha as it was.
        return {{BlendFactor::One, BlendFactor::One, BlendOperation::Max},
                {BlendFactor::Zero, BlendFactor::One, BlendOperation::Add}};
    }
    // destination × source
    static constexpr BlendState multiply() {
        // A source of 1 leaves the destination alone and 0 turns it black; 0.4 on 0.5 gives 0.2.
        // Alpha is multiplied by the source alpha in the same way.
        return {{BlendFactor::Zero, BlendFactor::Src, BlendOperation::Add},
                {BlendFactor::Zero, BlendFactor::SrcAlpha, BlendOperation::Add}};
    }
    // destination × (1 − source)
    static constexpr BlendState inverse_multiply() {
        // Here black is the neutral source: 0 keeps the destination, 1 clears it, and 0.25 on 0.8
        // leaves 0.6.
        return {{BlendFactor::Zero, BlendFactor::OneMinusSrc, BlendOperation::Add},
                {BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add}};
    }
};

struct ColorTargetState {
    ColorTargetState() = default;
    // Not explicit, so a bare TextureFormat converts to a target with no blend state and all
    // channels written.
    ColorTargetState(TextureFormat f, std::optional<BlendState> b = std::nullopt, ColorWrites mask = ColorWrites::All)
        : format(f), blend(b), write_mask(mask) {}
    TextureFormat format = TextureFormat::Rgba8UnormSrgb;
    std::optional<BlendState> blend;
    ColorWrites write_mask = ColorWrites::All;
};

// ---- render passes ---------------------------------------------------------

struct Color {
    // Alpha starts at 1, so a default Color is opaque black, which is also the default clear value
    // of a ColorAttachment.
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;
};

enum class LoadOp { Clear, Load };

struct Viewport {
    // The default area is empty; width and height must be set before the viewport can show
    // anything.
    float x = 0, y = 0, width = 0, height = 0;
    float min_depth = 0, max_depth = 1;
};

}  // namespace engine::gpu
