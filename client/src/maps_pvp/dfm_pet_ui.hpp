#pragma once
// The pet window (FORMPET.DFM): its three pages and tabs, the paged mount
// list, the selected mount's figures with the HP bar, the toggles and the
// Ride/Dismount button, all drawn from DfmPetState; and the ride request
// that the Ride/Dismount button sends. The plugin also registers the mount
// rename, the colour swatches and the mount preview.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/buff_status.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm/resource.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_pet_ui {

using yeln_dfm_client::controller::pet::DfmPetMountEntry;
using yeln_dfm_client::controller::pet::DfmPetState;

inline constexpr std::string_view PET_FORM = "FORMPET.DFM";
inline constexpr std::string_view PET_FORM_ACTIVATION = "formpet";
inline constexpr std::uint32_t BUTTONS = 10, LABELS = 20, PAGES = 30, HP_BAR = 40;
inline constexpr std::uint32_t RIDE_BUTTON = 42;
inline constexpr std::uint32_t RIDE_PAGE = 2;

// A legacy template with its placeholder ("%s", "%d", "%I64d") replaced by
// the value wherever it occurs and "%%" shown as one percent sign.
std::string fill_pet_template(std::string_view pattern, std::string_view value);

struct PetCaption {
    std::uint32_t tag = 0;
    std::string text;  // empty: the control keeps what it shows
    bool operator==(const PetCaption&) const = default;
};

struct PetListRow {
    bool shown = false;
    bool down = false;
    std::string name;  // written only while shown
    bool operator==(const PetListRow&) const = default;
};

// Everything the window shows, worked out from the state and the bundle.
struct PetFormView {
    std::uint32_t page = 0;
    bool paging_shown = false;
    std::array<PetListRow, 3> rows;
    std::uint32_t hp_bar_value = 0;                       // 0 to 100
    std::vector<PetCaption> buttons;                      // component 10, in writing order
    std::array<std::pair<std::uint32_t, bool>, 5> toggles;  // tag, down
    std::vector<PetCaption> labels;                       // component 20, the 27 labels in order
    bool operator==(const PetFormView&) const = default;
};

PetFormView pet_form_view(const DfmPetState& pets, const yeln_dfm::DfmResourceBundle& bundle);

// Whether the ridden mount is the selected one (the button then reads "Dismount").
bool selected_mount_is_ridden(const DfmPetState& pets);

using Controls = engine::Query<const yeln_dfm_client::widget::DfmControl&>;
using ChildLists = engine::Query<const engine::Children&>;

struct PetFormQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots;
    ChildLists children;
    Controls controls;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::DfmCaption>> caption_entities;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> captions;
    engine::Query<engine::Mut<engine::Node>> nodes;
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmButton>> buttons;
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmProgressBar>> bars;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::ProgressBarFill>> fills;
    engine::Query<engine::Mut<engine::BackgroundColor>> backgrounds;
    engine::Query<const engine::ZIndex&> z_indexes;
};

// Writes every open or hidden pet form; only what differs from what a control
// shows is written, so nothing is marked changed on a frame without news.
void tick_pet_ui(engine::Commands commands, engine::Res<yeln_dfm_client::form::DfmSharedResources> shared,
                 engine::Res<DfmPetState> pets, PetFormQueries q);

// The "rideMount" request of one activation, or none.
std::optional<std::string> ride_request_for(const yeln_dfm_client::form::lifecycle::DfmControlActivated& activation,
                                            const dfm_buff_status_ui::DfmBuffStatusState* statuses, double now,
                                            const DfmPetState& pets);

void send_mount_ride_request(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::ResOpt<engine::Time<>> time, engine::ResOpt<dfm_buff_status_ui::DfmBuffStatusState> statuses,
    engine::Res<DfmPetState> pets, engine::MessageWriter<yeln_net_client::SendWorldMessage> sends);

void plugin(engine::App& app);

}  // namespace yeln_client::dfm_pet_ui
