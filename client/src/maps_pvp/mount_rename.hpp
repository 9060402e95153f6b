/*
 * Declares the rename system, the queries it works through and the name check it applies on OK.
 * The system has to keep running after the button click, because the form may be displayed only in
 * a later run and its text is filled then.
 */
#pragma once
// Renaming a mount through the shared input box (FORMINPUT.DFM): the pet
// window's rename button claims the box, fills it with the mount's name and
// sends "renameMount" on a valid OK.

#include <optional>
#include <string>
#include <string_view>

#include "core/mount_rename_state.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_pet_ui {

inline constexpr std::string_view INPUT_FORM = "FORMINPUT.DFM";
// The token under which the box is claimed, checked and released. While another owner holds the
// box, its OK and Cancel clicks are ignored here.
inline constexpr std::string_view RENAME_BOX_OWNER = "mount_rename";
inline constexpr std::uint32_t RENAME_BUTTON = 44;
// Used both as the edit field's maximum length and in the final check, so the two cannot drift
// apart.
inline constexpr std::size_t MOUNT_NAME_LIMIT = 24;  // characters

// The trimmed name when it is not empty and has at most 24 characters.
std::optional<std::string> accepted_mount_name(std::string_view typed);

struct MountRenameQueries {
    // The filters keep node access apart: roots reads nodes of entities without a DfmControl,
    // control_nodes writes those with one, so no node is reached through both.
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&, const engine::Node&,
                  engine::Without<yeln_dfm_client::widget::DfmControl>>
        roots;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&>
        controls;
    // The next three serve only the title caption, which is updated in place or added under its
    // control.
    engine::Query<const engine::Children&> children;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::DfmCaption>> caption_entities;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> captions;
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmEdit>> edits;
    engine::Query<engine::Mut<engine::Node>, engine::With<yeln_dfm_client::widget::DfmControl>> control_nodes;
};

void handle_mount_rename_dialog(
    engine::Commands commands,
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
    engine::Res<yeln_dfm_client::controller::pet::DfmPetState> pets, engine::ResMut<MountRenameDialogState> rename,
    engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends,
    engine::ResMut<yeln_dfm_client::focus::DfmFocusTarget> focus, MountRenameQueries q);

}  // namespace yeln_client::dfm_pet_ui
