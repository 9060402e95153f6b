/*
 * Turns key presses and hotbar button clicks into a pending skill, and keeps the layout of the
 * hotbar rows that decides which skill each key reaches. Both inputs end in the same step: a pool
 * index is computed, looked up in the slots of DfmHotkeyState, and a skill found there is written
 * to DfmSkillState. Row count and key bindings change on a copy of the hotkey state, which is then
 * offered back through set_if_neq. Changes to either pass through normalize_compact_bindings,
 * which keeps the function keys and number keys on different rows. A saved row count is applied on
 * the first run of the restore system.
 */
#include "yeln_dfm_client/controller/hotkey.hpp"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"

namespace yeln_dfm_client::controller::hotkey {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_dfm_client::controller::hotkey";
constexpr std::uint32_t CLASSIC_SLOT_BUTTON = 10, COMPACT_SLOT_BUTTON = 20, ROW_COUNT_BUTTON = 30,
                        ROW_BINDING_BUTTON = 40;
// Highest zero-based row a key set can be bound to; set_compact_binding ignores rows above it.
constexpr std::uint32_t MAX_BOUND_ROW = MAX_COMPACT_ROWS - 1;
// Deep enough for a slot inside a row inside the form; a broken hierarchy
// cannot keep the walk going.
constexpr int ROW_SEARCH_DEPTH = 12;

// A requested count below two is the one-row case, before any clamping.
void apply_binding_rule(DfmHotkeyState& s, std::int64_t requested) {
    // Callers must update compact_rows first, because it is read here as the new row count.
    normalize_compact_bindings(requested < 2 ? 1 : s.compact_rows, s.function_key_row, s.number_key_row);
}

std::string optional_text(const std::optional<std::uint32_t>& value) {
    return value ? fmt::format("Some({})", *value) : std::string("None");
}

// An empty or out-of-range slot leaves pending_skill as it was instead of clearing it. There is
// room for one pending skill, so a second activation in the same tick replaces the first.
void activate_slot(const DfmHotkeyState& hotkeys, engine::ResMut<skill::DfmSkillState>& skills, std::uint64_t index) {
    if (const auto skill = hotkeys.skill_at(index)) {
        skill::DfmSkillState next = *skills;
        next.pending_skill = *skill;
        skills.set_if_neq(next);
    }
}

}  // namespace

// Grows the pool to at least POOL_SLOTS but never shrinks it, then returns a copy, so edits to the
// result do not reach the hotkey state.
std::vector<std::optional<std::uint32_t>> DfmHotkeyState::skill_pool() {
    if (slots.size() < POOL_SLOTS) slots.resize(POOL_SLOTS);
    return slots;
}

bool DfmHotkeyState::assign_skill_to_pool_index(std::uint32_t skill_id, std::size_t index) {
    // The cap is checked before the resize, so a huge index can neither force a huge allocation
    // nor wrap index + 1. The flag limits the warning to the first rejected index of this state.
    if (index >= MAX_POOL_SLOTS) {
        if (!pool_cap_warned) {
            engine::log::warn(LOG_TARGET, "[DFM] hotkey slot {} is past the {} slots of the hotbar; ignored", index,
                              MAX_POOL_SLOTS);
            pool_cap_warned = true;
        }
        return false;
    }
    // Assigning index 5 to an empty pool makes six slots, with 0 to 4 left empty.
    if (slots.size() <= index) slots.resize(index + 1);
    slots[index] = skill_id;
    return true;
}

void DfmHotkeyState::set_compact_binding(std::uint32_t row, bool number_keys) {
    if (row > MAX_BOUND_ROW) return;
    std::uint32_t& bound = number_keys ? number_key_row : function_key_row;
    std::uint32_t& other = number_keys ? function_key_row : number_key_row;
    // Taking the other key set's row swaps the two. With function keys on row 0 and number keys on
    // row 1, binding the number keys to row 0 moves the function keys to row 1. The swap must come
    // before bound is overwritten, since it needs the old value.
    if (row == other) other = bound;
    bound = row;
    // A row within the maximum but past the current row count is pulled back to the last row here.
    normalize_compact_bindings(compact_rows, function_key_row, number_key_row);
}

void DfmHotkeyState::set_compact_row_count(std::uint32_t count) {
    compact_rows = count == 0 ? 1 : std::min(count, MAX_COMPACT_ROWS);
    apply_binding_rule(*this, count);
}

void DfmHotkeyState::change_compact_row_count(std::int32_t delta) {
    // The sum is formed in 64 signed bits, so removing a row from a count of 1 gives 0 and not a
    // wrapped unsigned value; the clamp then restores 1.
    const std::int64_t requested = std::int64_t{compact_rows} + delta;
    compact_rows = static_cast<std::uint32_t>(std::clamp<std::int64_t>(requested, 1, MAX_COMPACT_ROWS));
    apply_binding_rule(*this, requested);
}

// An index past the end and a slot without a skill both give nullopt, so callers may pass an
// unchecked index.
std::optional<std::uint32_t> DfmHotkeyState::skill_at(std::uint64_t index) const {
    if (index >= slots.size()) return std::nullopt;
    return slots[index];
}

void normalize_compact_bindings(std::uint32_t row_count, std::uint32_t& f, std::uint32_t& n) {
    // With a single row, one key set must stay on row 0 and the other is parked on row 1. A set
    // already on row 0 keeps it: (3, 0) becomes (1, 0), while (2, 3) becomes (0, 1).
    if (row_count <= 1) {
        if (f == 0) n = 1;
        else if (n == 0) f = 1;
        else { f = 0; n = 1; }
        return;
    }
    const std::uint32_t last = row_count - 1;
    f = std::min(f, last);
    n = std::min(n, last);
    // Clamping can make both equal. With three rows, (5, 4) clamps to (2, 2), and the number keys
    // then step down to give (2, 1); on row 0 they step up to 1 instead.
    if (f == n) n = f == 0 ? 1 : f - 1;
}

std::string resolve_hotkey_slot_label(std::uint32_t slot) {
    if (slot <= 11) return fmt::format("F{}", slot + 1);
    if (slot == 21) return "0";
    return fmt::format("{}", slot - 11);
}

// Rows bound to neither key set get an empty label. The tenth slot reads F10 on the function row
// but 0 on the number row.
std::string resolve_compact_slot_label(std::uint32_t row, std::uint32_t slot, std::uint32_t function_key_row,
                                       std::uint32_t number_key_row) {
    if (row == function_key_row) return fmt::format("F{}", std::uint64_t{slot} + 1);
    if (row == number_key_row) return slot == 9 ? std::string("0") : fmt::format("{}", std::uint64_t{slot} + 1);
    return {};
}

// Maps F1 to F10 onto 0 to 9 and the digits 1 to 9 onto 10 to 18, with 0 last at 19. The range
// tests rely on these key codes being consecutive in the enum.
std::optional<std::uint32_t> key_slot_of(engine::KeyCode code) {
    using engine::KeyCode;
    const auto c = static_cast<int>(code);
    if (c >= static_cast<int>(KeyCode::F1) && c <= static_cast<int>(KeyCode::F10))
        return static_cast<std::uint32_t>(c - static_cast<int>(KeyCode::F1));
    if (code == KeyCode::Digit0) return 19;
    if (c >= static_cast<int>(KeyCode::Digit1) && c <= static_cast<int>(KeyCode::Digit9))
        return static_cast<std::uint32_t>(10 + c - static_cast<int>(KeyCode::Digit1));
    return std::nullopt;
}

std::uint64_t pool_index_of_key_slot(const DfmHotkeyState& s, std::uint32_t k) {
    const std::uint64_t page = s.page;
    if (s.classic_bars) return page * CLASSIC_PAGE_SLOTS + k;
    // In compact mode the page shifts both bound rows together. On page 1 with the number keys on
    // row 1, key slot 12 lands in the third slot of row 2.
    if (k < 10) return k + (page + s.function_key_row) * COMPACT_ROW_SLOTS;
    return (k - 10) + (page + s.number_key_row) * COMPACT_ROW_SLOTS;
}

// Starts at the control itself and climbs through its parents until an entity carries a row. If
// none is found, row 0 is used.
std::uint32_t resolve_compact_row_index(engine::Entity control, const RowQuery& rows, const ParentQuery& parents) {
    engine::Entity at = control;
    for (int i = 0; i < ROW_SEARCH_DEPTH; ++i) {
        if (auto row = rows.get(at)) return (*row)->row;
        auto parent = parents.get(at);
        if (!parent) break;
        at = (*parent)->parent;
    }
    return 0;
}

void tick_hotkey_controller(engine::Res<engine::ButtonInput<engine::KeyCode>> codes,
                            engine::Res<DfmHotkeyState> hotkeys, engine::ResMut<skill::DfmSkillState> skills,
                            engine::Res<focus::DfmKeyboardCaptured> captured,
                            engine::Res<focus::DfmFocusTarget> target, focus::EditQuery edits) {
    // Keys pressed while the keyboard is captured or a text input has focus are dropped, not
    // queued for later.
    if (captured->captured || focus::text_input_has_focus(*target, edits)) return;
    for (engine::KeyCode code : codes->get_just_pressed()) {
        const auto k = key_slot_of(code);
        if (!k) continue;
        activate_slot(*hotkeys, skills, pool_index_of_key_slot(*hotkeys, *k));
    }
}

void tick_hotkey_activations(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                             engine::ResMut<DfmHotkeyState> hotkeys, engine::ResMut<skill::DfmSkillState> skills,
                             engine::ResMut<form::layout_preferences::DfmUiLayoutPreferences> layout,
                             RowQuery rows, ParentQuery parents) {
    for (const auto& a : activations.read()) {
        fmt::print("[DFM-HOTKEY-ACTIVATION] Received: form_name={} node_name={} component_id={} tag={}\n",
                   a.form_name, a.control_name, optional_text(a.component_id), optional_text(a.tag));
        const std::string form = engine::text::ascii_upper(a.form_name);
        // This wider test must come first, since FORMNEWHOTKEY also contains HOTKEY. Forms with
        // only the shorter name take the classic path and never reach the switch below.
        if (form.find("HOTKEY") == std::string::npos) continue;
        if (form.find("FORMNEWHOTKEY") == std::string::npos) {
            if (hotkeys->classic_bars && a.component_id == CLASSIC_SLOT_BUTTON && a.tag)
                activate_slot(*hotkeys, skills, std::uint64_t{hotkeys->page} * CLASSIC_PAGE_SLOTS + *a.tag);
            continue;
        }
        if (!a.component_id) continue;
        switch (*a.component_id) {
            case COMPACT_SLOT_BUTTON:
                if (a.tag) {
                    const std::uint64_t row = resolve_compact_row_index(a.control, rows, parents);
                    activate_slot(*hotkeys, skills, *a.tag + row * COMPACT_ROW_SLOTS);
                }
                break;
            case ROW_BINDING_BUTTON: {
                // A missing tag or tag 0 binds the function keys to the clicked row, tag 1 binds
                // the number keys, and larger tags are ignored.
                if (a.tag && *a.tag > 1) break;
                DfmHotkeyState next = *hotkeys;
                next.set_compact_binding(resolve_compact_row_index(a.control, rows, parents), a.tag == 1u);
                hotkeys.set_if_neq(std::move(next));
                break;
            }
            case ROW_COUNT_BUTTON: {
                const std::uint32_t before = hotkeys->compact_rows;
                DfmHotkeyState next = *hotkeys;
                // A nonzero tag removes a row; zero or no tag adds one.
                next.change_compact_row_count(a.tag && *a.tag != 0 ? -1 : 1);
                hotkeys.set_if_neq(std::move(next));
                // At either limit the clamped count stays the same, so nothing is saved. A failed
                // save is only logged, and the new count stays in effect for the session.
                if (hotkeys->compact_rows == before) break;
                if (auto saved = layout.write().remember_compact_hotbar_rows(hotkeys->compact_rows); !saved)
                    engine::log::warn(LOG_TARGET, "Could not save compact hotbar row count: {}", saved.error());
                break;
            }
            default: break;
        }
    }
}

void restore_hotkey_layout_once(engine::Local<bool> done,
                                engine::Res<form::layout_preferences::DfmUiLayoutPreferences> layout,
                                engine::ResMut<DfmHotkeyState> hotkeys) {
    // The flag is set before the saved value is looked at, so a first run without one is final.
    // Later runs cannot overwrite a count the player has changed since.
    if (*done) return;
    *done = true;
    if (const auto rows = layout->file.compact_hotbar_rows) {
        DfmHotkeyState next = *hotkeys;
        next.set_compact_row_count(*rows);
        hotkeys.set_if_neq(std::move(next));
    }
}

void plugin(engine::App& app) {
    app.insert_resource(DfmHotkeyState{});
    app.add_systems(engine::Update, restore_hotkey_layout_once);
    app.add_systems(engine::Update, tick_hotkey_controller);
    app.add_systems(engine::Update, tick_hotkey_activations);
}

}  // namespace yeln_dfm_client::controller::hotkey
