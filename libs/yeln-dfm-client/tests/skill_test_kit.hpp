/*
 * Builds inputs for the skill data tests in memory: raw bytes, encoded text, file catalogs and
 * resource bundles. The byte helpers return plain vectors that can be joined and handed to the
 * catalog, which answers lookups through the file source interface and can pretend that a listed
 * file fails to read.
 */
#pragma once
// Small builders for the skill data tests.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_dfm/archive.hpp"
#include "yeln_dfm/resource.hpp"

namespace yeln_dfm_client::test {

inline std::vector<std::uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

inline std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// UTF-16 of an ASCII text, little- or big-endian, without a byte-order mark.
inline std::vector<std::uint8_t> utf16(std::string_view ascii, bool big_endian) {
    std::vector<std::uint8_t> out;
    for (const char c : ascii) {
        // The high byte is a constant 0, which is correct for ASCII input alone.
        out.push_back(big_endian ? 0 : static_cast<std::uint8_t>(c));
        out.push_back(big_endian ? static_cast<std::uint8_t>(c) : 0);
    }
    return out;
}

inline std::vector<std::uint8_t> u32_le(std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> out;
    for (const std::uint32_t v : values) {
        // Low byte first: 0x01020304 becomes 04 03 02 01 on any host.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return out;
}

// An in-memory catalog in which some listed files cannot be read.
class TestCatalog final : public yeln_dfm::DfmFileSource {
  public:
    yeln_dfm::InMemoryDfmFileSource files;
    // The transparent comparison allows a lookup by string_view without building a string.
    std::set<std::string, std::less<>> unreadable;

    void add(std::string_view path, std::vector<std::uint8_t> content) {
        files.add(path, std::move(content));
    }
    void add(std::string_view path, std::string_view text) { files.add(path, text); }
    // The file gets dummy content so that has_file_by_path still finds it while reading gives no
    // value.
    void add_unreadable(std::string_view path) {
        files.add(path, std::string_view("x"));
        unreadable.emplace(path);
    }
    std::optional<std::vector<std::uint8_t>> read_file_by_path(std::string_view p) const override {
        // This check comes before the real lookup and compares the path exactly, so a test must
        // read it with the spelling it registered.
        if (unreadable.contains(p)) return std::nullopt;
        return files.read_file_by_path(p);
    }
    bool has_file_by_path(std::string_view p) const override { return files.has_file_by_path(p); }
};

// A bundle with the given (section, index, text) entries.
struct BundleEntry {
    // The views are borrowed; bundle_of copies the texts into its own strings before it returns.
    std::string_view section;
    std::uint32_t index;
    std::string_view text;
};
inline yeln_dfm::DfmResourceBundle bundle_of(std::initializer_list<BundleEntry> entries) {
    yeln_dfm::DfmResourceBundle bundle;
    yeln_dfm::DfmSectionMap parsed;
    for (const auto& e : entries) {
        std::string key(e.section);
        // Section names are stored in upper case, so sk_name103 becomes SK_NAME103. Digits and
        // underscores pass unchanged.
        for (auto& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        // A repeated section and index keeps the last text.
        parsed[key][e.index] = std::string(e.text);
    }
    bundle.merge(parsed);
    return bundle;
}

}  // namespace yeln_dfm_client::test
