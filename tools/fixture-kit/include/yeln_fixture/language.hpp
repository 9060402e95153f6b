#pragma once
// Language files (CONFIG\LANGUAGE_<code>.XML): sections of numbered texts
// inside one <message> element, each text as <indexNNNN><![CDATA[...]]>.
//
//   auto xml = language_xml({{"uigeneral", {{200, "Male"}, {201, "Female"}}}});

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace yeln_fixture {

struct LanguageSection {
    std::string name;
    std::map<std::uint32_t, std::string> texts;  // index -> text (UTF-8)
};

// `comment`, when given, goes first inside <message> (a texts file marks itself a stand-in so).
std::string language_xml(const std::vector<LanguageSection>& sections, const std::string& comment = {});

}  // namespace yeln_fixture
