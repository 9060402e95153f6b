/*
 * Writes the preferences to the path their own class supplies and turns the outcome into a bool,
 * logging the error text here so callers need not read it.
 */
#include "form_controllers/login_prefs_save.hpp"

#include "engine/log/log.hpp"

namespace yeln_client::login_prefs_save {

bool save_login_preferences(const yeln_dfm_client::controller::login::DfmLoginPreferences& prefs) {
    using yeln_dfm_client::controller::login::DfmLoginPreferences;
    const auto saved = prefs.save_to(DfmLoginPreferences::file_path());
    if (!saved) {
        engine::log::warn(LOG_TARGET, "Could not save the login preferences: {}", saved.error());
        return false;
    }
    return true;
}

}  // namespace yeln_client::login_prefs_save
