#pragma once
// The compact bar's extra rows: copies of its first row "PanelHK1" stacked
// 36 px apart above it, the two key-set toggles and labels, the add-row and
// remove-row buttons, the drag strip above the top row and the background
// stretched behind the extra rows. The hotkey controller owns the state;
// this only reflects it.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"

namespace yeln_client::dfm_hotkey_ui {

inline constexpr float ROW_PITCH = 36.0f;
inline constexpr float DEFAULT_ROW_TOP = 10.0f;
inline constexpr float DRAG_STRIP_HEIGHT = 10.0f;
inline constexpr float KEY_LABEL_OFFSET = 21.0f;
inline constexpr std::uint32_t MAX_COMPACT_ROWS = 7;

struct DfmCompactHotkeyUiSynced {
    std::uint32_t row_count = 0, function_key_row = 0, number_key_row = 0;
    bool operator==(const DfmCompactHotkeyUiSynced&) const = default;
};
struct DfmCompactHotkeyDragHandle {};
struct DfmCompactHotkeyStackBackground {};
// Key captions on a slot; never copied into new rows.
struct DfmHotkeyKeyLabel {};

// The first descendant of `root` whose control name matches in any ASCII case.
std::optional<engine::Entity> find_named_control(const engine::World& world, engine::Entity root, std::string_view name);

// The panel as row 0 and every row copy under the form root, by row.
std::vector<std::pair<engine::Entity, std::uint32_t>> collect_compact_row_entities(const engine::World& world,
                                                                                   engine::Entity form_root,
                                                                                   engine::Entity panel);

// A deep copy of a control subtree owned by `owner`, leaving out slot icons,
// key captions and children that are neither controls nor skin images.
engine::Entity clone_control_entity(engine::World& world, engine::Entity source, engine::Entity owner);

void tick_compact_hotkey_rows(engine::World& world);
void tick_hotkey_ui(engine::World& world);
void tick_compact_hotkey_stack_background(engine::World& world);

void add_row_systems(engine::App& app);

}  // namespace yeln_client::dfm_hotkey_ui
