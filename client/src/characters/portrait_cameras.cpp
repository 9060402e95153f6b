#include "characters/portrait_cameras.hpp"

namespace yeln_client::portrait_cameras {

namespace {

void switch_to(auto& cameras, bool on) {
    for (auto camera : cameras)
        if (camera->is_active != on) camera.write().is_active = on;
}

}  // namespace

bool form_open(const FormRoots& forms, std::string_view form_name) {
    for (const auto& root : forms)
        if (root.form_name == form_name) return true;
    return false;
}

void switch_preview_cameras(
    FormRoots forms,
    engine::Query<engine::Mut<engine::Camera>, engine::With<portrait_capture::EquipPreviewCamera>> equipment,
    engine::Query<engine::Mut<engine::Camera>, engine::With<portrait_capture::ObservePreviewCamera>,
                  engine::Without<portrait_capture::EquipPreviewCamera>>
        observe) {
    switch_to(equipment, form_open(forms, EQUIPMENT_FORM));
    switch_to(observe, form_open(forms, WATCH_PLAYER_FORM));
}

void plugin(engine::App& app) {
    // After the frame's form toggles took effect, so a form opened this frame
    // has its preview drawn in the same frame.
    app.add_systems(engine::PostUpdate, switch_preview_cameras);
}

}  // namespace yeln_client::portrait_cameras
