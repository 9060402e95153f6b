#pragma once
// Where the panels stand over the world this frame: every picture, fill and
// text drawn by an open form or by one of the client's own panels, in
// logical pixels. World labels (nameplates, damage numbers) hang in the
// world under every panel; one whose box meets a panel would show through
// the panel's see-through parts as if it were part of it, so it is hidden
// while it does.

#include <glm/vec2.hpp>

#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "core/client_panel.hpp"
#include "core/nameplate_anchor.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_client::panel_covers {

struct PanelRect {
    glm::vec2 min{0.0f}, max{0.0f};
    bool operator==(const PanelRect&) const = default;
};

struct PanelCovers {
    std::vector<PanelRect> rects;
    // Whether a box (top-left corner and size, logical pixels) shares more
    // than a touch with any panel.
    bool meets(glm::vec2 corner, glm::vec2 size) const;
};

struct PanelNodeQueries {
    engine::Query<engine::Entity, engine::Or<engine::With<yeln_dfm_client::form::lifecycle::DfmFormRoot>,
                                             engine::With<client_panel::ClientPanel>>>
        roots;
    engine::Query<const engine::ComputedNode&, const engine::UiGlobalTransform&, engine::Opt<const engine::ImageNode&>,
                  engine::Opt<const engine::BackgroundColor&>, engine::Opt<const engine::Text&>,
                  engine::Opt<const engine::CalculatedClip&>>
        nodes;
    engine::Query<const engine::Children&> children;
    // Panels whose whole box counts, drawn or not (the chat log's margins).
    engine::Query<const engine::ComputedNode&, const engine::UiGlobalTransform&,
                  engine::With<dfm_nameplate_ui::NameplateCover>>
        whole;
};

// Gathers this frame's covers from last frame's layout.
void gather_panel_covers(engine::ResMut<PanelCovers> covers, PanelNodeQueries q);

// Registers the resource and the gathering, before `before...` in Update.
void plugin(engine::App& app);

}  // namespace yeln_client::panel_covers
