#pragma once
// The login preferences kept between runs (login-prefs.json in the per-user
// folder): remember the account, the last account e-mail, the interface
// language.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "yeln_dfm/language.hpp"

namespace yeln_dfm_client::controller::login {

// The language a file without one is read with.
std::string_view default_language_code();

struct DfmLoginPreferences {
    bool remember_account = false;
    std::optional<std::string> last_email;
    std::string language;  // empty reads as eng

    // <per-user folder>/yeln-native/login-prefs.json; none when the system
    // names no per-user folder.
    static std::optional<std::filesystem::path> file_path();
    // None when there is no file or it cannot be read or is not accepted. A
    // file that is not accepted is moved aside to login-prefs.json.bad, with
    // one warning, so the next save cannot lose what it held.
    static std::optional<DfmLoginPreferences> load();
    // Replaces the file atomically; failures leave the old file and are not
    // reported (the preferences are a convenience).
    void save() const;

    yeln_dfm::DfmLanguageCode language_code() const;
    // Stores the code's three-letter name; does not save.
    void set_language_code(yeln_dfm::DfmLanguageCode code);

    // The same on a given path (none: no place for the file).
    static std::optional<DfmLoginPreferences> load_from(const std::optional<std::filesystem::path>& path);
    std::expected<void, std::string> save_to(const std::optional<std::filesystem::path>& path) const;

    bool operator==(const DfmLoginPreferences&) const = default;
};

// An object with the three keys (unknown keys ignored, a known key twice
// rejected) or the older positional array; the error is the reader's text.
std::expected<DfmLoginPreferences, std::string> parse_login_preferences(std::string_view bytes);
// Pretty-printed, two-space indent, no final line break; `last_email` only
// when present.
std::string serialize_login_preferences(const DfmLoginPreferences& prefs);

}  // namespace yeln_dfm_client::controller::login
