/*
 * Finds the Vulkan entry point at run time and tests with a throwaway instance whether Vulkan 1.2
 * can draw here. The probe gets every function through the entry point that the first lookup
 * remembers, and turns each failed step into a sentence for the caller. Driver libraries are
 * pinned while the instance still lives, since destroying it may unload them.
 */
#include "vulkan/probe.hpp"

#include "vulkan/loader.hpp"

#include <dlfcn.h>
#include <fmt/format.h>
#include <link.h>

#include <string_view>
#include <vector>

namespace engine::gpu::vulkan {

// The lookup runs once, on the first call, and its result is kept even when null, so a loader
// installed later is seen only after a restart. The library handle is never closed, because the
// returned pointer leads into it.
PFN_vkGetInstanceProcAddr loader_entry() {
    static PFN_vkGetInstanceProcAddr entry = [] {
        void* lib = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib) lib = dlopen("libvulkan.so", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return PFN_vkGetInstanceProcAddr{nullptr};
        return reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(lib, "vkGetInstanceProcAddr"));
    }();
    return entry;
}

void pin_vulkan_libraries() {
    // Walks the objects loaded at this moment, so it has to run between creating and destroying an
    // instance. The underscore in `libvulkan_` matches drivers such as `libvulkan_radeon.so` but
    // not the loader `libvulkan.so.1`.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
            for (std::string_view part : {"libvulkan_", "libVkLayer"})
                if (path.find(part) != std::string_view::npos) {
                    (void)dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            // Zero lets the walk go on to the next object.
            return 0;
        },
        nullptr);
}

namespace {
template <class F>
F load(PFN_vkGetInstanceProcAddr gipa, VkInstance instance, const char* name) {
    // A null instance gives only the global functions, such as vkCreateInstance; the others need a
    // live instance. The result can be null, so callers test it before use.
    return reinterpret_cast<F>(gipa(instance, name));
}
}  // namespace

std::optional<std::string> probe() {
    const PFN_vkGetInstanceProcAddr gipa = loader_entry();
    if (!gipa) return "the Vulkan loader (libvulkan.so.1) is not installed";

    auto enumerate_version = load<PFN_vkEnumerateInstanceVersion>(gipa, nullptr, "vkEnumerateInstanceVersion");
    std::uint32_t api = VK_API_VERSION_1_0;
    // A 1.0 loader lacks this function, so a null pointer or a failed call counts as 1.0.
    if (enumerate_version && enumerate_version(&api) != VK_SUCCESS) api = VK_API_VERSION_1_0;
    // Versions are packed with the major and minor numbers above the patch, so a plain comparison
    // works: 1.1 with any patch is below 1.2.0.
    if (api < VK_API_VERSION_1_2)
        return fmt::format("the Vulkan loader offers {}.{}, 1.2 is required", VK_API_VERSION_MAJOR(api),
                           VK_API_VERSION_MINOR(api));

    auto create_instance = load<PFN_vkCreateInstance>(gipa, nullptr, "vkCreateInstance");
    if (!create_instance) return "the Vulkan loader has no vkCreateInstance";
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "yeln";
    app.apiVersion = VK_API_VERSION_1_2;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (const VkResult r = create_instance(&info, nullptr, &instance); r != VK_SUCCESS)
        return r == VK_ERROR_INCOMPATIBLE_DRIVER ? std::string("no Vulkan driver is installed")
                                                 : fmt::format("vkCreateInstance failed ({})", static_cast<int>(r));

    pin_vulkan_libraries();
    auto destroy_instance = load<PFN_vkDestroyInstance>(gipa, instance, "vkDestroyInstance");
    auto enumerate = load<PFN_vkEnumeratePhysicalDevices>(gipa, instance, "vkEnumeratePhysicalDevices");
    auto properties = load<PFN_vkGetPhysicalDeviceProperties>(gipa, instance, "vkGetPhysicalDeviceProperties");
    auto queues = load<PFN_vkGetPhysicalDeviceQueueFamilyProperties>(gipa, instance,
                                                                      "vkGetPhysicalDeviceQueueFamilyProperties");
    // Holds the answer if no device turns up; later it names the last device turned down, and it
    // is emptied once one fits.
    std::optional<std::string> reason = "no Vulkan device is available";
    if (destroy_instance && enumerate && properties && queues) {
        std::uint32_t count = 0;
        enumerate(instance, &count, nullptr);
        std::vector<VkPhysicalDevice> devices(count);
        // VK_INCOMPLETE is positive and passes here, as the devices that were written are still
        // usable; errors are negative.
        if (count > 0 && enumerate(instance, &count, devices.data()) >= VK_SUCCESS) {
            // The second call may return fewer devices than the first counted.
            devices.resize(count);
            for (VkPhysicalDevice pd : devices) {
                VkPhysicalDeviceProperties props{};
                properties(pd, &props);
                if (props.apiVersion < VK_API_VERSION_1_2) {
                    reason = fmt::format("the Vulkan device {} offers {}.{}, 1.2 is required", props.deviceName,
                                         VK_API_VERSION_MAJOR(props.apiVersion),
                                         VK_API_VERSION_MINOR(props.apiVersion));
                    continue;
                }
                std::uint32_t families = 0;
                queues(pd, &families, nullptr);
                std::vector<VkQueueFamilyProperties> fam(families);
                queues(pd, &families, fam.data());
                for (const auto& f : fam) {
                    if ((f.queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0) {
                        reason.reset();
                        break;
                    }
                }
                // An empty reason means the queue loop found a graphics family, so the remaining
                // devices need no look.
                if (!reason) break;
                reason = fmt::format("the Vulkan device {} has no graphics queue", props.deviceName);
            }
        }
    } else {
        reason = "the Vulkan loader lacks core entry points";
    }
    if (destroy_instance) destroy_instance(instance, nullptr);
    return reason;
}

}  // namespace engine::gpu::vulkan
