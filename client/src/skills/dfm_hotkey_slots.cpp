/*
 * Draws the skills on the compact bar in three systems that run in a fixed order. The first works
 * out which pool entry a slot shows, records it on the slot as DfmHotkeySlotDecorated, and
 * rebuilds the slot's icon and dark pieces when that record changes or a missing icon is due
 * another try. The second switches those pieces on or off from the time left. The third reads the
 * same record to bind a skill to the right mouse button and to keep the green frame in step.
 */
#include "skills/dfm_hotkey_slots.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/ui/image.hpp"
#include "skills/skill_nodes.hpp"

namespace yeln_client::dfm_hotkey_ui {

namespace {

using dfm_hotkey_slot::DfmHotkeySlotDecorated;
constexpr std::uint32_t COMPACT_SLOT = 20;
// Left and top of each 16 by 8 piece within the 32 px icon: 0 to 3 run down the right half, 4 to 7
// back up the left. Pieces with an index below the shown count are dark, so the top left one
// clears first and the top right one last.
constexpr float PIECES[8][2] = {{16, 0}, {16, 8}, {16, 16}, {16, 24}, {0, 24}, {0, 16}, {0, 8}, {0, 0}};

using skill_nodes::absolute_px;

// The slot itself takes the pointer; its icon, pieces and frame are spawned with
// Pickable::ignore(), so they do not get in the way of hovering over it.
constexpr engine::Pickable SLOT_PICKING{.should_block_lower = true, .is_hoverable = true};

}  // namespace

bool is_right_button_hotkey_skill(std::uint32_t skill_id, const yeln_dfm_client::skill_data::DfmSkillDataBundle& data) {
    const auto def = data.definitions.find(skill_id);
    return def != data.definitions.end() && def->second.skill_type &&
           engine::text::ascii_iequals(*def->second.skill_type, "activerb");
}

std::uint32_t shown_cooldown_pieces(double remaining, std::optional<std::uint32_t> cd_time) {
    // Written as a negated greater-than so that NaN also gives 0 pieces.
    if (!(remaining > std::numeric_limits<double>::epsilon())) return 0;
    const double total = !cd_time || *cd_time == 0 ? 1.0 : static_cast<double>(*cd_time);
    // Rounding up keeps a piece dark until its eighth has fully passed: 3 s left of 10 gives 2.4,
    // so 3 pieces. Time left beyond the total is capped at 8 pieces.
    return static_cast<std::uint32_t>(std::clamp(std::ceil(std::min(1.0, remaining / total) * 8.0), 0.0, 255.0));
}

void tick_hotkey_skill_icons(engine::Commands commands,
                             engine::ResMut<yeln_dfm_client::controller::hotkey::DfmHotkeyState> hotkeys,
                             SlotLooks looks, SlotQueries q, engine::Local<stand_in_icon::StandInIcon> stand_in) {
    // Padding the pool is no change anyone needs to hear about.
    const auto pool = hotkeys.bypass_change_detection().skill_pool();
    for (auto [slot, control, owner, decorated, retry] : q.slots) {
        if (control.component_id != COMPACT_SLOT || !control.tag) continue;
        const auto root = q.roots.get(owner.form_root);
        if (!root || (*root)->form_name != "FORMNEWHOTKEY.DFM") continue;
        const std::uint32_t row = yeln_dfm_client::controller::hotkey::resolve_compact_row_index(slot, q.rows, q.parents);
        // A row spans ten pool entries: tag 3 on row 2 shows entry 23. The sum is taken in 64 bits
        // so that a large tag or row cannot wrap round to a wrong entry.
        const std::uint64_t index = std::uint64_t{*control.tag} + 10ull * row;
        if (index > UINT32_MAX) continue;
        const DfmHotkeySlotDecorated wanted{index < pool.size() ? pool[index] : std::nullopt,
                                            static_cast<std::uint32_t>(index)};
        const bool same = decorated && *decorated == wanted;
        // A slot whose icon was missing waits its turn before the file is looked for again.
        if (same && !retry) continue;
        // Counts down without marking the component changed. A wait of 1 skips one run and a wait
        // of 2 skips two, so repeated misses put the tries at runs 0, 2, 5 and 10.
        if (same && retry && retry->frames_left > 0) {
            retry.bypass_change_detection().frames_left -= 1;
            continue;
        }
        // A retry replaces the stand-in drawn while the icon was missing.
        if (!same || retry)
            if (const auto kids = q.children.get(slot))
                for (const engine::Entity child : (*kids)->entities())
                    if (q.decorations.contains(child)) commands.entity(child).despawn_descendants().despawn();
        // The slot records its skill even before the icon loads, so it is never stale.
        commands.entity(slot).insert(wanted, engine::Interaction::None, SLOT_PICKING);
        if (!wanted.skill) {
            if (retry) commands.entity(slot).remove<DfmHotkeySlotIconRetry>();
            continue;
        }
        std::optional<engine::Handle<engine::Image>> icon;
        if (looks.catalog && looks.catalog->archives)
            icon = looks.atlas.bypass_change_detection().load_skill_icon(*wanted.skill, true, *looks.catalog->archives,
                                                                          looks.images.write(), 32);
        if (!icon) {
            // The wait doubles only while the same skill keeps missing; another skill on the slot
            // starts again at 1.
            const std::uint32_t wait = same && retry ? std::min(retry->wait * 2, MAX_ICON_RETRY_FRAMES) : 1;
            commands.entity(slot).insert(DfmHotkeySlotIconRetry{wait, wait});
        } else if (retry) {
            commands.entity(slot).remove<DfmHotkeySlotIconRetry>();
        }
        // Without its icon the skill is still on the bar, cooldown and all.
        const bool stand_in_drawn = !icon;
        const engine::Handle<engine::Image> image = icon ? *icon : stand_in->get(looks.images.write(), 32);
        commands.entity(slot).with_children([&](engine::ChildSpawner& s) {
            s.spawn(DfmHotkeySlotIcon{stand_in_drawn}, engine::ImageNode(image), absolute_px(0, 0, 32, 32),
                    engine::ZIndex{3}, engine::Pickable::ignore());
            for (std::uint8_t i = 0; i < 8; ++i) {
                // Pieces start hidden, and tick_hotkey_cooldown_overlays turns them on by index.
                // The skill id stored in them cannot go stale, because a change of skill respawns
                // them.
                engine::Node piece = absolute_px(PIECES[i][0], PIECES[i][1], 16, 8);
                piece.display = engine::Display::None;
                s.spawn(DfmHotkeyCooldownOverlay{*wanted.skill, i}, piece,
                        engine::BackgroundColor{{0.0, 0.0, 0.0, 0.62}}, engine::ZIndex{5}, engine::Pickable::ignore());
            }
        });
    }
}

void tick_hotkey_cooldown_overlays(engine::Res<engine::Time<>> time,
                                   engine::ResOpt<net::combat_sync::LocalSkillCombatState> cooldowns,
                                   engine::ResOpt<yeln_dfm_client::skill_data::DfmSkillDataBundle> data,
                                   engine::Query<const DfmHotkeyCooldownOverlay&, engine::Mut<engine::Node>> pieces) {
    const double now = time->elapsed_secs_f64();
    for (auto [overlay, node] : pieces) {
        const double remaining = cooldowns ? cooldowns->cooldown_remaining_seconds(overlay.skill_id, now) : 0.0;
        std::optional<std::uint32_t> cd_time;
        if (data)
            if (const auto def = data->definitions.find(overlay.skill_id); def != data->definitions.end())
                cd_time = def->second.cd_time;
        const bool shown = overlay.piece < shown_cooldown_pieces(remaining, cd_time);
        const engine::Display wanted = shown ? engine::Display::Flex : engine::Display::None;
        if (node->display != wanted) node.write().display = wanted;
    }
}

void tick_active_hotkey_skill(
    engine::Commands commands, engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
    engine::ResOpt<yeln_dfm_client::skill_data::DfmSkillDataBundle> data,
    engine::ResMut<net::combat_sync::LocalSkillCombatState> combat,
    engine::Query<engine::Entity, const DfmHotkeySlotDecorated&, const engine::Interaction&> slots,
    engine::Query<const engine::Children&> children,
    engine::Query<engine::Entity, engine::With<DfmHotkeyActiveBorder>> borders) {
    const yeln_dfm_client::skill_data::DfmSkillDataBundle empty;
    const auto& skills = data ? *data : empty;
    // Edited as a copy and compared at the end, so the resource is marked changed only when
    // something in it really differs.
    auto next = *combat;
    // A bound skill that no longer qualifies is let go. With no skill data at all the lookup finds
    // nothing, so any binding is dropped.
    if (next.right_button_skill && !is_right_button_hotkey_skill(*next.right_button_skill, skills)) {
        next.right_button_skill.reset();
        next.right_button_skill_stamp = 0;
    }
    if (mouse->just_pressed(engine::MouseButton::Right))
        for (auto [slot, decorated, interaction] : slots) {
            if (interaction == engine::Interaction::None || !decorated.skill ||
                !is_right_button_hotkey_skill(*decorated.skill, skills))
                continue;
            // Toggles: with 7 bound, a click on a slot holding 7 unbinds it, and a click on one
            // holding 9 moves the binding to 9.
            next.right_button_skill =
                next.right_button_skill == decorated.skill ? std::nullopt : decorated.skill;
            next.right_button_skill_stamp = 0;
        }
    // Runs after the click is handled, so the frames follow the new binding in the same run.
    // Several slots holding the bound skill are each framed.
    for (auto [slot, decorated, interaction] : slots) {
        const bool wanted = decorated.skill && next.right_button_skill == decorated.skill &&
                            is_right_button_hotkey_skill(*decorated.skill, skills);
        std::optional<engine::Entity> border;
        if (const auto kids = children.get(slot))
            for (const engine::Entity child : (*kids)->entities())
                if (borders.contains(child)) border = child;
        if (border && !wanted) commands.entity(*border).despawn();
        if (!border && wanted) {
            engine::Node frame = absolute_px(-2, -2, 36, 36);
            frame.border = engine::UiRect::all(engine::px(2));
            // The icon system does not count the frame as a decoration, so rebuilding a slot's
            // icon leaves it in place.
            commands.spawn(DfmHotkeyActiveBorder{}, frame, engine::BorderColor{{0.25, 1.0, 0.35, 0.95}},
                           engine::BackgroundColor{{0.05, 0.35, 0.08, 0.15}}, engine::ZIndex{4},
                           engine::Pickable::ignore(), engine::ChildOf{slot});
        }
    }
    combat.set_if_neq(std::move(next));
}

void add_slot_systems(engine::App& app) {
    app.add_systems(engine::Update,
                    engine::chain(tick_hotkey_skill_icons, tick_hotkey_cooldown_overlays, tick_active_hotkey_skill));
}

}  // namespace yeln_client::dfm_hotkey_ui
