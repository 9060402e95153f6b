/*
 * Keeps the icons on the equip form in step with the worn items and cosmetics, shows a tooltip for
 * a hovered cosmetic, and turns right clicks and attribute plus buttons into server requests. The
 * slot systems share one template that compares each panel's icon children with the state's
 * records; the icons it spawns carry the slot key and instance id that the tooltip and unequip
 * systems read back. Attribute clicks take two steps through PendingAttributeSpends: one system
 * queues them against the points left, another sends them one at a time. Nothing here changes worn
 * items or points locally; the code sends a request and follows the state it is given.
 */
#include "inventory/dfm_equip_slots.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/text.hpp"
#include "engine/ui/image.hpp"
#include "inventory/dfm_backpack_ui.hpp"
#include "yeln_dfm_client/widget/caption.hpp"

namespace yeln_client::dfm_equip_ui {

namespace {

namespace c2s = yeln_protocol::client_to_server;

// With both icons under one panel, the item icon is drawn over the cosmetic one.
constexpr std::int32_t ITEM_ICON_Z = 26, COSMETIC_ICON_Z = 25;
// These sizes feed both the tooltip node and the clamping in cosmetic_tooltip_position, so the two
// stay in agreement. The text boxes use fixed numbers that depend on them: 8 + 344 leaves 8 pixels
// free on the right of 360.
constexpr float TOOLTIP_WIDTH = 360, TOOLTIP_HEIGHT = 94, TOOLTIP_GAP = 6;
constexpr std::uint32_t NAME_COLOR = widget::pack_caption_color(255, 222, 128, 255);
constexpr std::uint32_t DESCRIPTION_COLOR = widget::pack_caption_color(237, 242, 248, 255);
constexpr engine::gpu::Color TOOLTIP_BACKGROUND{0.07, 0.18, 0.42, 0.98};
constexpr engine::gpu::Color TOOLTIP_BORDER{0.93, 0.97, 1.0, 0.96};

// The local character's records applied so far (the skill state counts them).
std::uint64_t records_applied(const engine::ResOpt<yeln_dfm_client::controller::skill::DfmSkillState>& skills) {
    // A missing skill state reads as zero, which note_answers treats as a count that started
    // again.
    return skills ? skills->records_applied : 0;
}

// Makes each slot panel hold exactly one icon of the worn record, or none.
template <class Icon, class Records, std::size_t N>
void sync_slot_icons(engine::Commands& commands, const SlotQueries& q, const Records& records,
                     const std::array<SlotPanel, N>& table, SlotImages& images,
                     const engine::Query<engine::Entity, const Icon&>& icons, std::int32_t z,
                     inventory_load_backoff::LoadBackoff& backoff, stand_in_icon::StandInIcon& stand_in) {
    // Without the form there are no panels to fill, so nothing is spawned or removed.
    const auto root = find_equip_form(q.roots);
    if (!root) return;
    const std::vector<FormControl> controls = collect_form_controls(*root, q.children, q.controls);
    const scene_state::DurizIrirCatalog* catalog = images.game_data ? &*images.game_data : nullptr;
    // Access goes around change detection because this runs over and over and mostly changes
    // nothing; plain mutable access would mark the assets as changed each time.
    engine::Assets<engine::Image>* store = images.images ? &images.images.bypass_change_detection() : nullptr;
    auto& atlas = images.atlas.bypass_change_detection();
    for (const SlotPanel& slot : table) {
        const FormControl* panel = find_control_by_name(controls, slot.panel);
        if (!panel) continue;
        const auto found = records.find(std::string(slot.slot_key));
        const auto* record = found == records.end() ? nullptr : &found->second;
        std::vector<engine::Entity> shown;
        // Holds the last icon found, so it is only meaningful when exactly one was found; the test
        // below checks the size before reading it.
        const Icon* only = nullptr;
        if (const auto list = q.children.get(panel->entity))
            for (const engine::Entity child : **list)
                if (const auto icon = icons.get(child)) {
                    shown.push_back(child);
                    only = &std::get<1>(*icon);
                }
        // The instance id decides, not the slot: swapping one ring for another of the same kind
        // still rebuilds the icon. Zero icons, duplicates or a stale id all fall through to
        // removal and a fresh spawn.
        if (shown.size() == 1 && record && only->instance_id == record->instance_id) continue;
        for (const engine::Entity old : shown) commands.entity(old).despawn();
        if (!record) continue;
        const auto picture = dfm_backpack_ui::item_picture(record->icon_path, catalog, store, atlas, backoff, stand_in);
        // The old icons are already gone here, so a slot without a picture stays empty and is
        // tried again on the next run, because it then shows no icon for its record.
        if (!picture) continue;
        // The slot key stored here is what the unequip request sends and what the tooltip looks up
        // in the cosmetics map. Interaction must be on the node, since the hover queries ask for
        // it.
        commands.spawn(Icon{record->slot_key, record->instance_id},
                       engine::Node{.position_type = engine::PositionType::Absolute,
                                    .left = engine::px(5),
                                    .top = engine::px(5),
                                    .width = engine::px(40),
                                    .height = engine::px(40)},
                       engine::ImageNode(picture->image), engine::Interaction::None, engine::ZIndex{z},
                       engine::ChildOf{panel->entity});
    }
}

// Gives the slot key of the first hovered icon, only in the frame the right button goes down, so
// holding the button does not repeat the request. The key is returned as a copy the caller can
// move into its message.
template <class Icon>
std::optional<std::string> hovered_slot_key(const engine::ButtonInput<engine::MouseButton>& mouse,
                                            const engine::Query<const Icon&, const engine::Interaction&>& icons) {
    if (!mouse.just_pressed(engine::MouseButton::Right)) return std::nullopt;
    for (auto [icon, interaction] : icons)
        if (interaction == engine::Interaction::Hovered) return icon.slot_key;
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> attribute_key_for_tag(std::uint32_t tag) {
    static constexpr std::array<std::string_view, 6> KEYS{"str", "dex", "int", "sta", "con", "kar"};
    // Tags count from one: 1 gives "str", 6 gives "kar", while 0 and 7 give none. Zero has to be
    // refused before the subtraction, which would wrap around.
    if (tag < 1 || tag > KEYS.size()) return std::nullopt;
    return KEYS[tag - 1];
}

// Resets records_seen too, so the next count arrives as one large jump. That does no harm, because
// note_answers drops records when no spend is waiting.
void PendingAttributeSpends::clear() { *this = PendingAttributeSpends{}; }

// Accepts a click only if the points left cover it together with the spends still in flight.
// queued_count covers both the spends waiting in the queue and those sent but not yet settled.
// With 2 points left and none in flight, two quick clicks are queued and the third returns false.
bool PendingAttributeSpends::queue_click(const yeln_types::CharacterId& character, std::uint32_t remaining,
                                         std::uint64_t records, double now, std::string_view key) {
    if (remaining == 0) return false;
    // Must run before the count is lowered below, which uses the answered total it brings up to
    // date.
    note_answers(records, now);
    if (character_id != character) {
        character_id = character;
        points_snapshot = remaining;
        queued_count = 0;
        unanswered.clear();
    } else if (points_snapshot) {
        // Spends the points show taken off since, or that were answered (a
        // refused one never comes off), are no longer in flight. One record
        // may take several off, and one taken off was answered too: the
        // larger of the two counts.
        const std::uint32_t last = *points_snapshot;
        // The comparison guards the unsigned subtraction when points have gone up. Example: 5
        // points at the last click, 3 now, and one answer noted gives max(2, 1) = 2 spends
        // settled.
        const std::uint32_t taken_off = remaining < last ? last - remaining : 0;
        // The inner minimum keeps the unsigned count from dropping below zero when more was
        // settled than is held.
        queued_count -= std::min(queued_count, std::max(taken_off, answered));
        // A rise in points breaks the comparison with the old snapshot, so counting starts afresh.
        if (remaining > last) queued_count = 0;
    }
    // The answers have been used up; left in place they would be subtracted again at the next
    // click. The snapshot moves on for the same reason, even when the click is then refused.
    answered = 0;
    points_snapshot = remaining;
    if (queued_count >= remaining) return false;
    ++queued_count;
    queue.emplace_back(key);
    return true;
}

// Hands out at most one key per call and starts the waiting time from the moment of sending, so a
// late call does not lead to a burst.
std::optional<std::string> PendingAttributeSpends::take_due(double now, std::uint64_t records) {
    if (next_send_at > now) return std::nullopt;
    if (queue.empty()) {
        // An idle queue leaves no waiting time behind, so the next click can go out at once.
        next_send_at = now;
        return std::nullopt;
    }
    // Records before this spend leaves cannot answer it.
    note_answers(records, now);
    // Pushed in order of sending, which lets note_answers look at the front alone for the oldest
    // spend.
    unanswered.push_back(now);
    std::string key = std::move(queue.front());
    queue.pop_front();
    next_send_at = now + ATTRIBUTE_SEND_INTERVAL;
    return key;
}

// Settles sent spends oldest first, one for each new record, then those that have waited
// ATTRIBUTE_ANSWER_SECONDS without one. The timeout keeps an unanswered spend from blocking clicks
// for good. Example: 10 records seen, 12 now and one spend waiting settles that spend and drops
// the second record.
void PendingAttributeSpends::note_answers(std::uint64_t records, double now) {
    // A count that went back (the skill state made anew) counts from zero.
    std::uint64_t arrived = records >= records_seen ? records - records_seen : records;
    records_seen = records;
    const auto answer_oldest = [&] {
        unanswered.pop_front();
        ++answered;
    };
    for (; arrived > 0 && !unanswered.empty(); --arrived) answer_oldest();
    while (!unanswered.empty() && now - unanswered.front() >= ATTRIBUTE_ANSWER_SECONDS) answer_oldest();
}

// Places the tooltip right of the icon, or left of it when the right side lacks room. In an 800 by
// 600 window, a 40 wide icon at 700, 550 would start it at 746 and end at 1106, so it moves to 700
// - 360 - 6 = 334; the top is held at 600 - 94 - 6 = 500.
glm::vec2 cosmetic_tooltip_position(const IconRect& icon, std::optional<WindowSize> window) {
    float left = icon.left + icon.width + TOOLTIP_GAP;
    float top = icon.top;
    if (!window) return {left, top};
    // The outer minimum lets the lower limit win, and that limit is itself never under the gap, so
    // a window too short for the tooltip still shows its top edge.
    top = std::min(std::max(window->height - TOOLTIP_HEIGHT - TOOLTIP_GAP, TOOLTIP_GAP), std::max(icon.top, TOOLTIP_GAP));
    if (window->width - TOOLTIP_GAP < left + TOOLTIP_WIDTH)
        left = std::max(icon.left - TOOLTIP_WIDTH - TOOLTIP_GAP, TOOLTIP_GAP);
    return {left, top};
}

// Returns the positioned box, not the caption inside it. The box has no parent yet; the caller
// must attach it to the tooltip root.
engine::Entity spawn_tooltip_text(engine::Commands& commands, std::string text, std::uint32_t color, float font_size,
                                  float top, float height) {
    const engine::Entity caption =
        commands
            .spawn(widget::DfmCaption{.text = std::move(text),
                                      .font_size = font_size,
                                      .color = color,
                                      .alignment = 0,
                                      .variant = 3},
                   engine::Node{.width = engine::percent(100), .height = engine::percent(100)})
            .id();
    const engine::Entity box = commands
                                   .spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                                       .left = engine::px(8),
                                                       .top = engine::px(top),
                                                       .width = engine::px(344),
                                                       .height = engine::px(height)})
                                   .id();
    commands.entity(caption).insert(engine::ChildOf{box});
    return box;
}

void tick_equipment_slots(engine::Commands commands, SlotQueries q, engine::Res<EquippedItemsState> equipped,
                          SlotImages images, engine::Query<engine::Entity, const DfmEquippedItemIcon&> icons,
                          engine::Local<inventory_load_backoff::LoadBackoff> backoff,
                          engine::Local<stand_in_icon::StandInIcon> stand_in) {
    backoff->next_frame();
    sync_slot_icons(commands, q, equipped->items, ITEM_SLOT_PANELS, images, icons, ITEM_ICON_Z, *backoff, *stand_in);
}

void tick_cosmetic_slot_icons(engine::Commands commands, SlotQueries q, engine::Res<EquippedCosmeticsState> equipped,
                              SlotImages images, engine::Query<engine::Entity, const DfmCosmeticItemIcon&> icons,
                              engine::Local<inventory_load_backoff::LoadBackoff> backoff,
                              engine::Local<stand_in_icon::StandInIcon> stand_in) {
    backoff->next_frame();
    sync_slot_icons(commands, q, equipped->items, COSMETIC_SLOT_PANELS, images, icons, COSMETIC_ICON_Z, *backoff,
                    *stand_in);
}

void tick_cosmetic_tooltip(engine::Commands commands, engine::Res<EquippedCosmeticsState> cosmetics,
                           engine::Query<const engine::Window&> windows,
                           engine::Query<const DfmCosmeticItemIcon&, const engine::Interaction&,
                                         const engine::ComputedNode&, const engine::UiGlobalTransform&>
                               icons,
                           engine::Query<engine::Entity, const DfmCosmeticTooltipRoot&> roots) {
    const DfmCosmeticItemIcon* hovered = nullptr;
    IconRect rect;
    for (auto [icon, interaction, computed, transform] : icons) {
        if (interaction != engine::Interaction::Hovered) continue;
        hovered = &icon;
        // Size and centre both in logical pixels.
        const glm::vec2 size = computed.size * computed.inverse_scale_factor;
        const glm::vec2 centre = transform.translation * computed.inverse_scale_factor;
        // The transform gives the centre, while the placement needs the top left corner. At a
        // scale of 2, a physical size of 80 and centre of 200 become 40 and 100, so the left edge
        // is 80.
        rect = IconRect{centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
        break;
    }
    if (!hovered) {
        for (auto [e, root] : roots) commands.entity(e).despawn();
        return;
    }
    const auto record = cosmetics->items.find(hovered->slot_key);
    if (record == cosmetics->items.end()) return;
    // A tooltip already showing this instance is kept as it is, which avoids rebuilding it on
    // every run while the pointer rests on the icon.
    for (auto [e, root] : roots)
        if (root.instance_id == hovered->instance_id) return;
    for (auto [e, root] : roots) commands.entity(e).despawn();

    std::optional<WindowSize> window;
    // Without a single window to measure, the position is used unclamped.
    if (const auto only = windows.single()) window = WindowSize{(*only)->width(), (*only)->height()};
    const glm::vec2 at = cosmetic_tooltip_position(rect, window);
    // Above every form band, however far the windows have been raised.
    const engine::Entity root =
        commands
            .spawn(DfmCosmeticTooltipRoot{hovered->instance_id},
                   engine::Node{.position_type = engine::PositionType::Absolute,
                                .left = engine::px(at.x),
                                .top = engine::px(at.y),
                                .width = engine::px(TOOLTIP_WIDTH),
                                .height = engine::px(TOOLTIP_HEIGHT),
                                .border = engine::UiRect::all(engine::px(1))},
                   engine::BackgroundColor{TOOLTIP_BACKGROUND}, engine::BorderColor{TOOLTIP_BORDER},
                   engine::ZIndex{9999}, engine::GlobalZIndex{yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z})
            .id();
    // The name takes 5 to 29 and the description 32 to 86, inside the height of 94.
    const engine::Entity name = spawn_tooltip_text(commands, record->second.display_name, NAME_COLOR, 14, 5, 24);
    const engine::Entity description =
        spawn_tooltip_text(commands, record->second.description, DESCRIPTION_COLOR, 12, 32, 54);
    commands.entity(name).insert(engine::ChildOf{root});
    commands.entity(description).insert(engine::ChildOf{root});
}

// Only asks the server. The icon stays until the equipped state changes and the slot sync removes
// it.
void unequip_item_on_right_click(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                 engine::Query<const DfmEquippedItemIcon&, const engine::Interaction&> icons,
                                 engine::MessageWriter<yeln_net_client::SendWorldMessage> sends) {
    if (auto key = hovered_slot_key(*mouse, icons))
        sends.write({c2s::ClientToServer{c2s::UnequipItem{std::move(*key)}}});
}

void unequip_cosmetic_on_right_click(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                     engine::Query<const DfmCosmeticItemIcon&, const engine::Interaction&> icons,
                                     engine::MessageWriter<yeln_net_client::SendWorldMessage> sends) {
    if (auto key = hovered_slot_key(*mouse, icons))
        sends.write({c2s::ClientToServer{c2s::UnequipCosmetic{std::move(*key)}}});
}

void queue_attribute_spends(engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
                            engine::ResOpt<engine::Time<>> time,
                            engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                            engine::ResOpt<DfmPlayerProfile> profile,
                            engine::ResOpt<yeln_dfm_client::controller::skill::DfmSkillState> records,
                            engine::ResMut<PendingAttributeSpends> pending) {
    if (!session || !session->character_id || !profile) {
        // Clicks made without a character never count later.
        for ([[maybe_unused]] const auto& a : activations.read()) {
        }
        // Compared first so that the resource is written only when there is something to clear.
        if (*pending != PendingAttributeSpends{}) pending.write().clear();
        return;
    }
    // A negative value would become a huge unsigned number of points, so it counts as none.
    const std::uint32_t remaining =
        profile->remaining_attribute_points < 0 ? 0u : static_cast<std::uint32_t>(profile->remaining_attribute_points);
    const double now = time ? time->elapsed_secs_f64() : 0.0;
    for (const auto& a : activations.read()) {
        if (!engine::text::ascii_iequals(a.form_name, "formequip") || a.component_id != ATTRIBUTE_PLUS_COMPONENT ||
            !a.tag)
            continue;
        const auto key = attribute_key_for_tag(*a.tag);
        if (!key || remaining == 0) continue;
        // The same remaining value serves every click read in this run; queue_click does the
        // counting, so two clicks with one point left queue only one spend.
        pending.write().queue_click(*session->character_id, remaining, records_applied(records), now, *key);
    }
}

void flush_pending_attribute_spends(engine::ResOpt<engine::Time<>> time,
                                    engine::ResOpt<yeln_net_client::NetConnectionState> connection,
                                    engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                                    engine::ResOpt<yeln_dfm_client::controller::skill::DfmSkillState> records,
                                    engine::ResMut<PendingAttributeSpends> pending,
                                    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends) {
    const bool in_game = connection && *connection == yeln_net_client::NetConnectionState::InGame;
    if (!in_game || !session || !session->character_id || !time) {
        // A lost world session drops every spend still waiting.
        if (*pending != PendingAttributeSpends{}) pending.write().clear();
        return;
    }
    const double now = time->elapsed_secs_f64();
    if (pending->next_send_at > now) return;
    // With nothing queued and the send time already at now, take_due would change nothing, so the
    // write is skipped.
    if (pending->queue.empty() && pending->next_send_at == now) return;
    if (auto key = pending.write().take_due(now, records_applied(records)))
        sends.write({c2s::ClientToServer{c2s::SpendAttribute{std::move(*key)}}});
}

}  // namespace yeln_client::dfm_equip_ui
