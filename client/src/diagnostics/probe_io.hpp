#pragma once
// What the developer probes share: whole-line output to standard error (their
// switches are read by the client's one environment-switch reader).

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace yeln_client::probe_io {

// One whole line (a line break is added), written in one call so lines of
// different probes do not interleave.
void write_line(std::string_view line);

}  // namespace yeln_client::probe_io
