// System names where no symbol lookup is wired up: the address.

#include "engine/app/system.hpp"

#include <fmt/format.h>

namespace engine::detail {

std::string function_name(const void* address) {
    return fmt::format("system@{}", address);
}

}  // namespace engine::detail
