/*
 * Builds the starting inputs of a fuzz target as one list of byte vectors. Each entry goes through
 * seed(), which puts the selector byte in front of a small sample text, so that one target can
 * serve several readers.
 */
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "seed.hpp"

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    // seed(11, "M_BODY21001") gives 12 bytes: the byte 11, then the 11 characters. The text
    // arrives as a view made from a C string, so it ends at the first zero byte and the terminator
    // is not copied. Adjacent literals join into one text.
    return {
        seed(0, "class 1\r\n{\r\nskill 1102\r\n{\r\nTarget = Enemy;Ally\r\nRange = 5 // m\r\nProhibit = 3 x\r\n}\r\n}\r\n"
                "case 1102:\r\nreturn 10 * SLV;\r\n"),
        seed(1, "<sk_tip11><index03><![CDATA[%s waves, each wave\r\nhits]]></index03></sk_tip11>"),
        seed(2, "F\nfunction F(lv) { switch (lv) { case 1: return 10; // c\ncase 4: local v = lv * 30; "
                "if (v > 100) { v = 100; } return v; default: return 0; } } /* x */ \"//\""),
        seed(3, "switch (x) { case 7 : a; case 8: if (y) { case 9: b; } default: c; }"),
        seed(4, "# portals\n100,1.5,2,200,3,4,90,,,10,20,5,30\n"),
        seed(5, "# xp\n1, 100, 100\n2,+200,300\n"),
        seed(6, "# terms\nFoo\n\xC3\x84rger\n"),
        seed(7, "C:\\game\\MAP\\+100.Sce"),
        seed(8, R"({"schema_version":1,"content_version":"v","templates":[{"template_id":"a","display_name":"A",)"
                R"("description":"","icon_path":"I","item_kind":"k","max_stack":1,"primary_alias":"a","aliases":["a"],)"
                R"("use_definition":[1,[{"x":[1,-2,3.5,null,true]}],"e","verified"]}]})"),
        seed(9, R"({"schemaVersion":1,"records":[{"sourceStem":"Fn001409","displayName":"B","description":"x<br>y"},)"
                R"(["Fn+02409","C"]],"audit":{}})"),
        seed(10, R"({"schema_version":1,"manifest_version":"m","slices":[["s","d","foundation",["e"],"verified",)"
                 R"("o","p","r","a",["t"]]]})"),
        seed(11, "M_BODY21001"),
        seed(23, " Iron Helm "),
    };
}
