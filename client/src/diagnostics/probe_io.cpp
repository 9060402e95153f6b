/*
 * Joins the line and its break in one string, so a single fwrite can carry both.
 */
#include "diagnostics/probe_io.hpp"

#include <cstdio>

#include "engine/core/text.hpp"

namespace yeln_client::probe_io {

void write_line(std::string_view line) {
    std::string out;
    out.reserve(line.size() + 1);
    out.append(line);
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace yeln_client::probe_io
