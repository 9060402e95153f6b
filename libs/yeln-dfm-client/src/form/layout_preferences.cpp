/*
 * Remembers where the player put each form, and the number of compact hotbar rows, in a JSON file.
 * A position is kept as a share of the free space, the window size minus the form size, so it
 * still fits when the window changes size. Loading falls back to an empty layout on every failure,
 * while the remember methods change the copy in memory and write the whole file at once. Form
 * names are upper-cased both when stored and when looked up.
 */
#include "yeln_dfm_client/form/layout_preferences.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "engine/core/atomic_file.hpp"
#include "engine/core/user_file.hpp"
#include "engine/core/env.hpp"
#include "engine/core/text.hpp"
#include "engine/json/record.hpp"
#include "engine/json/writer.hpp"
#include "engine/log/log.hpp"

namespace yeln_dfm_client::form::layout_preferences {

const engine::json::RecordDesc& json_record_desc(const DfmNormalizedPosition*) {
    using namespace engine::json;
    // Both coordinates are required: an entry with only one makes the parse fail, and load then
    // ignores the whole file.
    static constexpr FieldDesc fields[] = {
        required<&DfmNormalizedPosition::x>("x"),
        required<&DfmNormalizedPosition::y>("y"),
    };
    static constexpr RecordDesc desc = record("DfmNormalizedPosition", fields);
    return desc;
}

const engine::json::RecordDesc& json_record_desc(const DfmUiLayoutFile*) {
    using namespace engine::json;
    static constexpr FieldDesc fields[] = {
        defaulted<&DfmUiLayoutFile::version>("version"),
        defaulted<&DfmUiLayoutFile::forms>("forms"),
        optional<&DfmUiLayoutFile::compact_hotbar_rows>("compact_hotbar_rows"),
    };
    static constexpr RecordDesc desc = record("DfmUiLayoutFile", fields);
    return desc;
}

namespace {

constexpr std::string_view LOG_TARGET = "yeln_dfm_client::form::layout_preferences";
constexpr std::string_view FILE_NAME = "ui-layout.json";

// A variable set to an empty string counts as unset, so the search for a path moves on to the next
// one.
std::optional<std::filesystem::path> set_var(std::string_view name) {
    auto value = engine::env::var(name);
    if (!value || value->empty()) return std::nullopt;
    return std::filesystem::path(*value);
}

// A share within 0..1; NaN counts as 0.
float unit(float share) {
    // NaN has to be caught first, because clamp would hand it back unchanged.
    return std::isnan(share) ? 0.0f : std::clamp(share, 0.0f, 1.0f);
}

float share_of(float offset, float space) {
    // The test keeps a form that fills the window from dividing by zero. An offset of 300 in a
    // space of 600 gives 0.5, and a negative offset gives 0.
    return space > 0.0f ? unit(offset / space) : 0.0f;
}

}  // namespace

std::expected<DfmUiLayoutFile, std::string> parse_ui_layout(std::string_view text) {
    if (!engine::text::is_valid_utf8(text))
        return std::unexpected(std::string("stream did not contain valid UTF-8"));
    auto parsed = engine::json::from_text<DfmUiLayoutFile>(text);
    if (!parsed) return std::unexpected(parsed.error().message());
    return std::move(*parsed);
}

std::string serialize_ui_layout(const DfmUiLayoutFile& file) {
    return engine::json::pretty_from_compact(engine::json::to_text(file)) + "\n";
}

std::filesystem::path resolve_ui_layout_path() {
    // This variable names the file itself; the ones below name a directory that the file is placed
    // under. With none of them set, the path is relative to the working directory.
    if (auto path = set_var("YELN_UI_LAYOUT_PATH")) return *path;
    if (auto dir = set_var("APPDATA")) return *dir / "YELN" / FILE_NAME;
    if (auto dir = set_var("XDG_CONFIG_HOME")) return *dir / "yeln" / FILE_NAME;
    if (auto dir = set_var("HOME")) return *dir / ".config" / "yeln" / FILE_NAME;
    return std::filesystem::path(FILE_NAME);
}

DfmUiLayoutPreferences DfmUiLayoutPreferences::load_default() {
    return load(resolve_ui_layout_path());
}

DfmUiLayoutPreferences DfmUiLayoutPreferences::load(std::filesystem::path path) {
    // The path is stored before reading, so preferences returned after a failure can still be
    // saved to the same place.
    DfmUiLayoutPreferences prefs{std::move(path), {}};
    auto text = engine::read_user_file(prefs.path, UI_LAYOUT_MAX_BYTES);
    if (!text) {
        // No file yet is the normal state before the first save, so it is not logged.
        if (text.error().kind == engine::UserFileErrorKind::NotFound) return prefs;
        engine::log::warn(LOG_TARGET, "Could not read DFM UI layout at {}: {}", prefs.path.string(),
                          text.error().text);
        return prefs;
    }
    auto parsed = parse_ui_layout(*text);
    if (!parsed) {
        engine::log::warn(LOG_TARGET, "Could not parse DFM UI layout at {}: {}", prefs.path.string(),
                          parsed.error());
        return prefs;
    }
    // Only an exact version match is taken. The parsed data is moved into the result after this
    // last check, so a rejected file leaves nothing half loaded.
    if (parsed->version != UI_LAYOUT_VERSION) {
        engine::log::warn(LOG_TARGET, "Ignoring unsupported DFM UI layout version {} at {}", parsed->version,
                          prefs.path.string());
        return prefs;
    }
    prefs.file = std::move(*parsed);
    return prefs;
}

std::expected<void, std::string> DfmUiLayoutPreferences::save() const {
    return engine::write_file_atomically(path, serialize_ui_layout(file));
}

std::optional<DfmNormalizedPosition> DfmUiLayoutPreferences::position(std::string_view form_name) const {
    // The key must be upper-cased just as remember does it, or a stored position is not found.
    const auto it = file.forms.find(engine::text::ascii_upper(form_name));
    if (it == file.forms.end()) return std::nullopt;
    return it->second;
}

std::expected<void, std::string> DfmUiLayoutPreferences::remember(std::string_view form_name, float left,
                                                                  float top, float window_width,
                                                                  float window_height, float form_width,
                                                                  float form_height) {
    // For a window 1000 wide and a form 400 wide, left 300 is stored as 300 / 600 = 0.5. The entry
    // is replaced before the write, so if saving fails the error is returned but the new position
    // still holds in memory.
    file.forms.insert_or_assign(engine::text::ascii_upper(form_name),
                                DfmNormalizedPosition{share_of(left, free_space(window_width, form_width)),
                                                      share_of(top, free_space(window_height, form_height))});
    return save();
}

std::expected<void, std::string> DfmUiLayoutPreferences::remember_compact_hotbar_rows(std::uint32_t rows) {
    file.compact_hotbar_rows = rows;
    return save();
}

float free_space(float window, float form) {
    // A form larger than the window has no free space, which makes both the stored share and the
    // applied offset 0.
    const float space = window - form;
    return space > 0.0f ? space : 0.0f;
}

void apply_normalized_position(engine::Node& node, const DfmNormalizedPosition& position, float window_width,
                               float window_height, float form_width, float form_height) {
    node.position_type = engine::PositionType::Absolute;
    // Reverses the sum in remember: a share of 0.5 with a window 800 wide and a form 400 wide
    // gives left 200. The share is clamped again since it may come straight from a hand-edited
    // file.
    node.left = engine::px(unit(position.x) * free_space(window_width, form_width));
    node.top = engine::px(unit(position.y) * free_space(window_height, form_height));
    // Cleared so that a right or bottom anchor from the design placement does not compete with
    // left and top.
    node.right = engine::auto_val();
    node.bottom = engine::auto_val();
}

}  // namespace yeln_dfm_client::form::layout_preferences
