/*
 * Checks the decisions behind a Vulkan swapchain as plain functions: which present mode to use,
 * what size the images get, and what a frame does after acquire or present returns a code. Inputs
 * are hand-filled structs and enum values, so no device, surface or window is created. Each test
 * walks a table and tags failures with the row's values.
 */
#include "vulkan/swapchain_policy.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace engine::gpu::vulkan {
namespace {

TEST(SwapchainPolicy, PresentModeFollowsVsyncAndWhatTheSurfaceOffers) {
    const VkPresentModeKHR FIFO = VK_PRESENT_MODE_FIFO_KHR, RELAXED = VK_PRESENT_MODE_FIFO_RELAXED_KHR,
                           IMMEDIATE = VK_PRESENT_MODE_IMMEDIATE_KHR, MAILBOX = VK_PRESENT_MODE_MAILBOX_KHR;
    struct Case {
        bool vsync;
        std::vector<VkPresentModeKHR> supported;
        VkPresentModeKHR expected;
    };
    // With vsync, relaxed FIFO wins if offered, else FIFO. Without it the order is immediate,
    // mailbox, FIFO, and relaxed is passed over even when listed. The driver's list order has no
    // effect.
    const Case cases[] = {
        {true, {FIFO}, FIFO},
        {true, {IMMEDIATE, MAILBOX, FIFO}, FIFO},
        {true, {FIFO, RELAXED}, RELAXED},
        {false, {FIFO}, FIFO},
        {false, {FIFO, MAILBOX}, MAILBOX},
        {false, {MAILBOX, FIFO, IMMEDIATE}, IMMEDIATE},
        {false, {RELAXED, FIFO}, FIFO},
        {true, {}, FIFO},  // a driver that lists nothing still has FIFO
        {false, {}, FIFO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vsync=" << c.vsync << " modes=" << c.supported.size());
        EXPECT_EQ(choose_present_mode(c.vsync, c.supported), c.expected);
    }
}

TEST(SwapchainPolicy, ExtentIsTheSurfacesOrTheWindowsClampedAndNoneWhenZero) {
    const auto caps = [](VkExtent2D current, VkExtent2D min, VkExtent2D max) {
        VkSurfaceCapabilitiesKHR c{};
        c.currentExtent = current;
        c.minImageExtent = min;
        c.maxImageExtent = max;
        return c;
    };
    // Vulkan reports this value in currentExtent when the surface leaves the size to the
    // swapchain; only then does the window's size count.
    constexpr std::uint32_t ANY = UINT32_MAX;
    struct Case {
        VkSurfaceCapabilitiesKHR caps;
        std::uint32_t w, h;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> expected;
    };
    // Each axis is clamped separately: 2000x10 within 64..1024 by 64..512 gives 1024x64. Zero is
    // tested before clamping, otherwise a 0x800 window would become 1x800. With a minimum of 16
    // above a maximum of 8 the minimum wins, a case where std::clamp would be undefined.
    const Case cases[] = {
        {caps({900, 600}, {1, 1}, {4096, 4096}), 1280, 800, std::pair{900u, 600u}},  // the surface decides
        {caps({ANY, ANY}, {1, 1}, {4096, 4096}), 1280, 800, std::pair{1280u, 800u}},
        {caps({ANY, ANY}, {64, 64}, {1024, 512}), 2000, 10, std::pair{1024u, 64u}},
        {caps({ANY, ANY}, {1, 1}, {4096, 4096}), 0, 800, std::nullopt},
        {caps({0, 0}, {0, 0}, {0, 0}), 1280, 800, std::nullopt},  // minimised
        {caps({1280, 0}, {0, 0}, {4096, 4096}), 1280, 800, std::nullopt},
        {caps({ANY, ANY}, {16, 16}, {8, 8}), 100, 100, std::pair{16u, 16u}},  // inverted limits do not break the clamp
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drawable " << c.w << "x" << c.h << " current "
                                        << c.caps.currentExtent.width << "x" << c.caps.currentExtent.height);
        const auto got = swapchain_extent(c.caps, c.w, c.h);
        // Stops the test on a mismatch, so the reads of c.expected below happen only when it holds
        // a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->width, c.expected->first);
            EXPECT_EQ(got->height, c.expected->second);
        }
    }
}

TEST(SwapchainPolicy, EachResultCodeGivesAFrameDecision) {
    struct Case {
        VkResult result;
        SwapAction acquire;
        SwapAction present;
    };
    // Acquire and present differ where an image is at stake. A suboptimal acquire still delivers
    // one, so the frame is drawn before recreating; after present nothing is left to draw. A
    // timeout on acquire yields no image, so the frame is skipped. Only device loss asks for more
    // than a new swapchain.
    const Case cases[] = {
        {VK_SUCCESS, SwapAction::Proceed, SwapAction::Proceed},
        {VK_SUBOPTIMAL_KHR, SwapAction::ProceedThenRecreate, SwapAction::Recreate},
        {VK_ERROR_OUT_OF_DATE_KHR, SwapAction::Recreate, SwapAction::Recreate},
        {VK_ERROR_SURFACE_LOST_KHR, SwapAction::Recreate, SwapAction::Recreate},
        {VK_NOT_READY, SwapAction::Skip, SwapAction::Recreate},
        {VK_TIMEOUT, SwapAction::Skip, SwapAction::Recreate},
        {VK_ERROR_DEVICE_LOST, SwapAction::DeviceLost, SwapAction::DeviceLost},
        {VK_ERROR_OUT_OF_HOST_MEMORY, SwapAction::Recreate, SwapAction::Recreate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "VkResult " << static_cast<int>(c.result));
        EXPECT_EQ(after_acquire(c.result), c.acquire);
        EXPECT_EQ(after_present(c.result), c.present);
    }
}

}  // namespace
}  // namespace engine::gpu::vulkan
