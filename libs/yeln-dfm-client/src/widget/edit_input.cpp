/*
 * Applies key presses and committed input-method text to the focused DfmEdit, and copies each
 * edit's text into a child Text node for display. The keyboard system changes DfmEdit or the focus
 * target; the display system reads both and adds what is purely visual: masking, cutting to width
 * and a blinking caret. Length limits and cuts count decoded characters, with an undecodable byte
 * counting as one.
 */
#include "yeln_dfm_client/widget/edit_input.hpp"

#include "engine/app/schedule.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/text.hpp"

namespace yeln_dfm_client::widget::edit_input {

namespace {

constexpr std::string_view PASSWORD_BOX = "EditPassword";
// A fixed estimate in logical pixels; display_text divides by it and measures no glyphs.
constexpr float GLYPH_WIDTH = 7.0f;

// Covers line feed and tab as well, so append_typed cannot insert them; apply_key adds the newline
// itself.
bool is_control_char(char32_t c) { return c <= 0x1f || (c >= 0x7f && c <= 0x9f); }

bool is_numeric_char(char32_t c) { return (c >= U'0' && c <= U'9') || c == U'-' || c == U'.'; }

// Without a max_length the edit is never full; with a limit of 0 it is always full.
bool is_full(const DfmEdit& edit) { return edit.max_length && char_count(edit.text) >= *edit.max_length; }

// The text without its last `n` scalar values; invalid bytes count one each.
std::string_view tail_chars(std::string_view text, std::size_t keep) {
    // Byte offset of each character, so the cut falls on a character boundary. The result is the
    // last keep characters: "abcd" with keep 2 gives "cd". For non-empty text keep must be at
    // least 1, or the index below would be one past the end.
    std::vector<std::size_t> starts;
    std::size_t pos = 0;
    while (pos < text.size()) {
        starts.push_back(pos);
        const std::size_t before = pos;
        // Steps one byte when decoding fails or does not advance, which guarantees that the loop
        // ends.
        if (!engine::text::decode_utf8(text, pos) || pos == before) pos = before + 1;
    }
    if (starts.size() <= keep) return text;
    return text.substr(starts[starts.size() - keep]);
}

void pop_last_char(std::string& text) {
    if (text.empty()) return;
    std::size_t end = text.size() - 1;
    // Back over continuation bytes to the lead byte of the last character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80 && text.size() - end < 4) --end;
    // Removes at most four bytes. In 61 C3 A9 the walk goes from A9 back to C3, so both go and "a"
    // remains.
    text.erase(end);
}

}  // namespace

// Steps exactly as tail_chars does; the two must agree, since display_text uses this count to
// decide whether to cut.
std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t before = pos;
        if (!engine::text::decode_utf8(text, pos) || pos == before) pos = before + 1;
        ++count;
    }
    return count;
}

void append_typed(DfmEdit& edit, std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto c = engine::text::decode_utf8(text, pos);
        if (!c) break;  // engine text is valid UTF-8; anything else ends the input
        if (is_control_char(*c)) continue;
        if (edit.numeric && !is_numeric_char(*c)) continue;
        // Checked again for each character because every append changes the count, so a long
        // commit is cut at the limit.
        if (is_full(edit)) continue;
        engine::text::append_utf8(edit.text, *c);
    }
}

// Returns true when the key's text was handed to append_typed, even if every character was
// filtered out. The caller uses this to recognise the matching input-method commit.
bool apply_key(DfmEdit& edit, engine::KeyCode key, std::optional<std::string_view> text) {
    using engine::KeyCode;
    switch (key) {
        case KeyCode::Backspace: pop_last_char(edit.text); return false;
        // There is no caret position to delete at, so Delete empties the whole edit.
        case KeyCode::Delete: edit.text.clear(); return false;
        case KeyCode::Enter:
        case KeyCode::NumpadEnter:
            if (edit.multiline && !edit.numeric && !is_full(edit)) edit.text += '\n';
            return false;
        case KeyCode::Tab:
        case KeyCode::Escape: return false;
        default: break;
    }
    if (!text) return false;
    append_typed(edit, *text);
    return true;
}

bool caret_visible(double elapsed_secs) {
    // The caret shows for the first half of every second: 0.7 s gives 1 and hides it, 1.2 s gives
    // 2 and shows it. The fmod below comes before the cast because converting an out-of-range
    // double to an unsigned integer is undefined.
    const double halves = std::floor(2.0 * elapsed_secs);
    // Taken as an unsigned 32-bit count; out-of-range clocks wrap like it.
    const auto n = std::isfinite(halves) && halves >= 0.0
                       ? static_cast<std::uint32_t>(std::fmod(halves, 4294967296.0))
                       : std::uint32_t{0};
    return n % 2 == 0;
}

// Masks, then cuts, then adds the caret, so that the caret itself is neither masked nor cut.
std::string display_text(std::string_view text, bool password, bool focused, bool caret_on,
                         float logical_width) {
    std::string base = password ? std::string(char_count(text), '*') : std::string(text);
    // Without focus the full text is returned, whatever the width.
    if (!focused) return base;
    const bool caret = caret_on;
    if (logical_width > 0.0f) {
        // A width of 82 leaves 70 after the 12 pixels of margin, so 10 glyphs fit. The max keeps
        // the capacity at 1 or more, so the subtraction below cannot wrap around.
        const auto capacity = static_cast<std::size_t>(std::floor(std::max(logical_width - 12.0f, GLYPH_WIDTH) / GLYPH_WIDTH));
        // One place is given up to the caret while it shows: 9 characters plus the bar instead of
        // 10.
        const std::size_t keep = std::max<std::size_t>(caret ? capacity - 1 : capacity, 1);
        // Keeps the end of the text, where typing happens. The new string is built before the
        // assignment because the view points into base.
        if (char_count(base) > keep) base = std::string(tail_chars(base, keep));
    }
    if (caret) base += '|';
    return base;
}

namespace {

bool is_shift(engine::KeyCode key) { return key == engine::KeyCode::ShiftLeft || key == engine::KeyCode::ShiftRight; }

// Whether a Shift key was down when the frame's first key came: held now and
// not pressed in this frame, or released in it.
bool shift_held_before(const engine::ButtonInput<engine::KeyCode>* held) {
    if (held == nullptr) return false;
    for (const auto key : {engine::KeyCode::ShiftLeft, engine::KeyCode::ShiftRight}) {
        if (held->just_released(key) || (held->pressed(key) && !held->just_pressed(key))) return true;
    }
    return false;
}

}  // namespace

void tick_edit_keyboard_input(engine::MessageReader<engine::KeyboardInput> keys,
                              engine::MessageReader<engine::Ime> ime,
                              engine::ResMut<focus::DfmFocusTarget> target,
                              engine::Res<focus::DfmKeyboardCaptured> captured,
                              engine::ResOpt<focus::DfmTabCycle> cycle,
                              engine::ResOpt<engine::ButtonInput<engine::KeyCode>> held,
                              engine::Query<engine::Mut<DfmEdit>> edits) {
    // The events are marked read so that they do not reach an edit once the capture ends.
    if (captured->captured) {
        keys.mark_all_read();
        ime.mark_all_read();
        return;
    }
    const bool tabs = cycle && !cycle->boxes.empty();
    // Shift is then followed event by event, so a Tab sees the state at its own place in the
    // frame's key order.
    bool shift = shift_held_before(held ? &*held : nullptr);
    // Looked up afresh for each event because a Tab earlier in the same loop may have moved the
    // focus.
    const auto focused_edit = [&] { return target->entity ? edits.get(*target->entity) : std::nullopt; };
    // Typed characters arrive twice, on the key and as committed input-method
    // text; the commits that no typing key took carry composed text.
    std::vector<std::string> typed;
    for (const auto& key : keys.read()) {
        if (is_shift(key.key_code)) shift = key.state == engine::ButtonState::Pressed;
        if (key.state != engine::ButtonState::Pressed) continue;
        if (tabs && key.key_code == engine::KeyCode::Tab) {
            // A held Tab moves the focus once; its repeats are swallowed.
            if (!key.repeat) target.set_if_neq(focus::DfmFocusTarget{focus::next_tab_focus(*cycle, target->entity, shift)});
            continue;
        }
        // Keys typed with no box focused are dropped, never replayed into one later.
        auto edit = focused_edit();
        if (!edit) continue;
        std::optional<std::string_view> text;
        if (key.text) text = *key.text;
        if (apply_key(edit->write(), key.key_code, text) && key.text) typed.push_back(*key.text);
    }
    for (const auto& commit : ime.read()) {
        if (commit.kind != engine::Ime::Kind::Commit || commit.value.empty()) continue;
        auto edit = focused_edit();
        if (!edit) continue;
        // Each recorded key cancels one equal commit, hence the erase. After a typed "a", a commit
        // of "a" is skipped, while a composed character that no key recorded is appended.
        if (auto it = std::ranges::find(typed, commit.value); it != typed.end()) {
            typed.erase(it);
            continue;
        }
        append_typed(edit->write(), commit.value);
    }
}

void tick_edit_text_display(engine::ResOpt<engine::Time<>> time, engine::Res<focus::DfmFocusTarget> target,
                            engine::Query<engine::Entity, const DfmEdit&, const DfmControl&,
                                          engine::Opt<const engine::Children&>,
                                          engine::Opt<const engine::ComputedNode&>>
                                edits,
                            engine::Query<engine::Mut<engine::Text>> texts) {
    // Without a clock the time stays 0, which leaves the caret steadily visible.
    const double elapsed = time ? time->elapsed_secs_f64() : 0.0;
    const bool caret_on = caret_visible(elapsed);
    for (auto [entity, edit, control, children, computed] : edits) {
        if (children == nullptr) continue;
        const bool focused = target->entity == entity;
        // Converted to logical pixels, the unit of GLYPH_WIDTH. The 0 used before layout turns the
        // cut off in display_text.
        const float width = computed ? computed->size.x * computed->inverse_scale_factor : 0.0f;
        const bool password = engine::text::ascii_iequals(control.name, PASSWORD_BOX);
        for (engine::Entity child : *children) {
            auto text = texts.get(child);
            if (!text) continue;
            std::string shown = display_text(edit.text, password, focused, caret_on, width);
            // Takes write access only on a difference, so an idle edit does not mark its text as
            // changed every frame.
            if ((*text)->text != shown) text->write().text = std::move(shown);
            // Only the first child that has a Text is used.
            break;
        }
    }
}

// No order between the two systems is declared here.
void add_systems(engine::App& app) {
    app.add_systems(engine::Update, tick_edit_keyboard_input);
    app.add_systems(engine::Update, tick_edit_text_display);
}

}  // namespace yeln_dfm_client::widget::edit_input
