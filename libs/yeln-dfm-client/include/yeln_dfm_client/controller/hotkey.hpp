#pragma once
// The skill hotbar: one flat pool of slots shown by the compact hotbar (rows
// of ten answering to F1..F10 and 1..0) and by the classic bars (pages of
// 22), and the systems that turn slot keys and slot buttons into the active
// skill.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ecs/world.hpp"
#include "engine/input/input.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/form/layout_preferences.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_dfm_client::controller::hotkey {

inline constexpr std::uint32_t MAX_COMPACT_ROWS = 7;
inline constexpr std::uint32_t COMPACT_ROW_SLOTS = 10;
inline constexpr std::uint32_t CLASSIC_PAGE_SLOTS = 22;
// Every compact row at its most: the pool is at least this long.
inline constexpr std::size_t POOL_SLOTS = MAX_COMPACT_ROWS * COMPACT_ROW_SLOTS;
// The most slots the pool may grow to: far past every index the bars reach
// (the classic bars' later pages run past the compact rows), so that a wild
// slot index from the server cannot grow it without bound.
inline constexpr std::size_t MAX_POOL_SLOTS = 1024;

struct DfmHotkeyState {
    std::vector<std::optional<std::uint32_t>> slots;  // index = slot number
    std::uint32_t page = 0;
    std::uint32_t compact_rows = 1;  // 1 to 7
    std::uint32_t function_key_row = 0;
    std::uint32_t number_key_row = 1;
    bool classic_bars = false;
    bool pool_cap_warned = false;  // an index past the cap was reported

    // Grows the pool to at least POOL_SLOTS and returns all of it.
    std::vector<std::optional<std::uint32_t>> skill_pool();
    // Grows the pool to hold `index`; false (with one warning per run) for an
    // index of MAX_POOL_SLOTS or more.
    bool assign_skill_to_pool_index(std::uint32_t skill_id, std::size_t index);
    // `number_keys` picks the digit row, else the function-key row; taking
    // the other binding's row swaps the two. Rows above 6 are ignored.
    void set_compact_binding(std::uint32_t row, bool number_keys);
    void set_compact_row_count(std::uint32_t count);
    void change_compact_row_count(std::int32_t delta);
    // The skill in a slot, none for an empty slot or one past the pool.
    std::optional<std::uint32_t> skill_at(std::uint64_t index) const;

    bool operator==(const DfmHotkeyState&) const = default;
};

// Keeps the two bound rows apart and inside the row count.
void normalize_compact_bindings(std::uint32_t row_count, std::uint32_t& function_key_row,
                                std::uint32_t& number_key_row);

// Labels of the classic bars' and the compact rows' slots.
std::string resolve_hotkey_slot_label(std::uint32_t slot);
std::string resolve_compact_slot_label(std::uint32_t row, std::uint32_t slot, std::uint32_t function_key_row,
                                       std::uint32_t number_key_row);

// Key slot of a physical key: F1..F10 are 0..9, 1..9 are 10..18, 0 is 19.
std::optional<std::uint32_t> key_slot_of(engine::KeyCode code);
// The pool index a key slot reaches with the current bars and bindings.
std::uint64_t pool_index_of_key_slot(const DfmHotkeyState& state, std::uint32_t key_slot);

// On the container of one compact row.
struct DfmCompactHotkeyRow {
    std::uint32_t row = 0;
    bool operator==(const DfmCompactHotkeyRow&) const = default;
};
// On the extra rows the hotbar screens clone.
struct DfmCompactHotkeyRowClone {};

using RowQuery = engine::Query<const DfmCompactHotkeyRow&>;
using ParentQuery = engine::Query<const engine::ChildOf&>;

// The row of the nearest marked row on the control or its ancestors.
std::uint32_t resolve_compact_row_index(engine::Entity control, const RowQuery& rows, const ParentQuery& parents);

void tick_hotkey_controller(engine::Res<engine::ButtonInput<engine::KeyCode>> codes,
                            engine::Res<DfmHotkeyState> hotkeys, engine::ResMut<skill::DfmSkillState> skills,
                            engine::Res<focus::DfmKeyboardCaptured> captured,
                            engine::Res<focus::DfmFocusTarget> target, focus::EditQuery edits);

void tick_hotkey_activations(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                             engine::ResMut<DfmHotkeyState> hotkeys, engine::ResMut<skill::DfmSkillState> skills,
                             engine::ResMut<form::layout_preferences::DfmUiLayoutPreferences> layout,
                             RowQuery rows, ParentQuery parents);

void restore_hotkey_layout_once(engine::Local<bool> done,
                                engine::Res<form::layout_preferences::DfmUiLayoutPreferences> layout,
                                engine::ResMut<DfmHotkeyState> hotkeys);

// Registers this module's resources and systems; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::hotkey
