#pragma once
// The loading screen: the scene loader says what to show in DfmLoadingState
// and the controller turns it into the loading form's nodes every frame
// (progress, title, destination, three tips and the spinner).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ecs/world.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_dfm_client::controller::loading {

struct DfmLoadingState {
    std::string message;           // shown when `status` is blank
    std::string destination_name;
    std::string status;            // takes precedence over `message`
    std::vector<engine::Handle<engine::Image>> spinner_frames;  // the first four are used
    std::optional<std::uint32_t> destination_map;
    std::optional<engine::Handle<engine::Image>> background;
    std::optional<engine::Handle<engine::Image>> spinner_ring;
    double progress = 0.0;  // percent, used within 0..100
    bool spinner_enabled = false;
    std::array<std::uint32_t, 2> spinner_size{0, 0};
    bool visible = false;
    bool operator==(const DfmLoadingState&) const = default;
};

struct DfmLoadingBackground {};
struct DfmLoadingSpinner {};
struct DfmLoadingSpinnerLights {};

inline constexpr std::string_view LOADING_FORM = "FORMLOADING.DFM";
extern const std::array<std::string_view, 13> LOADING_TIPS;

// The title line: the status, else the message, else the built-in text.
std::string loading_title(const DfmLoadingState& state);
// "Forward <name>", else "Forward MAP <n>", else empty.
std::string destination_line(const DfmLoadingState& state);
// The first of the three tips; the same map always starts at the same tip.
std::uint32_t tip_offset(std::optional<std::uint32_t> destination_map);
// Which of the four light frames shows at this time (120 ms each).
std::size_t spinner_frame_index(double elapsed_secs);

using ChildrenQuery = engine::Query<const engine::Children&>;
using CaptionQuery = engine::Query<engine::Mut<widget::DfmCaption>>;
using NodeQuery = engine::Query<engine::Mut<engine::Node>>;

// Puts a label caption with this text on the host (or its first caption
// child, or a new child) and returns the entity that carries it.
engine::Entity upsert_caption(engine::Commands& commands, engine::Entity host, const ChildrenQuery& children,
                              CaptionQuery& captions, NodeQuery& nodes, std::string_view text, std::uint32_t color,
                              float font_size, std::uint8_t alignment, bool fixed_width);

struct LoadingQueries {
    engine::Query<engine::Entity, const widget::DfmControl&, const widget::DfmControlOwner&,
                  engine::Opt<const widget::DfmProgressBar&>>
        controls;
    ChildrenQuery children;
    CaptionQuery captions;
    NodeQuery nodes;
    engine::Query<engine::Mut<engine::ImageNode>> images;
    engine::Query<engine::Entity, engine::With<widget::ProgressBarFill>> fills;
    engine::Query<engine::Entity, engine::With<DfmLoadingBackground>> backgrounds;
    engine::Query<engine::Entity, engine::With<DfmLoadingSpinner>> spinners;
    engine::Query<engine::Entity, engine::With<DfmLoadingSpinnerLights>> lights;
    engine::Query<engine::Opt<const engine::ZIndex&>, engine::Opt<const engine::BackgroundColor&>,
                  engine::With<form::lifecycle::DfmFormRoot>>
        root_style;
    engine::Query<const widget::DfmCaptionHorizontalFill&> caption_fills;
};

void tick_loading_controller(engine::Commands commands, engine::Res<DfmLoadingState> state,
                             engine::ResOpt<engine::Time<>> time, engine::Res<form::lifecycle::DfmFormRegistry> registry,
                             LoadingQueries q);

// Registers this module's resources and systems; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::loading
