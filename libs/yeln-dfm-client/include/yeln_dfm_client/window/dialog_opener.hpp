#pragma once
// A shared dialog (the input box, the message box) opened from a window
// belongs to that window: it stands above it and above every other shown
// window, even after a press raises one, and closes when its window closes
// or goes.

#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_dfm_client::window {

// On the dialog's root: the root of the window it was opened from.
struct DfmDialogOpener {
    engine::Entity window;
    bool operator==(const DfmDialogOpener&) const = default;
};

// Raises each shown dialog that its window or another shown window (not a
// dialog) stands over, and closes the one
// whose window is hidden or gone (the dialog's DfmFormClosed follows, as for
// any other way of closing it).
void tick_dialog_openers(
    engine::Query<engine::Entity, const form::lifecycle::DfmFormRoot&, const DfmDialogOpener&,
                  engine::Mut<engine::Node>>
        dialogs,
    engine::Query<engine::Entity, const form::lifecycle::DfmFormRoot&, const engine::Node&> windows,
    engine::ResMut<form::lifecycle::DfmWindowZCounter> counter, form::lifecycle::FormZIndices z_indices,
    engine::MessageWriter<form::lifecycle::DfmFormClosed> closed);

}  // namespace yeln_dfm_client::window
