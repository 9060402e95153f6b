// Which adapters lose anisotropic filtering, from the strings they report.

#include "engine/gpu/driver_quirks.hpp"

#include <gtest/gtest.h>

namespace engine::gpu {
namespace {

TEST(DriverQuirks, AnisotropyIsOffOnlyOnSoftwareRasterisersThatStallOnIt) {
    struct Case {
        Backend backend;
        const char* renderer;
        const char* version;
        bool stalls;
    };
    const Case cases[] = {
        {Backend::Gl, "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa 22.3.6", true},
        {Backend::Vulkan, "llvmpipe (LLVM 15.0.6, 256 bits)", "Vulkan 1.3.230 (Mesa 22.3.6 (LLVM 15.0.6))", true},
        {Backend::Gl, "llvmpipe (LLVM 17.0.6, 256 bits)", "4.5 (Core Profile) Mesa 24.2.8", true},
        {Backend::Gl, "llvmpipe (LLVM 19.1.7, 256 bits)", "4.5 (Core Profile) Mesa 25.1.9", false},
        {Backend::Vulkan, "llvmpipe (LLVM 20.1.0, 256 bits)", "Vulkan 1.4.305 (Mesa 26.0.0 (LLVM 20.1.0))", false},
        // A version it cannot read counts as affected.
        {Backend::Gl, "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile)", true},
        {Backend::Gl, "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa x.y", true},
        {Backend::Gl, "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa 25", true},
        // Hardware drivers, Mesa's included, keep it.
        {Backend::Gl, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", "4.6 (Core Profile) Mesa 22.3.6", false},
        {Backend::Vulkan, "NVIDIA GeForce RTX 3060", "Vulkan 1.3.277 (550.54.14)", false},
        {Backend::Gl, "", "", false},
    };
    for (const Case& c : cases) {
        const AdapterInfo info{c.backend, "vendor", c.renderer, c.version, {}};
        EXPECT_EQ(anisotropic_filtering_stalls(info), c.stalls) << c.renderer << " / " << c.version;

        // Built afresh for each row because apply_driver_quirks changes both structs in place;
        // values left by a stalling row would spoil the next one.
        DeviceFeatures features;
        features.sampler_anisotropy = true;
        DeviceLimits limits;
        limits.max_sampler_anisotropy = 16.0f;
        EXPECT_EQ(apply_driver_quirks(info, features, limits), c.stalls) << c.version;
        EXPECT_EQ(features.sampler_anisotropy, !c.stalls) << c.version;
        // The limit drops to 1.0, which means no anisotropy, while an unaffected adapter keeps the
        // 16.0 set above.
        EXPECT_EQ(limits.max_sampler_anisotropy, c.stalls ? 1.0f : 16.0f) << c.version;
    }
    // Nothing to turn off on an adapter without it.
    DeviceFeatures none;
    // The strings here name an affected renderer, so false can only come from the feature being
    // off already: the result reports a change made, not a match.
    DeviceLimits limits;
    EXPECT_FALSE(apply_driver_quirks({Backend::Gl, "", "llvmpipe", "Mesa 22.3.6", {}}, none, limits));
}

}  // namespace
}  // namespace engine::gpu
