/*
 * Writes sections of numbered texts as an XML message file, with section names, comment and texts
 * inserted unescaped.
 */
#include "yeln_fixture/language.hpp"

#include <cstdio>

namespace yeln_fixture {

std::string language_xml(const std::vector<LanguageSection>& sections, const std::string& comment) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<message>\n";
    if (!comment.empty()) out += "  <!-- " + comment + " -->\n";
    for (const LanguageSection& section : sections) {
        out += "  <" + section.name + ">\n";
        for (const auto& [index, text] : section.texts) {
            char tag[16];
            // Pads to four digits, so 7 becomes index0007. Larger numbers widen, and ten digits
            // still fit the buffer with its terminator.
            std::snprintf(tag, sizeof tag, "index%04u", static_cast<unsigned>(index));
            out += std::string("    <") + tag + "><![CDATA[" + text + "]]></" + tag + ">\n";
        }
        out += "  </" + section.name + ">\n";
    }
    return out + "</message>\n";
}

}  // namespace yeln_fixture
