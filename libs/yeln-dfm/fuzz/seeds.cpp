// Small form files, skin set texts and language files in the encodings the
// readers accept.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {
std::vector<std::uint8_t> b(std::string_view s) { return {s.begin(), s.end()}; }

// Takes ASCII only: each char becomes a low byte and a zero high byte, so "T" gives 54 00 after
// the mark FF FE. A multi-byte character would be widened byte by byte into wrong ones.
std::vector<std::uint8_t> utf16le_with_mark(std::string_view ascii) {
    std::vector<std::uint8_t> out = {0xFF, 0xFE};
    for (char c : ascii) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    return out;
}
}  // namespace

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    // The caption has // and escaped quotes inside its string and a real comment after it, so a
    // reader has to track quotes before it drops comments.
    const std::string form =
        "object FormMain: TForm\r\n"
        "  Width = 400; Height = 300\r\n"
        "  Left = 10\r\n"
        "  AnchorKind = [akCenter, akRight]\r\n"
        "  Caption = \"Main \\\"form\\\" // not a comment\" // a comment\r\n"
        "  /* block\r\n comment */ Visible = True\r\n"
        "  Items = (1, \"two\", (3, 4), true,, )\r\n"
        "  Data {0A0B\r\n  0C0D}\r\n"
        "  Font.Name = \"Tahoma\"\r\n"
        "  object BtnExit: GUIBUTTON\r\n"
        "    ComponentId = 7777\r\n"
        "    Add(a=1, (b, c))\r\n"
        "    SetFocus()\r\n"
        "  end\r\n"
        "end\r\n";
    // A lists nine rectangles, the count the fuzz target demands of every parsed entry. C and D
    // name each other, so following names without a limit would never end, and the lone quote
    // inside the last comment must not open a string.
    const std::string skin =
        "// skin set\n"
        "local url = \"http://x\";\n"
        "local A = [ SQRECT(0,0,4,4), SQRECT(4,0,8,4), SQRECT(12,0,4,4), SQRECT(0,4,4,8), SQRECT(4,4,8,8),\n"
        "  SQRECT(12,4,4,8), SQRECT(0,12,4,4), SQRECT(4,12,8,4), SQRECT(12,12,4,4) ];\n"
        "local B = A; local C = D; local D = C;\n"
        "/* \" */ local ImageRectTable = { btnclose = B, loop = C, { inner = A } };\n";
    // Index tags come as index0001, INDEX2 and a bare 3, and the last section has an index tag
    // without a number.
    const std::string language =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<message>\n<system><index0001><![CDATA[ &lt;b&gt; ]]></index0001>"
        "<INDEX2>two &#10; &nbsp;</INDEX2><3>three</3></system>\n<!-- c --><empty><index>x</index></empty>\n"
        "</message>\n";
    std::vector<std::vector<std::uint8_t>> seeds = {b(form), b(skin), b(language)};
    seeds.push_back(utf16le_with_mark("object F: T\nCaption = \"x\"\nend\n"));
    seeds.push_back(utf16le_with_mark("<message><s><index1>one</index1></s></message>"));
    // Big5 text (invalid UTF-8): a form caption and a language entry.
    std::vector<std::uint8_t> big5 = b("object F: T\nCaption = \"");
    // 0xA4 cannot start a UTF-8 sequence, so decoding falls through to Big5.
    big5.insert(big5.end(), {0xA4, 0xA4, 0xA4, 0xE5});
    // The second escape ends at "<" because that is no hex digit; a digit or a letter from a to f
    // there would be read as part of it.
    const auto rest = b("\"\nend\n<message><s><index1>\xA4\xA4</index1></s></message>");
    big5.insert(big5.end(), rest.begin(), rest.end());
    seeds.push_back(big5);
    // Three objects are closed by four end lines, and the nested parentheses stand on a line
    // without a property name.
    seeds.push_back(b("object A: T\n object B: T\n  object C: T\n((((((1))))))\nend\nend\nend\nend\n"));
    return seeds;
}
