#pragma once
// Saving the login preferences from the screens: a save that fails is not
// silent, it leaves one warning per attempt.

#include "yeln_dfm_client/controller/login.hpp"

namespace yeln_client::login_prefs_save {

inline constexpr std::string_view LOG_TARGET = "yeln_client::login_prefs";

// Saves to the per-user file; false (and a warning) when it did not land.
bool save_login_preferences(const yeln_dfm_client::controller::login::DfmLoginPreferences& prefs);

}  // namespace yeln_client::login_prefs_save
