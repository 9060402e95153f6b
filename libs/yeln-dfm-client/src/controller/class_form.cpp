/*
 * Drives the class window's part of the skill state. Opening the form selects the character's own
 * class, a class button selects another one together with its family tab, and a tab button changes
 * the tab alone. Changes gather in a copy that is written back once, and the close button asks for
 * the form to be toggled.
 */
#include "yeln_dfm_client/controller/class_form.hpp"

#include "engine/app/app.hpp"
#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"

namespace yeln_dfm_client::controller::class_form {

namespace {

constexpr std::uint32_t CLASS_BUTTON = 5555, FAMILY_TAB = 200, CLOSE_BUTTON = 7777;
// The fourth tab button is never shown; a click on it changes nothing.
constexpr std::uint32_t HIDDEN_TAB = 3;

std::int32_t family_of(std::int32_t class_id) {
    // A negative id is looked up as 0, since the cast alone would turn it into a huge class
    // number.
    return static_cast<std::int32_t>(skill::get_class_family_tag(class_id < 0 ? 0 : static_cast<std::uint32_t>(class_id)));
}

// Tags are unsigned and the state is signed, so a tag above INT32_MAX is held at that limit and
// cannot turn negative.
std::int32_t saturated(std::uint32_t v) { return v > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(v); }

}  // namespace

void reset_active_class_on_open(const form::lifecycle::DfmFormOpened& opened, skill::DfmSkillState& state) {
    // The dot in the prefix matters: "FormClass.dfm" matches, while a longer form name that merely
    // begins with the same letters does not.
    if (!engine::text::ascii_upper(opened.form_name).starts_with("FORMCLASS.")) return;
    state.active_class = state.character_class == 0 ? 1 : state.character_class;
    state.family_tab = family_of(state.active_class);
    // The selection is dropped whenever the active class changes here, so no skill of the former
    // class stays selected.
    state.selected_skill.reset();
}

// Returns true for a click it has dealt with, including one on the hidden tab, so the caller tries
// the close button just for the rest. A button without a tag is not handled.
bool handle_class_form_activation(const form::lifecycle::DfmControlActivated& a, skill::DfmSkillState& state) {
    if (!engine::text::ascii_iequals(a.form_name, "formclass") || !a.component_id) return false;
    if (*a.component_id == CLASS_BUTTON && a.tag) {
        state.active_class = saturated(*a.tag);
        state.family_tab = family_of(state.active_class);
        state.selected_skill.reset();
        return true;
    }
    if (*a.component_id == FAMILY_TAB && a.tag) {
        if (*a.tag != HIDDEN_TAB) state.family_tab = saturated(*a.tag);
        return true;
    }
    return false;
}

void tick_class_form_controller(engine::MessageReader<form::lifecycle::DfmFormOpened> opened,
                                engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                                engine::ResMut<skill::DfmSkillState> skills,
                                engine::MessageWriter<form::lifecycle::DfmFormToggled> toggles) {
    skill::DfmSkillState next = *skills;
    // Openings are applied before clicks, so a class chosen in the frame the form opens is not
    // reset again.
    for (const auto& o : opened.read()) reset_active_class_on_open(o, next);
    for (const auto& a : activations.read()) {
        if (handle_class_form_activation(a, next)) continue;
        if (engine::text::ascii_iequals(a.form_name, "formclass") && a.component_id == CLOSE_BUTTON)
            toggles.write(form::lifecycle::DfmFormToggled{"FORMCLASS.DFM", std::nullopt});
    }
    skills.set_if_neq(std::move(next));
}

void plugin(engine::App& app) { app.add_systems(engine::Update, tick_class_form_controller); }

}  // namespace yeln_dfm_client::controller::class_form
