/*
 * Splits the messenger into a drawing system and an acting one that share two mutable resources,
 * DfmMsnState and MsnSocialInputState. tick_msn_ui takes in social snapshots, world events and
 * disconnects and works on the spawned rows, bars and captions. handle_msn_actions takes in
 * control activations and form closings and has writers for relation requests, world messages and
 * form toggles. Text entry spans several frames: begin_social_input claims the shared box, the
 * state remembers what the text is for, and finish_social_input ends the exchange.
 */
#pragma once
// The messenger: its friend, blacklist, guild and legion lists spawned under
// the form's report controls, its captions, figures and progress bars, and
// its buttons turned into requests through the shared input box.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/dfm_system_message.hpp"
#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "scene/scene_state.hpp"
#include "social/msn_rules.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_msn_ui {

// The owner name the messenger holds the shared input box under.
inline constexpr std::string_view INPUT_OWNER = "messenger";

// Kept as a resource because an input exchange outlives the system run that started it. The
// defaulted comparison covers every field, so a member added here takes part in it automatically
// and must itself be comparable.
struct MsnSocialInputState {
    // An empty string is still a value here; only nullopt means that no text is held.
    std::optional<std::string> bulletin_rollback;
    std::optional<std::string> resource_key;
    // Keyed by guild name and not by entity, so an entry does not depend on a particular row or
    // button entity staying alive. Inserting a name twice leaves one entry.
    std::set<std::string> expanded_legion_guilds;
    std::optional<std::string> mode;
    bool dialog_prepared = false;
    bool show_offline_members = false;
    bool operator==(const MsnSocialInputState&) const = default;
};

// Empty tag with no data: it exists so that the `dynamic` query can find the marked entities
// without knowing what each one shows.
struct MsnDynamicVisual {};
struct MsnReportRow {
    // Position 0 is a valid index, so a row without one must hold nullopt and not 0.
    std::optional<std::size_t> index;
    std::uint8_t kind = 0;  // 0 friends, 2 blacklist, 3 guild members
};
// Carries the guild's name on the button itself, the same kind of key that expanded_legion_guilds
// stores, so a press can be matched to its guild without walking the lists.
struct LegionGuildExpandButton {
    std::string name;
    // The interaction seen earlier. A button held down reports the same interaction frame after
    // frame; comparing with this value tells a new press from a held one, so one click need not
    // toggle the guild repeatedly.
    engine::Interaction last = engine::Interaction::None;
};
struct GuildProgressFill {};

// Skin images by archive path; a failed read waits twice as many frames
// before each new try.
struct MsnSkinCache {
    std::map<std::string, engine::Handle<engine::Image>> images;
    struct Retry {
        // Measured on the cache's own `frame` counter, not in time. The default 0 lets a path with
        // no failure yet be tried at once.
        std::uint64_t next_frame = 0;
        // Length of the wait in frames. Starting from 1 and doubling gives 1, 2, 4, 8; a start of
        // 0 would stay 0 when doubled and never space the tries out.
        std::uint64_t wait = 1;
    };
    std::map<std::string, Retry> retries;
    std::uint64_t frame = 0;
    // (form, component id) -> (fill, track) of a progress bar built earlier.
    std::map<std::pair<engine::Entity, std::uint32_t>, std::pair<engine::Entity, engine::Entity>> progress;
    // Being const, it can neither load an image nor change a retry, so loading has to happen
    // elsewhere. Check the returned pointer before use, and do not keep it past a change that
    // could erase the entry.
    const engine::Handle<engine::Image>* find(std::string_view path) const;
};

struct MsnRenderMemory {
    // Empty until a key is stored. An empty optional equals no key, so the first comparison cannot
    // be mistaken for an unchanged report.
    std::optional<MsnReportRenderKey> last;
};

using Controls = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                               const yeln_dfm_client::widget::DfmControlOwner&>;
using ChildLists = engine::Query<const engine::Children&>;
using ControlValues = engine::Query<const yeln_dfm_client::widget::DfmControl&>;

// Groups the drawing system's queries into one parameter. Nodes, buttons, row backgrounds and
// expander images are open for writing, while controls and captions are read only, so a caption
// change cannot go through these queries.
struct MsnUiQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots;
    Controls owned;
    ChildLists children;
    ControlValues control_values;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::DfmCaption>> caption_entities;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> captions;
    engine::Query<engine::Mut<engine::Node>> nodes;
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmButton>> buttons;
    // Matches only entities that carry all three components: a report row spawned without an
    // Interaction or a BackgroundColor is passed over here.
    engine::Query<const MsnReportRow&, const engine::Interaction&, engine::Mut<engine::BackgroundColor>> rows;
    engine::Query<engine::Mut<LegionGuildExpandButton>, const engine::Interaction&, engine::Mut<engine::ImageNode>>
        expanders;
    engine::Query<engine::Entity, engine::With<MsnDynamicVisual>> dynamic;
};

// The catalog and the image assets are optional parameters, so each must be checked before use.
// The skin cache and the render memory are mutable because they carry results from one run to the
// next.
void tick_msn_ui(engine::Commands commands, engine::Res<yeln_dfm_client::form::DfmSharedResources> shared,
                 engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                 engine::ResMutOpt<engine::Assets<engine::Image>> images, engine::ResMut<MsnSkinCache> skins,
                 engine::ResMut<DfmMsnState> msn, engine::ResMut<MsnSocialInputState> input,
                 engine::MessageReader<yeln_net_client::SocialSnapshotLoaded> snapshots,
                 engine::MessageReader<yeln_net_client::ServerWorldEvent> world_events,
                 engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                 engine::ResMut<MsnRenderMemory> memory, MsnUiQueries q);

// Unlike the drawing queries, these can write to edits, and they reach each control's Node
// together with its owner, so a control can be tied to its form before its layout is changed.
struct MsnActionQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&, const engine::Node&> roots;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&, engine::Mut<engine::Node>>
        controls;
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmEdit>> edits;
    ChildLists children;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::DfmCaption>> caption_entities;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> captions;
};

// Relation changes show in the lists before the server answers, hence the mutable msn here. A
// refusal arrives later as a network error and goes to tell_refused_relation_changes, which has no
// access to msn and so cannot itself restore a list.
void handle_msn_actions(engine::Commands commands,
                        engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
                        engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
                        engine::ResMut<DfmMsnState> msn, engine::ResMut<MsnSocialInputState> input,
                        engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
                        engine::Res<yeln_net_client::SelectedCharacterSession> session,
                        engine::Res<yeln_dfm_client::form::DfmSharedResources> shared,
                        engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
                        engine::MessageWriter<yeln_net_client::SocialRelationByNameRequested> by_name,
                        engine::MessageWriter<yeln_net_client::SocialRelationRemovedRequested> removed,
                        engine::MessageWriter<yeln_net_client::SendWorldMessage> world,
                        engine::ResMut<yeln_dfm_client::focus::DfmFocusTarget> focus,
                        engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages, MsnActionQueries q);

// A relation change the server refused (the network's error) is told in the
// system messages: the lists showed it as done before the answer came.
void tell_refused_relation_changes(engine::MessageReader<yeln_net_client::NetworkErrorEvent> errors,
                                   engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages);

// Claims the shared input box for `mode` and opens it; false when another
// screen holds the box (nothing opens then).
bool begin_social_input(std::string mode, std::optional<engine::Entity> anchor, MsnSocialInputState& input,
                        yeln_dfm_client::controller::dialog::DfmDialogState& dialog,
                        engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled>& toggles);
// Counterpart of begin_social_input that also takes the focus target. Input and dialog state are
// both passed mutable, so a caller that still needs the mode or the resource key should copy it
// before the call.
void finish_social_input(MsnSocialInputState& input, yeln_dfm_client::controller::dialog::DfmDialogState& dialog,
                         yeln_dfm_client::focus::DfmFocusTarget& focus,
                         engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled>& toggles);

// Registers the resources and the two systems, actions first.
void plugin(engine::App& app);

}  // namespace yeln_client::dfm_msn_ui
