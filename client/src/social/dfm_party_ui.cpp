/*
 * Keeps the controls of the party form in step with the party state on each update and answers the
 * pointer over them. sync_party_hud matches the list from shown_members to controls by their tag
 * and puts a PartyMemberPanel on each filled panel. The click and tooltip systems read that
 * component instead of the party state, which is why the plugin runs them after it. The status
 * rows and the leader icon on the own faceplate work from the party state directly. As these
 * systems run on every update, most writes are held back until a value differs from what is
 * already shown.
 */
#include "social/dfm_party_ui.hpp"

#include <algorithm>
#include <cmath>

#include "engine/app/schedule.hpp"
#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/ui/interaction.hpp"
#include "forms/dfm_caption_util.hpp"
#include "hud/hud_nodes.hpp"
#include "social/party_context_menu.hpp"
#include "social/party_invites.hpp"
#include "social/single_window.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/hud_compositor.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_dfm_client/window/drag.hpp"

namespace yeln_client::dfm_party_ui {

namespace {

using engine::Entity;
using yeln_dfm_client::widget::DfmCaption;
using yeln_dfm_client::widget::DfmControl;
namespace compositor = yeln_dfm_client::controller::hud_compositor;

constexpr engine::gpu::Color TOOLTIP_BACKGROUND = {0.07, 0.18, 0.42, 0.98};
constexpr engine::gpu::Color TOOLTIP_BORDER = {0.93, 0.97, 1.0, 0.96};

// The controls a form owns, gathered once a frame.
std::vector<std::pair<Entity, const DfmControl*>> owned_controls(const Controls& controls, Entity root) {
    // The pointers lead into the query's components, so the list is for use within one system run
    // and must not be kept.
    std::vector<std::pair<Entity, const DfmControl*>> out;
    for (auto [e, control, owner] : controls)
        if (owner.form_root == root) out.emplace_back(e, &control);
    return out;
}

// The instance of a form whose root still exists.
template <class RootTest>
std::optional<Entity> live_instance(const yeln_dfm_client::form::lifecycle::DfmFormRegistry& registry,
                                    std::string_view form, const RootTest& exists) {
    // An entry in the registry is not enough on its own: the root also has to pass the caller's
    // test, so that no layout is written for a form that is gone.
    const auto root = registry.get_instance(form);
    if (!root || !exists(*root)) return std::nullopt;
    return root;
}

std::optional<engine::Handle<engine::Image>> leader_icon(PartyImages& images) {
    // Empty until the archives are there; callers treat that as a reason to try again later. The
    // atlas is a cache, so filling it bypasses change detection and does not mark the resource as
    // changed.
    if (!images.catalog || !images.catalog->archives) return std::nullopt;
    return images.atlas.bypass_change_detection().load_subimage_scaled(
        LEADER_ICON, *images.catalog->archives, images.images.write(), 0, 0, 16, 16, 16, 16);
}

const net::server_event_apply::RemotePlayer* live_player(const RemotePlayers& players, std::string_view id) {
    // Null means the member is not among the remote players; panel_value then keeps the vitals of
    // the party record.
    for (const auto& p : players)
        if (same_character(p.character_id, id)) return &p;
    return nullptr;
}

void set_node(PartyHudQueries& q, Entity e, const auto& change) {
    auto node = q.nodes.get(e);
    if (!node) return;
    // The change is made on a copy and written back only if it differs, so that the same layout
    // set on every update does not count as a change. A control without a node is passed over.
    engine::Node next = **node;
    change(next);
    node->set_if_neq(next);
}

std::optional<engine::Image> compose_rings(PartyImages& images, float hp, float mp) {
    if (!images.catalog || !images.catalog->archives) return std::nullopt;
    return compositor::build_hp_mp_image(*images.catalog->archives, images.textures.bypass_change_detection().cache,
                                         PORTRAIT_SIZE, PORTRAIT_SIZE, hp, mp, std::nullopt, std::nullopt, nullptr);
}

// A ring image that cannot be composed is tried again after a growing pause.
void sync_portrait(engine::Commands& commands, Entity control, const PartyMemberPanel& panel, float hp, float mp,
                   PartyImages& images, PartyHudQueries& q, bool may_compose,
                   dfm_hud_composite::CompositorBackoff& backoff) {
    const auto existing = q.portraits.get(control);
    const PartyMemberPortrait* portrait = existing ? *existing : nullptr;
    // The comparison is with the ratios last drawn, not those of the previous update, so small
    // changes add up until ratio_moved reports them. Another character in the slot forces a new
    // image even at equal ratios.
    if (portrait && portrait->character_id == panel.character_id && !ratio_moved(portrait->hp_ratio, hp) &&
        !ratio_moved(portrait->mp_ratio, mp))
        return;
    // Checked after the test above, so a portrait that is up to date costs nothing. During a pause
    // the old image and its record stay as they are, and the difference is found again next time.
    if (!may_compose) return;
    auto image = compose_rings(images, hp, mp);
    if (!image) {
        backoff.failed("party portrait");
        return;
    }
    backoff.succeeded();
    const bool has_image_node = q.image_nodes.get(control).has_value();
    // Painting into the existing asset keeps its handle, so the image node needs no change. If the
    // asset is gone, a new one is added and the node is pointed at it. A control that lacks either
    // the record or the node takes the path at the end instead.
    if (portrait && has_image_node) {
        PartyMemberPortrait next = *portrait;
        if (auto* asset = images.images.write().get_mut(portrait->image)) {
            *asset = std::move(*image);
        } else {
            next.image = images.images.write().add(std::move(*image));
            commands.entity(control).try_insert(engine::ImageNode(next.image));
        }
        next.character_id = panel.character_id;
        next.hp_ratio = hp;
        next.mp_ratio = mp;
        commands.entity(control).try_insert(std::move(next));
        return;
    }
    // Node and record are inserted together because the reuse path above needs both on the next
    // redraw.
    const auto handle = images.images.write().add(std::move(*image));
    commands.entity(control).try_insert(engine::ImageNode(handle),
                                        PartyMemberPortrait{panel.character_id, handle, hp, mp});
}

}  // namespace

PartyMemberPanel panel_value(const WorldPartyMemberDto& member, const net::server_event_apply::RemotePlayer* live) {
    const auto& c = member.character;
    // The values are placed by position, so their order has to follow the fields of
    // PartyMemberPanel. The four vitals share one type, and swapping two of them would still
    // compile.
    PartyMemberPanel p{c.id, c.name, c.class_id, c.level, c.stats.current_hp, c.stats.max_hp, c.stats.current_mp,
                       c.stats.max_mp};
    // All four vitals are replaced together, so a current value is not paired with a maximum from
    // the other source: a record of 50/100 with a live player at 80/120 gives 80/120. Name, class
    // and level stay those of the record.
    if (live) {
        p.current_hp = live->current_hp;
        p.max_hp = live->max_hp;
        p.current_mp = live->current_mp;
        p.max_mp = live->max_mp;
    }
    return p;
}

void update_party_leader_marker(engine::Commands& commands, Entity control, bool is_leader, bool on_own_faceplate,
                                const ChildLists& children, const LeaderMarkers& markers, PartyImages& images) {
    // The marker child itself is the only memory of whether the icon is shown, so calling this on
    // every update neither stacks icons nor needs a flag.
    std::optional<Entity> marker;
    if (const auto kids = children.get(control))
        for (const Entity child : **kids)
            if (markers.contains(child)) {
                marker = child;
                break;
            }
    if (!is_leader) {
        if (marker) commands.entity(*marker).try_despawn();
        return;
    }
    if (marker) return;
    const auto icon = leader_icon(images);
    // Nothing is spawned without the image, so the next call finds no marker and tries again.
    if (!icon) return;
    // On a party portrait the 16 px icon starts at 48 and ends at 64, which is the lower right
    // corner of a PORTRAIT_SIZE image.
    const float at = on_own_faceplate ? 96.0f : 48.0f;
    commands.spawn(PartyLeaderMarker{}, engine::ImageNode(*icon), hud_nodes::absolute_px(at, at, 16, 16),
                   engine::Pickable::ignore(), engine::ZIndex{20}, engine::ChildOf{control});
}

void sync_party_hud(engine::Commands commands, engine::Res<PartyUiState> state,
                    engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry, PartyImages images,
                    RemotePlayers remote_players, PartyHudQueries q,
                    engine::Local<dfm_hud_composite::CompositorBackoff> backoff) {
    const auto root = live_instance(*registry, PARTY_FORM, [&](Entity e) { return q.nodes.contains(e); });
    if (!root) return;
    const std::optional<yeln_types::CharacterId> own = session ? session->character_id : std::nullopt;
    // A member's place in this list is its slot number, which is compared with the controls' tags
    // below. An empty list hides the whole form.
    const auto members = shown_members(state->party, own);
    set_node(q, *root, [&](engine::Node& n) { n.display = members.empty() ? engine::Display::None : engine::Display::Flex; });

    const auto controls = owned_controls(q.controls, *root);
    // Asked once for the whole pass, so every portrait gets the same answer and one that fails
    // does not hold back those after it in the same pass.
    const bool may_compose = backoff->ready();
    for (const auto& [panel, control] : controls) {
        if (control->component_id != PANEL_ID) continue;
        const std::optional<std::uint32_t> slot = control->tag;
        // A panel with no tag, or with a tag past the end of the list, gets no member: with three
        // members, tags 0 to 2 are filled and tag 3 is hidden.
        const WorldPartyMemberDto* member = slot && *slot < members.size() ? members[*slot] : nullptr;
        // Slot 2 starts at 2 * 80 = 160 px.
        const float top = slot ? SLOT_HEIGHT * static_cast<float>(*slot) : 0.0f;
        set_node(q, panel, [&](engine::Node& n) {
            n.top = engine::px(top);
            n.display = member ? engine::Display::Flex : engine::Display::None;
        });
        if (!member) {
            // Without this component the panel drops out of the PanelHits query, so neither a
            // click nor the tooltip can reach a member who has left.
            commands.entity(panel).try_remove<PartyMemberPanel>();
            // An untagged panel must not enter this loop: two empty tags compare equal, and it
            // would strip the portrait slots of untagged controls.
            if (slot)
                for (const auto& [other, c] : controls)
                    if (c->component_id == PORTRAIT_ID && c->tag == slot)
                        commands.entity(other).try_remove<PartyMemberPortraitSlot>();
            continue;
        }
        const PartyMemberPanel value = panel_value(*member, live_player(remote_players, member->character.id));
        const float hp = fill_ratio(value.current_hp, value.max_hp);
        const float mp = fill_ratio(value.current_mp, value.max_mp);
        const auto current = q.panels.get(panel);
        // Written only on a difference, because the insert also sets Interaction back to None;
        // doing that on every update would keep wiping the panel's press state.
        if (!current || **current != value) commands.entity(panel).try_insert(value, engine::Interaction::None);

        for (const auto& [e, c] : controls) {
            // A member was found, so the slot is set here: untagged controls cannot match, and
            // reading the slot below is valid.
            if (c->tag != slot) continue;
            if (c->component_id == PORTRAIT_ID) {
                commands.entity(e).try_insert(PartyMemberPortraitSlot{value.character_id, *slot});
                sync_portrait(commands, e, value, hp, mp, images, q, may_compose, *backoff);
                update_party_leader_marker(commands, e, member->leader, false, q.children, q.markers, images);
            } else if (c->component_id == NAME_ID) {
                // The caption is wider than the portrait and centred on it: 128 px from -32 has
                // its middle at 32, half of 64. It starts at 64, just below a portrait placed at
                // 0.
                set_node(q, e, [](engine::Node& n) {
                    n.left = engine::px(-32);
                    n.top = engine::px(64);
                    n.width = engine::px(128);
                    n.height = engine::px(16);
                });
                commands.entity(e).try_insert(engine::ZIndex{4});
                DfmCaption caption;
                caption.text = value.name;
                caption.variant = 3;
                caption.alignment = 1;
                caption.font_size = 11.0f;
                dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.caption_entities, q.captions, e,
                                                            caption);
            }
        }
    }
}

void sync_local_party_leader_marker(engine::Commands commands, engine::Res<PartyUiState> state,
                                    engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                                    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                                    PartyImages images, Controls controls, ChildLists children,
                                    LeaderMarkers markers) {
    const auto root = registry->get_instance(HERO_FORM);
    if (!root) return;
    const std::optional<yeln_types::CharacterId> own = session ? session->character_id : std::nullopt;
    // False without a session, without a party or for another leader. The result is passed on even
    // then, because a false value is what takes an old icon away.
    const bool leader = own && state->party && same_character(own, state->party->leader_character_id);
    for (const auto& [e, control] : owned_controls(controls, *root)) {
        // The control is found by name, ignoring ASCII case, and the search ends at the first
        // match, so one faceplate carries one icon.
        if (!engine::text::ascii_iequals(control->name, dfm_hud_composite::VITAL_PANEL)) continue;
        update_party_leader_marker(commands, e, leader, true, children, markers, images);
        return;
    }
}

namespace {

// The first panel under the pointer, in query order: one a press there
// lands on (`press`), else one that shows under the pointer.
const PartyMemberPanel* panel_under(const PanelHits& hits, bool press, glm::vec2* top_left = nullptr,
                                    glm::vec2* size = nullptr) {
    for (auto [e, panel, node, transform] : hits.panels) {
        if (!(press ? hits.pointer.on(e) : hits.pointer.nodes.under_pointer(e))) continue;
        const glm::vec2 logical = node.logical_size();
        // The translation is in physical pixels and marks the centre; the node's inverse scale
        // makes it logical. At scale 2, a translation of (400, 200) becomes (200, 100), and a 128
        // by 80 panel has its top left at (136, 60). Both outputs stay untouched when no panel is
        // hit.
        const glm::vec2 centre = transform.translation * node.inverse_scale_factor;
        if (top_left) *top_left = centre - logical * 0.5f;
        if (size) *size = logical;
        return &panel;
    }
    return nullptr;
}

}  // namespace

void select_party_member_from_hud(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, PanelHits panels,
                                  engine::ResMut<net::combat_sync::SelectedTarget> target) {
    // True only in the update where the button goes down, so holding it does not select again.
    if (!mouse->just_pressed(engine::MouseButton::Left)) return;
    const PartyMemberPanel* panel = panel_under(panels, true);
    if (!panel) return;
    // The whole target is replaced, so fields other than the player id fall back to their
    // defaults. Clicking the member already selected is not reported as a change.
    target.set_if_neq(net::combat_sync::SelectedTarget{.player_id = panel->character_id});
}

void despawn_party_vitals_tooltips(engine::Commands& commands, const Tooltips& tooltips) {
    for (auto [e, tooltip] : tooltips) commands.entity(e).try_despawn();
}

void sync_party_member_vitals_tooltip(engine::Commands commands, Windows windows,
                                      engine::Res<yeln_dfm_client::form::DfmResources> resources, PanelHits panels,
                                      Tooltips tooltips) {
    const auto window = single_window::logical_size(windows);
    glm::vec2 top_left{0.0f}, size{0.0f};
    // No window counts as no panel, and either way a box still on screen is taken down.
    const PartyMemberPanel* panel = window ? panel_under(panels, false, &top_left, &size) : nullptr;
    if (!panel) {
        despawn_party_vitals_tooltips(commands, tooltips);
        return;
    }
    const PartyMemberVitalsTooltip value{panel->character_id, panel->class_id,  panel->level, panel->current_hp,
                                         panel->max_hp,       panel->current_mp, panel->max_mp};
    // An equal box is left standing instead of being rebuilt on every update. The character id is
    // part of the value, so moving to another member replaces the box even if both have the same
    // vitals.
    for (auto [e, shown] : tooltips)
        if (shown == value) return;
    despawn_party_vitals_tooltips(commands, tooltips);

    const glm::vec2 at = place_vitals_tooltip(top_left, size, *window);
    // The lower bound comes before the cast: a class id of -1 would otherwise wrap round to
    // 4294967295.
    const std::string class_name = yeln_dfm_client::skill_data::resolve_class_name(
        resources->bundle, static_cast<std::uint32_t>(std::max(value.class_id, 0)));
    const auto rows = vitals_tooltip_rows(
        class_name, {value.class_id, value.level, value.current_hp, value.max_hp, value.current_mp, value.max_mp});
    engine::Node box = hud_nodes::absolute_px(at.x, at.y, TOOLTIP_WIDTH, TOOLTIP_HEIGHT);
    box.border = engine::UiRect::all(engine::px(1));
    // The box ignores the pointer: if it caught it while lying over the panel, it could end the
    // very hover that shows it.
    const Entity root = commands
                            .spawn(value, box, engine::BackgroundColor{TOOLTIP_BACKGROUND},
                                   engine::BorderColor{TOOLTIP_BORDER}, engine::Pickable::ignore(),
                                   engine::ZIndex{9999},
                                   engine::GlobalZIndex{yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z})
                            .id();
    // Rows are 19 px apart and 18 px high, so the last one ends at 63 + 18 = 81. The row index
    // reads this array, so vitals_tooltip_rows must not return more than four rows.
    constexpr std::array<float, 4> TOPS{6, 25, 44, 63};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        DfmCaption caption;
        caption.text = rows[i];
        caption.variant = 3;
        caption.font_size = 13.0f;
        commands.spawn(caption, hud_nodes::absolute_px(9, TOPS[i], 172, 18), engine::Pickable::ignore(),
                       engine::ChildOf{root});
    }
}

void sync_party_status_icons(engine::Commands commands, engine::Res<engine::Time<>> time,
                             engine::Res<PartyUiState> state,
                             engine::ResOpt<dfm_buff_status_ui::DfmBuffStatusState> statuses,
                             engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                             engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                             PartyImages images, Controls controls,
                             engine::Query<engine::Entity, engine::With<PartyMemberStatusVisual>> icons,
                             engine::Local<PartyStatusMemory> memory) {
    const std::optional<yeln_types::CharacterId> own = session ? session->character_id : std::nullopt;
    const auto members = shown_members(state->party, own);
    const double now = time->elapsed_secs_f64();
    PartyStatusRenderKey key;
    for (const auto* m : members) key.member_ids.push_back(m->character.id);
    if (state->party) key.party_id = state->party->id;
    key.status_revision = statuses ? statuses->revision : 0;
    // Brings a redraw at least once a second, so a status that runs out is dropped even if the
    // revision stays the same. Times 12.2 and 12.9 share the key 12, and 13.0 redraws. Negative
    // times are raised to 0 before the unsigned cast.
    key.whole_seconds = engine::saturating_cast<std::uint64_t>(std::floor(std::max(now, 0.0)));
    if (memory->last == key) return;
    // Stored before the form, the statuses and the images are checked. If one of them is not there
    // yet, the next attempt comes with the next changed key, which is at most about a second away.
    memory->last = key;
    // Old icons go before the early return below, so a missing form or missing statuses leave none
    // behind.
    for (const Entity e : icons) commands.entity(e).try_despawn();

    const auto root = registry->get_instance(PARTY_FORM);
    if (!root || !statuses) return;
    const auto owned = owned_controls(controls, *root);
    const auto row_control = [&](std::uint32_t id, std::uint32_t tag) -> std::optional<Entity> {
        for (const auto& [e, c] : owned)
            if (c->component_id == id && c->tag == tag) return e;
        return std::nullopt;
    };
    const bool can_load = images.catalog && images.catalog->archives;
    // The index serves as the tag to look for, the same numbering as in sync_party_hud. A slot
    // without a row control is skipped.
    for (std::uint32_t slot = 0; slot < members.size(); ++slot) {
        for (const auto& [id, debuff] : {std::pair{BUFF_ROW_ID, false}, std::pair{DEBUFF_ROW_ID, true}}) {
            const auto row = row_control(id, slot);
            if (!row) continue;
            const auto shown = status_row(statuses->active_target_statuses(members[slot]->character.id, debuff, now));
            for (std::size_t p = 0; p < shown.size(); ++p) {
                const auto icon = can_load ? images.atlas.bypass_change_detection().load_skill_icon(
                                                 shown[p].skill_id, true, *images.catalog->archives,
                                                 images.images.write(), 20)
                                           : std::nullopt;
                // The position comes from the index, so a status whose icon does not load leaves a
                // gap and the others keep their places.
                if (!icon) continue;
                // The step of 21 px is a 20 px icon and 1 px of space: the third icon starts at
                // 42.
                commands.spawn(PartyMemberStatusVisual{}, engine::ImageNode(*icon),
                               hud_nodes::absolute_px(21.0f * static_cast<float>(p), 0, 20, 20),
                               engine::Pickable::ignore(), engine::ZIndex{12}, engine::ChildOf{*row});
            }
        }
    }
}

void plugin(engine::App& app) {
    app.init_resource<PartyUiState>();
    app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
    app.init_resource<PartyContextMenuSkinCache>();
    app.init_resource<net::combat_sync::SelectedTarget>();
    // Events come first, so that the invitation dialog and the social forms work on the party
    // state of the same update.
    app.add_systems(engine::Update, receive_party_events);
    app.add_systems(engine::Update,
                    engine::system(sync_party_invite_dialog)
                        .after(receive_party_events)
                        .after(yeln_dfm_client::controller::dialog::tick_dialog_controller));
    app.add_systems(engine::Update, engine::system(sync_social_interaction_forms).after(receive_party_events));
    app.add_systems(engine::Update, handle_trade_window_buttons);
    app.add_systems(engine::Update, sync_party_hud);
    // These run after the panels are written; the click and the tooltip would otherwise see the
    // previous update's members.
    app.add_systems(engine::Update,
                    engine::systems(sync_local_party_leader_marker, select_party_member_from_hud,
                                    sync_party_status_icons, sync_party_member_vitals_tooltip,
                                    request_context_menu_from_party_hud)
                        .after(sync_party_hud));
    // The menu goes from request to sync to input and hover within one update, so a click is
    // handled against the menu as just synced.
    app.add_systems(engine::Update, engine::system(sync_party_context_menu).after(request_context_menu_from_party_hud));
    // The menu is an overlay: Escape closes it before any window.
    app.add_systems(engine::Update, engine::system(handle_party_context_menu)
                                        .after(sync_party_context_menu)
                                        .before(engine::optional_target(yeln_dfm_client::window::tick_escape_close)));
    app.add_systems(engine::Update, engine::system(update_party_context_menu_hover).after(sync_party_context_menu));
    app.add_systems(engine::Update, dfm_msn_ui::request_friend_context_menu);
}

}  // namespace yeln_client::dfm_party_ui
