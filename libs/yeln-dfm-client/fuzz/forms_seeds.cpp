/*
 * Builds the starting inputs for a fuzz run over form data: each seed is one selector byte
 * followed by the text to parse, JSON after 0 and form definitions after 1 or 3.
 */
#include <cstdint>
#include <string_view>
#include <vector>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    const auto seed = [](std::uint8_t reader, std::string_view body) {
        // Braces make a one-element vector holding the selector; parentheses would take it as a
        // length, so selector 0 would leave no leading byte.
        std::vector<std::uint8_t> out{reader};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    // The bodies lean on edge cases: a repeated "version" key, widths too large for 64 bits, a
    // progress bar whose Min and Max are both 5 while Value is 9, and Font.Color set twice in
    // different case. In the last seed two panels share ComponentId 200 and differ only by Tag, 0
    // against 5.
    return {
        seed(
            0,
            R"({"version": 1, "forms": {"FORMNEWHOTKEY.DFM": {"x": 0.5, "y": 1.0}}, "compact_hotbar_rows": 3})"),
        seed(0, R"([1, {"A": [0.25, 0]}, null])"),
        seed(0, R"({"version": 1, "version": 2})"),
        seed(1,
             "object FormFuzz: TFORM\n  Width = 99999999999999999999\n  Left = -3.5\n"
             "  BkImage9(\"gcform.dds\", 1)\n"
             "  object B: GUIBUTTON\n    Caption = \"\"\n    CaptionByResID(UI, 1)\n    TextColor = (300, "
             "-1, 2, 3)\n"
             "    ComponentId = -5\n    Enabled = False\n  end\n"
             "  object P: GUIPROGRESSBAR\n    Min = 5\n    Max = 5\n    Value = 9\n  end\n"
             "  object T: GUITRACKBAR\n    Max = -1\n  end\nend\n"),
        seed(1, "object F: T\n  object E: GUIEDITNUM\n    MaxLength = 1e3\n  end\nend\n"),
        seed(1,
             "object F: T\n  Width = 4000000000\n  Height = 3\n  BkImage9(\"GCFORM.DDS\", 2, 2, 1000000000, 4, -1, 3, 1, 1)\n"
             "  object H: GUIPANEL\n    Width = 5\n    BkImageHorz(\"interface/gcform.dds\", 0, 0, 9, 9, 2, 40)\n"
             "  end\n  object B: GUIBUTTON\n    BkImage(\"GCFORM.DDS\", 11, 11, 99999999999999999999999999999, 0)\n  end\nend\n"),
        seed(1,
             "object F: TFORM\n  Font.Color = 99999999999999999999999\n  font.color=-7\n  Font.Color\n  =\n"
             "  object L: GUILABEL\n    Caption = \"A\"\n    Font.Color = (1, 2)\n    ComponentID = 2113\n"
             "    Tag = 1\n  end\nend\n"),
        seed(3,
             "object FormOptionPlus: TFORM\n  object W: GUIPANEL\n    ComponentId = 200\n    Tag = 0\n  end\n"
             "  object P: GUIPANEL\n    ComponentId = 200\n    Tag = 5\n  end\n"
             "  object T: GUITRACKBAR\n    Min = 10\n    Max = 20\n    Position = 15\n    Enabled = False\n"
             "  end\nend\n"),
    };
}
