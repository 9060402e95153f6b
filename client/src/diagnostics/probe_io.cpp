#include "diagnostics/probe_io.hpp"

#include <cstdio>

#include "engine/core/text.hpp"

namespace yeln_client::probe_io {

bool switch_in(const std::optional<std::string>& value, bool trim, std::initializer_list<std::string_view> words) {
    if (!value) return false;
    const std::string_view v = trim ? engine::text::trim(*value) : std::string_view(*value);
    for (const auto word : words)
        if (v == word) return true;
    return false;
}

void write_line(std::string_view line) {
    std::string out;
    out.reserve(line.size() + 1);
    out.append(line);
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace yeln_client::probe_io
