/*
 * Turns control activations into form traffic. A close control on a window hides that window's
 * root and reports the form closed; other controls are resolved to a target form, and the toggle
 * message carries the activated control along.
 */
#include "yeln_dfm_client/controller/activation.hpp"

#include "engine/app/schedule.hpp"

#include "yeln_dfm/button_targets.hpp"
#include "yeln_dfm/close_controls.hpp"

namespace yeln_dfm_client::controller::activation {

std::string form_file_of_target(std::string_view target) {
    std::string name(target);
    // "FORMBAG" becomes "FORMBAG.DFM", and a name that already ends in the upper-case suffix
    // passes through as it is.
    if (!name.ends_with(".DFM")) name += ".DFM";
    return name;
}

void dispatch_control_activations(
    engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
    engine::MessageWriter<form::lifecycle::DfmFormToggled> toggles,
    engine::MessageWriter<form::lifecycle::DfmFormClosed> closed,
    engine::Query<const form::lifecycle::DfmFormRoot&, engine::Opt<engine::Mut<engine::Node>>> roots) {
    for (const auto& activation : activations.read()) {
        if (yeln_dfm::is_close_control(activation.component_id, activation.control_name)) {
            auto root = roots.get(activation.owner);
            // Start-up forms never close; their close buttons act as buttons.
            if (root && std::get<0>(*root).is_window) {
                auto& [form_root, node] = *root;
                // The test keeps an already hidden root from being written again, while the closed
                // message goes out in both cases.
                if (node && node->display != engine::Display::None) node.write().display = engine::Display::None;
                closed.write({form_root.form_name});
                continue;
            }
        }
        const auto target = yeln_dfm::button_targets::resolve_button_target(
            activation.form_name, activation.control_name, activation.component_id, activation.tag);
        if (!target) continue;
        toggles.write({form_file_of_target(*target), activation.control});
    }
}

void plugin(engine::App& app) { app.add_systems(engine::Update, dispatch_control_activations); }

}  // namespace yeln_dfm_client::controller::activation
