#pragma once
// The class window's controller: opening it shows the character's own class;
// its class buttons and family tabs choose what it and the skill tree show.

#include "engine/ecs/system_param.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace engine {
class App;
}

namespace yeln_dfm_client::controller::class_form {

void reset_active_class_on_open(const form::lifecycle::DfmFormOpened& opened, skill::DfmSkillState& state);
// True when the activation was a class button or a family tab.
bool handle_class_form_activation(const form::lifecycle::DfmControlActivated& activation,
                                  skill::DfmSkillState& state);

void tick_class_form_controller(engine::MessageReader<form::lifecycle::DfmFormOpened> opened,
                                engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                                engine::ResMut<skill::DfmSkillState> skills,
                                engine::MessageWriter<form::lifecycle::DfmFormToggled> toggles);

// Registers the controller system; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::class_form
