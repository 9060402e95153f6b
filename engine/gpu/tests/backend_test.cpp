#include "engine/gpu/backend.hpp"

#include "engine/log/log.hpp"

#include <gtest/gtest.h>

namespace engine::gpu {
namespace {

TEST(Backends, PrintableFormListsMembersInFixedOrder) {
    EXPECT_EQ(Backends{}.to_string(), "none");
    EXPECT_EQ((Backends{Backend::Dx12, Backend::Vulkan, Backend::Dx12}.to_string()), "Vulkan | Dx12");
    EXPECT_EQ(Backends::all().to_string(), "Vulkan | Metal | Dx12 | Gl | BrowserWebGpu");
}

TEST(Backends, ParsesBackendListSetting) {
    struct Case {
        const char* value;
        Backends expected;
        std::vector<std::string> unknown;
    };
    const Case cases[] = {
        {"VULKAN, Dx12", {Backend::Vulkan, Backend::Dx12}, {}},
        {" vk | gl ;metal ", {Backend::Vulkan, Backend::Gl, Backend::Metal}, {}},
        {"vulkan+dx12", {}, {"vulkan+dx12"}},
        {"vulkan\tdx12", {}, {"vulkan\tdx12"}},
        {"\tgles\n", {Backend::Gl}, {}},
        {"direct3d12,d3d11", {}, {"direct3d12", "d3d11"}},
        {"all,Bogus", Backends::all(), {"bogus"}},
        {"d3d12;directx12|opengl", {Backend::Dx12, Backend::Gl}, {}},
        {"webgpu browser_webgpu", {Backend::BrowserWebGpu}, {}},
        {"", {}, {}},
        {",,,", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const BackendListParse parsed = parse_backend_list(c.value);
        EXPECT_EQ(parsed.backends, c.expected) << parsed.backends.to_string();
        EXPECT_EQ(parsed.unknown_tokens, c.unknown);
    }
}

TEST(Backends, SelectionFallsBackToGlWithOneWarningNamingTheRequest) {
    log::Capture capture;
    EXPECT_EQ(select_backend({Backend::Vulkan, Backend::Gl}), Backend::Gl);
    EXPECT_EQ(capture.count_containing("[GPU]"), 0u);

    EXPECT_EQ(select_backend({Backend::Vulkan, Backend::Dx12}), Backend::Gl);
    EXPECT_EQ(capture.count_containing("[GPU]"), 1u);
    EXPECT_EQ(capture.count_containing("Vulkan | Dx12"), 1u);
}

}  // namespace
}  // namespace engine::gpu
