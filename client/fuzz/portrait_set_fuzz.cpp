// The portrait set table over arbitrary bytes, then every lookup on what it gave.
#include <cstddef>
#include <cstdint>
#include <span>

#include "characters/portrait_capture.hpp"
#include "characters/portrait_set_config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace yeln_client;
    const std::span<const std::uint8_t> bytes(data, size);
    portrait_set_config::PortraitSetConfig config;
    // Each row is looked up right after it is inserted, so the search sees a config that is still
    // growing, and repeated keys are met in file order. The fixed lookups after the loop also run
    // when no row parsed, against an empty config.
    for (const auto& row : portrait_set_config::parse_portrait_set(bytes)) {
        config.insert(row.key, row.profile);
        (void)portrait_capture::resolve_profile_key(config, row.key);
        (void)portrait_capture::is_original_portrait_profile_stem(row.key);
    }
    (void)config.player_profile();
    (void)portrait_capture::resolve_profile_key(config, "ph2");
    (void)portrait_capture::target_portrait_profile(config, "mob:1", {});
    return 0;
}
