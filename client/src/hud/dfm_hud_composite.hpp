#pragma once
// The HUD's live bar images: the vital panel ("panelhpmp") of the player's
// faceplate and of the target's, and the experience bar ("panelexp") that
// spans the window. Images are rebuilt only when their values or sizes
// change, overwritten in place when the size holds, and the target's goes
// with the target. The faceplate texts and tooltips live beside it
// (dfm_hud_captions).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/controller/hud_compositor.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_hud_composite {

inline constexpr std::string_view LOG_TARGET = "yeln_client::dfm_hud_composite";
inline constexpr std::string_view HERO_FORM = "FORMHERO.DFM";
inline constexpr std::string_view TARGET_FORM = "FORMTARGET.DFM";
inline constexpr std::string_view EXP_BAR_FORM = "FORMEXPBAR.DFM";
inline constexpr std::string_view VITAL_PANEL = "panelhpmp";
inline constexpr std::string_view EXP_PANEL = "panelexp";
inline constexpr std::uint32_t DEFAULT_BAR_WIDTH = 1024;
inline constexpr float EXP_FRACTION_TOLERANCE = 1.1920929e-7f;

namespace hud = yeln_dfm_client::controller::hud;

// Decoded skin layers, shared with the party HUD.
struct DfmHudTextureCache {
    yeln_dfm_client::controller::hud_compositor::DecodedTextureCache cache;
};

struct DfmHudHpMpComposite {
    engine::Handle<engine::Image> image;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    bool operator==(const DfmHudHpMpComposite&) const = default;
};

struct DfmHudExpComposite {
    engine::Handle<engine::Image> image;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    float fraction = 0.0f;
    bool operator==(const DfmHudExpComposite&) const = default;
};

enum class Faceplate : std::uint8_t { Hero, Target };

struct PanelVitals {
    float hp = 1.0f;
    float mp = 1.0f;
    std::optional<float> rage;  // drawn only with a positive maximum
    Faceplate faceplate = Faceplate::Hero;
    bool operator==(const PanelVitals&) const = default;
};

// The vitals a panel of form `form_name` shows; none for a target faceplate
// without a target and for any other form.
std::optional<PanelVitals> vitals_for_form(std::string_view form_name, const hud::DfmHeroHudState& hero,
                                           const hud::DfmTargetHudState& target);

// A pixel length truncated to at least 1; anything else is 1.
std::uint32_t pixel_length(const engine::Val& v);
std::pair<std::uint32_t, std::uint32_t> node_pixel_size(const engine::Node& node);

float exp_fraction(const hud::DfmExpState& exp);
// The logical width of the one window, else the default width.
std::uint32_t exp_bar_width(std::size_t window_count, std::optional<float> logical_width);

// A failing compositor is tried again after a growing number of frames, and
// said once.
struct CompositorBackoff {
    std::uint32_t wait = 0;
    std::uint32_t skip = 0;
    bool logged = false;
    bool ready();
    void failed(std::string_view what);
    void succeeded();
};

using Catalog = yeln_dfm_client::controller::hud_compositor::Catalog;
using OwnerQuery = engine::Query<const yeln_dfm_client::widget::DfmControlOwner&>;
using FormRootQuery = engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&>;

// The form name a control belongs to, through its owner.
std::optional<std::string_view> owner_form_name(engine::Entity control, const OwnerQuery& owners,
                                                const FormRootQuery& roots);

struct HudImages {
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<DfmHudTextureCache> textures;
    engine::ResMut<engine::Assets<engine::Image>> images;
};

using NewVitalPanels = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&, const engine::Node&,
                                     engine::Without<DfmHudHpMpComposite>>;
using BuiltVitalPanels = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&, const engine::Node&,
                                       engine::Mut<DfmHudHpMpComposite>, engine::Mut<engine::ImageNode>>;

void tick_hp_mp_composite(engine::Commands commands, engine::Res<hud::DfmHeroHudState> hero,
                          engine::Res<hud::DfmTargetHudState> target, HudImages images, NewVitalPanels fresh,
                          BuiltVitalPanels built, OwnerQuery owners, FormRootQuery roots,
                          engine::Local<CompositorBackoff> backoff);

using ExpPanels = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&, engine::Mut<engine::Node>,
                                engine::Opt<engine::Mut<DfmHudExpComposite>>, engine::Opt<engine::Mut<engine::ImageNode>>>;

void tick_exp_composite(engine::Commands commands, engine::Res<hud::DfmExpState> exp, HudImages images,
                        engine::Query<const engine::Window&> windows, ExpPanels panels, OwnerQuery owners,
                        FormRootQuery roots, engine::Local<CompositorBackoff> backoff);

void plugin(engine::App& app);

}  // namespace yeln_client::dfm_hud_composite
