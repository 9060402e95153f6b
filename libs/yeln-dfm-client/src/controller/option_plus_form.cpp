/*
 * Turns activations of controls on one options form into changes of the live settings, then writes
 * those settings back onto the controls each frame. The tick works on copies of the live state and
 * the form state: handle changes the copies and names an Effect, and the tick decides from it
 * whether to save now, save later or close the window. Every save goes through apply_setting,
 * which also raises the change counter. The copies are stored back only if they differ, and
 * sync_control then reads the stored values. The label system runs after the tick, so texts and
 * thumbs follow the same frame's values.
 */
#include "yeln_dfm_client/controller/option_plus_form.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/text.hpp"
#include "yeln_dfm_client/widget/skin_paint.hpp"

namespace yeln_dfm_client::controller::option_plus {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_dfm_client::controller::option_plus";
constexpr std::uint32_t TAB_BUTTON = 100, PAGE_PANEL = 200, PRESET = 700, SLIDERS = 1000, VOLUMES = 1010,
                        FPS_OVERLAY = 9050, FPS_CAP = 9051;
// Tags 0 to 2 pick an entry of PRESETS. Tag 3 passes the same range check but has no entry, so
// handle changes no value and still returns Apply, which saves the current ones.
constexpr std::uint32_t SAVE_ONLY_PRESET = 3;
// Puts back the values the window opened with and closes it: the window's
// Cancel, for a player who changed their mind.
constexpr std::uint32_t CANCEL = 710;
// The position in this list is the stored fps_cap_index: 0 is "30 FPS" and 6 is "Uncapped".
// Reordering the labels changes what an already saved index means.
constexpr std::array<std::string_view, 7> FPS_CAP_LABELS{"30 FPS",  "60 FPS",          "90 FPS",  "120 FPS",
                                                         "144 FPS", "Display Refresh", "Uncapped"};

// The check-button option a component id and tag select, if any.
bool* toggle_field(DfmOptionPlusSettings& s, std::optional<std::uint32_t> id, std::optional<std::uint32_t> tag) {
    if (!id || !tag) return nullptr;
    // The tag is used as an index, so it is checked against the array's own size; a tag equal to
    // the size or above gives null instead of a pointer past the end.
    const auto in = [&](auto& a) { return *tag < a.size() ? &a[*tag] : nullptr; };
    switch (*id) {
        case 500: return in(s.display_toggles);
        case 520: return *tag == 0 ? &s.magic_sounds : *tag == 1 ? &s.special_sfx : *tag == 2 ? &s.spatial_sfx : nullptr;
        case 530: return in(s.operate_toggles_530);
        case 531: return in(s.operate_toggles_531);
        case 540: return in(s.chat_toggles_540);
        case 550: return in(s.others_toggles_550);
        case 600: return in(s.plate_toggles_600);
        case 2000: return in(s.others_toggles_2000);
        case FPS_OVERLAY: return *tag == 0 ? &s.show_fps_overlay : nullptr;
        default: return nullptr;
    }
}

// The slider option a component id and tag select, if any.
std::uint8_t* slider_field(DfmOptionPlusSettings& s, std::optional<std::uint32_t> id,
                           std::optional<std::uint32_t> tag) {
    if (!id || !tag) return nullptr;
    if (*id == SLIDERS) {
        // The tags are not contiguous: 5 and 6 have no field and give null, which callers take as
        // "leave the value alone".
        switch (*tag) {
            case 0: return &s.view_distance;
            case 1: return &s.character_range;
            case 2: return &s.reflectivity;
            case 3: return &s.durizirir_detail;
            case 4: return &s.gamma;
            case 7: return &s.animation_distance;
            default: return nullptr;
        }
    }
    if (*id == VOLUMES) return *tag == 0 ? &s.bgm_volume : *tag == 1 ? &s.sfx_volume : nullptr;
    return nullptr;
}

// The order of sliders is fixed by apply_preset, which assigns them by position.
struct Preset {
    std::array<std::uint8_t, 6> sliders;  // view, characters, reflectivity, detail, gamma, animation
    std::array<bool, 7> display;          // display toggles 1..7; the window mode stays
};
// Indexed by the tag of the preset button. Gamma is 50 in all three, so choosing any of them also
// resets a gamma the player had moved.
constexpr std::array<Preset, 3> PRESETS{{
    {{35, 45, 20, 20, 50, 35}, {true, false, false, false, false, false, true}},
    {{100, 100, 100, 100, 50, 100}, {true, true, true, true, true, true, true}},
    {{65, 75, 55, 45, 50, 65}, {true, true, true, true, true, false, true}},
}};

// Volumes, sounds, the frame cap and the other toggles keep their values; a preset covers six
// sliders and seven display toggles.
void apply_preset(DfmOptionPlusSettings& s, const Preset& p) {
    s.view_distance = p.sliders[0];
    s.character_range = p.sliders[1];
    s.reflectivity = p.sliders[2];
    s.durizirir_detail = p.sliders[3];
    s.gamma = p.sliders[4];
    s.animation_distance = p.sliders[5];
    // Starting at element 1 leaves element 0 as it was. The seven values fill 1 to 7, so
    // display_toggles must hold at least eight elements.
    std::copy(p.display.begin(), p.display.end(), s.display_toggles.begin() + 1);
}

// Rounds to a whole percent and clamps: 49.6 becomes 50, -3 becomes 0 and 250 becomes 100. NaN and
// infinity are caught first, because converting a NaN to an integer is undefined.
std::uint8_t slider_value(double position) {
    if (!std::isfinite(position)) return 0;
    return static_cast<std::uint8_t>(std::clamp(std::round(position), 0.0, 100.0));
}

// Outcome of one activation on the live values.
enum class Effect { None, Apply, ApplyOnRelease, PutBackAndClose };

// Changes the settings and form state passed in but saves nothing; the caller acts on the returned
// Effect. component_id is dereferenced unchecked, so the caller must have skipped activations
// without one.
Effect handle(const form::lifecycle::DfmControlActivated& a, DfmOptionPlusSettings& s, DfmOptionPlusFormState& form,
              OptionControls& controls) {
    const std::uint32_t id = *a.component_id;
    // The page is view state, not a setting, so nothing is saved. sync_control shows the chosen
    // page later in the same tick. This comes before the control lookup because only the message's
    // tag is needed.
    if (id == TAB_BUTTON) {
        form.page = a.tag.value_or(0);
        return Effect::None;
    }
    auto item = controls.get(a.control);
    if (!item) return Effect::None;  // the activated control is gone
    auto& [entity, control, owner, button, combo, bar, node] = *item;
    if (id == CANCEL) {
        // Without a snapshot from the opening the values stay as they are, and the window is still
        // closed.
        if (form.opened_with) s = *form.opened_with;
        return Effect::PutBackAndClose;
    }
    if (id == PRESET) {
        if (!a.tag || *a.tag > SAVE_ONLY_PRESET) return Effect::None;
        if (*a.tag < PRESETS.size()) apply_preset(s, PRESETS[*a.tag]);
        return Effect::Apply;
    }
    if (id == SLIDERS || id == VOLUMES) {
        if (!bar) return Effect::None;
        // The value is read from the bar itself, since the message only says which control was
        // activated.
        if (auto* field = slider_field(s, control.component_id, control.tag)) *field = slider_value(bar->position);
        return Effect::ApplyOnRelease;
    }
    if (id == FPS_CAP) {
        // A combo box with nothing selected has no index to store, so the old cap remains.
        if (!combo || !combo->selected) return Effect::None;
        if (control.component_id == FPS_CAP && control.tag == 0u)
            s.fps_cap_index = static_cast<std::uint8_t>(std::min<std::size_t>(*combo->selected, 255));
        return Effect::Apply;
    }
    // Tags above 2 have no field in toggle_field and would end as None below. Returning Apply here
    // saves the unchanged values and raises the change counter.
    if (id == 520 && a.tag && *a.tag > 2) return Effect::Apply;
    // The field takes over the button's down state rather than being flipped, so the two cannot
    // drift apart.
    bool* field = toggle_field(s, a.component_id, a.tag);
    if (!field || !button) return Effect::None;
    *field = button->down;
    return Effect::Apply;
}

// Compares before asking for write access, so a node that already has the right display is not
// written. A missing node is ignored.
void set_display(engine::Mut<engine::Node>& node, engine::Display display) {
    if (node && node->display != display) node.write().display = display;
}

// Brings one control of the options form in line with the live values,
// writing only what differs.
void sync_control(const widget::DfmControl& control, engine::Mut<widget::DfmButton>& button,
                  engine::Mut<widget::DfmComboBox>& combo,
                  engine::Mut<widget::DfmTrackBar>& bar, engine::Mut<engine::Node>& node,
                  const DfmOptionPlusSettings& live, std::uint32_t page) {
    // These controls stay hidden on every page, and the early return keeps the rest of the sync
    // from touching them.
    if (is_hidden_display_control(control.name)) {
        set_display(node, engine::Display::None);
        return;
    }
    // The field lookups need a mutable reference and live is const, so they get a copy. The
    // pointers they return point into this copy, which must outlive their use below.
    DfmOptionPlusSettings values = live;
    if (control.component_id == PAGE_PANEL)
        set_display(node, control.tag == page ? engine::Display::Flex : engine::Display::None);
    if (button) {
        std::optional<bool> down;
        // A tab button without a tag counts as page 0, the same default handle uses when it is
        // pressed.
        if (control.component_id == TAB_BUTTON) down = control.tag.value_or(0) == page;
        else if (const bool* field = toggle_field(values, control.component_id, control.tag)) down = *field;
        // Buttons that are neither a tab nor tied to a setting leave down empty and keep their own
        // state.
        if (down && button->down != *down) button.write().down = *down;
    }
    if (combo && control.component_id == FPS_CAP && control.tag == 0u) {
        // Filling an empty list first also guarantees a count of at least one, so count - 1 below
        // cannot wrap. With the seven labels a stored index of 9 shows item 6.
        if (combo->items.empty()) {
            auto& c = combo.write();
            c.items.assign(FPS_CAP_LABELS.begin(), FPS_CAP_LABELS.end());
        }
        // A stored index past the list shows the last item and stays stored.
        const std::size_t count = combo->items.size();
        const std::size_t want = std::min<std::size_t>(live.fps_cap_index, count - 1);
        if (combo->selected != want) combo.write().selected = want;
    }
    if (bar) {
        if (const std::uint8_t* field = slider_field(values, control.component_id, control.tag)) {
            // The field holds whole numbers, so a bar left at 49.6 is stored as 50 and moved to 50
            // here.
            const double want = *field;
            if (bar->position != want) bar.write().position = want;
        }
    }
}

}  // namespace

// Accepts the name with or without the ending, as in "FormOptionPlus.DFM". The ending must be
// upper case to be stripped, while the rest is compared without regard to case.
bool is_option_plus_form(std::string_view name) {
    if (name.ends_with(".DFM")) name.remove_suffix(4);
    return name.size() == 14 && engine::text::ascii_iequals(name, "formoptionplus");
}

// Matches whole names without regard to case, so "Label_0_1" is hidden and "label_0_10" is not.
bool is_hidden_display_control(std::string_view name) {
    for (std::string_view hidden : {"combobox0", "combobox1", "label_0_1", "label_0_9"})
        if (engine::text::ascii_iequals(name, hidden)) return true;
    return false;
}

// Records, counts and saves the live values as one step. The counter goes up even when no value
// changed, so a plain save is noticed too. A failed save is logged and the values stay in force in
// memory.
void apply_setting(DfmOptionPlusState& live, DfmOptionPlusFormState& form) {
    form.applied = live.settings;
    form.show_own_cloak = live.settings.display_toggles[2];
    // This save includes whatever a drag had left waiting, so no second one is needed on release.
    form.slider_save_pending = false;
    ++live.change_counter;
    if (!form.settings_path) return;
    if (auto saved = save_settings_at(form.settings_path, live.settings); !saved)
        engine::log::warn(LOG_TARGET, "Failed to save OPTION+ settings: {}", saved.error());
}

void tick_option_plus_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                                 engine::MessageReader<form::lifecycle::DfmFormOpened> opened,
                                 engine::MessageWriter<form::lifecycle::DfmFormClosed> closed,
                                 engine::ResMutOpt<DfmOptionPlusState> live, engine::ResMut<DfmOptionPlusFormState> form,
                                 engine::Res<widget::interaction::DfmActiveTrackBarDrag> drag,
                                 engine::Query<const form::lifecycle::DfmFormRoot&> roots, OptionControls controls,
                                 OptionWindows windows) {
    if (!live) {
        // Openings seen while there are no live settings are discarded, so they cannot trigger a
        // late snapshot once the settings appear.
        opened.mark_all_read();
        return;
    }
    DfmOptionPlusState next_live = *live;
    DfmOptionPlusFormState next_form = *form;
    // On the first run nothing has been applied yet, so the current settings become the baseline
    // without a save.
    if (!next_form.applied) {
        next_form.applied = next_live.settings;
        next_form.show_own_cloak = next_live.settings.display_toggles[2];
    }
    // The snapshot must be taken before the activations below. Otherwise a change made in the
    // frame of the opening would end up in the snapshot, and Cancel would keep it.
    for (const auto& o : opened.read())
        if (is_option_plus_form(o.form_name)) next_form.opened_with = next_live.settings;
    for (const auto& a : activations.read()) {
        if (!is_option_plus_form(a.form_name) || !a.component_id) continue;
        const DfmOptionPlusSettings before = next_live.settings;
        switch (handle(a, next_live.settings, next_form, controls)) {
            case Effect::None: break;
            case Effect::Apply: apply_setting(next_live, next_form); break;
            case Effect::PutBackAndClose: {
                // Cancelling with nothing changed skips both the save and the counter.
                if (next_live.settings != before) apply_setting(next_live, next_form);
                auto window = windows.get(a.owner);
                const auto* root = roots.get(a.owner).value_or(nullptr);
                if (!window || !root) break;
                if ((*window)->display != engine::Display::None) (*window).write().display = engine::Display::None;
                closed.write({root->form_name});
                break;
            }
            // A drag moves the value every frame; the file is written once, on release.
            case Effect::ApplyOnRelease:
                // While this bar is being dragged the save is only marked as pending. An
                // activation that is not part of a drag is saved at once.
                if (drag->entity == a.control) next_form.slider_save_pending = true;
                else apply_setting(next_live, next_form);
                break;
        }
    }
    // Checked outside the loop because the frame of the release may bring no activation at all.
    if (next_form.slider_save_pending && !drag->entity) apply_setting(next_live, next_form);
    // The counter is compared as well, since a save with unchanged values differs in nothing else.
    if (next_live.settings != live->settings || next_live.change_counter != live->change_counter)
        live.write() = std::move(next_live);
    form.set_if_neq(std::move(next_form));

    // Runs every frame on the values just stored, so controls that appear later are brought in
    // line without an event.
    for (auto [entity, control, owner, button, combo, bar, node] : controls) {
        const auto* root = roots.get(owner.form_root).value_or(nullptr);
        if (!root || !is_option_plus_form(root->object_name)) continue;
        sync_control(control, button, combo, bar, node, live->settings, form->page);
    }
}

void sync_option_plus_labels(LabelledControls controls, engine::Query<const form::lifecycle::DfmFormRoot&> roots,
                             ComboTexts texts, TrackThumbs thumbs) {
    for (auto [owner, children, combo, bar] : controls) {
        if (!combo && !bar) continue;
        const auto* root = roots.get(owner.form_root).value_or(nullptr);
        if (!root || !is_option_plus_form(root->object_name)) continue;
        for (const engine::Entity child : children) {
            if (combo) {
                if (auto text = texts.get(child)) {
                    // No selection, or an index past the end of the list, shows an empty text.
                    const bool has = combo->selected && *combo->selected < combo->items.size();
                    const std::string want = has ? combo->items[*combo->selected] : std::string();
                    if ((*text)->text != want) text->write().text = want;
                }
            }
            if (bar) {
                if (auto thumb = thumbs.get(child)) {
                    // Places the thumb by its share of the range: with min 0, max 200 and position
                    // 50 it sits at 25 percent. An empty range or a position that is not finite
                    // gives 0, which also avoids dividing by zero.
                    const double span = bar->max - bar->min;
                    const double percent =
                        span > 0 && std::isfinite(bar->position) ? std::clamp((bar->position - bar->min) / span * 100.0, 0.0, 100.0) : 0.0;
                    const engine::Val want = engine::percent(static_cast<float>(percent));
                    if ((*thumb)->left != want) thumb->write().left = want;
                }
            }
        }
    }
}

void DfmOptionPlusPlugin::build(engine::App& app) {
    // The settings path is looked up only when read_user_files is set; otherwise the form state
    // starts with its defaults.
    app.insert_resource(read_user_files ? DfmOptionPlusFormState{.settings_path = get_settings_file_path()}
                                        : DfmOptionPlusFormState{});
    // After the widgets, so the frame's clicks and drags are read before the
    // controls are brought back in line with the values.
    app.add_systems(engine::Update,
                    engine::system(tick_option_plus_controller)
                        .after(widget::interaction::close_dropdowns_on_outside_clicks));
    app.add_systems(engine::Update, engine::system(sync_option_plus_labels).after(tick_option_plus_controller));
}

}  // namespace yeln_dfm_client::controller::option_plus
