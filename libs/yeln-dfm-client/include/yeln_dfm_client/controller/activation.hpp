#pragma once
// What a clicked control asks for: a close control hides the window it sits
// on; any other control may toggle the form its button table names.

#include "engine/app/app.hpp"
#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_dfm_client::controller::activation {

// A target as the button table gives it, as a form file name: ".DFM" is
// appended unless the name already ends in it (upper case).
std::string form_file_of_target(std::string_view target);

void dispatch_control_activations(
    engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
    engine::MessageWriter<form::lifecycle::DfmFormToggled> toggles,
    engine::MessageWriter<form::lifecycle::DfmFormClosed> closed,
    engine::Query<const form::lifecycle::DfmFormRoot&, engine::Opt<engine::Mut<engine::Node>>> roots);

// Registers this module's systems; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::activation
