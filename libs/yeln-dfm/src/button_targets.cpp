/*
 * Answers which form a button opens. resolve_button_target upper-cases both names once and tries
 * three sources from narrow to broad: the tag-indexed menu columns for component 21, the pairs
 * tied to one form and control, and the general table keyed by control name alone. The first two
 * hold bare form names while the general table's values end in .DFM, so a caller can receive
 * either spelling. The public single-step lookups share the same helpers and do their own
 * upper-casing.
 */
#include "yeln_dfm/button_targets.hpp"

#include <array>
#include <utility>

#include "engine/unicode/unicode.hpp"

namespace yeln_dfm {
inline namespace button_targets {

namespace {

// Empty cells give no target.
constexpr std::array<std::string_view, 16> MAIN_MENU = {
    "FORMEQUIP",  "FORMBACKPACK",    "FORMSK2", "FORMPET", "FORMPLAYERBROWSE", "FORMQUEST", "FORMMSN", "FORMDOEMOTION",
    "FORMSTALL",  "FORMWORLDMAP",    "FORMSPCTRL", "FORMWATCHPLAYER", "FORMP2P", "", "", "FORMOPTIONPLUS"};
// A cell's position is its tag: tag 4 gives FORMESCMENU here but FORMPLAYERBROWSE in MAIN_MENU.
// Inserting a cell in the middle would shift the tags after it.
constexpr std::array<std::string_view, 7> SYS_HOTKEY_MENU = {
    "FORMEQUIP", "FORMBACKPACK", "FORMSK2", "FORMPET", "FORMESCMENU", "FORMQUEST", "FORMMSN"};
// Tag 10 lies outside the rule on this form (see component_21_target).
constexpr std::array<std::string_view, 13> MISC_HOTKEY_MENU = {
    "FORMDOEMOTION", "FORMSTALL", "FORMWORLDMAP", "FORMSPCTRL", "FORMWATCHPLAYER", "FORMP2P", "",
    "",              "FORMPLAYERBROWSE", "FORMBUYCRYSTAL", "", "", "FORMLOGINMSG"};

// The fields are compared exactly with upper-cased input, so new rows must be written in upper
// case.
struct ScopedPair {
    std::string_view form;
    std::string_view control;
    std::string_view target;
};
// One control can open different forms by place: BTNEMOTE gives FORMDOEMOTION on FORMMAIN but
// FORMEMOTE on FORMCHAT. Neither control named here is in the general table, so on other forms the
// name lookups find nothing for them.
constexpr std::array<ScopedPair, 6> SCOPED = {{
    {"FORMMAIN", "BTNEMOTE", "FORMDOEMOTION"},
    {"FORMMISCHOTKEY", "BTNEMOTE", "FORMDOEMOTION"},
    {"FORMCHATROOM", "BTNEMOTE", "FORMEMOTE"},
    {"FORMCHATROOM", "BTNFEELING", "FORMFEELING"},
    {"FORMCHAT", "BTNEMOTE", "FORMEMOTE"},
    {"FORMCHAT", "BTNFEELING", "FORMFEELING"},
}};

// A tag past the end gives the default value, an empty cell the explicit NoTarget. In MAIN_MENU,
// tag 13 is NoTarget and tag 16 is past the end.
template <std::size_t N>
Component21Target cell(const std::array<std::string_view, N>& column, std::uint32_t tag) {
    if (tag >= N) return {};
    const std::string_view form = column[tag];
    if (form.empty()) return {Component21Target::Kind::NoTarget, {}};
    return {Component21Target::Kind::Form, form};
}

Component21Target component_21_target_upper(std::string_view upper_form, std::uint32_t tag) {
    if (upper_form == "FORMMAIN") return cell(MAIN_MENU, tag);
    if (upper_form == "FORMSYSHOTKEY") return cell(SYS_HOTKEY_MENU, tag);
    // Tag 10 is caught before the lookup because its cell is empty and would give NoTarget, which
    // ends the search in resolve_button_target.
    if (upper_form == "FORMMISCHOTKEY") return tag == 10 ? Component21Target{} : cell(MISC_HOTKEY_MENU, tag);
    return {};
}

std::optional<std::string_view> form_scoped_target_upper(std::string_view upper_form, std::string_view upper_control) {
    for (const auto& pair : SCOPED) {
        if (pair.form == upper_form && pair.control == upper_control) return pair.target;
    }
    return std::nullopt;
}

}  // namespace

// Keys are in upper case, so a control name must be folded before it is looked up. The returned
// reference is to a static table that outlives the call.
const std::unordered_map<std::string, std::string>& button_form_targets() {
    // Built once; function-local statics are initialised exactly once even
    // when several threads call first.
    static const std::unordered_map<std::string, std::string> table = {
        {"BTNACHIEVEMENT", "FORMACHIEVEMENT.DFM"}, {"BTNACTIVITY", "FORMACTIVITY.DFM"},
        {"BTNAUTOREPLY", "FORMAUTOREPLY.DFM"},     {"BTNBACKPACK", "FORMBACKPACK.DFM"},
        {"BTNBROWSE", "FORMPLAYERBROWSE.DFM"},     {"BTNBUGREPORT", "FORMLOGINMSG.DFM"},
        {"BTNBUY", "FORMBUYCRYSTAL.DFM"},          {"BTNCHANNEL", "FORMCHECKCHATMENU.DFM"},
        {"BTNCHATROOM", "FORMCHATROOM.DFM"},       {"BTNDAILY", "FORMDAILYQUEST.DFM"},
        {"BTNFOLLOW", "FORMSPCTRL.DFM"},           {"BTNFORUM", "FORMFORUM.DFM"},
        {"BTNHELP", "FORMINTRODUCTION.DFM"},       {"BTNHEROLOG", "FORMHEROLOG.DFM"},
        {"BTNLOOK", "FORMWATCHPLAYER.DFM"},        {"BTNMAIL", "FORMMAIL.DFM"},
        {"BTNMAP", "FORMMAP.DFM"},                 {"BTNNEARBY", "FORMPLAYERBROWSE.DFM"},
        {"BTNOPTION", "FORMOPTIONPLUS.DFM"},       {"BTNPET", "FORMPET.DFM"},
        {"BTNPROP", "FORMEQUIP.DFM"},              {"BTNQUEST", "FORMQUEST.DFM"},
        {"BTNRANKING", "FORMLADDER.DFM"},          {"BTNRELATION", "FORMMSN.DFM"},
        {"BTNSKILL", "FORMSK2.DFM"},               {"BTNSTALL", "FORMSTALL.DFM"},
        {"BTNTRADE", "FORMP2P.DFM"},               {"BTNSYSTEM", "FORMESCMENU.DFM"},
        {"BTNWORLDMAP", "FORMWORLDMAP.DFM"},       {"LOGINMSGBUTTON", "FORMLOGINMSG.DFM"},
    };
    return table;
}

std::optional<std::string_view> form_scoped_target(std::string_view form_name, std::string_view control_name) {
    return form_scoped_target_upper(engine::unicode::to_upper(form_name), engine::unicode::to_upper(control_name));
}

Component21Target component_21_target(std::string_view form_name, std::uint32_t tag) {
    return component_21_target_upper(engine::unicode::to_upper(form_name), tag);
}

std::optional<std::string> resolve_button_target(std::string_view form_name, std::string_view control_name,
                                                 std::optional<std::uint32_t> component_id,
                                                 std::optional<std::uint32_t> tag) {
    const std::string form = engine::unicode::to_upper(form_name);
    const std::string control = engine::unicode::to_upper(control_name);
    // An empty optional never equals 21, so a missing id, like a missing tag, goes straight to the
    // name lookups.
    if (component_id == 21u && tag) {
        const auto menu = component_21_target_upper(form, *tag);
        if (menu.kind == Component21Target::Kind::Form) return std::string(menu.form);
        // NoTarget ends the search: BTNPET with component 21 and tag 13 on FORMMAIN opens nothing,
        // although the general table lists BTNPET. A kind other than Form or NoTarget falls
        // through to the lookups by name.
        if (menu.kind == Component21Target::Kind::NoTarget) return std::nullopt;
    }
    if (auto scoped = form_scoped_target_upper(form, control)) return std::string(*scoped);
    const auto& table = button_form_targets();
    if (auto it = table.find(control); it != table.end()) return it->second;
    return std::nullopt;
}

}  // namespace button_targets
}  // namespace yeln_dfm
