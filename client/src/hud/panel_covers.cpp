/*
 * Collects the screen areas that hide nameplates, in logical pixels. It walks the node trees under
 * form roots and client panels for the boxes they draw, then adds the full box of each visible
 * NameplateCover node. The result is built aside and replaces PanelCovers when it differs.
 */
#include "hud/panel_covers.hpp"

#include "core/client_panel.hpp"
#include "core/nameplate_anchor.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ui/drawn.hpp"
#include "engine/ui/ui.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

#include <vector>

namespace yeln_client::panel_covers {

namespace {

// Deep enough for any form; a deeper tree is cut rather than overflowing the stack.
constexpr int MAX_DEPTH = 64;

// Scales physical pixels to logical ones: with an inverse scale of 0.5, an edge at 400 lands at
// 200.
PanelRect logical_rect(const engine::UiClipRect& physical, float inverse_scale) {
    return {physical.min * inverse_scale, physical.max * inverse_scale};
}

void gather(engine::World& world, const engine::UiDrawnParts& parts, engine::Entity e, std::vector<PanelRect>& out,
            int depth) {
    // Roots start at depth 0, so nodes down to depth 64 are still gathered.
    if (depth > MAX_DEPTH) return;
    const auto* computed = world.get<engine::ComputedNode>(e);
    // A hidden node hides its subtree with it.
    if (!computed || !computed->visible) return;
    for (const engine::UiClipRect& box : parts.boxes(e)) out.push_back(logical_rect(box, computed->inverse_scale_factor));
    if (const auto* kids = world.get<engine::Children>(e))
        for (const engine::Entity child : kids->entities()) gather(world, parts, child, out, depth + 1);
}

}  // namespace

void gather_panel_covers(engine::World& world) {
    PanelCovers next;
    std::vector<engine::Entity> roots;
    for (engine::Entity e : engine::query<engine::Entity, engine::Or<engine::With<yeln_dfm_client::form::lifecycle::DfmFormRoot>,
                                                             engine::With<client_panel::ClientPanel>>>(world))
        roots.push_back(e);
    const engine::UiDrawnParts parts(world);
    for (const engine::Entity root : roots) gather(world, parts, root, next.rects, 0);
    for (auto [computed, transform] :
         engine::query<const engine::ComputedNode&, const engine::UiGlobalTransform&,
                       engine::With<dfm_nameplate_ui::NameplateCover>>(world)) {
        if (!computed.visible) continue;
        // The translation is the node's centre, so half the size goes to each side: centre 100 and
        // width 40 span 80 to 120.
        const glm::vec2 half = computed.size * 0.5f;
        next.wholes.push_back(logical_rect({transform.translation - half, transform.translation + half},
                                           computed.inverse_scale_factor));
    }
    // Compares through untracked access, so equal covers do not mark the resource as changed;
    // tracked access is taken for a real difference.
    auto* covers = world.get_resource_mut_untracked<PanelCovers>();
    if (covers && *covers != next) *world.get_resource_mut<PanelCovers>() = std::move(next);
}

void plugin(engine::App& app) {
    // The resource has to be created here, since the gathering skips its write when there is none.
    app.init_resource<PanelCovers>();
    app.add_systems(engine::PreUpdate,
                    engine::system(gather_panel_covers).after(engine::optional_target(engine::set<engine::UiSystems::Focus>())));
}

}  // namespace yeln_client::panel_covers
