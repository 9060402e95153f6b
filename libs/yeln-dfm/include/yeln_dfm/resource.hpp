#pragma once
// The language resource bundle: localized texts by section and index, read
// from the language XML files with fallback languages merged in.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "yeln_dfm/archive.hpp"
#include "yeln_dfm/language.hpp"

namespace yeln_dfm {
inline namespace resource {

// Upper-cased section name -> index -> text.
using DfmSection = std::unordered_map<std::uint32_t, std::string>;
using DfmSectionMap = std::unordered_map<std::string, DfmSection>;

class DfmResourceBundle {
public:
    // Never fails; languages without any file or embedded text add nothing.
    static DfmResourceBundle load(const DfmFileSource& source, DfmLanguageCode language);

    // No fallback here: a miss means the caller shows its own text.
    std::optional<std::string_view> resolve(std::string_view section, std::uint32_t index) const;

    // Adds the texts the bundle does not have yet; what is already there stays.
    void merge(const DfmSectionMap& parsed);

    DfmSectionMap sections;
};

// Three attempts: UTF-8, then byte-order mark or UTF-16LE, then byte-order mark
// or Big5; the first two count only if the text looks like a language file.
std::string decode_language_file(std::span<const std::uint8_t> bytes);

// Sections (upper-cased) of the text between <message> and </message>.
std::optional<DfmSectionMap> parse_language_xml(std::string_view text);

struct XmlElement {
    std::string_view tag;
    std::string_view content;
    std::size_t end = 0;  // position after the element
};
// The next element at or after `start`, matched by a plain search for its
// closing tag (no nesting, attributes are part of the tag).
std::optional<XmlElement> extract_xml_section(std::string_view text, std::size_t start);

namespace detail {
// The same walk without the search caches, slow on hostile input; kept to
// cross-check the fast one.
std::optional<DfmSectionMap> parse_language_xml_plain(std::string_view text);
}  // namespace detail

// &lt; &gt; &amp; &quot; &apos; and decimal &#N; references.
std::string decode_character_references(std::string_view text);

}  // namespace resource
}  // namespace yeln_dfm
