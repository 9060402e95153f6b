/*
 * Switches anisotropic filtering off, both the feature flag and its limit, when the renderer is
 * llvmpipe and the Mesa version in the version string is below 25.1 or cannot be read.
 */
#include "engine/gpu/driver_quirks.hpp"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace engine::gpu {

namespace {

// "4.5 (Core Profile) Mesa 22.3.6" or "Vulkan 1.3.230 (Mesa 22.3.6 (LLVM 15.0.6))": 22, 3.
std::optional<std::pair<int, int>> mesa_version(std::string_view text) {
    const auto at = text.find("Mesa ");
    if (at == std::string_view::npos) return std::nullopt;
    const char* p = text.data() + at + 5;
    const char* end = text.data() + text.size();
    int major = 0, minor = 0;
    auto r = std::from_chars(p, end, major);
    if (r.ec != std::errc{} || r.ptr == end || *r.ptr != '.') return std::nullopt;
    r = std::from_chars(r.ptr + 1, end, minor);
    if (r.ec != std::errc{}) return std::nullopt;
    return std::pair{major, minor};
}

}  // namespace

bool anisotropic_filtering_stalls(const AdapterInfo& info) {
    if (info.renderer.find("llvmpipe") == std::string::npos) return false;
    const auto version = mesa_version(info.version);
    // Pairs compare major first, so {22, 3} and {25, 0} count as stalling and {25, 1} does not.
    return !version || *version < std::pair{25, 1};
}

bool apply_driver_quirks(const AdapterInfo& info, DeviceFeatures& features, DeviceLimits& limits) {
    // True is returned only when something was changed, which lets the caller log it.
    if (!features.sampler_anisotropy || !anisotropic_filtering_stalls(info)) return false;
    features.sampler_anisotropy = false;
    limits.max_sampler_anisotropy = 1.0f;
    return true;
}

}  // namespace engine::gpu
