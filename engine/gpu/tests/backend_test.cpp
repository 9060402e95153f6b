/*
 * Checks how a set of back ends is printed, parsed from a setting string and narrowed down to the
 * one that runs. Selection is first tested with a fake probe, so the outcome depends on the table
 * and not on the machine, and then with the real probe. The log is captured around each selection,
 * because the number and wording of the warnings are part of what is checked.
 */
#include "engine/gpu/backend.hpp"

#include "engine/log/log.hpp"
#include "scoped_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace engine::gpu {
namespace {

TEST(Backends, PrintableFormListsMembersInFixedOrder) {
    EXPECT_EQ(Backends{}.to_string(), "none");
    // Dx12 is given first and twice, yet is printed once and after Vulkan: the value is a set, and
    // neither order nor repetition in the list survives.
    EXPECT_EQ((Backends{Backend::Dx12, Backend::Vulkan, Backend::Dx12}.to_string()), "Vulkan | Dx12");
    EXPECT_EQ(Backends::all().to_string(), "Vulkan | Metal | Dx12 | Gl | BrowserWebGpu");
}

TEST(Backends, ParsesBackendListSetting) {
    struct Case {
        const char* value;
        Backends expected;
        std::vector<std::string> unknown;
    };
    // Commas, semicolons, bars and spaces separate names. A plus sign or an inner tab does not, so
    // such text comes back as one unknown token, while tabs and newlines at the ends are trimmed.
    // Unknown tokens are reported in lower case (Bogus becomes bogus) and do not discard the names
    // that were understood. Empty tokens are ignored.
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

// When no requested back end can be used, Gl is expected even if it was not asked for. A request
// for Dx12 alone therefore ends at Gl, not at Vulkan, although the Vulkan driver would start.
TEST(Backends, SelectionTakesTheFirstBuiltBackendThatStarts) {
    // A build with Vulkan and Gl; the probe stands for the machine.
    const Backends built{Backend::Vulkan, Backend::Gl};
    struct Case {
        const char* name;
        Backends requested;
        bool vulkan_driver;
        Backend expected;
        const char* warning;  // the one warning's telling part; null: no warning
    };
    // Being absent from the build does not by itself cause a warning: dx12+vulkan takes Vulkan
    // silently, while metal+gl has to explain why Metal was passed over for Gl.
    const Case cases[] = {
        {"vulkan, driver", {Backend::Vulkan}, true, Backend::Vulkan, nullptr},
        {"vulkan, no driver", {Backend::Vulkan}, false, Backend::Gl, "Vulkan failed to start: no driver here"},
        {"vulkan+gl, driver", {Backend::Vulkan, Backend::Gl}, true, Backend::Vulkan, nullptr},
        {"vulkan+gl, no driver", {Backend::Vulkan, Backend::Gl}, false, Backend::Gl,
         "Vulkan failed to start: no driver here; using Gl"},
        {"gl, driver", {Backend::Gl}, true, Backend::Gl, nullptr},
        {"gl, no driver", {Backend::Gl}, false, Backend::Gl, nullptr},
        {"dx12, driver", {Backend::Dx12}, true, Backend::Gl, "Dx12 is not in this build"},
        {"dx12, no driver", {Backend::Dx12}, false, Backend::Gl, "Dx12 is not in this build"},
        {"dx12+vulkan, driver", {Backend::Dx12, Backend::Vulkan}, true, Backend::Vulkan, nullptr},
        {"metal+gl", {Backend::Metal, Backend::Gl}, true, Backend::Gl, "Metal is not in this build; using Gl"},
        {"nothing", {}, true, Backend::Gl, "nothing was requested"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Backend> probed;
        // A returned string is the reason for a failed start, and nullopt means the back end
        // started. Each call is recorded so that the test can see what was probed.
        const BackendProbe probe = [&](Backend b) -> std::optional<std::string> {
            probed.push_back(b);
            if (b == Backend::Vulkan && !c.vulkan_driver) return "no driver here";
            return std::nullopt;
        };
        log::Capture capture;
        const BackendChoice choice = select_backend(c.requested, built, probe);
        EXPECT_EQ(choice.backend, c.expected);
        EXPECT_EQ(std::count(probed.begin(), probed.end(), Backend::Dx12), 0) << "a back end not built was probed";
        const auto warnings = capture.count_containing("[GPU]");
        if (c.warning) {
            EXPECT_EQ(warnings, 1u);
            EXPECT_EQ(capture.count_containing(c.warning), 1u);
            // The reason handed to the caller must also appear word for word in the logged
            // warning.
            EXPECT_EQ(capture.count_containing(choice.fallback_reason), 1u) << choice.fallback_reason;
        } else {
            EXPECT_EQ(warnings, 0u);
            EXPECT_EQ(choice.fallback_reason, "");
        }
    }
}

TEST(Backends, BuildWithoutVulkanReportsTheFallback) {
    log::Capture capture;
    // The real probe is passed in, but the expected reason is about the build, so the result is
    // the same with or without a Vulkan driver.
    const BackendChoice choice = select_backend({Backend::Vulkan, Backend::Gl}, Backends{Backend::Gl}, probe_backend);
    EXPECT_EQ(choice.backend, Backend::Gl);
    EXPECT_EQ(choice.fallback_reason, "Vulkan is not in this build");
    EXPECT_EQ(capture.count_containing("[GPU] Vulkan is not in this build; using Gl"), 1u);
}

// The real probe on this machine; VK_ICD_FILENAMES naming no file leaves the
// loader without a driver.
TEST(Backends, VulkanProbeFollowsTheDriversOfTheMachine) {
    const Backends built{Backend::Vulkan, Backend::Gl};
    {
        // Both variables are set because Vulkan loaders differ in which of them they read:
        // VK_DRIVER_FILES is the newer name for VK_ICD_FILENAMES.
        ScopedEnv no_driver("VK_ICD_FILENAMES", "/nonexistent/no_icd.json");
        ScopedEnv no_driver_new("VK_DRIVER_FILES", "/nonexistent/no_icd.json");
        log::Capture capture;
        const BackendChoice choice = select_backend({Backend::Vulkan}, built, probe_backend);
        EXPECT_EQ(choice.backend, Backend::Gl);
        EXPECT_NE(choice.fallback_reason.find("Vulkan failed to start: "), std::string::npos) << choice.fallback_reason;
        EXPECT_EQ(capture.count_containing("[GPU]"), 1u);
    }
    // The part above needs no driver and has already run; only the successful start below depends
    // on the machine.
    if (const auto reason = probe_backend(Backend::Vulkan)) GTEST_SKIP() << "no Vulkan driver on this machine: " << *reason;
    log::Capture capture;
    EXPECT_EQ(select_backend({Backend::Vulkan, Backend::Gl}, built, probe_backend).backend, Backend::Vulkan);
    EXPECT_EQ(capture.count_containing("[GPU]"), 0u);
}

}  // namespace
}  // namespace engine::gpu
