/*
 * Handles the login form's buttons, its two text boxes and the preferences kept between runs.
 * Activated controls either move to another screen, end the program or update the remember flag,
 * while edited boxes are copied into DfmLoginState for the code that sends the login. Once that
 * code reports a request as sent, the password is wiped from both the state and the box.
 * Preferences are read from a per-user JSON file when the plugin is built, and any failure there
 * falls back to defaults.
 */
#include "yeln_dfm_client/controller/login.hpp"

#include "engine/app/schedule.hpp"

#include <system_error>

#include "engine/core/atomic_file.hpp"
#include "engine/core/user_file.hpp"
#include "engine/core/text.hpp"
#include "engine/core/user_config_dir.hpp"
#include "engine/json/record.hpp"
#include "engine/json/writer.hpp"
#include "engine/log/log.hpp"

namespace yeln_dfm_client::controller::login {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_dfm_client::controller::login";

// The file's shape: a missing language reads as the default code, whereas the
// resource's own default is the empty text.
struct PrefsFile {
    bool remember_account = false;
    std::optional<std::string> last_email;
    std::string language{default_language_code()};
};

// The unnamed pointer is never read; its type alone selects this overload for PrefsFile.
const engine::json::RecordDesc& json_record_desc(const PrefsFile*) {
    using namespace engine::json;
    // Both tables are static because the function returns a reference to the description, which
    // must outlive the call.
    static constexpr FieldDesc fields[] = {
        required<&PrefsFile::remember_account>("remember_account"),
        optional_tail<&PrefsFile::last_email>("last_email"),
        defaulted<&PrefsFile::language>("language"),
    };
    static constexpr RecordDesc desc = record("DfmLoginPreferences", fields);
    return desc;
}

}  // namespace

std::string_view default_language_code() { return "eng"; }

// Checks the encoding before parsing, so bad bytes and bad JSON give different error texts.
// Reading {"remember_account":true} gives the language "eng", which comes from PrefsFile and not
// from the resource's own default.
std::expected<DfmLoginPreferences, std::string> parse_login_preferences(std::string_view bytes) {
    if (!engine::text::is_valid_utf8(bytes)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
    auto parsed = engine::json::from_text<PrefsFile>(bytes);
    if (!parsed) return std::unexpected(parsed.error().message());
    return DfmLoginPreferences{parsed->remember_account, std::move(parsed->last_email), std::move(parsed->language)};
}

// Builds the JSON by hand and then lays it out for reading. The first key is always written, so
// each later one can bring its own leading comma. Without an email its key is left out altogether:
// true and "eng" give {"remember_account":true,"language":"eng"} before layout. Key names must
// match those in json_record_desc, or the file will not read back.
std::string serialize_login_preferences(const DfmLoginPreferences& prefs) {
    std::string compact = "{\"remember_account\":";
    engine::json::append_bool(compact, prefs.remember_account);
    if (prefs.last_email) {
        compact += ",\"last_email\":";
        engine::json::append_string(compact, *prefs.last_email);
    }
    compact += ",\"language\":";
    engine::json::append_string(compact, prefs.language);
    compact += '}';
    return engine::json::pretty_from_compact(compact);
}

std::optional<std::filesystem::path> DfmLoginPreferences::file_path() {
    auto dir = engine::user_config_dir();
    if (!dir) return std::nullopt;
    return *dir / "yeln-native" / "login-prefs.json";
}

// Returns nothing when there is no path, no file, a read error or invalid content, and the caller
// then supplies defaults. A missing file is normal on a first run and is not logged. A file that
// cannot be read is logged and left in place, whereas one with invalid content is moved aside.
std::optional<DfmLoginPreferences> DfmLoginPreferences::load_from(const std::optional<std::filesystem::path>& path) {
    if (!path) return std::nullopt;
    // Only a plain file is ever read or moved aside.
    auto bytes = engine::read_user_file(*path, LOGIN_PREFERENCES_MAX_BYTES);
    if (!bytes) {
        if (bytes.error().kind != engine::UserFileErrorKind::NotFound) {
            engine::log::warn(LOG_TARGET, "[DFM] {} could not be read ({}); defaults are used", path->string(),
                              bytes.error().text);
        }
        return std::nullopt;
    }
    auto parsed = parse_login_preferences(*bytes);
    if (parsed) return std::move(*parsed);
    // Kept beside, so the defaults that replace it on the next save lose nothing.
    if (auto kept = engine::keep_as_bad(*path); !kept) {
        engine::log::warn(LOG_TARGET, "[DFM] {} is not valid ({}); defaults are used, and it could not be kept as {}.bad: {}",
                          path->string(), parsed.error(), path->filename().string(), kept.error());
    } else {
        engine::log::warn(LOG_TARGET, "[DFM] {} is not valid ({}); kept as {}, defaults are used", path->string(),
                          parsed.error(), kept->filename().string());
    }
    return std::nullopt;
}

std::optional<DfmLoginPreferences> DfmLoginPreferences::load() { return load_from(file_path()); }

std::expected<void, std::string> DfmLoginPreferences::save_to(const std::optional<std::filesystem::path>& path) const {
    // The path is empty when file_path found no per-user folder, which is reported as an error
    // here but silently gives no preferences when loading.
    if (!path) return std::unexpected(std::string("no per-user folder"));
    return engine::write_file_atomically(*path, serialize_login_preferences(*this));
}

// The result is dropped on purpose, so a failed save goes unnoticed here. Callers that must report
// it use save_to.
void DfmLoginPreferences::save() const { (void)save_to(file_path()); }

yeln_dfm::DfmLanguageCode DfmLoginPreferences::language_code() const {
    return yeln_dfm::DfmLanguageCode::normalize(language);
}

void DfmLoginPreferences::set_language_code(yeln_dfm::DfmLanguageCode code) { language = std::string(code.as_str()); }

}  // namespace yeln_dfm_client::controller::login

namespace yeln_dfm_client::controller::login {

// Overwrites the characters before emptying the string. The order matters: after clear() the size
// is 0 and the loop would touch nothing.
void wipe_text(std::string& text) {
    // Volatile stores are not dropped as dead writes before the free.
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

SecretText& SecretText::operator=(const SecretText& other) {
    // Assigning to itself must be skipped, because assign wipes the old text first and would then
    // copy from the buffer it has just zeroed.
    if (this != &other) assign(other.text_);
    return *this;
}

// Wipes first because a longer text may make the string allocate a new buffer and release the old
// one with its contents. The view passed in must not point into this object's own text.
void SecretText::assign(std::string_view text) {
    wipe();
    text_.assign(text);
}

void SecretText::wipe() { wipe_text(text_); }

// Names are compared in upper case, so "Button_Exit" also means Quit. A name that is not listed
// gives None, which the caller ignores.
LoginAction login_action_for(std::string_view control_name) {
    const std::string name = engine::text::ascii_upper(control_name);
    if (name == "BUTTONQUIT" || name == "BUTTON_EXIT" || name == "BUTTONCANCEL") return LoginAction::Quit;
    if (name == "BUTTON_CREATE") return LoginAction::CreateCharacter;
    if (name == "BUTTON_RELOGIN") return LoginAction::Relogin;
    // BUTTONLOGIN and BUTTON_PLAY are the session flow's.
    return LoginAction::None;
}

void tick_login_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                           engine::Query<const widget::DfmButton&> buttons,
                           engine::ResMut<screen_state::DfmCurrentScreen> screen,
                           engine::ResMut<DfmLoginState> login, engine::MessageWriter<engine::AppExit> exit) {
    using screen_state::DfmScreenState;
    for (const auto& activation : activations.read()) {
        if (!engine::text::ascii_iequals(activation.form_name, LOGIN_FORM)) continue;
        switch (login_action_for(activation.control_name)) {
            case LoginAction::Quit: exit.write(engine::AppExit::success()); break;
            case LoginAction::CreateCharacter: screen.set_if_neq(screen_state::DfmCurrentScreen{DfmScreenState::CharacterCreate}); break;
            case LoginAction::Relogin: screen.set_if_neq(screen_state::DfmCurrentScreen{DfmScreenState::Login}); break;
            case LoginAction::None: break;
        }
        // The click already moved the check box's down flag.
        if (activation.component_id == REMEMBER_ACCOUNT_COMPONENT) {
            if (const auto* button = buttons.get(activation.control).value_or(nullptr);
                button && login->remember_account != button->down) {
                login.write().remember_account = button->down;
            }
        }
    }
}

// Copies edited boxes into the login state, or wipes the password once a request has gone out. The
// changed query limits normal ticks to boxes that were edited, while the boxes query covers all of
// them, so the wipe also reaches one that was not edited this tick.
void tick_login_edit_state(
    engine::Query<const widget::DfmEdit&, const widget::DfmControl&, const widget::DfmControlOwner&,
                  engine::Changed<widget::DfmEdit>>
        changed,
    engine::Query<const form::lifecycle::DfmFormRoot&> roots, engine::ResMut<DfmLoginState> login,
    engine::MessageReader<DfmLoginRequestSent> sent, LoginEditQuery boxes) {
    // A control belongs to the login form if either its root's object name or its form name
    // matches, in any letter case. An owner whose root cannot be found does not match.
    auto on_login_form = [&](const widget::DfmControlOwner& owner) {
        const auto* root = roots.get(owner.form_root).value_or(nullptr);
        return root && (engine::text::ascii_iequals(root->object_name, LOGIN_FORM) ||
                        engine::text::ascii_iequals(root->form_name, "FORMLOGIN.DFM"));
    };
    auto is_password = [](const widget::DfmControl& control) {
        return engine::text::ascii_iequals(control.name, "EditPassword");
    };
    if (!sent.is_empty()) {
        // Several reports in one tick are handled as one, since a single wipe covers them all.
        sent.mark_all_read();
        if (!login->password.empty()) login.write().password.wipe();
        for (auto [edit, control, owner] : boxes) {
            if (is_password(control) && on_login_form(owner) && !edit->text.empty()) wipe_text(edit.write().text);
        }
        // Leaving here keeps an edit from the same tick from being copied back into the wiped
        // state. If the emptied box later shows up as changed, its text equals the empty password
        // and nothing is written.
        return;
    }
    for (auto [edit, control, owner] : changed) {
        if (!on_login_form(owner)) continue;
        if (is_password(control)) {
            // The password is compared and stored exactly as typed, spaces included, while the
            // email below is trimmed.
            if (login->password.reveal() != edit.text) login.write().password.assign(edit.text);
        } else if (engine::text::ascii_iequals(control.name, "EditID")) {
            const std::string_view email = engine::text::trim(edit.text);
            if (login->email != email) login.write().email = std::string(email);
        }
    }
}

void DfmLoginPlugin::build(engine::App& app) {
    // Read once here, before the first frame.
    app.insert_resource(read_user_files ? DfmLoginPreferences::load().value_or(DfmLoginPreferences{})
                                        : DfmLoginPreferences{});
    app.insert_resource(DfmLoginState{});
    app.add_message<DfmLoginRequestSent>();
    app.add_systems(engine::Update, tick_login_controller);
    app.add_systems(engine::Update, tick_login_edit_state);
}

}  // namespace yeln_dfm_client::controller::login
