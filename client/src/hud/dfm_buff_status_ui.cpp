/*
 * Rebuilds the status icons on the hero and target faceplates from the shared status lists. Each
 * frame the tick expires old statuses and packs what the panels depend on into a
 * BuffStatusRenderKey; an unchanged key ends the work there. Otherwise it despawns everything
 * tagged DfmBuffStatusVisual and spawns the slots afresh, so slots carry no state between redraws.
 * Panels are looked up by control name under each faceplate, and a missing panel is skipped
 * without stopping the others.
 */
#include "hud/dfm_buff_status_ui.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "hud/hud_nodes.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"

namespace yeln_client::dfm_buff_status_ui {

namespace {

using yeln_dfm_client::form::lifecycle::DfmFormRoot;

// Either name may match, ASCII case ignored, and the first matching form in query order wins.
std::optional<engine::Entity> faceplate(const engine::Query<engine::Entity, const DfmFormRoot&>& forms,
                                        std::string_view file, std::string_view object) {
    for (auto [e, root] : forms)
        if (engine::text::ascii_iequals(root.form_name, file) || engine::text::ascii_iequals(root.object_name, object))
            return e;
    return std::nullopt;
}

// Tries the entry's own icon path first and falls back to the skill icon when there is no path or
// it yields nothing. Without a loaded catalog there is no icon, yet the slot is still spawned with
// its hover data and countdown.
std::optional<engine::Handle<engine::Image>> icon_for(const DfmBuffStatusEntry& entry, StatusIcons& icons) {
    if (!icons.catalog || !icons.catalog->archives) return std::nullopt;
    const auto& catalog = *icons.catalog->archives;
    // Filling the cache while drawing does not mark the atlas as changed.
    auto& atlas = icons.atlas.bypass_change_detection();
    auto& images = icons.images.write();
    // The server's icon path is a catalog key; it is never opened as a file.
    if (entry.item_icon_path)
        if (auto icon = atlas.load_subimage_scaled(*entry.item_icon_path, catalog, images, 0, 0, 40, 40, 30, 30))
            return icon;
    return atlas.load_skill_icon(entry.skill_id, true, catalog, images, 30);
}

// Builds a 32 px slot with the 30 px icon inset by one pixel and the countdown in the lower right
// corner. The slot and both children carry DfmBuffStatusVisual, by which the tick finds them for
// removal. The slot can be hovered but lets the pointer through to what lies below.
void spawn_status_slot(engine::Commands& commands, engine::Entity panel, const DfmBuffStatusEntry& entry,
                       glm::vec2 at, double now, StatusIcons& icons) {
    engine::Node slot = hud_nodes::absolute_px(at.x, at.y, 32, 32);
    auto spawned = commands.spawn(DfmBuffStatusVisual{},
                                  DfmBuffStatusIcon{entry.item_name, entry.item_description, entry.skill_id},
                                  engine::Interaction::None, slot, engine::ZIndex{6},
                                  engine::Pickable{.should_block_lower = false, .is_hoverable = true},
                                  engine::ChildOf{panel});
    const auto icon = icon_for(entry, icons);
    spawned.with_children([&](engine::ChildSpawner& s) {
        if (icon)
            s.spawn(DfmBuffStatusVisual{}, engine::ImageNode(*icon), hud_nodes::absolute_px(1, 1, 30, 30), engine::ZIndex{7},
                    engine::Pickable::ignore());
        // A permanent status has no countdown, so the text is left out.
        if (entry.permanent) return;
        engine::Text text{timer_text(std::max(entry.expires_at - now, 0.0))};
        text.font_size = 10.0f;
        engine::Node node{.position_type = engine::PositionType::Absolute,
                          .right = engine::px(1),
                          .bottom = engine::px(0)};
        s.spawn(DfmBuffStatusVisual{}, std::move(text), node, engine::ZIndex{8}, engine::Pickable::ignore());
    });
}

}  // namespace

// Minutes round down and seconds round up: 119 s shows 1m, while 59.2 s shows 60. Rounding up
// keeps 0 from appearing while some time is left.
std::string timer_text(double remaining) {
    if (remaining >= 60.0) {
        const double minutes = std::floor(remaining / 60.0);
        return std::to_string(engine::saturating_cast<std::uint32_t>(minutes)) + "m";
    }
    return std::to_string(engine::saturating_cast<std::uint64_t>(std::ceil(remaining)));
}

// The pointers refer into the given vector, so the result must be used before that vector changes.
// Equal entries keep their list order, which stops icons from swapping places between redraws.
std::vector<const DfmBuffStatusEntry*> target_slot_order(const std::vector<DfmBuffStatusEntry>& statuses) {
    std::vector<const DfmBuffStatusEntry*> order;
    for (const auto& e : statuses) order.push_back(&e);
    std::ranges::stable_sort(order, [](const DfmBuffStatusEntry* a, const DfmBuffStatusEntry* b) {
        if (a->debuff != b->debuff) return a->debuff;
        return expiry_sort_key(a->expires_at) < expiry_sort_key(b->expires_at);
    });
    // Cut after sorting, so with ten statuses the two ordered last are the ones dropped.
    if (order.size() > TARGET_ICON_LIMIT) order.resize(TARGET_ICON_LIMIT);
    return order;
}

// Index 7 is column 2 of row 1, at (60, 30). The step is the icon size, not the slot size, so
// neighbouring icons touch while their 32 px slots overlap by 2 px.
glm::vec2 target_slot_position(std::size_t index) {
    return {SLOT_STEP * static_cast<float>(index % 5), SLOT_STEP * static_cast<float>(index / 5)};
}

std::optional<std::string> target_key(const net::combat_sync::SelectedTarget* selected) {
    if (!selected) return std::nullopt;
    if (selected->player_id) return selected->player_id;
    return selected->mob_id;
}

std::optional<engine::Entity> find_named_control(engine::Entity root, std::string_view name,
                                                 const engine::Query<const engine::Children&>& children,
                                                 const engine::Query<const yeln_dfm_client::widget::DfmControl&>& controls) {
    std::vector<engine::Entity> stack;
    // Tests the children of one node in order and stacks those that do not match. A match among
    // direct children therefore wins over a deeper one. Since the stack gives back the last child
    // first, of two matches in sibling branches the one under the later sibling is found.
    const auto push_children = [&](engine::Entity e) -> std::optional<engine::Entity> {
        const auto kids = children.get(e);
        if (!kids) return std::nullopt;
        for (engine::Entity child : **kids) {
            if (const auto control = controls.get(child);
                control && engine::text::ascii_iequals((*control)->name, name))
                return child;
            stack.push_back(child);
        }
        return std::nullopt;
    };
    if (const auto found = push_children(root)) return found;
    while (!stack.empty()) {
        const engine::Entity e = stack.back();
        stack.pop_back();
        if (const auto found = push_children(e)) return found;
    }
    return std::nullopt;
}

void tick_dfm_buff_status_ui(engine::Commands commands, engine::Res<engine::Time<>> time,
                             engine::ResMut<DfmBuffStatusState> state,
                             engine::Query<engine::Entity, const DfmFormRoot&> forms,
                             engine::Query<const engine::Children&> children,
                             engine::Query<const yeln_dfm_client::widget::DfmControl&> controls,
                             engine::ResOpt<net::combat_sync::SelectedTarget> selected,
                             engine::Query<engine::Entity, engine::With<DfmBuffStatusVisual>> visuals, StatusIcons icons,
                             engine::Local<std::optional<BuffStatusRenderKey>> key) {
    const double now = time->elapsed_secs_f64();
    const std::uint64_t before = state->revision;
    // Expiring runs each frame and must not mark the state as changed each time; the revision
    // tells whether anything was really dropped.
    state.bypass_change_detection().expire(now);
    if (state->revision != before) state.write();  // marked changed only when something expired
    const auto hero = faceplate(forms, "FORMHERO.DFM", "FORMHERO");
    if (!hero) {
        // Forgetting the key forces a full redraw once the hero faceplate is back, even if the
        // statuses are the same.
        key->reset();
        return;
    }
    const auto target_root = faceplate(forms, "FORMTARGET.DFM", "FORMTARGET");
    // The whole second is part of the key, which is what redraws the countdowns. The root entities
    // are in it too, so a reopened faceplate with a new entity gets its icons.
    BuffStatusRenderKey next{target_key(selected ? &*selected : nullptr), *hero, target_root, state->revision,
                             engine::saturating_cast<std::uint64_t>(std::floor(now))};
    if (*key == next) return;
    *key = next;
    // Old visuals go before new ones are spawned, and this covers the target's panel too: when the
    // target is lost, its icons vanish although the code below returns early.
    for (engine::Entity e : visuals) commands.entity(e).despawn();
    const auto fill = [&](std::string_view panel_name, const std::vector<DfmBuffStatusEntry>& list) {
        const auto panel = find_named_control(*hero, panel_name, children, controls);
        if (!panel) return;
        for (std::size_t i = 0; i < list.size(); ++i)
            spawn_status_slot(commands, *panel, list[i], {SLOT_STEP * static_cast<float>(i), 0.0f}, now, icons);
    };
    fill("PanelBuffIcon", state->own_buffs);
    fill("PanelDeBuffIcon", state->own_debuffs);
    // The hero's own panels are filled by now, so a missing target leaves them intact.
    if (!target_root || !next.target) return;
    const auto found = state->target_statuses.find(*next.target);
    if (found == state->target_statuses.end()) return;
    const auto panel = find_named_control(*target_root, "PanelIcon", children, controls);
    if (!panel) return;
    const auto order = target_slot_order(found->second);
    for (std::size_t i = 0; i < order.size(); ++i)
        spawn_status_slot(commands, *panel, *order[i], target_slot_position(i), now, icons);
}

void plugin(engine::App& app) {
    app.add_systems(engine::Update, tick_dfm_buff_status_ui);
}

}  // namespace yeln_client::dfm_buff_status_ui
