#pragma once
// The log target of the client's main module. Its followers and diagnostic
// lines live with the subsystems they serve but keep logging as the main
// module, so a filter on "yeln_client" still finds them.

#include <string_view>

namespace yeln_client {

inline constexpr std::string_view LOG_TARGET = "yeln_client";

}  // namespace yeln_client
