// Vulkan 1.2 with dynamic rendering. Conventions match the GL back end: clip
// y = +1 is the top of the target (a flipped viewport), texel row 0 is the top
// of an image, depth 0..1. Every image lives in the GENERAL layout and work is
// ordered by full memory barriers between passes and copies: simple and
// correct for the renderer's few passes a frame.

#include "vulkan/context.hpp"

#include "engine/gpu/driver_quirks.hpp"
#include "engine/gpu/fault_injection.hpp"
#include "engine/log/log.hpp"
#include "vulkan/loader.hpp"
#include "vulkan/spirv.hpp"
#include "vulkan/suballocator.hpp"
#include "vulkan/swapchain_policy.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace engine::gpu::vulkan {

namespace {
constexpr std::string_view LOG_TARGET = "engine::gpu::vulkan";
// Number of command buffers used in turn. submit() waits for the next one's previous use before
// recording into it, so the CPU runs at most this many submissions ahead. It also sizes the array
// of acquire semaphores.
constexpr std::uint32_t FRAMES_IN_FLIGHT = 2;
// Block sizes in bytes: 16 MiB for device memory, 4 MiB for host memory, and an 8 MiB staging
// ring. MemoryType gets one of the first two when a memory type is first used.
constexpr std::uint64_t DEVICE_BLOCK_SIZE = 16ull << 20;
constexpr std::uint64_t HOST_BLOCK_SIZE = 4ull << 20;
constexpr std::uint64_t STAGING_RING_SIZE = 8ull << 20;
// Sizes the arrays in Bindings, and caps `max_bind_groups` in the reported limits so that callers
// stay within them.
constexpr std::uint32_t MAX_GROUPS = 4;
constexpr std::uint32_t MAX_VERTEX_SLOTS = 16;

std::unexpected<GpuError> fail(GpuErrorKind kind, std::string text) {
    return std::unexpected(GpuError{kind, std::move(text)});
}

// Faults a test asks for, taken by the next submission or window context.
std::atomic<bool> lose_next_submit{false};
// Both flags are read with exchange(false), so one request causes one failure and the next attempt
// runs normally.
std::atomic<bool> fail_next_surface{false};

// The list is expanded twice: in Fns to declare the pointers and in create() to load them through
// vkGetInstanceProcAddr. A new instance-level function needs one more line here and nothing else.
#define YELN_VK_INSTANCE_FUNCTIONS(X)            \
    X(vkDestroyInstance)                         \
    X(vkEnumeratePhysicalDevices)                \
    X(vkGetPhysicalDeviceProperties)             \
    X(vkGetPhysicalDeviceProperties2)            \
    X(vkGetPhysicalDeviceFeatures)               \
    X(vkGetPhysicalDeviceQueueFamilyProperties)  \
    X(vkGetPhysicalDeviceMemoryProperties)       \
    X(vkEnumerateDeviceExtensionProperties)      \
    X(vkCreateDevice)                            \
    X(vkGetDeviceProcAddr)                       \
    X(vkDestroySurfaceKHR)                       \
    X(vkGetPhysicalDeviceSurfaceSupportKHR)      \
    X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR) \
    X(vkGetPhysicalDeviceSurfaceFormatsKHR)      \
    X(vkGetPhysicalDeviceSurfacePresentModesKHR)

// Loaded through vkGetDeviceProcAddr once the device exists. The swapchain entries need
// VK_KHR_swapchain, which is enabled for a context with a window, so code must check `sw` before
// calling them.
#define YELN_VK_DEVICE_FUNCTIONS(X) \
    X(vkDestroyDevice)              \
    X(vkGetDeviceQueue)             \
    X(vkDeviceWaitIdle)             \
    X(vkQueueSubmit)                \
    X(vkQueueWaitIdle)              \
    X(vkCreateCommandPool)          \
    X(vkDestroyCommandPool)         \
    X(vkAllocateCommandBuffers)     \
    X(vkBeginCommandBuffer)         \
    X(vkEndCommandBuffer)           \
    X(vkResetCommandBuffer)         \
    X(vkCreateFence)                \
    X(vkDestroyFence)               \
    X(vkWaitForFences)              \
    X(vkResetFences)                \
    X(vkAllocateMemory)             \
    X(vkFreeMemory)                 \
    X(vkMapMemory)                  \
    X(vkCreateBuffer)               \
    X(vkDestroyBuffer)              \
    X(vkGetBufferMemoryRequirements) \
    X(vkBindBufferMemory)           \
    X(vkCreateImage)                \
    X(vkDestroyImage)               \
    X(vkGetImageMemoryRequirements) \
    X(vkBindImageMemory)            \
    X(vkCreateImageView)            \
    X(vkDestroyImageView)           \
    X(vkCreateSampler)              \
    X(vkDestroySampler)             \
    X(vkCreateDescriptorSetLayout)  \
    X(vkDestroyDescriptorSetLayout) \
    X(vkCreatePipelineLayout)       \
    X(vkDestroyPipelineLayout)      \
    X(vkCreateDescriptorPool)       \
    X(vkDestroyDescriptorPool)      \
    X(vkAllocateDescriptorSets)     \
    X(vkFreeDescriptorSets)         \
    X(vkUpdateDescriptorSets)       \
    X(vkCreateShaderModule)         \
    X(vkDestroyShaderModule)        \
    X(vkCreateGraphicsPipelines)    \
    X(vkDestroyPipeline)            \
    X(vkCreateQueryPool)            \
    X(vkDestroyQueryPool)           \
    X(vkGetQueryPoolResults)        \
    X(vkCmdResetQueryPool)          \
    X(vkCmdWriteTimestamp)          \
    X(vkCmdPipelineBarrier)         \
    X(vkCmdCopyBuffer)              \
    X(vkCmdCopyBufferToImage)       \
    X(vkCmdCopyImageToBuffer)       \
    X(vkCmdBindPipeline)            \
    X(vkCmdBindDescriptorSets)      \
    X(vkCmdBindVertexBuffers)       \
    X(vkCmdBindIndexBuffer)         \
    X(vkCmdSetViewport)             \
    X(vkCmdSetScissor)              \
    X(vkCmdSetBlendConstants)       \
    X(vkCmdDraw)                    \
    X(vkCmdDrawIndexed)             \
    X(vkCmdBlitImage)               \
    X(vkCreateSemaphore)            \
    X(vkDestroySemaphore)           \
    X(vkCreateSwapchainKHR)         \
    X(vkDestroySwapchainKHR)        \
    X(vkGetSwapchainImagesKHR)      \
    X(vkAcquireNextImageKHR)        \
    X(vkQueuePresentKHR)

// The Vulkan entry points of one context. The pointers are null until create() loads them;
// teardown after an early failure relies on that for the surface and messenger functions.
struct Fns {
#define YELN_VK_MEMBER(name) PFN_##name name = nullptr;
    YELN_VK_INSTANCE_FUNCTIONS(YELN_VK_MEMBER)
    YELN_VK_DEVICE_FUNCTIONS(YELN_VK_MEMBER)
#undef YELN_VK_MEMBER
    PFN_vkCreateDebugUtilsMessengerEXT vkCreateDebugUtilsMessengerEXT = nullptr;
    PFN_vkDestroyDebugUtilsMessengerEXT vkDestroyDebugUtilsMessengerEXT = nullptr;
    // Dynamic rendering comes from the KHR extension here, since the context asks for Vulkan 1.2,
    // so create() fills these two by their KHR names, outside the macro lists.
    PFN_vkCmdBeginRenderingKHR vkCmdBeginRendering = nullptr;
    PFN_vkCmdEndRenderingKHR vkCmdEndRendering = nullptr;
};

VkFormat vk_format(TextureFormat f) {
    switch (f) {
        case TextureFormat::Rgba8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
        case TextureFormat::Rgba8UnormSrgb: return VK_FORMAT_R8G8B8A8_SRGB;
        case TextureFormat::Bgra8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
        case TextureFormat::Bgra8UnormSrgb: return VK_FORMAT_B8G8R8A8_SRGB;
        case TextureFormat::Rgba16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
        case TextureFormat::Rgba32Float: return VK_FORMAT_R32G32B32A32_SFLOAT;
        case TextureFormat::Depth32Float:
        // Both depth formats become 32-bit float, so they also share one entry in a pipeline's
        // variant map.
        case TextureFormat::Depth24Plus: return VK_FORMAT_D32_SFLOAT;
    }
    return VK_FORMAT_R8G8B8A8_UNORM;
}

VkFormat vk_vertex_format(VertexFormat f) {
    switch (f) {
        case VertexFormat::Float32: return VK_FORMAT_R32_SFLOAT;
        case VertexFormat::Float32x2: return VK_FORMAT_R32G32_SFLOAT;
        case VertexFormat::Float32x3: return VK_FORMAT_R32G32B32_SFLOAT;
        case VertexFormat::Float32x4: return VK_FORMAT_R32G32B32A32_SFLOAT;
        case VertexFormat::Uint32: return VK_FORMAT_R32_UINT;
        case VertexFormat::Uint32x2: return VK_FORMAT_R32G32_UINT;
        case VertexFormat::Uint32x3: return VK_FORMAT_R32G32B32_UINT;
        case VertexFormat::Uint32x4: return VK_FORMAT_R32G32B32A32_UINT;
        case VertexFormat::Sint32: return VK_FORMAT_R32_SINT;
        case VertexFormat::Sint32x2: return VK_FORMAT_R32G32_SINT;
        case VertexFormat::Sint32x3: return VK_FORMAT_R32G32B32_SINT;
        case VertexFormat::Sint32x4: return VK_FORMAT_R32G32B32A32_SINT;
        case VertexFormat::Unorm8x4: return VK_FORMAT_R8G8B8A8_UNORM;
        case VertexFormat::Uint8x4: return VK_FORMAT_R8G8B8A8_UINT;
        case VertexFormat::Uint16x4: return VK_FORMAT_R16G16B16A16_UINT;
    }
    return VK_FORMAT_R32G32B32A32_SFLOAT;
}

VkSamplerAddressMode vk_address(AddressMode m) {
    switch (m) {
        case AddressMode::ClampToEdge: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        case AddressMode::Repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
        case AddressMode::MirrorRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    }
    return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

VkCompareOp vk_compare(CompareFunction f) {
    switch (f) {
        case CompareFunction::Never: return VK_COMPARE_OP_NEVER;
        case CompareFunction::Less: return VK_COMPARE_OP_LESS;
        case CompareFunction::Equal: return VK_COMPARE_OP_EQUAL;
        case CompareFunction::LessEqual: return VK_COMPARE_OP_LESS_OR_EQUAL;
        case CompareFunction::Greater: return VK_COMPARE_OP_GREATER;
        case CompareFunction::NotEqual: return VK_COMPARE_OP_NOT_EQUAL;
        case CompareFunction::GreaterEqual: return VK_COMPARE_OP_GREATER_OR_EQUAL;
        case CompareFunction::Always: return VK_COMPARE_OP_ALWAYS;
    }
    return VK_COMPARE_OP_LESS;
}

VkBlendFactor vk_blend_factor(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero: return VK_BLEND_FACTOR_ZERO;
        case BlendFactor::One: return VK_BLEND_FACTOR_ONE;
        case BlendFactor::Src: return VK_BLEND_FACTOR_SRC_COLOR;
        case BlendFactor::OneMinusSrc: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::Dst: return VK_BLEND_FACTOR_DST_COLOR;
        case BlendFactor::OneMinusDst: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
        case BlendFactor::DstAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
        case BlendFactor::SrcAlphaSaturated: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
        case BlendFactor::Constant: return VK_BLEND_FACTOR_CONSTANT_COLOR;
        case BlendFactor::OneMinusConstant: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    }
    return VK_BLEND_FACTOR_ONE;
}

VkBlendOp vk_blend_op(BlendOperation op) {
    switch (op) {
        case BlendOperation::Add: return VK_BLEND_OP_ADD;
        case BlendOperation::Subtract: return VK_BLEND_OP_SUBTRACT;
        case BlendOperation::ReverseSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
        case BlendOperation::Min: return VK_BLEND_OP_MIN;
        case BlendOperation::Max: return VK_BLEND_OP_MAX;
    }
    return VK_BLEND_OP_ADD;
}

VkPrimitiveTopology vk_topology(PrimitiveTopology t) {
    switch (t) {
        case PrimitiveTopology::PointList: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
        case PrimitiveTopology::LineList: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
        case PrimitiveTopology::LineStrip: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
        case PrimitiveTopology::TriangleList: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        case PrimitiveTopology::TriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    }
    return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
}

VkShaderStageFlags vk_stages(ShaderStages s) {
    VkShaderStageFlags out = 0;
    if (has_flag(s, ShaderStages::Vertex)) out |= VK_SHADER_STAGE_VERTEX_BIT;
    if (has_flag(s, ShaderStages::Fragment)) out |= VK_SHADER_STAGE_FRAGMENT_BIT;
    return out;
}

// Size of one side at a mip level, at least 1: 100 at level 3 is 12, and at level 7 it is 1. The
// shift is held to 31 because shifting a 32-bit value by 32 or more is undefined.
std::uint32_t level_extent(std::uint32_t base, std::uint32_t level) { return std::max(base >> std::min(level, 31u), 1u); }
}  // namespace

// ---- state -----------------------------------------------------------------

struct Allocation {
    std::uint32_t type = 0;
    SubAllocation range;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    std::byte* mapped = nullptr;
};

// The blocks taken from one Vulkan memory type. `memories` and `mapped` are indexed by the block
// number that the suballocator returns, so the two vectors must grow together and in its block
// order.
struct MemoryType {
    explicit MemoryType(std::uint64_t block_size) : blocks(block_size) {}
    BlockSuballocator blocks;
    std::vector<VkDeviceMemory> memories;
    std::vector<std::byte*> mapped;
};

// One slot of the command buffer rotation. `serial` is the number of its latest submission, and
// `submitted` tells whether its fence is going to be signalled; waiting on the fence while that is
// false could block for ever.
struct Frame {
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    std::uint64_t serial = 0;
    bool submitted = false;
};

// What a command buffer has bound, so a pass that spans two command buffers
// (a read-back in the middle of it) binds it again.
struct Bindings {
    // These are plain handles without ownership. The caller has to keep the bound resources alive
    // until the pass has been recorded; after that their destructors postpone the release.
    const PipelineRes* pipeline = nullptr;
    VkPipeline vk_pipeline = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    std::array<VkDescriptorSet, MAX_GROUPS> sets{};
    std::array<std::pair<VkBuffer, VkDeviceSize>, MAX_VERTEX_SLOTS> vertex{};
    std::uint32_t vertex_count = 0;
    VkBuffer index = VK_NULL_HANDLE;
    VkDeviceSize index_offset = 0;
    VkIndexType index_type = VK_INDEX_TYPE_UINT32;
    VkViewport viewport{};
    std::array<float, 4> blend{};
};

// The window's swapchain; absent on a headless context.
struct Swapchain {
    ExternalVulkanSurface window;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkSurfaceFormatKHR format{};
    VkExtent2D extent{};
    std::vector<VkImage> images;
    std::vector<VkSemaphore> rendered;  // one an image: its present waits for it
    std::array<VkSemaphore, FRAMES_IN_FLIGHT> acquired{};
    bool vsync = true;
    bool stale = true;  // rebuilt before the next frame
    bool skipping = false;  // a zero-size surface, logged once a stretch
    bool failing = false;   // the swapchain cannot be rebuilt, warned once a stretch
};

// Everything the back end shares: the device, the memory, the frames and the pass being recorded.
// Resources hold a shared_ptr to it, so it can outlive the Context and goes away with the last
// resource. Lifetimes rest on serials: a submission gets the next number, and whatever it used may
// be released once `completed_serial` has reached that number.
struct ContextState {
    Fns f;
    std::unique_ptr<Swapchain> sw;
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    std::uint32_t queue_family = 0;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkPhysicalDeviceMemoryProperties memory_props{};
    // Least alignment of a suballocation, taken from the device's bufferImageGranularity.
    VkDeviceSize granularity = 1;
    // Nanoseconds per timestamp tick.
    float timestamp_period = 1.0f;
    AdapterInfo info;
    DeviceLimits limits;
    DeviceFeatures features;
    // Atomic because the validation callback runs on whichever thread made the Vulkan call.
    std::atomic<std::uint64_t> validation_messages{0};

    std::vector<std::unique_ptr<MemoryType>> types;
    std::array<Frame, FRAMES_IN_FLIGHT> frames{};
    std::uint32_t frame = 0;
    std::uint64_t next_serial = 1;      // the serial the recording command buffer will get
    // Highest serial known to be finished. It moves forward after a fence or queue wait, not by
    // polling.
    std::uint64_t completed_serial = 0;
    // Release functions, each with the serial of the last submission that could still use the
    // resource.
    std::vector<std::pair<std::uint64_t, std::function<void()>>> garbage;

    VkBuffer ring_buffer = VK_NULL_HANDLE;
    Allocation ring_memory;
    StagingRing ring{STAGING_RING_SIZE};

    // Keyed by the text that set_layout() builds from the entries. The layouts are shared between
    // groups and pipelines and live as long as the state.
    std::map<std::string, VkDescriptorSetLayout> set_layouts;
    std::vector<VkDescriptorPool> descriptor_pools;
    VkSampler default_sampler = VK_NULL_HANDLE;
    SpirvCache spirv;

    // The pass being recorded; `rendering` is false while it is suspended
    // for a copy.
    bool pass_open = false;
    bool rendering = false;
    PassTarget pass;
    Bindings bound;
    // Set when the requested viewport has no area. Vulkan accepts no zero-width viewport, so the
    // draws are dropped and the old viewport is left in place.
    bool viewport_empty = false;
    bool submit_failed = false;  // warned once
    // The device is lost: nothing more is presented; the owner makes a new one.
    bool lost = false;

    VkCommandBuffer cmd() const { return frames[frame].cmd; }

    ~ContextState();
    // Tags the release with the serial of the command buffer being recorded, since that one may
    // already use the resource. With `next_serial` at 7, the function runs once submission 7 is
    // known to be complete.
    void defer(std::function<void()> release) { garbage.emplace_back(next_serial, std::move(release)); }
    // Runs the releases that have come due and returns finished staging space to the ring. Entries
    // still waiting are moved to the front in their old order.
    void collect() {
        auto keep = std::stable_partition(garbage.begin(), garbage.end(),
                                          [this](const auto& g) { return g.first > completed_serial; });
        // The due functions are moved out and erased before any is called, so `garbage` is not
        // being changed in the middle of the walk.
        std::vector<std::function<void()>> due;
        for (auto it = keep; it != garbage.end(); ++it) due.push_back(std::move(it->second));
        garbage.erase(keep, garbage.end());
        for (auto& fn : due) fn();
        ring.retire(completed_serial);
    }

    // Returns the first type that `bits` allows and that has all the wanted properties. With
    // `wanted` at 0 the first allowed type matches.
    std::optional<std::uint32_t> memory_type(std::uint32_t bits, VkMemoryPropertyFlags wanted) const {
        for (std::uint32_t i = 0; i < memory_props.memoryTypeCount; ++i)
            if ((bits & (1u << i)) && (memory_props.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
        return std::nullopt;
    }

    // Gives a resource a range in a block of a suitable memory type. Host memory must be visible
    // and coherent, so that writes through the mapped pointer need no flush; device memory prefers
    // DEVICE_LOCAL.
    GpuResult<Allocation> allocate(const VkMemoryRequirements& req, bool host) {
        const VkMemoryPropertyFlags wanted =
            host ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                 : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        auto type = memory_type(req.memoryTypeBits, wanted);
        // Device resources may fall back to whatever type is allowed. Host requests may not, as
        // their callers write through the mapping.
        if (!type && !host) type = memory_type(req.memoryTypeBits, 0);
        if (!type) return fail(GpuErrorKind::Unsupported, "no Vulkan memory type fits the resource");
        if (types.size() <= *type) types.resize(*type + 1);
        // The block size is settled by the first request for this type. Where host and device
        // requests resolve to the same type, later ones share the blocks of the first.
        if (!types[*type]) types[*type] = std::make_unique<MemoryType>(host ? HOST_BLOCK_SIZE : DEVICE_BLOCK_SIZE);
        MemoryType& mt = *types[*type];
        const bool mappable = (memory_props.memoryTypes[*type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0;
        // Handed to the suballocator as its way to obtain another block. It reports false when
        // Vulkan has no memory left, which then surfaces as the "out of Vulkan memory" error
        // below.
        const auto new_block = [&](std::uint64_t size) {
            VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
            info.allocationSize = size;
            info.memoryTypeIndex = *type;
            VkDeviceMemory memory = VK_NULL_HANDLE;
            if (f.vkAllocateMemory(device, &info, nullptr, &memory) != VK_SUCCESS) return false;
            void* ptr = nullptr;
            // Blocks stay mapped for their whole life. If mapping fails the block is kept with a
            // null pointer, because device resources can still use it.
            if (mappable && f.vkMapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, &ptr) != VK_SUCCESS) ptr = nullptr;
            mt.memories.push_back(memory);
            mt.mapped.push_back(static_cast<std::byte*>(ptr));
            return true;
        };
        // Buffers and images share blocks, and Vulkan wants the two kinds kept off a common
        // granularity page. Starting each range on such a page ensures it. Both values are powers
        // of two, so the larger satisfies both: 256 and 1024 give 1024.
        const std::uint64_t alignment = std::max<std::uint64_t>(req.alignment, granularity);
        auto range = mt.blocks.allocate(req.size, alignment, new_block);
        if (!range) return fail(GpuErrorKind::Unsupported, fmt::format("out of Vulkan memory ({} bytes)", req.size));
        Allocation a;
        a.type = *type;
        a.range = *range;
        a.memory = mt.memories[range->block];
        a.mapped = mt.mapped[range->block] ? mt.mapped[range->block] + range->offset : nullptr;
        return a;
    }
    // Returns the range to its block for reuse. The VkDeviceMemory itself is kept until the state
    // is destroyed. An allocation that was never filled in is ignored.
    void release(const Allocation& a) {
        if (a.memory != VK_NULL_HANDLE && a.type < types.size() && types[a.type]) types[a.type]->blocks.free(a.range);
    }

    // Orders all earlier work and memory access before all later work. It must be recorded outside
    // dynamic rendering, so callers run suspend() first.
    void barrier() {
        VkMemoryBarrier b{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
        b.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        f.vkCmdPipelineBarrier(cmd(), VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &b,
                               0, nullptr, 0, nullptr);
    }

    // The command buffer must not be pending any more when it is reset; submit() sees to that by
    // waiting for the slot's fence first.
    void begin_commands() {
        VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        f.vkResetCommandBuffer(cmd(), 0);
        f.vkBeginCommandBuffer(cmd(), &info);
    }

    // Ends dynamic rendering but leaves `pass_open` set, since copies and barriers cannot be
    // recorded inside rendering. The next state change or draw reopens the pass through resume(),
    // keeping what was drawn.
    void suspend() {
        if (!rendering) return;
        f.vkCmdEndRendering(cmd());
        rendering = false;
    }
    void begin_rendering(bool resume);
    void rebind();
    // Rebuilds the swapchain for the window's size and vsync setting;
    // leaves none (and `stale`) while the surface has no size.
    GpuResult<void> rebuild_swapchain();
    void present(const ImageRes& surface);

    // Ends the frame's command buffer, submits it under the next serial and
    // moves to the next frame, waiting for the fence of its last use.
    // With semaphores: waits for `wait` before its copies, signals `signal` when done.
    void submit(VkSemaphore wait = VK_NULL_HANDLE, VkSemaphore signal = VK_NULL_HANDLE) {
        // Remembered before suspend() so that a pass cut in two by this submission can be
        // continued in the next command buffer.
        const bool was_open = pass_open;
        suspend();
        Frame& fr = frames[frame];
        f.vkEndCommandBuffer(fr.cmd);
        VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &fr.cmd;
        const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
        if (wait) {
            submit.waitSemaphoreCount = 1;
            submit.pWaitSemaphores = &wait;
            submit.pWaitDstStageMask = &wait_stage;
        }
        if (signal) {
            submit.signalSemaphoreCount = 1;
            submit.pSignalSemaphores = &signal;
        }
        // A fence has to be unsignalled when it is submitted. Resetting it here and not after the
        // wait keeps the reset next to its new use.
        f.vkResetFences(device, 1, &fr.fence);
        const VkResult submitted = lose_next_submit.exchange(false) ? VK_ERROR_DEVICE_LOST
                                                                    : f.vkQueueSubmit(queue, 1, &submit, fr.fence);
        // A failed submission (a lost device) signals no fence: nothing to wait for.
        if (submitted == VK_ERROR_DEVICE_LOST) {
            lost = true;
        } else if (submitted != VK_SUCCESS && !submit_failed) {
            log::warn(LOG_TARGET, "[GPU] Vulkan queue submission failed ({})", static_cast<int>(submitted));
            submit_failed = true;
        }
        // The serial advances even when the submission fails, so the numbers given out by defer()
        // and ring.submit() stay in step. `submitted` then stays false and no one waits for that
        // fence.
        fr.serial = next_serial++;
        fr.submitted = submitted == VK_SUCCESS;
        // Ties the staging space reserved since the last submission to this serial; collect()
        // retires it once the serial is complete.
        ring.submit(fr.serial);
        frame = (frame + 1) % FRAMES_IN_FLIGHT;
        Frame& next = frames[frame];
        // Example with two slots: serial 3 has just gone out from slot 0, and slot 1 still holds
        // serial 2. The wait finishes serial 2, so `completed_serial` becomes 2 and slot 1 can be
        // recorded again.
        if (next.submitted) {
            if (f.vkWaitForFences(device, 1, &next.fence, VK_TRUE, UINT64_MAX) == VK_ERROR_DEVICE_LOST) lost = true;
            completed_serial = std::max(completed_serial, next.serial);
            next.submitted = false;
        }
        collect();
        begin_commands();
        // A new command buffer starts with nothing bound. The pass is therefore reopened with its
        // contents loaded, and its pipeline, groups, buffers and dynamic state are set again.
        if (was_open) {
            begin_rendering(true);
            rebind();
        }
    }

    // Submits what has been recorded and blocks until the queue is idle. Afterwards the submitted
    // serials are complete, their garbage is released, and a fresh command buffer is open, with an
    // open pass resumed in it.
    void wait_all() {
        submit();
        if (f.vkQueueWaitIdle(queue) == VK_ERROR_DEVICE_LOST) lost = true;
        // The flags are cleared because the queue wait has covered these fences, so a later
        // submit() need not wait for them again.
        for (Frame& fr : frames) {
            if (fr.submitted) completed_serial = std::max(completed_serial, fr.serial);
            fr.submitted = false;
        }
        collect();
    }

    // Upload space in the ring; waits for in-flight frames when it is full.
    std::optional<std::uint64_t> staging(std::uint64_t size, std::uint64_t alignment) {
        // On a full ring this submits and waits, which frees the retired space, and then tries
        // once more. An empty result is left to the caller: stage() answers it with a buffer of
        // its own. As the command buffer may change here, callers must not hold on to an earlier
        // cmd().
        if (auto at = ring.reserve(size, alignment)) return at;
        wait_all();
        return ring.reserve(size, alignment);
    }
};

struct BufferRes {
    std::shared_ptr<ContextState> ctx;
    VkBuffer buffer = VK_NULL_HANDLE;
    Allocation memory;
    std::uint64_t size = 0;
    ~BufferRes() {
        if (!ctx || buffer == VK_NULL_HANDLE) return;
        // The closure keeps a raw context pointer because it is stored inside that context: a
        // shared_ptr would form a cycle and the state would never be freed. The same pattern
        // serves the other resource types below.
        ctx->defer([c = ctx.get(), b = buffer, m = memory] {
            c->f.vkDestroyBuffer(c->device, b, nullptr);
            c->release(m);
        });
    }
};

// An image with its views and memory. The destructor does nothing until `ctx` is set, so creation
// code must clean up by hand before that point and can rely on the destructor after it.
struct ImageRes {
    std::shared_ptr<ContextState> ctx;
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;         // every level, for sampling
    VkImageView attachment = VK_NULL_HANDLE;   // level 0, for rendering
    Allocation memory;
    TextureDescriptor desc;
    bool depth = false;
    ~ImageRes() {
        if (!ctx || image == VK_NULL_HANDLE) return;
        ctx->defer([c = ctx.get(), i = image, v = view, a = attachment, m = memory] {
            // For most uses the attachment view is the sampling view itself, and it must then be
            // destroyed once.
            if (a != v) c->f.vkDestroyImageView(c->device, a, nullptr);
            c->f.vkDestroyImageView(c->device, v, nullptr);
            c->f.vkDestroyImage(c->device, i, nullptr);
            c->release(m);
        });
    }
};

struct SamplerRes {
    std::shared_ptr<ContextState> ctx;
    VkSampler sampler = VK_NULL_HANDLE;
    ~SamplerRes() {
        if (!ctx || sampler == VK_NULL_HANDLE) return;
        ctx->defer([c = ctx.get(), s = sampler] { c->f.vkDestroySampler(c->device, s, nullptr); });
    }
};

struct GroupRes {
    std::shared_ptr<ContextState> ctx;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    ~GroupRes() {
        if (!ctx || set == VK_NULL_HANDLE) return;
        // Gives the set back to the pool it came from, which is why the pool is stored beside it.
        // This needs pools created with the FREE_DESCRIPTOR_SET flag, as new_pool() does.
        ctx->defer([c = ctx.get(), p = pool, s = set] { c->f.vkFreeDescriptorSets(c->device, p, 1, &s); });
    }
};

struct PipelineRes {
    std::shared_ptr<ContextState> ctx;
    RenderPipelineDescriptor desc;
    VkShaderModule vs = VK_NULL_HANDLE;
    VkShaderModule fs = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    // One pipeline per depth attachment a pass has (none or a format): the
    // attachment formats are part of a Vulkan pipeline.
    mutable std::map<std::optional<VkFormat>, VkPipeline> variants;
    ~PipelineRes() {
        if (!ctx) return;
        // The variant map is copied into the closure, since the object is gone by the time the
        // release runs. Null checks cover a pipeline whose creation stopped half-way.
        ctx->defer([c = ctx.get(), vs = vs, fs = fs, layout = layout, variants = variants] {
            for (const auto& [key, p] : variants) c->f.vkDestroyPipeline(c->device, p, nullptr);
            if (layout) c->f.vkDestroyPipelineLayout(c->device, layout, nullptr);
            if (vs) c->f.vkDestroyShaderModule(c->device, vs, nullptr);
            if (fs) c->f.vkDestroyShaderModule(c->device, fs, nullptr);
        });
    }
    GpuResult<VkPipeline> variant(std::optional<VkFormat> depth) const;
};

// A pool of two timestamps around one pass. `used` and `serial` are written by end_pass() and tell
// query_result() whether a result can exist yet.
struct QueryRes {
    std::shared_ptr<ContextState> ctx;
    VkQueryPool pool = VK_NULL_HANDLE;
    bool used = false;
    std::uint64_t serial = 0;  // the submission that measures it
    ~QueryRes() {
        if (!ctx || pool == VK_NULL_HANDLE) return;
        ctx->defer([c = ctx.get(), p = pool] { c->f.vkDestroyQueryPool(c->device, p, nullptr); });
    }
};

// Also runs when create() fails part-way, so handles are tested before use. Children go before
// their parents: resources and swapchain, then memory, then the device, then the surface and
// messenger, and the instance last.
ContextState::~ContextState() {
    if (device) {
        f.vkDeviceWaitIdle(device);
        // With the device idle nothing is in use any more; the highest possible serial makes the
        // whole garbage list due at once.
        completed_serial = UINT64_MAX;
        collect();
        if (sw) {
            if (sw->swapchain) f.vkDestroySwapchainKHR(device, sw->swapchain, nullptr);
            for (VkSemaphore sem : sw->rendered) f.vkDestroySemaphore(device, sem, nullptr);
            for (VkSemaphore sem : sw->acquired)
                if (sem) f.vkDestroySemaphore(device, sem, nullptr);
        }
        if (ring_buffer) f.vkDestroyBuffer(device, ring_buffer, nullptr);
        if (default_sampler) f.vkDestroySampler(device, default_sampler, nullptr);
        for (auto pool_handle : descriptor_pools) f.vkDestroyDescriptorPool(device, pool_handle, nullptr);
        for (auto& [key, layout] : set_layouts) f.vkDestroyDescriptorSetLayout(device, layout, nullptr);
        for (Frame& fr : frames)
            if (fr.fence) f.vkDestroyFence(device, fr.fence, nullptr);
        // Destroying the pool frees its command buffers with it.
        if (pool) f.vkDestroyCommandPool(device, pool, nullptr);
        // Blocks are freed whole, after the buffers and images bound to them are gone. This also
        // covers the staging ring's memory, which is not released on its own.
        for (auto& mt : types)
            if (mt)
                for (VkDeviceMemory m : mt->memories) f.vkFreeMemory(device, m, nullptr);
        f.vkDestroyDevice(device, nullptr);
    }
    // Outside the device block because the surface belongs to the instance: it can exist although
    // no device was found.
    if (sw && sw->surface && f.vkDestroySurfaceKHR) f.vkDestroySurfaceKHR(instance, sw->surface, nullptr);
    if (messenger && f.vkDestroyDebugUtilsMessengerEXT) f.vkDestroyDebugUtilsMessengerEXT(instance, messenger, nullptr);
    if (instance) f.vkDestroyInstance(instance, nullptr);
}

// Opens dynamic rendering on the targets in `pass`. With `resume` the attachments are loaded
// whatever the pass asked for; otherwise a pass interrupted by a copy would clear its own earlier
// drawing.
void ContextState::begin_rendering(bool resume) {
    VkRenderingAttachmentInfoKHR color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO_KHR};
    VkRenderingAttachmentInfoKHR depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO_KHR};
    VkRenderingInfoKHR info{VK_STRUCTURE_TYPE_RENDERING_INFO_KHR};
    info.renderArea = {{0, 0}, {pass.width, pass.height}};
    info.layerCount = 1;
    // Colour and depth are both optional; a missing one is left out of the rendering info.
    if (pass.color) {
        color.imageView = pass.color->attachment;
        color.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        color.loadOp = !resume && pass.color_load == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        color.clearValue.color = {{static_cast<float>(pass.clear_color.r), static_cast<float>(pass.clear_color.g),
                                   static_cast<float>(pass.clear_color.b), static_cast<float>(pass.clear_color.a)}};
        info.colorAttachmentCount = 1;
        info.pColorAttachments = &color;
    }
    if (pass.depth) {
        depth.imageView = pass.depth->attachment;
        depth.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        depth.loadOp = !resume && pass.depth_load == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        depth.clearValue.depthStencil = {pass.clear_depth, 0};
        info.pDepthAttachment = &depth;
    }
    f.vkCmdBeginRendering(cmd(), &info);
    rendering = true;
}

// Replays what `bound` holds into the current command buffer. begin_pass() uses it to give the
// dynamic state its first values, submit() to carry a pass over to a new command buffer.
void ContextState::rebind() {
    VkCommandBuffer c = cmd();
    f.vkCmdSetViewport(c, 0, 1, &bound.viewport);
    // The scissor covers the whole target and is not otherwise changed here, but as a dynamic
    // state it still has to be set.
    const VkRect2D scissor{{0, 0}, {pass.width, pass.height}};
    f.vkCmdSetScissor(c, 0, 1, &scissor);
    f.vkCmdSetBlendConstants(c, bound.blend.data());
    if (bound.vk_pipeline) f.vkCmdBindPipeline(c, VK_PIPELINE_BIND_POINT_GRAPHICS, bound.vk_pipeline);
    // Descriptor sets are bound against a pipeline layout, so without one there is nothing to
    // bind. Empty group and vertex slots are skipped.
    if (bound.layout)
        for (std::uint32_t g = 0; g < MAX_GROUPS; ++g)
            if (bound.sets[g]) f.vkCmdBindDescriptorSets(c, VK_PIPELINE_BIND_POINT_GRAPHICS, bound.layout, g, 1, &bound.sets[g], 0, nullptr);
    for (std::uint32_t s = 0; s < bound.vertex_count; ++s)
        if (bound.vertex[s].first) f.vkCmdBindVertexBuffers(c, s, 1, &bound.vertex[s].first, &bound.vertex[s].second);
    if (bound.index) f.vkCmdBindIndexBuffer(c, bound.index, bound.index_offset, bound.index_type);
}

// Finds or builds the Vulkan pipeline for one depth attachment format. The map is mutable because
// building on demand does not change what the pipeline means; a failed build is not stored, so the
// next request tries again.
GpuResult<VkPipeline> PipelineRes::variant(std::optional<VkFormat> depth_format) const {
    if (auto it = variants.find(depth_format); it != variants.end()) return it->second;
    ContextState& c = *ctx;
    std::array<VkPipelineShaderStageCreateInfo, 2> stages{};
    stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vs;
    stages[0].pName = "main";
    std::uint32_t stage_count = 1;
    if (fs) {
        stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        stages[1].module = fs;
        stages[1].pName = "main";
        stage_count = 2;
    }
    // The index of a vertex buffer in the descriptor is its binding number, the same number that
    // bind_vertex_buffer() takes as `slot`.
    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
    for (std::size_t slot = 0; slot < desc.vertex_buffers.size(); ++slot) {
        const auto& vb = desc.vertex_buffers[slot];
        bindings.push_back({static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(vb.array_stride),
                            vb.step_mode == VertexStepMode::Instance ? VK_VERTEX_INPUT_RATE_INSTANCE
                                                                     : VK_VERTEX_INPUT_RATE_VERTEX});
        for (const auto& a : vb.attributes)
            attributes.push_back({a.shader_location, static_cast<std::uint32_t>(slot), vk_vertex_format(a.format),
                                  static_cast<std::uint32_t>(a.offset)});
    }
    VkPipelineVertexInputStateCreateInfo vertex{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertex.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
    vertex.pVertexBindingDescriptions = bindings.data();
    vertex.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
    vertex.pVertexAttributeDescriptions = attributes.data();

    const PrimitiveTopology topology = desc.primitive.topology;
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = vk_topology(topology);
    // GL restarts strips at the all-ones index; lists have no restart.
    assembly.primitiveRestartEnable =
        topology == PrimitiveTopology::LineStrip || topology == PrimitiveTopology::TriangleStrip ? VK_TRUE : VK_FALSE;

    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    // Depth work needs both a depth state in the descriptor and a depth attachment in the pass. A
    // pipeline with depth state used in a pass without one runs with test, write and bias off.
    const bool depth_test = desc.depth_stencil && depth_format.has_value();
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = desc.primitive.cull_mode == CullMode::None    ? VK_CULL_MODE_NONE
                      : desc.primitive.cull_mode == CullMode::Front ? VK_CULL_MODE_FRONT_BIT
                                                                    : VK_CULL_MODE_BACK_BIT;
    // The flipped viewport keeps the winding of clip space (y up).
    raster.frontFace = desc.primitive.front_face == FrontFace::Ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
    raster.lineWidth = 1.0f;
    if (depth_test) {
        const DepthBiasState& bias = desc.depth_stencil->bias;
        if (bias.constant != 0 || bias.slope_scale != 0.0f) {
            raster.depthBiasEnable = VK_TRUE;
            raster.depthBiasConstantFactor = static_cast<float>(bias.constant);
            raster.depthBiasSlopeFactor = bias.slope_scale;
            // A non-zero clamp needs a device feature, and a non-finite one has no use; in both
            // cases 0 is passed, which Vulkan reads as no clamp.
            raster.depthBiasClamp = c.features.depth_bias_clamp && std::isfinite(bias.clamp) ? bias.clamp : 0.0f;
        }
    }
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    if (depth_test) {
        depth.depthTestEnable = VK_TRUE;
        depth.depthWriteEnable = desc.depth_stencil->depth_write_enabled ? VK_TRUE : VK_FALSE;
        depth.depthCompareOp = vk_compare(desc.depth_stencil->depth_compare);
    }

    std::optional<ColorTargetState> target;
    // Just the first colour target is taken, in line with the reported limit of one colour
    // attachment.
    if (desc.fragment && !desc.fragment->targets.empty()) target = desc.fragment->targets.front();
    VkPipelineColorBlendAttachmentState blend{};
    if (target) {
        if (target->blend) {
            const BlendState& bs = *target->blend;
            blend.blendEnable = VK_TRUE;
            blend.srcColorBlendFactor = vk_blend_factor(bs.color.src_factor);
            blend.dstColorBlendFactor = vk_blend_factor(bs.color.dst_factor);
            blend.colorBlendOp = vk_blend_op(bs.color.operation);
            blend.srcAlphaBlendFactor = vk_blend_factor(bs.alpha.src_factor);
            blend.dstAlphaBlendFactor = vk_blend_factor(bs.alpha.dst_factor);
            blend.alphaBlendOp = vk_blend_op(bs.alpha.operation);
        }
        const ColorWrites m = target->write_mask;
        // With a target but no blend state, blending stays off and the write mask still applies.
        blend.colorWriteMask = (has_flag(m, ColorWrites::Red) ? VK_COLOR_COMPONENT_R_BIT : 0u) |
                               (has_flag(m, ColorWrites::Green) ? VK_COLOR_COMPONENT_G_BIT : 0u) |
                               (has_flag(m, ColorWrites::Blue) ? VK_COLOR_COMPONENT_B_BIT : 0u) |
                               (has_flag(m, ColorWrites::Alpha) ? VK_COLOR_COMPONENT_A_BIT : 0u);
    }
    VkPipelineColorBlendStateCreateInfo blending{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blending.attachmentCount = target ? 1 : 0;
    blending.pAttachments = &blend;

    // These three are left out of the pipeline and set on the command buffer, so a change of
    // viewport or blend constant needs no new variant.
    const std::array<VkDynamicState, 3> dynamic_states{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                                       VK_DYNAMIC_STATE_BLEND_CONSTANTS};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = static_cast<std::uint32_t>(dynamic_states.size());
    dynamic.pDynamicStates = dynamic_states.data();

    // With dynamic rendering there is no render pass object: the attachment formats are given here
    // and must match the pass in which the pipeline is used.
    const VkFormat color_format = target ? vk_format(target->format) : VK_FORMAT_UNDEFINED;
    VkPipelineRenderingCreateInfoKHR rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO_KHR};
    rendering.colorAttachmentCount = target ? 1 : 0;
    rendering.pColorAttachmentFormats = &color_format;
    rendering.depthAttachmentFormat = depth_format.value_or(VK_FORMAT_UNDEFINED);

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    info.stageCount = stage_count;
    info.pStages = stages.data();
    info.pVertexInputState = &vertex;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blending;
    info.pDynamicState = &dynamic;
    info.layout = layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (const VkResult r = c.f.vkCreateGraphicsPipelines(c.device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
        r != VK_SUCCESS)
        return fail(GpuErrorKind::PipelineLink,
                    fmt::format("pipeline `{}` cannot be created (Vulkan error {})", desc.label, static_cast<int>(r)));
    variants.emplace(depth_format, pipeline);
    return pipeline;
}

// ---- creation --------------------------------------------------------------

namespace {
// Counts and logs messages of warning level or above. It returns VK_FALSE so that the Vulkan call
// which caused the message goes on. The severity bits rise with importance, which makes the
// comparison valid.
VKAPI_ATTR VkBool32 VKAPI_CALL on_validation(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                             VkDebugUtilsMessageTypeFlagsEXT, const VkDebugUtilsMessengerCallbackDataEXT* data,
                                             void* user) {
    if (severity < VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) return VK_FALSE;
    static_cast<ContextState*>(user)->validation_messages.fetch_add(1);
    log::warn(LOG_TARGET, "[GPU] Vulkan validation: {}", data && data->pMessage ? data->pMessage : "(no text)");
    return VK_FALSE;
}

// Asks for the count, then for that many entries. The second call updates `count`, so the loop
// stays within what was really filled in. Without the enumeration function the answer is no.
bool has_layer(PFN_vkEnumerateInstanceLayerProperties enumerate, const char* name) {
    if (!enumerate) return false;
    std::uint32_t count = 0;
    enumerate(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    enumerate(&count, layers.data());
    for (std::uint32_t i = 0; i < count; ++i)
        if (std::strcmp(layers[i].layerName, name) == 0) return true;
    return false;
}

bool has_device_extension(const Fns& f, VkPhysicalDevice pd, const char* name) {
    std::uint32_t count = 0;
    f.vkEnumerateDeviceExtensionProperties(pd, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> ext(count);
    f.vkEnumerateDeviceExtensionProperties(pd, nullptr, &count, ext.data());
    for (std::uint32_t i = 0; i < count; ++i)
        if (std::strcmp(ext[i].extensionName, name) == 0) return true;
    return false;
}
}  // namespace

// Builds the state step by step: instance, surface, device, entry points, limits, then the objects
// for recording. `s` owns what exists so far, so a plain return on failure tears down exactly
// that. The Context is made last, around a finished state.
GpuResult<std::shared_ptr<Context>> Context::create(bool validation, const ExternalVulkanSurface* window) {
    const PFN_vkGetInstanceProcAddr gipa = loader_entry();
    if (!gipa) return fail(GpuErrorKind::NoContext, "the Vulkan loader is not installed");
    auto s = std::make_shared<ContextState>();
    Fns& f = s->f;
    // Functions needed before there is an instance are looked up with a null instance.
    auto create_instance = reinterpret_cast<PFN_vkCreateInstance>(gipa(nullptr, "vkCreateInstance"));
    auto enumerate_layers =
        reinterpret_cast<PFN_vkEnumerateInstanceLayerProperties>(gipa(nullptr, "vkEnumerateInstanceLayerProperties"));
    if (!create_instance) return fail(GpuErrorKind::NoContext, "the Vulkan loader has no vkCreateInstance");

    const char* validation_layer = "VK_LAYER_KHRONOS_validation";
    // Missing layers give a warning and a context without validation, not a failure.
    const bool with_layer = validation && has_layer(enumerate_layers, validation_layer);
    if (validation && !with_layer) log::warn(LOG_TARGET, "[GPU] Vulkan validation layers are not installed");
    std::vector<const char*> extensions;
    if (with_layer) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    // The pointers borrow the strings of `window`, which stay put until the instance has been
    // created.
    if (window)
        for (const std::string& e : window->instance_extensions) extensions.push_back(e.c_str());
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "yeln";
    app.apiVersion = VK_API_VERSION_1_2;
    VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    ici.pApplicationInfo = &app;
    ici.enabledLayerCount = with_layer ? 1 : 0;
    ici.ppEnabledLayerNames = &validation_layer;
    ici.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    ici.ppEnabledExtensionNames = extensions.data();
    if (const VkResult r = create_instance(&ici, nullptr, &s->instance); r != VK_SUCCESS)
        return fail(GpuErrorKind::NoContext, fmt::format("vkCreateInstance failed ({})", static_cast<int>(r)));
    pin_vulkan_libraries();
#define YELN_VK_LOAD_INSTANCE(name) f.name = reinterpret_cast<PFN_##name>(gipa(s->instance, #name));
    YELN_VK_INSTANCE_FUNCTIONS(YELN_VK_LOAD_INSTANCE)
#undef YELN_VK_LOAD_INSTANCE
    if (with_layer) {
        f.vkCreateDebugUtilsMessengerEXT =
            reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(gipa(s->instance, "vkCreateDebugUtilsMessengerEXT"));
        f.vkDestroyDebugUtilsMessengerEXT =
            reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(gipa(s->instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (f.vkCreateDebugUtilsMessengerEXT) {
            VkDebugUtilsMessengerCreateInfoEXT mi{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
            mi.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
            // Correctness only: the GENERAL layout draws performance advice
            // that is deliberate here.
            mi.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
            mi.pfnUserCallback = on_validation;
            // The callback gets a raw pointer to the state; the destructor removes the messenger
            // before the instance goes, so the pointer does not outlast its target.
            mi.pUserData = s.get();
            f.vkCreateDebugUtilsMessengerEXT(s->instance, &mi, nullptr, &s->messenger);
        }
    }

    // The surface comes before the choice of device because that choice depends on which queue
    // family can present to it.
    if (window) {
        s->sw = std::make_unique<Swapchain>();
        s->sw->window = *window;
        // An absent create_surface is tested first, so in that case a requested failure is not
        // used up. A 0 from the hook means there is no surface.
        const std::uint64_t surface =
            window->create_surface && !fail_next_surface.exchange(false) ? window->create_surface(s->instance) : 0;
        if (!surface) return fail(GpuErrorKind::NoContext, "the window's Vulkan surface cannot be created");
        s->sw->surface = reinterpret_cast<VkSurfaceKHR>(surface);
    }

    // A device of 1.2 or later with a graphics queue and dynamic rendering;
    // a real GPU before a CPU one.
    std::uint32_t count = 0;
    f.vkEnumeratePhysicalDevices(s->instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    if (count) f.vkEnumeratePhysicalDevices(s->instance, &count, devices.data());
    int best_score = -1;
    // The text used if no device qualifies. Later rejections replace it with a more precise
    // reason; a device older than 1.2 is passed over without changing it.
    std::string reason = "no Vulkan device is available";
    for (VkPhysicalDevice pd : devices) {
        VkPhysicalDeviceProperties props{};
        f.vkGetPhysicalDeviceProperties(pd, &props);
        if (props.apiVersion < VK_API_VERSION_1_2) continue;
        if (!has_device_extension(f, pd, VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME)) {
            reason = fmt::format("the Vulkan device {} lacks dynamic rendering", props.deviceName);
            continue;
        }
        std::uint32_t families = 0;
        f.vkGetPhysicalDeviceQueueFamilyProperties(pd, &families, nullptr);
        std::vector<VkQueueFamilyProperties> fam(families);
        f.vkGetPhysicalDeviceQueueFamilyProperties(pd, &families, fam.data());
        for (std::uint32_t i = 0; i < families; ++i) {
            if ((fam[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) == 0) continue;
            // With a window, the family must also be able to present to its surface. One family
            // then serves drawing and presenting, so a single queue is enough and images need no
            // ownership transfer.
            if (s->sw) {
                VkBool32 presents = VK_FALSE;
                f.vkGetPhysicalDeviceSurfaceSupportKHR(pd, i, s->sw->surface, &presents);
                if (!presents) {
                    reason = fmt::format("the Vulkan device {} cannot present to the window", props.deviceName);
                    continue;
                }
            }
            // Discrete scores 3, integrated 2 and anything else, such as a CPU device, 1. The
            // comparison below is strict, so among equals the first one listed wins.
            const int score = props.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU     ? 3
                              : props.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU ? 2
                                                                                          : 1;
            if (score > best_score) {
                best_score = score;
                s->physical = pd;
                s->queue_family = i;
                s->features.timer_queries = fam[i].timestampValidBits > 0;
            }
            // The first suitable family decides for this device; its other families are not looked
            // at.
            break;
        }
    }
    if (!s->physical) return fail(GpuErrorKind::NoContext, reason);

    VkPhysicalDeviceProperties props{};
    f.vkGetPhysicalDeviceProperties(s->physical, &props);
    VkPhysicalDeviceFeatures available{};
    f.vkGetPhysicalDeviceFeatures(s->physical, &available);
    // Features are switched on only where the device reports them, since asking for an absent one
    // makes vkCreateDevice fail.
    VkPhysicalDeviceFeatures enabled{};
    enabled.samplerAnisotropy = available.samplerAnisotropy;
    enabled.depthBiasClamp = available.depthBiasClamp;
    enabled.vertexPipelineStoresAndAtomics = available.vertexPipelineStoresAndAtomics;
    VkPhysicalDeviceDynamicRenderingFeaturesKHR dynamic_rendering{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES_KHR};
    dynamic_rendering.dynamicRendering = VK_TRUE;
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    qci.queueFamilyIndex = s->queue_family;
    qci.queueCount = 1;
    qci.pQueuePriorities = &priority;
    // The swapchain extension stands second so that a count of 1 leaves it out for a headless
    // context.
    const char* device_extensions[] = {VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME, VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    dci.pNext = &dynamic_rendering;
    dci.queueCreateInfoCount = 1;
    dci.pQueueCreateInfos = &qci;
    dci.enabledExtensionCount = s->sw ? 2 : 1;
    dci.ppEnabledExtensionNames = device_extensions;
    dci.pEnabledFeatures = &enabled;
    if (const VkResult r = f.vkCreateDevice(s->physical, &dci, nullptr, &s->device); r != VK_SUCCESS)
        return fail(GpuErrorKind::NoContext, fmt::format("vkCreateDevice failed ({})", static_cast<int>(r)));
// Looked up on the device, which gives pointers straight to its driver without the loader's
// dispatch.
#define YELN_VK_LOAD_DEVICE(name) f.name = reinterpret_cast<PFN_##name>(f.vkGetDeviceProcAddr(s->device, #name));
    YELN_VK_DEVICE_FUNCTIONS(YELN_VK_LOAD_DEVICE)
#undef YELN_VK_LOAD_DEVICE
    f.vkCmdBeginRendering = reinterpret_cast<PFN_vkCmdBeginRenderingKHR>(f.vkGetDeviceProcAddr(s->device, "vkCmdBeginRenderingKHR"));
    f.vkCmdEndRendering = reinterpret_cast<PFN_vkCmdEndRenderingKHR>(f.vkGetDeviceProcAddr(s->device, "vkCmdEndRenderingKHR"));
    if (!f.vkCmdBeginRendering || !f.vkCmdEndRendering || !f.vkCmdDrawIndexed)
        return fail(GpuErrorKind::NoContext, "the Vulkan device lacks entry points");
    f.vkGetDeviceQueue(s->device, s->queue_family, 0, &s->queue);
    f.vkGetPhysicalDeviceMemoryProperties(s->physical, &s->memory_props);
    s->granularity = std::max<VkDeviceSize>(props.limits.bufferImageGranularity, 1);
    s->timestamp_period = props.limits.timestampPeriod;
    // Both must hold: the queue family has valid timestamp bits and the device supports timestamps
    // on graphics queues.
    s->features.timer_queries = s->features.timer_queries && props.limits.timestampComputeAndGraphics;

    VkPhysicalDeviceDriverProperties driver{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES};
    VkPhysicalDeviceProperties2 props2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    props2.pNext = &driver;
    f.vkGetPhysicalDeviceProperties2(s->physical, &props2);
    s->info = AdapterInfo{engine::gpu::Backend::Vulkan, driver.driverName, props.deviceName,
                          fmt::format("Vulkan {}.{}.{} ({})", VK_API_VERSION_MAJOR(props.apiVersion),
                                      VK_API_VERSION_MINOR(props.apiVersion), VK_API_VERSION_PATCH(props.apiVersion),
                                      driver.driverInfo),
                          {}};
    const VkPhysicalDeviceLimits& vl = props.limits;
    DeviceLimits& l = s->limits;
    l.max_texture_dimension_2d = vl.maxImageDimension2D;
    // The device's figure is cut to the size of the arrays in Bindings; the vertex buffer count is
    // cut in the same way below.
    l.max_bind_groups = std::min(MAX_GROUPS, vl.maxBoundDescriptorSets);
    l.max_uniform_buffer_binding_size = vl.maxUniformBufferRange;
    // A fixed cap of 1 GiB on buffer size, which also bounds the storage binding size on the next
    // line.
    l.max_buffer_size = 1ull << 30;
    l.max_storage_buffer_binding_size = std::min<std::uint64_t>(vl.maxStorageBufferRange, l.max_buffer_size);
    l.max_uniform_buffers_per_pipeline = vl.maxDescriptorSetUniformBuffers;
    l.max_storage_buffers_per_pipeline = vl.maxDescriptorSetStorageBuffers;
    l.max_storage_buffers_in_vertex_stage = vl.maxPerStageDescriptorStorageBuffers;
    l.max_sampled_textures_per_pipeline = vl.maxDescriptorSetSampledImages;
    l.max_vertex_buffers = std::min(vl.maxVertexInputBindings, MAX_VERTEX_SLOTS);
    l.max_vertex_attributes = std::min(vl.maxVertexInputAttributes, 32u);
    l.max_color_attachments = 1;
    l.min_uniform_buffer_offset_alignment = static_cast<std::uint32_t>(std::max<VkDeviceSize>(vl.minUniformBufferOffsetAlignment, 1));
    l.min_storage_buffer_offset_alignment = static_cast<std::uint32_t>(std::max<VkDeviceSize>(vl.minStorageBufferOffsetAlignment, 1));
    s->features.vertex_storage_buffers = l.max_storage_buffers_in_vertex_stage > 0;
    s->features.sampler_anisotropy = available.samplerAnisotropy == VK_TRUE;
    s->features.depth_bias_clamp = available.depthBiasClamp == VK_TRUE;
    if (s->features.sampler_anisotropy) l.max_sampler_anisotropy = std::max(vl.maxSamplerAnisotropy, 1.0f);
    // Comes after limits and features are filled in, because it may change both; code further on
    // has to read them from the state and not from the device properties.
    if (apply_driver_quirks(s->info, s->features, l))
        log::info(LOG_TARGET, "[GPU] anisotropic filtering off: this software rasteriser can stall on it");

    VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Needed to reset one command buffer on its own, as begin_commands() does.
    pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pci.queueFamilyIndex = s->queue_family;
    if (f.vkCreateCommandPool(s->device, &pci, nullptr, &s->pool) != VK_SUCCESS)
        return fail(GpuErrorKind::NoContext, "the Vulkan command pool cannot be created");
    // Fences start unsignalled. That is fine because `submitted` starts false, so the first use of
    // a slot does not wait.
    for (Frame& fr : s->frames) {
        VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        ai.commandPool = s->pool;
        ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        ai.commandBufferCount = 1;
        VkFenceCreateInfo fi{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        if (f.vkAllocateCommandBuffers(s->device, &ai, &fr.cmd) != VK_SUCCESS ||
            f.vkCreateFence(s->device, &fi, nullptr, &fr.fence) != VK_SUCCESS)
            return fail(GpuErrorKind::NoContext, "the Vulkan frames cannot be created");
    }

    // The staging ring: one host-visible buffer for every upload.
    VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bci.size = STAGING_RING_SIZE;
    bci.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    if (f.vkCreateBuffer(s->device, &bci, nullptr, &s->ring_buffer) != VK_SUCCESS)
        return fail(GpuErrorKind::NoContext, "the Vulkan staging ring cannot be created");
    VkMemoryRequirements req{};
    f.vkGetBufferMemoryRequirements(s->device, s->ring_buffer, &req);
    auto ring_memory = s->allocate(req, true);
    // The ring is filled through its mapped pointer, so memory that could not be mapped is as much
    // a failure as none at all.
    if (!ring_memory || !ring_memory->mapped) return fail(GpuErrorKind::NoContext, "no host-visible Vulkan memory");
    s->ring_memory = *ring_memory;
    f.vkBindBufferMemory(s->device, s->ring_buffer, s->ring_memory.memory, s->ring_memory.range.offset);

    // Stands in for textures bound without a sampler. It filters by nearest texel, which works for
    // formats that cannot be filtered, and sets no upper limit on the mip level.
    VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    sci.magFilter = VK_FILTER_NEAREST;
    sci.minFilter = VK_FILTER_NEAREST;
    sci.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    sci.maxLod = VK_LOD_CLAMP_NONE;
    if (f.vkCreateSampler(s->device, &sci, nullptr, &s->default_sampler) != VK_SUCCESS)
        return fail(GpuErrorKind::NoContext, "the Vulkan default sampler cannot be created");
    // From here on a command buffer is open at all times: creating an image or writing a buffer
    // can record into it without a frame having been started.
    s->begin_commands();
    if (s->sw) {
        for (VkSemaphore& sem : s->sw->acquired) {
            VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
            if (f.vkCreateSemaphore(s->device, &si, nullptr, &sem) != VK_SUCCESS)
                return fail(GpuErrorKind::NoContext, "the Vulkan semaphores cannot be created");
        }
        // A minimised window at start-up is no failure: its swapchain comes later.
        if (auto r = s->rebuild_swapchain(); !r) return std::unexpected(r.error());
    }

    auto ctx = std::shared_ptr<Context>(new Context());
    ctx->state_ = std::move(s);
    return ctx;
}

// Submits and waits, so earlier work is finished when the Context goes. The state itself lives on
// while resources still refer to it, and their later releases run in its destructor.
Context::~Context() {
    if (state_ && state_->device) state_->wait_all();
}

const AdapterInfo& Context::info() const { return state_->info; }
const DeviceLimits& Context::limits() const { return state_->limits; }
const DeviceFeatures& Context::features() const { return state_->features; }
std::uint64_t Context::validation_messages() const { return state_->validation_messages.load(); }

// ---- buffers ---------------------------------------------------------------

namespace {
// Vulkan allows no buffer of size 0, so the created size is at least 4 bytes while `size` keeps
// the requested value. Transfer usage is added to every buffer because writes and read-backs are
// GPU copies.
GpuResult<std::shared_ptr<BufferRes>> make_buffer(const std::shared_ptr<ContextState>& s, std::uint64_t size,
                                                  VkBufferUsageFlags usage, bool host) {
    auto res = std::make_shared<BufferRes>();
    VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bci.size = std::max<std::uint64_t>(size, 4);
    bci.usage = usage | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    if (s->f.vkCreateBuffer(s->device, &bci, nullptr, &buffer) != VK_SUCCESS)
        return fail(GpuErrorKind::Unsupported, "the Vulkan buffer cannot be created");
    VkMemoryRequirements req{};
    s->f.vkGetBufferMemoryRequirements(s->device, buffer, &req);
    auto memory = s->allocate(req, host);
    if (!memory) {
        // The buffer is destroyed directly here: no command has used it yet, and `res` does not
        // own it until the fields are set below.
        s->f.vkDestroyBuffer(s->device, buffer, nullptr);
        return std::unexpected(memory.error());
    }
    s->f.vkBindBufferMemory(s->device, buffer, memory->memory, memory->range.offset);
    res->ctx = s;
    res->buffer = buffer;
    res->memory = *memory;
    res->size = size;
    return res;
}

// Upload bytes in host memory the GPU copies from: the staging ring, or a
// buffer of their own when they would take much of it (released, like any
// resource, once the frame is done).
struct Staged {
    VkBuffer buffer = VK_NULL_HANDLE;
    std::uint64_t offset = 0;
    std::shared_ptr<BufferRes> one_off;
};

// Puts the bytes where the GPU can copy from. Up to 4 MiB, half the ring, goes into the ring; 5
// MiB, for example, gets its own buffer, as does data for which the ring has no room even after
// waiting.
GpuResult<Staged> stage(const std::shared_ptr<ContextState>& s, std::span<const std::byte> data) {
    if (data.size() <= STAGING_RING_SIZE / 2) {
        // 16 bytes is the largest texel size in bytes_per_texel(), and a copy into an image needs
        // its buffer offset to be a multiple of the texel size.
        if (auto at = s->staging(data.size(), 16)) {
            std::memcpy(s->ring_memory.mapped + *at, data.data(), data.size());
            return Staged{s->ring_buffer, *at, nullptr};
        }
    }
    auto buffer = make_buffer(s, data.size(), 0, true);
    if (!buffer) return std::unexpected(buffer.error());
    std::memcpy((*buffer)->memory.mapped, data.data(), data.size());
    return Staged{(*buffer)->buffer, 0, *buffer};
}
}  // namespace

// Buffers live in device memory and are not mapped for the caller; data goes in and out through
// write_buffer() and read_buffer().
GpuResult<std::shared_ptr<BufferRes>> Context::create_buffer(std::uint64_t size, BufferUsage usage) {
    VkBufferUsageFlags flags = 0;
    if (has_flag(usage, BufferUsage::Uniform)) flags |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    if (has_flag(usage, BufferUsage::Storage)) flags |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (has_flag(usage, BufferUsage::Vertex)) flags |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (has_flag(usage, BufferUsage::Index)) flags |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    return make_buffer(state_, size, flags, false);
}

// Records a copy into the current command buffer, so the write takes its place in order between
// the draws before and after it. An open pass is suspended and picks up again at its next command.
GpuResult<void> Context::write_buffer(const BufferRes& buffer, std::uint64_t offset, std::span<const std::byte> data) {
    if (data.empty()) return {};
    ContextState& s = *state_;
    // Must come before suspend() and cmd(): staging may submit, which moves to another command
    // buffer and reopens the pass there.
    auto staged = stage(state_, data);
    if (!staged) return std::unexpected(staged.error());
    s.suspend();
    const VkBufferCopy copy{staged->offset, offset, data.size()};
    // The first barrier lets earlier work finish with the buffer, the second makes the new bytes
    // visible to what follows.
    s.barrier();
    s.f.vkCmdCopyBuffer(s.cmd(), staged->buffer, buffer.buffer, 1, &copy);
    s.barrier();
    return {};
}

// Copies into a temporary host buffer and blocks until the GPU is done, so it stalls the frame. In
// the middle of a pass, wait_all() splits the pass over two command buffers.
GpuResult<void> Context::read_buffer(const BufferRes& buffer, std::uint64_t offset, std::span<std::byte> out) {
    if (out.empty()) return {};
    ContextState& s = *state_;
    auto staging = make_buffer(state_, out.size(), 0, true);
    if (!staging) return std::unexpected(staging.error());
    s.suspend();
    s.barrier();
    const VkBufferCopy copy{offset, 0, out.size()};
    s.f.vkCmdCopyBuffer(s.cmd(), buffer.buffer, (*staging)->buffer, 1, &copy);
    s.barrier();
    s.wait_all();
    std::memcpy(out.data(), (*staging)->memory.mapped, out.size());
    return {};
}

// ---- images ----------------------------------------------------------------

GpuResult<std::shared_ptr<ImageRes>> Context::create_image(const TextureDescriptor& desc) {
    ContextState& s = *state_;
    // Decides the attachment usage and the aspect of views and barriers below.
    const bool depth = is_depth_format(desc.format);
    VkImageCreateInfo ici{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    ici.imageType = VK_IMAGE_TYPE_2D;
    ici.format = vk_format(desc.format);
    ici.extent = {desc.width, desc.height, 1};
    ici.mipLevels = desc.mip_level_count;
    ici.arrayLayers = 1;
    ici.samples = VK_SAMPLE_COUNT_1_BIT;
    ici.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Transfer usage is always on, since uploads, read-backs and the blit to the window need it.
    ici.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (has_flag(desc.usage, TextureUsage::TextureBinding)) ici.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (has_flag(desc.usage, TextureUsage::RenderAttachment))
        ici.usage |= depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    ici.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    auto res = std::make_shared<ImageRes>();
    if (s.f.vkCreateImage(s.device, &ici, nullptr, &res->image) != VK_SUCCESS)
        return fail(GpuErrorKind::Unsupported, fmt::format("texture `{}` cannot be created", desc.label));
    VkMemoryRequirements req{};
    s.f.vkGetImageMemoryRequirements(s.device, res->image, &req);
    auto memory = s.allocate(req, false);
    if (!memory) {
        // `ctx` is still unset, so the destructor of `res` would skip the image; it has to be
        // destroyed here. After the assignment below, a failure can simply return.
        s.f.vkDestroyImage(s.device, res->image, nullptr);
        return std::unexpected(memory.error());
    }
    res->ctx = state_;
    res->memory = *memory;
    res->desc = desc;
    res->depth = depth;
    s.f.vkBindImageMemory(s.device, res->image, memory->memory, memory->range.offset);
    const VkImageAspectFlags aspect = depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
    VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    vci.image = res->image;
    vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vci.format = ici.format;
    vci.subresourceRange = {aspect, 0, desc.mip_level_count, 0, 1};
    if (s.f.vkCreateImageView(s.device, &vci, nullptr, &res->view) != VK_SUCCESS)
        return fail(GpuErrorKind::Unsupported, fmt::format("texture `{}` has no view", desc.label));
    res->attachment = res->view;
    // A view used as an attachment may have one mip level only. A texture with several levels
    // therefore gets a second view of level 0; a single-level one uses the same view for both
    // purposes.
    if (desc.mip_level_count > 1 && has_flag(desc.usage, TextureUsage::RenderAttachment)) {
        vci.subresourceRange.levelCount = 1;
        if (s.f.vkCreateImageView(s.device, &vci, nullptr, &res->attachment) != VK_SUCCESS)
            return fail(GpuErrorKind::Unsupported, fmt::format("texture `{}` has no attachment view", desc.label));
    }
    // Every image stays in GENERAL from here on.
    s.suspend();
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    // A new image has no earlier access to wait for, and leaving the UNDEFINED layout discards its
    // contents, so texels are unspecified until something is written or cleared.
    b.srcAccessMask = 0;
    b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    b.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = res->image;
    b.subresourceRange = {aspect, 0, desc.mip_level_count, 0, 1};
    s.f.vkCmdPipelineBarrier(s.cmd(), VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                             nullptr, 0, nullptr, 1, &b);
    return res;
}

// Uploads a rectangle of a colour image. `pixels` holds the rows tightly packed, as the region's
// row length and height are left at 0, and the rectangle must lie within the level.
GpuResult<void> Context::write_image(const ImageRes& image, std::uint32_t level, std::uint32_t x, std::uint32_t y,
                                     std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels) {
    if (pixels.empty()) return {};
    ContextState& s = *state_;
    // As in write_buffer(), staging comes first because it may switch command buffers.
    auto staged = stage(state_, std::as_bytes(pixels));
    if (!staged) return std::unexpected(staged.error());
    s.suspend();
    s.barrier();
    VkBufferImageCopy region{};
    region.bufferOffset = staged->offset;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
    region.imageOffset = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0};
    region.imageExtent = {width, height, 1};
    s.f.vkCmdCopyBufferToImage(s.cmd(), staged->buffer, image.image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
    s.barrier();
    return {};
}

// Reads a whole mip level, and blocks like read_buffer(). The temporary buffer takes its size from
// `out`, so `out` must hold the full level: level 1 of a 256x128 image with 4-byte texels needs
// 128 * 64 * 4 = 32768 bytes.
GpuResult<void> Context::read_image(const ImageRes& image, std::uint32_t level, std::span<std::uint8_t> out) {
    ContextState& s = *state_;
    auto staging = make_buffer(state_, out.size(), 0, true);
    if (!staging) return std::unexpected(staging.error());
    s.suspend();
    s.barrier();
    VkBufferImageCopy region{};
    region.imageSubresource = {image.depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
    region.imageExtent = {level_extent(image.desc.width, level), level_extent(image.desc.height, level), 1};
    s.f.vkCmdCopyImageToBuffer(s.cmd(), image.image, VK_IMAGE_LAYOUT_GENERAL, (*staging)->buffer, 1, &region);
    s.barrier();
    s.wait_all();
    std::memcpy(out.data(), (*staging)->memory.mapped, out.size());
    return {};
}

GpuResult<std::shared_ptr<SamplerRes>> Context::create_sampler(const SamplerDescriptor& desc) {
    ContextState& s = *state_;
    VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    sci.magFilter = desc.mag_filter == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    sci.minFilter = desc.min_filter == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    sci.mipmapMode = desc.mipmap_filter == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    sci.addressModeU = vk_address(desc.address_mode_u);
    sci.addressModeV = vk_address(desc.address_mode_v);
    sci.addressModeW = vk_address(desc.address_mode_w);
    sci.minLod = desc.lod_min_clamp;
    sci.maxLod = desc.lod_max_clamp;
    // A clamp of 1 means no anisotropy and leaves the feature off. Larger values are limited to
    // the device's maximum, so 16 becomes 8 on a device that allows 8.
    if (s.features.sampler_anisotropy && desc.anisotropy_clamp > 1) {
        sci.anisotropyEnable = VK_TRUE;
        sci.maxAnisotropy = std::min(static_cast<float>(desc.anisotropy_clamp), s.limits.max_sampler_anisotropy);
    }
    auto res = std::make_shared<SamplerRes>();
    if (s.f.vkCreateSampler(s.device, &sci, nullptr, &res->sampler) != VK_SUCCESS)
        return fail(GpuErrorKind::Unsupported, fmt::format("sampler `{}` cannot be created", desc.label));
    res->ctx = state_;
    return res;
}

// ---- bind groups -----------------------------------------------------------

namespace {
// Samplers are combined with their textures, as in the shared GLSL, so a
// sampler entry has no descriptor of its own.
GpuResult<VkDescriptorSetLayout> set_layout(ContextState& s, const BindGroupLayout& layout) {
    // The key lists binding, descriptor type and stages of each entry. A uniform buffer at binding
    // 0 for the vertex stage gives "0:6:1;". Layouts with equal keys share one handle, which is
    // what makes a group usable with any pipeline declaring the same layout.
    std::string key;
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    for (const auto& e : layout.entries()) {
        VkDescriptorType type;
        switch (e.type) {
            case BindingType::UniformBuffer: type = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER; break;
            case BindingType::StorageBuffer:
            case BindingType::ReadOnlyStorageBuffer: type = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER; break;
            case BindingType::Texture: type = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER; break;
            // Goes on to the next entry, so a sampler adds neither a binding nor a part of the
            // key.
            case BindingType::Sampler: continue;
        }
        bindings.push_back({e.binding, type, 1, vk_stages(e.visibility), nullptr});
        key += fmt::format("{}:{}:{};", e.binding, static_cast<int>(type), bindings.back().stageFlags);
    }
    if (auto it = s.set_layouts.find(key); it != s.set_layouts.end()) return it->second;
    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = static_cast<std::uint32_t>(bindings.size());
    info.pBindings = bindings.data();
    VkDescriptorSetLayout out = VK_NULL_HANDLE;
    if (s.f.vkCreateDescriptorSetLayout(s.device, &info, nullptr, &out) != VK_SUCCESS)
        return fail(GpuErrorKind::Unsupported, fmt::format("layout `{}` cannot be created", layout.label()));
    // The state owns the handle from here on; callers must not destroy it.
    s.set_layouts.emplace(std::move(key), out);
    return out;
}

// Makes a pool of 512 sets and keeps it in the list. Pools are not given up before the state ends,
// but sets freed by GroupRes make room in them again.
VkDescriptorPool new_pool(ContextState& s) {
    const std::array<VkDescriptorPoolSize, 3> sizes{{{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1024},
                                                     {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 512},
                                                     {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1024}}};
    VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    info.maxSets = 512;
    info.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
    info.pPoolSizes = sizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    if (s.f.vkCreateDescriptorPool(s.device, &info, nullptr, &pool) != VK_SUCCESS) return VK_NULL_HANDLE;
    s.descriptor_pools.push_back(pool);
    return pool;
}
}  // namespace

// Allocates a descriptor set and writes the entries into it. GroupRes holds no reference to the
// buffers, images and samplers named there, so they have to outlive the use of the group.
GpuResult<std::shared_ptr<GroupRes>> Context::create_group(const BindGroupLayout& layout,
                                                           std::span<const GroupEntry> entries) {
    ContextState& s = *state_;
    auto set_layout_handle = set_layout(s, layout);
    if (!set_layout_handle) return std::unexpected(set_layout_handle.error());
    auto res = std::make_shared<GroupRes>();
    VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    ai.descriptorSetCount = 1;
    ai.pSetLayouts = &*set_layout_handle;
    // The newest pool first; a full one is passed over, a new one made last.
    for (auto it = s.descriptor_pools.rbegin(); it != s.descriptor_pools.rend() && !res->set; ++it) {
        ai.descriptorPool = *it;
        // A failed allocation sets the handle back to null, which keeps the loop going to the next
        // older pool.
        if (s.f.vkAllocateDescriptorSets(s.device, &ai, &res->set) == VK_SUCCESS) res->pool = *it;
        else res->set = VK_NULL_HANDLE;
    }
    if (!res->set) {
        ai.descriptorPool = new_pool(s);
        if (!ai.descriptorPool || s.f.vkAllocateDescriptorSets(s.device, &ai, &res->set) != VK_SUCCESS)
            return fail(GpuErrorKind::Unsupported, "no Vulkan descriptor set can be allocated");
        res->pool = ai.descriptorPool;
    }
    // Set once the descriptor set exists; before that the destructor has nothing to free.
    res->ctx = state_;
    std::vector<VkDescriptorBufferInfo> buffers;
    std::vector<VkDescriptorImageInfo> images;
    // The write structures point into these vectors. Reserving one place per entry rules out a
    // reallocation that would leave the earlier pointers dangling.
    buffers.reserve(entries.size());
    images.reserve(entries.size());
    std::vector<VkWriteDescriptorSet> writes;
    for (const GroupEntry& e : entries) {
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = res->set;
        w.dstBinding = e.binding;
        w.descriptorCount = 1;
        switch (e.type) {
            case BindingType::UniformBuffer:
            case BindingType::StorageBuffer:
            case BindingType::ReadOnlyStorageBuffer:
                w.descriptorType = e.type == BindingType::UniformBuffer ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER
                                                                        : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
                buffers.push_back({e.buffer->buffer, e.offset, e.size});
                w.pBufferInfo = &buffers.back();
                break;
            case BindingType::Texture:
                w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
                // The sampler comes with the texture entry because the two form one combined
                // descriptor. The layout is GENERAL, the one all images made here stay in.
                images.push_back({e.sampler ? e.sampler->sampler : s.default_sampler, e.image->view, VK_IMAGE_LAYOUT_GENERAL});
                w.pImageInfo = &images.back();
                break;
            case BindingType::Sampler: continue;
        }
        writes.push_back(w);
    }
    if (!writes.empty())
        s.f.vkUpdateDescriptorSets(s.device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
    return res;
}

// ---- pipelines -------------------------------------------------------------

GpuResult<std::shared_ptr<PipelineRes>> Context::create_pipeline(const RenderPipelineDescriptor& desc,
                                                                 const ComposedShader& vertex,
                                                                 const ComposedShader* fragment) {
    ContextState& s = *state_;
    auto res = std::make_shared<PipelineRes>();
    // Set first, so that whatever has been created is released by the destructor if a later step
    // fails.
    res->ctx = state_;
    res->desc = desc;
    const auto module = [&](ShaderStage stage, const ComposedShader& source, const std::string& label,
                            VkShaderModule& out) -> GpuResult<void> {
        auto words = s.spirv.get(stage, source, label);
        // Worded as on GL: "pipeline `P`, shader `S` does not compile: ...".
        if (!words)
            return fail(words.error().kind, fmt::format("pipeline `{}`, {}", desc.label, words.error().message()));
        VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        // Vulkan takes the code size in bytes, while the SPIR-V is held in 32-bit words.
        info.codeSize = (*words)->size() * sizeof(std::uint32_t);
        info.pCode = (*words)->data();
        if (s.f.vkCreateShaderModule(s.device, &info, nullptr, &out) != VK_SUCCESS)
            return fail(GpuErrorKind::ShaderCompile, fmt::format("shader `{}` cannot be loaded", label));
        return {};
    };
    if (auto r = module(ShaderStage::Vertex, vertex, desc.vertex.label(), res->vs); !r) return std::unexpected(r.error());
    if (fragment)
        if (auto r = module(ShaderStage::Fragment, *fragment, desc.fragment->module.label(), res->fs); !r)
            return std::unexpected(r.error());
    std::vector<VkDescriptorSetLayout> layouts;
    // The position in this list becomes the set number in the shader and the `index` given to
    // bind_group().
    for (const BindGroupLayout& l : desc.bind_group_layouts) {
        auto handle = set_layout(s, l);
        if (!handle) return std::unexpected(handle.error());
        layouts.push_back(*handle);
    }
    VkPipelineLayoutCreateInfo pli{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pli.setLayoutCount = static_cast<std::uint32_t>(layouts.size());
    pli.pSetLayouts = layouts.data();
    if (s.f.vkCreatePipelineLayout(s.device, &pli, nullptr, &res->layout) != VK_SUCCESS)
        return fail(GpuErrorKind::PipelineLink, fmt::format("pipeline `{}` has no layout", desc.label));
    // The variant for the pipeline's own depth format is made now, so its
    // errors show at creation.
    const std::optional<VkFormat> depth =
        desc.depth_stencil ? std::optional(vk_format(desc.depth_stencil->format)) : std::nullopt;
    if (auto p = res->variant(depth); !p) return std::unexpected(p.error());
    return res;
}

// ---- timer queries ---------------------------------------------------------

GpuResult<std::shared_ptr<QueryRes>> Context::create_query() {
    ContextState& s = *state_;
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = 2;
    auto res = std::make_shared<QueryRes>();
    if (s.f.vkCreateQueryPool(s.device, &info, nullptr, &res->pool) != VK_SUCCESS)
        return fail(GpuErrorKind::Unsupported, "the Vulkan timer query cannot be created");
    res->ctx = state_;
    return res;
}

bool Context::query_used(const QueryRes& query) { return query.used; }

// Returns the duration of the measured pass in nanoseconds, or nothing while it is not ready. It
// does not block: the serial is compared with what earlier waits have shown to be complete.
std::optional<std::uint64_t> Context::query_result(const QueryRes& query) {
    ContextState& s = *state_;
    if (!query.used || query.serial > s.completed_serial) return std::nullopt;
    // The start timestamp is in values[0] and the end in values[2]; the odd places say whether
    // each is available.
    std::array<std::uint64_t, 4> values{};  // (value, availability) twice
    const VkResult r = s.f.vkGetQueryPoolResults(s.device, query.pool, 0, 2, sizeof(values), values.data(),
                                                 2 * sizeof(std::uint64_t),
                                                 VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
    if (r != VK_SUCCESS || values[1] == 0 || values[3] == 0) return std::nullopt;
    // An end before the start gives 0 and not a huge unsigned number. For 1000 and 5000 with a
    // period of 2 ns, the result is 8000.
    const std::uint64_t ticks = values[2] >= values[0] ? values[2] - values[0] : 0;
    return static_cast<std::uint64_t>(static_cast<double>(ticks) * s.timestamp_period);
}

// ---- passes ----------------------------------------------------------------

void Context::begin_pass(const PassTarget& target) {
    ContextState& s = *state_;
    s.suspend();
    s.barrier();
    s.pass = target;
    if (target.timer) {
        // Queries must be reset before they are written again, and the reset is not allowed inside
        // rendering.
        s.f.vkCmdResetQueryPool(s.cmd(), target.timer->pool, 0, 2);
        s.f.vkCmdWriteTimestamp(s.cmd(), VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, target.timer->pool, 0);
    }
    s.pass_open = true;
    s.begin_rendering(false);
    s.bound = Bindings{};
    s.viewport_empty = false;
    // Clip y = +1 at the top: a viewport of negative height.
    s.bound.viewport = {0.0f, static_cast<float>(target.height), static_cast<float>(target.width),
                        -static_cast<float>(target.height), 0.0f, 1.0f};
    s.rebind();
}

// Closes the pass and makes its results visible to later work. Without an open pass it does
// nothing.
void Context::end_pass() {
    ContextState& s = *state_;
    if (!s.pass_open) return;
    s.suspend();
    if (s.pass.timer) {
        s.f.vkCmdWriteTimestamp(s.cmd(), VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, s.pass.timer->pool, 1);
        s.pass.timer->used = true;
        // The end timestamp is in the command buffer being recorded, so its serial is the one to
        // wait for, even if the pass began in an earlier submission.
        s.pass.timer->serial = s.next_serial;
    }
    s.barrier();
    s.pass_open = false;
    // Clears the raw pointers to the targets and timer, which may be destroyed once the pass is
    // over.
    s.pass = PassTarget{};
    s.bound = Bindings{};
}

namespace {
// Reopens a pass that a copy suspended. The command buffer is still the same, so its bindings and
// dynamic state hold and rebind() is not needed; submit() handles the case of a new one.
void resume(ContextState& s) {
    if (s.pass_open && !s.rendering) s.begin_rendering(true);
}
}  // namespace

void Context::set_viewport(const Viewport& v, std::uint32_t) {
    ContextState& s = *state_;
    resume(s);
    // Written as a negated comparison so that NaN also counts as empty. Draws are then skipped
    // until a viewport with an area is set.
    s.viewport_empty = !(v.width > 0.0f) || !(v.height > 0.0f);
    if (s.viewport_empty) return;
    // Moves the origin to the bottom edge and negates the height, to match the flip in
    // begin_pass(): y = 10 with height 100 becomes y = 110 with height -100.
    s.bound.viewport = {v.x, v.y + v.height, v.width, -v.height, v.min_depth, v.max_depth};
    s.f.vkCmdSetViewport(s.cmd(), 0, 1, &s.bound.viewport);
}

void Context::set_blend_constant(const Color& c) {
    ContextState& s = *state_;
    resume(s);
    // Kept in `bound` as well as recorded, so that the value survives a change of command buffer.
    s.bound.blend = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a)};
    s.f.vkCmdSetBlendConstants(s.cmd(), s.bound.blend.data());
}

void Context::bind_pipeline(const PipelineRes& pipeline, std::optional<TextureFormat> pass_depth) {
    ContextState& s = *state_;
    // The variant is fetched before the pass is touched. If it cannot be built, a warning is
    // logged and the previous pipeline stays bound.
    auto handle = pipeline.variant(pass_depth ? std::optional(vk_format(*pass_depth)) : std::nullopt);
    if (!handle) {
        log::warn(LOG_TARGET, "[GPU] {}", handle.error().message());
        return;
    }
    resume(s);
    s.bound.pipeline = &pipeline;
    s.bound.vk_pipeline = *handle;
    s.bound.layout = pipeline.layout;
    // The recorded sets belonged to the former pipeline's layout. Clearing them keeps rebind()
    // from binding them against the new one, so groups are to be bound after the pipeline.
    s.bound.sets.fill(VK_NULL_HANDLE);
    s.f.vkCmdBindPipeline(s.cmd(), VK_PIPELINE_BIND_POINT_GRAPHICS, *handle);
}

// An index beyond the array is ignored. The set is recorded in `bound` for replay and bound at
// once against the given pipeline's layout.
void Context::bind_group(const PipelineRes& pipeline, std::uint32_t index, const GroupRes& group) {
    ContextState& s = *state_;
    if (index >= MAX_GROUPS) return;
    resume(s);
    s.bound.sets[index] = group.set;
    s.f.vkCmdBindDescriptorSets(s.cmd(), VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.layout, index, 1, &group.set, 0, nullptr);
}

void Context::bind_vertex_buffer(std::uint32_t slot, const BufferRes& buffer, std::uint64_t offset) {
    ContextState& s = *state_;
    if (slot >= MAX_VERTEX_SLOTS) return;
    resume(s);
    s.bound.vertex[slot] = {buffer.buffer, offset};
    // One more than the highest slot used: binding slot 2 first gives 3, and rebind() then skips
    // the empty slots 0 and 1.
    s.bound.vertex_count = std::max(s.bound.vertex_count, slot + 1);
    s.f.vkCmdBindVertexBuffers(s.cmd(), slot, 1, &buffer.buffer, &offset);
}

void Context::bind_index_buffer(const BufferRes& buffer, IndexFormat format, std::uint64_t offset) {
    ContextState& s = *state_;
    resume(s);
    s.bound.index = buffer.buffer;
    s.bound.index_offset = offset;
    s.bound.index_type = format == IndexFormat::Uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32;
    s.f.vkCmdBindIndexBuffer(s.cmd(), buffer.buffer, offset, s.bound.index_type);
}

void Context::draw(std::uint32_t vertices, std::uint32_t instances, std::uint32_t first_vertex,
                   std::uint32_t first_instance) {
    ContextState& s = *state_;
    // Nothing is recorded without a pipeline or with an empty viewport. resume() comes after this
    // test, so a skipped draw does not reopen a suspended pass.
    if (s.viewport_empty || !s.bound.vk_pipeline) return;
    resume(s);
    s.f.vkCmdDraw(s.cmd(), vertices, instances, first_vertex, first_instance);
}

void Context::draw_indexed(std::uint32_t indices, std::uint32_t instances, std::uint32_t first_index,
                           std::int32_t base_vertex, std::uint32_t first_instance) {
    ContextState& s = *state_;
    // The same conditions as in draw(). The index buffer must have been bound before this call.
    if (s.viewport_empty || !s.bound.vk_pipeline) return;
    resume(s);
    s.f.vkCmdDrawIndexed(s.cmd(), indices, instances, first_index, base_vertex, first_instance);
}

void Context::submit_frame() { state_->submit(); }
void Context::present(const ImageRes& surface) { state_->present(surface); }

// Queries the surface anew and replaces the swapchain with its images and semaphores. `stale` is
// set at the start and cleared at the very end, so every early return leaves the rebuild to be
// tried again at the next present.
GpuResult<void> ContextState::rebuild_swapchain() {
    Swapchain& w = *sw;
    w.stale = true;
    VkSurfaceCapabilitiesKHR caps{};
    if (const VkResult r = f.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, w.surface, &caps); r != VK_SUCCESS)
        return fail(GpuErrorKind::NoContext, fmt::format("the window's surface has no capabilities (Vulkan error {})", static_cast<int>(r)));
    // A window that offers no size hook counts as 0x0; the surface's own capabilities are passed
    // along with it to decide the extent.
    const auto [dw, dh] = w.window.drawable_size ? w.window.drawable_size() : std::pair<std::uint32_t, std::uint32_t>{0, 0};
    const auto extent = swapchain_extent(caps, dw, dh);
    if (!extent) {
        if (!w.skipping) log::info(LOG_TARGET, "[GPU] the window has no size; frames are not shown until it has");
        w.skipping = true;
        // No size is not an error: success is returned while `stale` remains set, and present()
        // submits without showing anything.
        return {};
    }
    w.skipping = false;
    // Frames reach the window by a blit into its images, which needs this usage.
    if ((caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) == 0)
        return fail(GpuErrorKind::Unsupported, "the window's swapchain images cannot be copied to");
    std::uint32_t count = 0;
    f.vkGetPhysicalDeviceSurfaceFormatsKHR(physical, w.surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    if (count) f.vkGetPhysicalDeviceSurfaceFormatsKHR(physical, w.surface, &count, formats.data());
    if (formats.empty()) return fail(GpuErrorKind::Unsupported, "the window's surface offers no format");
    // The surface texture is sRGB-encoded BGRA: the same format copies its bytes unchanged.
    w.format = formats[0];
    for (const VkSurfaceFormatKHR& sf : formats)
        if (sf.format == VK_FORMAT_B8G8R8A8_SRGB) w.format = sf;
    f.vkGetPhysicalDeviceSurfacePresentModesKHR(physical, w.surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    if (count) f.vkGetPhysicalDeviceSurfacePresentModesKHR(physical, w.surface, &count, modes.data());
    w.vsync = w.window.vsync ? w.window.vsync() : true;

    VkSwapchainCreateInfoKHR ci{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    ci.surface = w.surface;
    // One image above the minimum, so that the application is less likely to wait for the display.
    // A maximum of 0 means no limit: minimum 2 gives 3, but with a maximum of 2 it stays 2.
    ci.minImageCount = caps.maxImageCount ? std::min(caps.minImageCount + 1, caps.maxImageCount) : caps.minImageCount + 1;
    ci.imageFormat = w.format.format;
    ci.imageColorSpace = w.format.colorSpace;
    ci.imageExtent = *extent;
    ci.imageArrayLayers = 1;
    ci.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    ci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.preTransform = caps.currentTransform;
    // Opaque if it is offered; otherwise the lowest supported bit, as x & -x keeps just that one:
    // binary 1010 gives 0010.
    ci.compositeAlpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                            ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                            : static_cast<VkCompositeAlphaFlagBitsKHR>(caps.supportedCompositeAlpha & -caps.supportedCompositeAlpha);
    ci.presentMode = choose_present_mode(w.vsync, modes);
    ci.clipped = VK_TRUE;
    ci.oldSwapchain = w.swapchain;
    // The old images may still be in use by frames in flight.
    f.vkDeviceWaitIdle(device);
    VkSwapchainKHR made = VK_NULL_HANDLE;
    const VkResult r = f.vkCreateSwapchainKHR(device, &ci, nullptr, &made);
    // Passing a swapchain as `oldSwapchain` retires it even if the creation fails, so the old one
    // is destroyed in either case, and its semaphores with it.
    if (w.swapchain) f.vkDestroySwapchainKHR(device, w.swapchain, nullptr);
    w.swapchain = VK_NULL_HANDLE;
    for (VkSemaphore sem : w.rendered) f.vkDestroySemaphore(device, sem, nullptr);
    w.rendered.clear();
    w.images.clear();
    if (r != VK_SUCCESS)
        return fail(GpuErrorKind::NoContext, fmt::format("the window's swapchain cannot be created (Vulkan error {})", static_cast<int>(r)));
    w.swapchain = made;
    w.extent = *extent;
    // The driver may create more images than the minimum asked for, so the real count is read
    // back.
    f.vkGetSwapchainImagesKHR(device, made, &count, nullptr);
    w.images.resize(count);
    f.vkGetSwapchainImagesKHR(device, made, &count, w.images.data());
    for (std::uint32_t i = 0; i < count; ++i) {
        VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        VkSemaphore sem = VK_NULL_HANDLE;
        if (f.vkCreateSemaphore(device, &si, nullptr, &sem) != VK_SUCCESS)
            return fail(GpuErrorKind::NoContext, "the Vulkan semaphores cannot be created");
        // Stored one by one, so that if a later creation fails, those already made are found and
        // destroyed by the next rebuild or the destructor.
        w.rendered.push_back(sem);
    }
    w.stale = false;
    return {};
}

// Copies the finished image to the window and submits the frame. Each path submits the recorded
// work exactly once, also when nothing can be shown, so serials advance and garbage is collected.
void ContextState::present(const ImageRes& surface) {
    if (!sw || lost) {
        submit();
        return;
    }
    Swapchain& w = *sw;
    // A changed vsync setting takes a new swapchain, because the present mode is fixed when it is
    // created.
    if (w.window.vsync && w.window.vsync() != w.vsync) w.stale = true;
    if (w.stale) {
        if (auto r = rebuild_swapchain(); !r) {
            if (!w.failing) log::warn(LOG_TARGET, "[GPU] {}; frames are not shown until it can be", r.error().message());
            w.failing = true;
        } else {
            w.failing = false;
        }
    }
    // Also covers a window without a size, for which the rebuild reports success but leaves
    // `stale` set.
    if (w.stale || !w.swapchain) {
        submit();
        return;
    }
    const auto lose = [&] { lost = true; };
    // Chosen by frame slot. The slot's last submission waited on this semaphore and its fence has
    // been waited for, so the semaphore is free again. It has to be read before submit(), which
    // moves `frame` on.
    const VkSemaphore acquired = w.acquired[frame];
    std::uint32_t index = 0;
    // Waits at most one second, given in nanoseconds, so a window system that hands out no image
    // cannot hang the caller.
    const VkResult got = f.vkAcquireNextImageKHR(device, w.swapchain, 1'000'000'000ull, acquired, VK_NULL_HANDLE, &index);
    const SwapAction action = after_acquire(got);
    if (action == SwapAction::DeviceLost) lose();
    if (action == SwapAction::Recreate) w.stale = true;
    // No image was obtained, so the semaphore will not be signalled: the work is submitted without
    // waiting on it.
    if (action != SwapAction::Proceed && action != SwapAction::ProceedThenRecreate) {
        submit();
        return;
    }
    // The image can still be shown, so this frame goes ahead and the rebuild waits until the next
    // present.
    if (action == SwapAction::ProceedThenRecreate) w.stale = true;
    suspend();
    const VkImage target = w.images[index];
    // Changes the layout of the acquired swapchain image. These images are an exception to the
    // GENERAL rule, since presenting requires a layout of its own.
    const auto to = [&](VkImageLayout from, VkImageLayout layout, VkAccessFlags src, VkAccessFlags dst) {
        VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        b.srcAccessMask = src;
        b.dstAccessMask = dst;
        b.oldLayout = from;
        b.newLayout = layout;
        b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.image = target;
        b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        f.vkCmdPipelineBarrier(cmd(), VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                               nullptr, 0, nullptr, 1, &b);
    };
    barrier();
    // Starting from UNDEFINED drops the image's old contents, which is fine as the blit covers all
    // of it.
    to(VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0, VK_ACCESS_TRANSFER_WRITE_BIT);
    // A blit and not a plain copy, because the source and the swapchain may differ in size or
    // format; it scales and converts. The first corner of each rectangle stays at 0, 0.
    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.srcOffsets[1] = {static_cast<std::int32_t>(surface.desc.width), static_cast<std::int32_t>(surface.desc.height), 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.dstOffsets[1] = {static_cast<std::int32_t>(w.extent.width), static_cast<std::int32_t>(w.extent.height), 1};
    f.vkCmdBlitImage(cmd(), surface.image, VK_IMAGE_LAYOUT_GENERAL, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit,
                     VK_FILTER_LINEAR);
    // The image has to be in PRESENT_SRC when it is handed to the queue for presentation.
    to(VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_ACCESS_TRANSFER_WRITE_BIT, 0);
    const VkSemaphore rendered = w.rendered[index];
    // The GPU starts this work once the image is really available, and signals `rendered` for the
    // present below.
    submit(acquired, rendered);
    // Nothing will signal `rendered`: the image is not presented.
    if (lost) return;
    VkPresentInfoKHR pi{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    pi.waitSemaphoreCount = 1;
    pi.pWaitSemaphores = &rendered;
    pi.swapchainCount = 1;
    pi.pSwapchains = &w.swapchain;
    pi.pImageIndices = &index;
    // Presentation can also show that the swapchain no longer fits the window; the rebuild then
    // happens at the next call.
    const SwapAction shown = after_present(f.vkQueuePresentKHR(queue, &pi));
    if (shown == SwapAction::DeviceLost) lose();
    if (shown == SwapAction::Recreate) w.stale = true;
}
void Context::finish() { state_->wait_all(); }

bool Context::lost() const { return state_->lost; }

// Gives up the window while keeping the device and its resources. The device must be idle first,
// and the swapchain has to go before its surface. After the reset, present() merely submits, as on
// a headless context.
void Context::release_window() {
    ContextState& s = *state_;
    if (!s.sw) return;
    s.f.vkDeviceWaitIdle(s.device);
    Swapchain& w = *s.sw;
    if (w.swapchain) s.f.vkDestroySwapchainKHR(s.device, w.swapchain, nullptr);
    for (VkSemaphore sem : w.rendered) s.f.vkDestroySemaphore(s.device, sem, nullptr);
    for (VkSemaphore sem : w.acquired)
        if (sem) s.f.vkDestroySemaphore(s.device, sem, nullptr);
    if (w.surface && s.f.vkDestroySurfaceKHR) s.f.vkDestroySurfaceKHR(s.instance, w.surface, nullptr);
    s.sw.reset();
}

}  // namespace engine::gpu::vulkan

namespace engine::gpu::fault_injection {
// The next submission is reported as a lost device without reaching the queue, so the context's
// recovery path can be tried out on a working one.
void lose_device_on_next_submit() { vulkan::lose_next_submit = true; }
void fail_next_window_surface() { vulkan::fail_next_surface = true; }

}  // namespace engine::gpu::fault_injection
