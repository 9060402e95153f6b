/*
 * Builds one or more starting inputs for each of the eight selector values the skill text harness
 * switches on, with the selector as the first byte and the body after it.
 */
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace std::string_view_literals;
    const auto seed = [](char reader, std::string_view body) {
        std::vector<std::uint8_t> out{static_cast<std::uint8_t>(reader)};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    std::vector<std::vector<std::uint8_t>> seeds;
    // A layout with its header and two records.
    std::vector<std::uint8_t> layout{0};
    // Selector 0 takes binary data: two header words, then two records of three words, making 33
    // bytes with the selector.
    for (std::uint32_t v : {1u, 2u, 10305u, 40u, 60u, 10306u, 80u, 60u}) {
        // Words are written lowest byte first, so 10305 (0x2841) becomes 41 28 00 00.
        for (int i = 0; i < 4; ++i) layout.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    seeds.push_back(layout);
    seeds.push_back(
        seed(1, "class 1\n{\nskill 101\n{\nLevelMax = 10 // max\nLimit1=3\nCastActTime=0.5\n}\n}\n"));
    seeds.push_back(
        seed(2,
             "function QuerySkillStudy(id){switch(id){case 101: if(PlayerLV>=5 && "
             "QuerySkillLevel(100)>=2 && PlayerPrePoint>=1) return 1; break; default: return 0;}}"));
    seeds.push_back(seed(3, "1\tTome ``A``\t\"S10305\"\n2\t\t\"S10306\"\r\n"));
    // The function is named MP because the harness asks for that name.
    seeds.push_back(
        seed(4,
             "function MP(id){switch(id){case 7: local iTmp = SLV*3; if (iTmp > 100) { iTmp = 100; }"
             " return iTmp; /* c */ case 8: return 5; // x\n}}"));
    seeds.push_back(
        seed(5, "x\tfunction GetStatusProhibit(id){ SQStatusInfo(12, 0x0400); SQStatusInfo( 7 , 1F ); }"));
    // An lv of 3 makes the divisor zero.
    seeds.push_back(seed(6, "QuerySkillLevel(1102)*2 + max(GetMaxValue(1,2,3,4), PHoly()) / (lv - 3)"));
    seeds.push_back(seed(7, "Deals %d damage and %s more %% over %d seconds to every enemy nearby"));
    // The sv suffix keeps the embedded zero bytes; a plain literal would end after "c". The
    // literal is split because "\xFE" would absorb the "c" as a hex digit, and "\0" the "1" as an
    // octal one.
    seeds.push_back(seed(1,
                         "\xFF\xFE"
                         "c\0l\0a\0s\0s\0 \0"
                         "1\0"sv));
    return seeds;
}
