#pragma once
// The life of the form files: loaded once at start-up into the registry, the
// HUD forms spawned at once, every other form spawned on its first toggle and
// then only shown and hidden; the palettes placed next to the button that
// opened them; all forms hidden and shown together; window forms re-placed
// on resize.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "core/client_state.hpp"
#include "core/dfm_system_message.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm/form_placement.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/controller/login.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"

namespace yeln_client::dfm_loader {

using yeln_dfm_client::form::lifecycle::DfmFormClosed;
using yeln_dfm_client::form::lifecycle::DfmFormOpened;
using yeln_dfm_client::form::lifecycle::DfmFormRegistry;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;

inline constexpr std::string_view SECOND_BACKPACK_FORM = "FORMBACKPACKEX2.DFM";

// The HUD forms spawned at start-up, in order; the i-th stands at z-index
// 100 + i (the loading screen ends at 900).
struct HudForm {
    std::string_view key;
    bool hidden_at_start;
};
extern const std::array<HudForm, 12> HUD_FORMS;

// The display name of a language code, as the start-up line prints it.
std::string_view language_display_name(yeln_dfm::DfmLanguageCode code);

struct PendingAnchoredFormPlacement {
    std::string form_name;
    engine::Entity entity;
    engine::Entity anchor;
    std::uint8_t attempts = 0;  // frames the anchor stayed without a layout, saturating
};

struct PendingAnchoredFormPlacements {
    std::vector<PendingAnchoredFormPlacement> entries;
};

struct DfmUiVisibility {
    bool visible = true;
};

// Open and close wishes that screens may repeat every frame: each becomes one
// toggle, sent only while the form is not yet in the wished state.
struct DfmFormRequests {
    struct Wish {
        bool shown = false;
        // What the form is opened from (a window or a control in it): the
        // toggle's anchor, so a shared dialog goes with that window.
        std::optional<engine::Entity> opener;
        bool operator==(const Wish&) const = default;
    };
    std::map<std::string, Wish, std::less<>> wanted;  // by form key
    void open(std::string_view form_name, std::optional<engine::Entity> opener = std::nullopt);
    void close(std::string_view form_name);
};

// Where an anchor control is on screen, in logical pixels.
struct AnchorSnapshot {
    float centre_x = 0.0f;
    float centre_y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const AnchorSnapshot&) const = default;
};

// What the palette placement reads of one node.
struct AnchorLayout {
    const engine::Node* node = nullptr;
    const engine::ComputedNode* computed = nullptr;        // none: not laid out yet
    const engine::UiGlobalTransform* transform = nullptr;  // none: not laid out yet
    std::optional<engine::Entity> parent;
};
using AnchorLayoutLookup = std::function<std::optional<AnchorLayout>(engine::Entity)>;

using LayoutQuery =
    engine::Query<engine::Entity, const engine::Node&, engine::Opt<const engine::ComputedNode&>,
                  engine::Opt<const engine::UiGlobalTransform&>, engine::Opt<const engine::ChildOf&>>;
AnchorLayoutLookup layout_lookup(const LayoutQuery& layout);
AnchorLayoutLookup layout_lookup(const engine::World& world);

bool is_palette_form(std::string_view form_key);

// Only the two palettes with an anchor have one.
std::optional<AnchorSnapshot> resolve_anchor_snapshot(std::string_view form_key,
                                                      std::optional<engine::Entity> anchor,
                                                      const AnchorLayoutLookup& layout);

// The palette's left edge at the anchor's, its bottom 4 pixels above the
// anchor's top, kept inside the window.
void place_above_anchor(engine::Node& node, const AnchorSnapshot& snapshot, float window_width,
                        float window_height);

// A window form's node on a window of the given logical size (the second
// backpack beside the first's design position).
void place_window_form(engine::Node& node, std::string_view form_key,
                       const yeln_dfm::DfmFormPlacement& placement, float window_width, float window_height);

using NodeQuery = engine::Query<engine::Entity, engine::Mut<engine::Node>>;

// Shown: registered, alive, a UI node, and not display none.
bool is_displayed(const DfmFormRegistry& registry, std::string_view form_key, const NodeQuery& nodes);

// Toggling the skill window brings the class window along while both are in
// the same state.
void synchronize_skill_system_toggles(
    std::vector<std::pair<std::string, std::optional<engine::Entity>>>& toggles,
    const DfmFormRegistry& registry, const NodeQuery& nodes);

void load_dfm_forms_on_startup(engine::Commands commands,
                               engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                               engine::ResMut<DfmFormRegistry> registry,
                               engine::ResMutOpt<engine::Assets<engine::Image>> images,
                               engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas,
                               engine::ResMut<yeln_dfm_client::form::DfmSkinConfig> skin,
                               engine::ResMut<yeln_dfm_client::form::DfmResources> resources,
                               engine::ResOpt<yeln_dfm_client::controller::login::DfmLoginPreferences> login);

// Messages and resources the toggle system writes besides the registry.
struct ToggleOutputs {
    engine::MessageWriter<DfmFormOpened> opened;
    engine::MessageWriter<DfmFormClosed> closed;
    engine::ResMut<yeln_dfm_client::form::lifecycle::DfmWindowZCounter> counter;
    engine::ResMut<PendingAnchoredFormPlacements> pending;
};

struct SpawnInputs {
    engine::ResOpt<scene_state::DurizIrirCatalog> game_data;
    engine::ResMutOpt<engine::Assets<engine::Image>> images;
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResOpt<yeln_dfm_client::form::DfmSkinConfig> skin;
    engine::ResOpt<yeln_dfm_client::form::DfmResources> resources;
};

// Unknown names are reported once each.
struct ToggleLog {
    std::set<std::string, std::less<>> unknown;
};

// What the player reads when a window cannot open because the game data
// holds no form for it: the window by its name where the client names it.
std::string unavailable_window_words(std::string_view form_key);

// Where the player hears of such a window: the system messages, in the world
// only (they show nowhere else).
struct UnavailableWindowNotice {
    engine::ResOpt<engine::State<client_state::ClientState>> state;
    engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages;
};

// A toggle of a form the game data lacks is logged once per form and told to
// the player each time it is asked for.
void handle_dfm_form_toggle(engine::Commands commands, engine::MessageReader<DfmFormToggled> toggles,
                            engine::ResMut<DfmFormRegistry> registry, SpawnInputs inputs,
                            engine::Query<const engine::Window&> windows, NodeQuery nodes, LayoutQuery layout,
                            yeln_dfm_client::form::lifecycle::FormZIndices z_indices, ToggleOutputs outputs,
                            UnavailableWindowNotice notice, engine::Local<ToggleLog> log);

// Open wishes of forms the game data lacks, kept from one frame to the next.
struct MissingFormWishes {
    std::set<std::string, std::less<>> held;
};

// Turns the frame's open and close wishes into toggles; runs before the
// toggle system. A wish to open a form the game data lacks, repeated frame
// after frame, is sent once until a frame goes without it.
void send_dfm_form_requests(engine::ResMut<DfmFormRequests> requests, engine::Res<DfmFormRegistry> registry,
                            NodeQuery nodes, engine::MessageWriter<DfmFormToggled> toggles,
                            engine::Local<MissingFormWishes> missing);

void tick_pending_anchored_form_placements(engine::ResMut<PendingAnchoredFormPlacements> pending,
                                           engine::Query<const engine::Window&> windows, NodeQuery nodes,
                                           LayoutQuery layout);

// Forms hidden by the rule itself, to show again; forms hidden on purpose
// stay hidden.
struct HiddenByVisibility {
    std::set<std::string, std::less<>> forms;
};

void apply_dfm_ui_visibility(engine::Res<DfmUiVisibility> visibility,
                             engine::ResOpt<yeln_dfm_client::controller::hud::DfmTargetHudState> target,
                             engine::Res<DfmFormRegistry> registry, NodeQuery nodes,
                             engine::Local<HiddenByVisibility> hidden);

void reposition_window_forms_on_resize(
    engine::MessageReader<engine::WindowResized> resized, engine::Res<DfmFormRegistry> registry,
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&,
                  engine::Mut<engine::Node>>
        roots);

// The per-frame systems and their resources; the start-up loader runs in the
// shell's start-up chain.
struct DfmLoaderPlugin {
    void build(engine::App& app);
};

}  // namespace yeln_client::dfm_loader
