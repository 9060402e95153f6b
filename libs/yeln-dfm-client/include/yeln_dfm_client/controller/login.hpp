#pragma once
// The login preferences kept between runs (login-prefs.json in the per-user
// folder): remember the account, the last account e-mail, the interface
// language. And the login form's controller: what the player typed, the quit
// and screen buttons.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "yeln_dfm/language.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_dfm_client::controller::login {

// The language a file without one is read with.
std::string_view default_language_code();

// The most login-prefs.json may hold; a larger file is not read.
inline constexpr std::uint64_t LOGIN_PREFERENCES_MAX_BYTES = 1 << 20;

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

// A secret typed by the player. It has no text conversion, so it cannot be
// formatted into a log line or a crash report by mistake, and its bytes are
// overwritten whenever it is replaced or dropped.
class SecretText {
  public:
    SecretText() = default;
    explicit SecretText(std::string_view text) : text_(text) {}
    SecretText(const SecretText& other) : text_(other.text_) {}
    SecretText& operator=(const SecretText& other);
    ~SecretText() { wipe(); }

    // The bytes, for the one place that sends them.
    std::string_view reveal() const { return text_; }
    void assign(std::string_view text);
    // Overwrites and empties.
    void wipe();
    bool empty() const { return text_.empty(); }
    bool operator==(const SecretText& other) const = default;

  private:
    std::string text_;
};

// Overwrites a text's bytes before emptying it, so the freed buffer keeps no
// copy of a secret.
void wipe_text(std::string& text);

// The login form's boxes and check box as the session flow reads them.
struct DfmLoginState {
    std::string email;  // the account box, trimmed
    SecretText password;  // the password box, as typed
    bool remember_account = false;
    bool operator==(const DfmLoginState&) const = default;
};

// Written by whoever sent the login request: the password is not kept any
// longer than that, neither in the state nor in the form's password box.
struct DfmLoginRequestSent {};

inline constexpr std::string_view LOGIN_FORM = "FORMLOGIN";
inline constexpr std::uint32_t REMEMBER_ACCOUNT_COMPONENT = 1001;

// What a click on a control of the login form does.
enum class LoginAction : std::uint8_t { None, Quit, CreateCharacter, Relogin };
LoginAction login_action_for(std::string_view control_name);

void tick_login_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                           engine::Query<const widget::DfmButton&> buttons,
                           engine::ResMut<screen_state::DfmCurrentScreen> screen,
                           engine::ResMut<DfmLoginState> login, engine::MessageWriter<engine::AppExit> exit);

using LoginEditQuery = engine::Query<engine::Mut<widget::DfmEdit>, const widget::DfmControl&,
                                     const widget::DfmControlOwner&>;

// Registers the controller's resources, its message and its systems;
// DfmClientPlugin adds it.
struct DfmLoginPlugin {
    // Clear to start from empty preferences (headless tests).
    bool read_user_files = true;
    void build(engine::App& app);
};

void tick_login_edit_state(
    engine::Query<const widget::DfmEdit&, const widget::DfmControl&, const widget::DfmControlOwner&,
                  engine::Changed<widget::DfmEdit>>
        changed,
    engine::Query<const form::lifecycle::DfmFormRoot&> roots, engine::ResMut<DfmLoginState> login,
    engine::MessageReader<DfmLoginRequestSent> sent, LoginEditQuery boxes);

}  // namespace yeln_dfm_client::controller::login
