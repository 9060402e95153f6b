// The universal localization table is JSON text: any bytes must be refused
// or applied without fault, and a refused table changes nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "yeln_dfm/universal_localization.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    yeln_dfm::DfmResourceBundle bundle;
    bundle.merge({{"uigeneral", {{1, "kept"}}}});
    const auto before = bundle.sections;
    if (!yeln_dfm::apply_universal_localization_text(bundle, text) && bundle.sections != before) __builtin_trap();
    return 0;
}
