// Item-use definitions come from content documents: read, validate and plan whatever they hold.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/json/record.hpp"
#include "yeln_domain/items.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto definition = engine::json::from_text<yeln_domain::items::ItemUseDefinition>(text);
    if (definition) {
        (void)definition->validate();
        (void)definition->plan();
        (void)engine::json::to_text(*definition);
    }
    return 0;
}
