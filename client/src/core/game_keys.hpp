#pragma once
// Keys of the game data that several subsystems name: one spelling each, and
// the one reduction of form names that everyone compares through.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace yeln_client::game_keys {

// The login scene, loaded behind every pre-game screen.
inline constexpr std::string_view LOGIN_SCENE_PATH = "MAP\\100.SCE";

// Form files as the form registry keys them.
inline constexpr std::string_view LOGIN_FORM = "FORMLOGIN.DFM";
inline constexpr std::string_view SERVER_LIST_FORM = "FORMSERVERLIST.DFM";
inline constexpr std::string_view HERO_SELECT_FORM = "FORMHEROSELECT.DFM";
inline constexpr std::string_view MESSAGE_BOX_FORM = "FORMMESSAGEBOX.DFM";
inline constexpr std::string_view LOADING_FORM = "FORMLOADING.DFM";
inline constexpr std::string_view LEGION_MANAGEMENT_FORM = "FORMARMYMANAGE.DFM";

// The legion management window's name, on the messenger's button that opens it.
inline constexpr std::string_view LEGION_MANAGEMENT_NAME = "Legion Management";

// The forms of the pre-game screens: hidden on entering the world, kept on leaving it.
inline constexpr std::array<std::string_view, 3> PRE_GAME_FORMS = {LOGIN_FORM, SERVER_LIST_FORM,
                                                                   HERO_SELECT_FORM};

// A form name as the form registry keys and looks it up: ASCII letters
// upper-cased, anything else as given ("formlogin.dfm" → "FORMLOGIN.DFM"; a
// folder stays, so "INTERFACE\FORMLOGIN.DFM" names no registered form).
std::string form_key(std::string_view name);

// What file names, root names and activations of one form have in common: the
// part after the last backslash or slash, upper-cased, without every trailing
// ".DFM" ("interface\formlogin.dfm", "FORMLOGIN.DFM", "FormLogin" → "FORMLOGIN").
std::string form_stem(std::string_view name);

// Both names come to the same stem.
bool same_form(std::string_view a, std::string_view b);

// A window's name as the player sees it on the button that opens it, for the
// windows the client names (by form key); none for the others.
std::optional<std::string_view> window_name(std::string_view form_key);

}  // namespace yeln_client::game_keys
