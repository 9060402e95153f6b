/*
 * Recognises a close button by either of two component ids or, failing that, by comparing the
 * whole upper-cased control name with a short list, so btnExit matches but btnExit2 does not.
 */
#include "yeln_dfm/close_controls.hpp"

#include <algorithm>
#include <array>

#include "engine/unicode/unicode.hpp"

namespace yeln_dfm {
inline namespace close_controls {

bool is_close_control(std::optional<std::uint32_t> component_id, std::string_view control_name) {
    if (component_id && (*component_id == 7777 || *component_id == 9999)) return true;
    static constexpr std::array<std::string_view, 7> names = {
        "UIEXIT", "BTNEXIT", "EXITBTN", "EXITBUTTON", "BUTTONCLOSE", "CLOSEBUTTON", "BTNFORMCLOSE"};
    const std::string upper = engine::unicode::to_upper(control_name);
    return std::find(names.begin(), names.end(), upper) != names.end();
}

}  // namespace close_controls
}  // namespace yeln_dfm
