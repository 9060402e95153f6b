/*
 * Puts the rendered equipment preview into the equipment window's photo panel. One pass over the
 * world first collects the panels that lack the marker, then queues their changes as commands and
 * applies them all before it returns. The marker goes onto the panel entity itself, so later
 * passes skip that panel, while a panel entity created afterwards is prepared in its turn.
 */
#include "inventory/equipment_photo.hpp"

#include <vector>

#include <engine/core/text.hpp>
#include <engine/ui/image.hpp>
#include <engine/ui/node.hpp>
#include <yeln_dfm_client/form/lifecycle.hpp>
#include <yeln_dfm_client/widget/caption.hpp>
#include <yeln_dfm_client/widget/controls.hpp>

#include "characters/portrait_capture.hpp"

namespace yeln_client::dfm_equip_ui {

void prepare_equipment_photo(engine::World& world) {
    const auto* portraits = world.get_resource<portrait_capture::PortraitRenderTarget>();
    // Nothing is marked on this way out, so the panels stay unprepared and a later call picks them
    // up.
    if (!portraits) return;
    using engine::text::ascii_iequals;
    std::vector<engine::Entity> panels;
    for (auto [e, control, owner] :
         engine::query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                       const yeln_dfm_client::widget::DfmControlOwner&, engine::Without<DfmEquipPreviewPrepared>>(
             world)) {
        const auto* root = world.get<yeln_dfm_client::form::lifecycle::DfmFormRoot>(owner.form_root);
        // The control carries only its own name; the form's name has to come from the root that
        // owns it.
        if (root && ascii_iequals(root->form_name, "FORMEQUIP.DFM") && ascii_iequals(control.name, "PanelPhoto"))
            panels.push_back(e);
    }
    if (panels.empty()) return;
    engine::CommandQueue queue;
    engine::Commands commands(world, queue);
    for (engine::Entity panel : panels) {
        if (auto node = world.get_mut<engine::Node>(panel)) node.write().height = engine::px(396);
        // The form's caption would lie over the picture: it goes, as the slots' captions do.
        if (world.get<yeln_dfm_client::widget::DfmCaption>(panel))
            commands.entity(panel).try_remove<yeln_dfm_client::widget::DfmCaption>();
        // Only direct children with an image or a caption go. The new picture is merely queued
        // below, so this sweep cannot meet it.
        for (engine::Entity child : world.children(panel))
            if (world.get<engine::ImageNode>(child) || world.get<yeln_dfm_client::widget::DfmCaption>(child))
                commands.entity(child).try_despawn();
        engine::Node fill;
        fill.width = engine::percent(100);
        fill.height = engine::percent(100);
        engine::ImageNode photo;
        photo.image = portraits->equipment_preview;
        commands.spawn(std::move(fill), std::move(photo), engine::ChildOf{panel});
        commands.entity(panel).try_insert(DfmEquipPreviewPrepared{});
    }
    queue.apply(world);
}

}  // namespace yeln_client::dfm_equip_ui
