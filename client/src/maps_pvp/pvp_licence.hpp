#pragma once
// The PvP licence confirmation in the shared message box: asked once the
// licence button has made a request pending, answered by its two buttons;
// only "OK" sends the request.

#include <optional>
#include <string_view>
#include <vector>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "maps_pvp/dfm_pvp_ui.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_pvp_ui {

inline constexpr std::string_view MESSAGE_BOX_FORM = "FORMMESSAGEBOX.DFM";
// The message box's holder token for this screen.
inline constexpr std::string_view MESSAGE_BOX_OWNER = "pvp licence";
// A box asked for that has not shown by then is not coming (no such form).
inline constexpr double LICENCE_BOX_TIMEOUT_SECS = 5.0;

inline constexpr std::string_view LICENCE_PROMPT =
    "Are you sure you want to activate a PvP licence? Once it's activated, you can never cancel it.";

// What the confirmation remembers between frames.
struct LicenceDialogMemory {
    double asked_at = 0.0;          // when the box was asked for
    bool shown_since_open = false;  // the box has been on screen for us
    bool operator==(const LicenceDialogMemory&) const = default;
};

struct LicenceFrame {
    bool box_closed = false;  // the message box closed this frame
    bool box_shown = false;   // it has an instance and is displayed
    double now = 0.0;
};
struct LicenceStep {
    std::optional<PvpMode> send;  // the mode request to send
    bool toggle_box = false;      // open it, or close it after an answer
    bool decorate = false;        // write the box's texts this frame
    bool timed_out = false;       // the box never came: say so once
};

// One frame of the confirmation: the state, the box's holder and answer.
LicenceStep step_licence_confirmation(PvpSelectorState& state,
                                      yeln_dfm_client::controller::dialog::DfmDialogState& dialog,
                                      const LicenceFrame& frame, LicenceDialogMemory& memory);

// Depth-first: the entity itself when it is a control of that name (ASCII
// case ignored), else the first match among its children in child order.
std::optional<engine::Entity> find_descendant_control(engine::Entity entity, std::string_view name,
                                                      const ChildLists& children,
                                                      const engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&>& controls);

struct MessageBoxQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&> controls;
    ChildLists children;
    CaptionEntities caption_entities;
    CaptionValues captions;
    engine::Query<engine::Mut<engine::Node>> nodes;
};

void sync_pvp_warning(engine::Commands commands, engine::ResMut<PvpSelectorState> state,
                      engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
                      engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
                      engine::Res<yeln_dfm_client::form::DfmSharedResources> shared, Registry registry,
                      MessageBoxQueries q, engine::Res<engine::Time<>> time,
                      engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
                      engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                      engine::Local<LicenceDialogMemory> memory);

}  // namespace yeln_client::dfm_pvp_ui
