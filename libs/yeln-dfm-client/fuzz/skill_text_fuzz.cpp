// Every reader of skill and status text over the same bytes: the first byte
// chooses the reader so one corpus serves them all.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_dfm_client/skill_tooltip.hpp"
#include "yeln_dfm_client/status_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no selector byte to read, and size - 1 would wrap round to a huge span
    // length.
    if (size == 0) return 0;
    namespace sd = yeln_dfm_client::skill_data;
    namespace st = yeln_dfm_client::skill_tooltip;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    // Decoding runs before the choice, so every non-empty input exercises it, even for case 0,
    // which parses the raw bytes instead.
    const std::string text = sd::decode_config_text(bytes);
    // The remainder lets any byte value pick a reader: 9 gives case 1 and 15 gives the default.
    // Changing the divisor or the case order changes what existing corpus entries test.
    switch (data[0] % 8) {
        case 0:
            (void)sd::parse_skill_layout_entries(bytes);
            break;
        case 1:
            (void)sd::parse_skill_definitions(text);
            break;
        case 2:
            (void)sd::parse_skill_study_requirements(text);
            break;
        case 3:
            (void)sd::parse_skill_tome_names(text);
            break;
        case 4:
            (void)sd::parse_nut_function_return_expressions(text, "MP");
            break;
        case 5:
            (void)yeln_dfm_client::status_data::parse_status_prohibit_rules(text);
            break;
        case 6:
            (void)st::evaluate_skill_tip_formula_expression(text, 3.0f, {}, {{1102, 2}}, {});
            break;
        default: {
            // The two styles overlap and the second reaches to 400, past the end of a short text.
            const st::StyledText styled{text, {{0, 5, st::VALUE_COLOR}, {3, 400, 7}}};
            (void)st::wrap_styled_text(styled);
            (void)st::wrap_line(text);
            (void)st::format_styled_template(text, {std::string("1"), std::nullopt});
            break;
        }
    }
    return 0;
}
