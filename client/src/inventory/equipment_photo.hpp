#pragma once
// The equipment window's 3D preview: the equipment-preview render shown in
// its "PanelPhoto" control, set up once per window instance.

#include <engine/ecs/world.hpp>

namespace yeln_client::dfm_equip_ui {

// On "PanelPhoto" once its preview image is there.
struct DfmEquipPreviewPrepared {};

// Gives every unprepared "PanelPhoto" of "FORMEQUIP.DFM" the preview image
// (396 px high, the image filling it, the form's caption gone), once the
// portrait images exist.
void prepare_equipment_photo(engine::World& world);

}  // namespace yeln_client::dfm_equip_ui
