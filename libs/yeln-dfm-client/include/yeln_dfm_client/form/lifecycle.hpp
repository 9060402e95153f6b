#pragma once
// The form registry: every form document loaded at start-up, by form key, and
// the root entity of each form's spawned instance; the form messages; the
// stacking of form windows.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm/types.hpp"

namespace yeln_dfm_client::form::lifecycle {

// The last backslash-separated component of a path, upper-cased: the key a
// form is known by everywhere ("FORMCHAT.DFM").
std::string form_key_of_path(std::string_view path);

// On a form's root node.
struct DfmFormRoot {
    std::string form_name;    // the form key
    std::string object_name;  // the root object's name, upper-cased
    bool is_window = false;   // opened by a toggle rather than spawned at start-up
    bool operator==(const DfmFormRoot&) const = default;
};

struct DfmFormRecord {
    std::string file_name;    // the form key
    std::string object_name;  // the root object's name, upper-cased
    yeln_dfm::DfmDocument document;
};

struct DfmFormRegistry {
    std::map<std::string, DfmFormRecord, std::less<>> forms;
    std::map<std::string, engine::Entity, std::less<>> instances;

    // Keyed by the document's form key; replaces a record under the same key.
    void register_document(yeln_dfm::DfmDocument document);
    // The stored root, unchecked: it may have been despawned since.
    std::optional<engine::Entity> get_instance(std::string_view form_name) const;
    // Presence only: a hidden form, or one whose root is gone, still counts.
    bool is_open(std::string_view form_name) const;
    const DfmFormRecord* record(std::string_view form_name) const;
};

// Asks to open a closed form or close an open one. `form_name` is a file name
// without folder, in any letter case; `anchor` the control the form opens next
// to (the emote palettes use it).
struct DfmFormToggled {
    std::string form_name;
    std::optional<engine::Entity> anchor;
    bool operator==(const DfmFormToggled&) const = default;
};

struct DfmFormOpened {
    std::string form_name;  // the form key
    engine::Entity entity;
    bool operator==(const DfmFormOpened&) const = default;
};

struct DfmFormClosed {
    std::string form_name;  // the form key
    bool operator==(const DfmFormClosed&) const = default;
};

// A control was clicked or changed.
struct DfmControlActivated {
    std::string form_name;  // the owning form's root object name, upper-cased
    std::string control_class;
    std::string control_name;
    std::optional<std::uint32_t> component_id;
    std::optional<std::uint32_t> tag;
    engine::Entity owner;
    engine::Entity control;
    bool operator==(const DfmControlActivated&) const = default;
};

// Stacking bands of form roots. The HUD forms stand at fixed values below
// the windows, the loading screen above them; windows raised by toggles and
// presses climb from the plain or the stay-on-top base.
inline constexpr std::int32_t HUD_FORM_Z_BASE = 100;
inline constexpr std::int32_t LOADING_FORM_Z = 900;
inline constexpr std::int32_t WINDOW_Z_BASE = 500;
inline constexpr std::int32_t STAY_ON_TOP_Z_BASE = 10000;
// Overlays (tooltips, menus, drag previews, dropdowns) leave the form bands
// through a global z-index and draw above every form root.
inline constexpr std::int32_t OVERLAY_GLOBAL_Z = 1;

// The running stacking counter of form windows.
struct DfmWindowZCounter {
    std::int32_t value = 0;
    bool operator==(const DfmWindowZCounter&) const = default;
};

using FormZIndices = engine::Query<engine::Entity, engine::Mut<engine::ZIndex>, engine::With<DfmFormRoot>>;

// One window's place in a band: the base of its band and its counter value.
struct WindowStackEntry {
    engine::Entity entity;
    std::int32_t base = WINDOW_Z_BASE;
    std::int32_t offset = 0;
};

// The windows of both bands renumbered 1, 2, ... in their stacking order, so
// the counter can start again low: a plain window never climbs into the
// loading screen's band.
std::vector<WindowStackEntry> compact_window_stack(std::vector<WindowStackEntry> entries);

// Advances the counter and gives the next z-index of a window raised now,
// compacting the windows of `roots` first when the plain band is used up.
std::int32_t next_window_z(engine::ResMut<DfmWindowZCounter>& counter, bool stay_on_top, FormZIndices& roots);

// Raises a form root above the windows raised before it; returns the base of
// its band. A root that is gone still advances the counter.
std::int32_t bring_to_front(engine::Entity form_root, engine::ResMut<DfmWindowZCounter>& counter,
                            bool stay_on_top, FormZIndices& roots);

}  // namespace yeln_dfm_client::form::lifecycle
