// The equipment window's "PanelPhoto" gets the equipment preview image once.

#include <gtest/gtest.h>

#include <engine/ui/image.hpp>
#include <engine/ui/node.hpp>
#include <yeln_dfm_client/form/lifecycle.hpp>
#include <yeln_dfm_client/widget/caption.hpp>
#include <yeln_dfm_client/widget/controls.hpp>

#include "characters/portrait_capture.hpp"
#include "inventory/equipment_photo.hpp"

using namespace yeln_client;
using yeln_dfm_client::form::lifecycle::DfmFormRoot;
using yeln_dfm_client::widget::DfmControl;
using yeln_dfm_client::widget::DfmControlOwner;

// Builds a small world by hand and calls prepare_equipment_photo directly, first without and then
// with the portraits resource. The call picks the panel by its name and owning form, swaps its old
// image and captions for one picture child that shows the preview target, and leaves a
// DfmEquipPreviewPrepared marker on it.
TEST(EquipmentPhoto, ThePanelShowsThePreviewOnceThePortraitsExist) {
    engine::World w;
    const auto root = w.spawn(DfmFormRoot{.form_name = "FORMEQUIP.DFM"});
    // The form file's caption sits on the panel, drawn by a caption child.
    const auto panel = w.spawn(DfmControl{.name = "panelphoto"}, DfmControlOwner{root}, engine::Node{},
                               yeln_dfm_client::widget::DfmCaption{.text = "Photo"}, engine::ChildOf{root});
    const auto old_image = w.spawn(engine::ImageNode{}, engine::ChildOf{panel});
    const auto caption_child =
        w.spawn(yeln_dfm_client::widget::DfmCaption{.text = "Photo"}, engine::Node{}, engine::ChildOf{panel});
    const auto other_root = w.spawn(DfmFormRoot{.form_name = "FORMBACKPACK.DFM"});
    const auto other = w.spawn(DfmControl{.name = "PanelPhoto"}, DfmControlOwner{other_root});

    dfm_equip_ui::prepare_equipment_photo(w);  // no portraits yet
    // A marker set this early would keep the picture away once the portraits exist, so a call
    // without them has to leave the panel unmarked.
    EXPECT_FALSE(w.get<dfm_equip_ui::DfmEquipPreviewPrepared>(panel));

    engine::Assets<engine::Image> images;
    portrait_capture::PortraitRenderTarget portraits;
    portraits.equipment_preview = images.add(engine::Image::new_target(256, 600));
    w.insert_resource(portraits);
    dfm_equip_ui::prepare_equipment_photo(w);
    dfm_equip_ui::prepare_equipment_photo(w);  // prepared: left alone
    ASSERT_TRUE(w.get<dfm_equip_ui::DfmEquipPreviewPrepared>(panel));
    // This panel has the mixed-case name and the prepared one a lower-case name, so case does not
    // matter but the owning form does.
    EXPECT_FALSE(w.get<dfm_equip_ui::DfmEquipPreviewPrepared>(other));
    EXPECT_FALSE(w.is_alive(old_image));
    EXPECT_FALSE(w.get<yeln_dfm_client::widget::DfmCaption>(panel)) << "the caption would cover the picture";
    EXPECT_FALSE(w.is_alive(caption_child));
    EXPECT_EQ(w.get<engine::Node>(panel)->height, engine::px(396));
    const auto children = w.children(panel);
    // Two calls have run by now, so one child shows that the second call added no second picture.
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(w.get<engine::ImageNode>(children[0])->image, portraits.equipment_preview);
    EXPECT_EQ(w.get<engine::Node>(children[0])->width, engine::percent(100));
}
