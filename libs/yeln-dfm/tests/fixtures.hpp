#pragma once
// Small builders for the form-data tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_dfm/archive.hpp"

namespace yeln_dfm::test {

inline std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// UTF-16LE of an ASCII-or-Latin-1 text, without a byte-order mark.
inline std::vector<std::uint8_t> utf16le(std::u16string_view s) {
    std::vector<std::uint8_t> out;
    for (char16_t c : s) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

// An in-memory source that remembers which paths were asked for.
class RecordingSource final : public DfmFileSource {
public:
    InMemoryDfmFileSource files;
    mutable std::vector<std::string> asked;

    std::optional<std::vector<std::uint8_t>> read_file_by_path(std::string_view p) const override {
        asked.emplace_back(p);
        return files.read_file_by_path(p);
    }
    bool has_file_by_path(std::string_view p) const override {
        asked.emplace_back(p);
        return files.has_file_by_path(p);
    }
};

}  // namespace yeln_dfm::test
