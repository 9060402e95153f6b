#pragma once
// Which form a button of a legacy form opens or closes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace yeln_dfm {
inline namespace button_targets {

// Upper-case control name -> form file name (with ".DFM").
const std::unordered_map<std::string, std::string>& button_form_targets();

// Target (a bare form name) of a button whose meaning depends on its form.
std::optional<std::string_view> form_scoped_target(std::string_view form_name, std::string_view control_name);

// The menu-button rule for ComponentId 21: not applicable, no target, or a form.
struct Component21Target {
    enum class Kind { NotApplicable, NoTarget, Form };
    Kind kind = Kind::NotApplicable;
    std::string_view form;  // set for Kind::Form
    bool operator==(const Component21Target&) const = default;
};
Component21Target component_21_target(std::string_view form_name, std::uint32_t tag);

// The form to toggle: a file name with ".DFM" from the button table, or a bare
// form name from the other rules; nothing when no rule names one.
std::optional<std::string> resolve_button_target(std::string_view form_name, std::string_view control_name,
                                                 std::optional<std::uint32_t> component_id,
                                                 std::optional<std::uint32_t> tag);

}  // namespace button_targets
}  // namespace yeln_dfm
