/*
 * Runs the forging window from server event to drawn form, with one ForgingUiState as the hub.
 * Server events are folded into that state, which holds the station, the chosen item, the shard
 * count and whether a request is still out. Clicks change the state or send the request. Drawing
 * compares a text signature of its inputs with the last one drawn, so the other steps clear that
 * signature to ask for a redraw. The success effect and the star icons run on the clock instead
 * and keep their current frame in their own entities.
 */
#include "inventory/dfm_forging_window.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "inventory/dfm_backpack_currency.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_domain/equipment_forging.hpp"

namespace yeln_client::dfm_forging_ui {

namespace {

namespace c2s = yeln_protocol::client_to_server;
namespace widget = yeln_dfm_client::widget;
using yeln_dfm_client::form::lifecycle::DfmFormRegistry;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;

constexpr std::string_view LOG_TARGET = "yeln_client::dfm_forging_ui";
constexpr std::uint32_t BODY_TEXT = widget::pack_caption_color(235, 235, 220, 255);
constexpr std::uint32_t RATE_YELLOW = widget::pack_caption_color(255, 255, 0, 255);
constexpr std::uint32_t COST_GREEN = widget::pack_caption_color(0, 255, 0, 255);
constexpr std::uint32_t BUTTON_TEXT = widget::pack_caption_color(245, 245, 230, 255);
constexpr std::uint32_t WHITE = widget::pack_caption_color(255, 255, 255, 255);

// Absolute placement in pixels, measured from the parent that the caller attaches the node to.
engine::Node at(float left, float top, float width, float height) {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .left = engine::px(left),
                        .top = engine::px(top),
                        .width = engine::px(width),
                        .height = engine::px(height)};
}

// The forge's open instance when its root is shown.
template <class Nodes>
std::optional<engine::Entity> shown_forge(const DfmFormRegistry& registry, const Nodes& nodes, bool& hidden) {
    // The flag separates two reasons for an empty result: true means the form exists but is not
    // displayed, false with no root means there is no instance or no node. The success effect
    // treats the two differently.
    hidden = false;
    const auto root = registry.get_instance(FORGE_FORM);
    if (!root) return std::nullopt;
    const auto node = nodes.get(*root);
    if (!node) return std::nullopt;
    if ((*node)->display == engine::Display::None) {
        hidden = true;
        return std::nullopt;
    }
    return root;
}

// Looks the selection up afresh on every call, because the item may have left the backpack or
// stopped being eligible since it was chosen. The result points into the backpack.
const DfmBackpackItem* eligible_item(const DfmBackpackState& backpack, const std::optional<std::string>& id) {
    if (!id) return nullptr;
    for (const auto& [slot, item] : backpack.items)
        if (item.instance_id == *id && is_eligible_equipment(item)) return &item;
    return nullptr;
}

// Loads through the atlas cache; a failure waits a growing number of frames
// before the next try and is reported once.
struct Loader {
    // Catalog and store are null while their resource is absent; region() then returns nothing.
    const scene_state::DurizIrirCatalog* catalog;
    engine::Assets<engine::Image>* store;
    yeln_dfm_client::skin::atlas_cache::DfmAtlasCache& atlas;
    inventory_load_backoff::LoadBackoff& backoff;

    // Change detection is bypassed so that loading a picture does not mark the image store or the
    // atlas cache as changed.
    Loader(ForgeImages& images, inventory_load_backoff::LoadBackoff& b)
        : catalog(images.game_data ? &*images.game_data : nullptr),
          store(images.images ? &images.images.bypass_change_detection() : nullptr),
          atlas(images.atlas.bypass_change_detection()),
          backoff(b) {}

    std::optional<engine::Handle<engine::Image>> region(const std::string& path, std::uint32_t x, std::uint32_t size,
                                                        std::uint32_t target) {
        // Leaving before the backoff is touched means that a catalog or store that has not arrived
        // yet does not count as a failed load.
        if (!catalog || !catalog->archives || !store || path.empty()) return std::nullopt;
        // The key names one cut of one picture, path#x:size:target, so a strip cut at x 36 with
        // size 18 ends in "#36:18:18" and waits separately from the cut at x 0.
        const std::string key = fmt::format("{}#{}:{}:{}", path, x, size, target);
        if (!backoff.may_try(key)) return std::nullopt;
        // Icon paths are archive keys, never files on the disk.
        auto image = atlas.load_subimage_scaled(path, *catalog->archives, *store, x, 0, size, size, target, target);
        if (image)
            backoff.succeeded(key);
        else if (backoff.failed(key))
            engine::log::warn(LOG_TARGET, "Forging image {} is not in the game archives", path);
        return image;
    }
};

// The tier picks the file, padded to three digits (tier 5 gives GCTIPGEM005.DDS), and the frame
// picks the 18 px cell within it.
std::optional<engine::Handle<engine::Image>> load_star_frame(std::uint8_t tier, std::uint32_t frame, Loader& loader) {
    return loader.region(fmt::format("INTERFACE\\GCGENERAL\\GCTIPGEM{:03}.DDS", tier), star_strip_x(tier, frame), 18,
                         18);
}

}  // namespace

// Steps through 1, 2, 3, 4 and back to 1. Zero, the state's default, is treated as 1 and any
// larger number also returns to 1.
std::uint32_t next_shard_count(std::uint32_t shards) {
    switch (shards) {
        case 0:
        case 1: return 2;
        case 2: return 3;
        case 3: return 4;
        default: return 1;
    }
}

// The percentage stays in the state after it runs out, so readers must come through here. At the
// exact expiry time the bonus is already 0.
std::uint32_t lucky_bonus_now(const ForgingUiState& state, double now) {
    return state.lucky_bonus_expires_at > now ? state.lucky_bonus_percent : 0;
}

ForgePreview forge_preview(const DfmBackpackItem* item, std::uint32_t shards, std::uint32_t bonus) {
    // Without an item the default preview is returned, and the window then shows its cost heading
    // without an amount.
    if (!item || !item->equipment) return {};
    // Cost and rate belong to the star being tried for, not the one the item has: a 4 star item is
    // priced as star 5.
    const std::uint32_t target = item->equipment->star_level + 1;
    return ForgePreview{
        yeln_domain::equipment_forging::mithril_forge_cost_soul_crowns(item->equipment->required_level, target),
        yeln_domain::equipment_forging::mithril_success_percent(target, shards, bonus).value_or(0)};
}

// Tiers 3, 5 and above move; tiers 0 to 2 and 4 stay on their first cell.
bool star_tier_animates(std::uint8_t tier) { return tier == 3 || tier >= 5; }

std::uint32_t star_strip_x(std::uint8_t tier, std::uint32_t frame) {
    // Cells are 18 px wide and repeat after six: frame 7 of tier 5 gives cell 1, x 18, while tier
    // 4 gives 0 for any frame.
    return star_tier_animates(tier) ? (frame % 6) * 18 : 0;
}

std::uint32_t success_effect_frame(double elapsed) {
    // Twenty frames a second: 0.12 s gives 2.4, so frame 2. A start time ahead of the clock counts
    // as frame 0.
    const double f = std::floor(std::max(elapsed, 0.0) / 0.05);
    // Written as a negated "less than" so that NaN is caught too; converting such a value to an
    // integer would be undefined.
    if (!(f < 4294967295.0)) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(f);
}

std::uint32_t star_animation_frame(double elapsed) {
    double f = std::floor(std::max(elapsed / 0.1, 0.0));
    // Infinite and oversized values are clamped before the cast, which could not represent them.
    // In the normal case 1.75 s gives step 17, and 17 % 6 is cell 5.
    if (!std::isfinite(f) || f > 4294967295.0) f = 4294967295.0;
    return static_cast<std::uint32_t>(f) % 6;
}

// Folds one server event into the state and returns the line to show the player, if there is one.
// It touches nothing but the state and the log, so the caller decides when the result is
// published.
std::optional<std::string> apply_forging_event(ForgingUiState& state,
                                               const yeln_protocol::server_to_client::ServerToClient& event, double now,
                                               const std::optional<yeln_types::CharacterId>& local_character) {
    if (const auto* opened = std::get_if<yeln_protocol::forging::EquipmentForgeStationOpenedEvent>(&event.payload)) {
        state.station = *opened;
        state.open_requested = true;
        // A newly opened station starts over: no item chosen, four shards, no request out and no
        // effect left from the previous forging.
        state.selected_instance_id.reset();
        state.mithril_shards = 4;
        state.request_pending = false;
        state.lucky_bonus_percent = opened->lucky_bonus_percent;
        // The server sends the time remaining, which is turned into a moment on the local clock:
        // 30 s received at 100.0 expires at 130.0.
        state.lucky_bonus_expires_at = now + static_cast<double>(opened->lucky_bonus_remaining_seconds);
        state.success_effect_active = false;
        state.render_signature.reset();
        return std::nullopt;
    }
    if (const auto* result = std::get_if<yeln_protocol::forging::ForgeEquipmentResultEvent>(&event.payload)) {
        // Any result, even a rejection, ends the wait and lets the forge button send again.
        state.request_pending = false;
        state.render_signature.reset();
        // Three outcomes are told apart: a forging that succeeded, one that was carried out and
        // failed, and a request that was refused before any attempt. The first alone starts the
        // effect.
        if (result->attempted && result->success) {
            state.success_effect_active = true;
            state.success_effect_started_at = now;
            engine::log::info(LOG_TARGET, "{}", result->message);
        } else if (result->attempted) {
            engine::log::warn(LOG_TARGET, "{}", result->message);
        } else {
            engine::log::warn(LOG_TARGET, "Forging request rejected: {}", result->message);
        }
        return result->message;
    }
    if (const auto* buff = std::get_if<yeln_protocol::combat::BuffAppliedEvent>(&event.payload)) {
        if (static_cast<std::int32_t>(buff->skill_id) != LUCKY_STONE_SKILL_ID) return std::nullopt;
        // Another player's stone must not raise this player's rate.
        const auto target = yeln_types::CharacterId::parse(buff->target_character_id);
        // With no known local character, or a target id that does not parse, the buff is ignored
        // rather than assumed to be ours.
        if (!local_character || !target || *target != *local_character) return std::nullopt;
        // The advanced stone gives 10 percent, any other action name under this skill gives 5.
        state.lucky_bonus_percent = engine::text::ascii_iequals(buff->action_name, "Advanced Lucky Stone") ? 10 : 5;
        // A negative, infinite or NaN duration becomes 0, so the bonus expires at this very moment
        // and lucky_bonus_now() reports none.
        const double duration = std::isfinite(buff->duration_seconds) ? std::max(0.0, double(buff->duration_seconds)) : 0.0;
        state.lucky_bonus_expires_at = now + duration;
        state.render_signature.reset();
    }
    return std::nullopt;
}

// The owner is compared as well as the name, since controls of every form are in the same query
// and another form may use the same name.
std::optional<engine::Entity> find_owned_control(engine::Entity root, std::string_view name,
                                                 const ForgeControlQuery& controls) {
    for (auto [e, control, owner] : controls)
        if (owner.form_root == root && engine::text::ascii_iequals(control.name, name)) return e;
    return std::nullopt;
}

void receive_forging_events(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                            engine::ResMut<ForgingUiState> state,
                            engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages,
                            engine::Res<engine::Time<>> time,
                            engine::ResOpt<yeln_net_client::SelectedCharacterSession> session) {
    if (events.is_empty()) return;
    // All events of the frame are applied in order to one copy, so a later event sees what an
    // earlier one set, and the resource is marked changed only if the end result differs.
    auto next = *state;
    const std::optional<yeln_types::CharacterId> local = session ? session->character_id : std::nullopt;
    for (const auto& event : events.read())
        if (const auto line = apply_forging_event(next, event.message, time->elapsed_secs_f64(), local))
            messages.write().push(*line);
    state.set_if_neq(std::move(next));
}

void open_forging_form(engine::ResMut<ForgingUiState> state, engine::Res<DfmFormRegistry> registry,
                       engine::Query<const engine::Node&> nodes, engine::MessageWriter<DfmFormToggled> toggles) {
    if (!state->open_requested) return;
    bool hidden = false;
    // The message is a toggle, so it is sent only while the forge is not shown; sent to a visible
    // window it could close it.
    if (!shown_forge(*registry, nodes, hidden)) toggles.write(DfmFormToggled{std::string(FORGE_FORM), std::nullopt});
    auto next = *state;
    // The request is used up whether or not a toggle was needed, otherwise the form would be
    // toggled again on a later frame.
    next.open_requested = false;
    state.set_if_neq(std::move(next));
}

void handle_forging_material_selection(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::ResMut<ForgingUiState> state, engine::Res<DfmBackpackState> backpack,
    engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends) {
    for (const auto& activation : activations.read()) {
        if (!engine::text::ascii_iequals(activation.form_name, "formforge") || !activation.component_id) continue;
        if (*activation.component_id == SHARD_BUTTON_ID) {
            // The state is written back inside the loop, so two clicks read in one frame advance
            // the count twice, for example from 4 to 1 to 2.
            auto next = *state;
            next.mithril_shards = next_shard_count(next.mithril_shards);
            next.render_signature.reset();
            state.set_if_neq(std::move(next));
        } else if (*activation.component_id == FORGE_BUTTON_ID) {
            // One request at a time: the first click sets request_pending below, and a second
            // click, even in the same batch, stops here.
            if (state->request_pending || !state->station) continue;
            const DfmBackpackItem* item = eligible_item(*backpack, state->selected_instance_id);
            if (!item) continue;
            // The shards are looked up at the click, with the count now chosen, because the
            // backpack may have changed since the last redraw.
            const DfmBackpackItem* shards = selected_mithril(*backpack, state->mithril_shards);
            if (!shards) {
                messages.write().push("You do not have enough Mithril Shards.");
                continue;
            }
            sends.write({c2s::ClientToServer{c2s::ForgeEquipmentRequest{
                .npc_placement_id = state->station->npc_placement_id,
                .equipment_instance_id = item->instance_id,
                .mithril_instance_id = shards->instance_id,
                .mithril_shards = state->mithril_shards}}});
            auto next = *state;
            // The flag is lifted by a forging result, a newly opened station or the end of the
            // session.
            next.request_pending = true;
            next.render_signature.reset();
            state.set_if_neq(std::move(next));
        }
    }
}

namespace {

// A control missing from the form is skipped silently. An unchanged caption is left alone by the
// helper, so the callers can set their texts on every redraw.
void set_named_text(engine::Commands& commands, engine::Entity root, std::string_view name, std::string text,
                    std::uint32_t color, std::uint8_t variant, std::uint8_t alignment, const ForgeFormQueries& q) {
    const auto control = find_owned_control(root, name, q.controls);
    if (!control) return;
    dfm_caption_util::upsert_caption_if_changed(
        commands, q.children, q.captions, q.caption_values, *control,
        widget::DfmCaption{.text = std::move(text), .font_size = 12.0f, .color = color, .alignment = alignment,
                           .variant = variant});
}

void set_display(ForgeFormQueries& q, engine::Entity e, engine::Display display) {
    // Compared before writing, so that a node which already has this display is not marked as
    // changed.
    if (const auto node = q.nodes.get(e); node && (*node)->display != display) node->write().display = display;
}

}  // namespace

// Brings the whole form into line with the state and the backpack. It returns early while there is
// no station, no visible form or no control, and when nothing drawn would differ.
void render_forging_form(engine::Commands commands, engine::ResMut<ForgingUiState> state,
                         engine::Res<DfmBackpackState> backpack, engine::Res<DfmFormRegistry> registry,
                         ForgeFormQueries q, ForgeImages images, engine::Res<engine::Time<>> time,
                         engine::Local<inventory_load_backoff::LoadBackoff> backoff) {
    // Counted before any early return, so that the waits measured in frames go on while the window
    // is closed.
    backoff->next_frame();
    const bool backpack_changed = backpack.is_changed();
    if (!state->station) return;
    bool hidden = false;
    const auto root = shown_forge(*registry, q.nodes, hidden);
    if (!root) return;
    auto next = *state;
    // The root can be there before its controls. Clearing the signature until then makes sure that
    // the first frame with controls draws everything.
    const bool has_controls = std::ranges::any_of(q.controls, [&](const auto& item) {
        return std::get<2>(item).form_root == *root;
    });
    if (!has_controls) {
        next.render_signature.reset();
        state.set_if_neq(std::move(next));
        return;
    }
    const DfmBackpackItem* item = eligible_item(*backpack, next.selected_instance_id);
    // An item that was removed, or that is no longer eligible after a forging, is deselected here.
    if (!item) next.selected_instance_id.reset();
    // The bonus is part of the signature below, so its expiry redraws the rate although no event
    // arrives at that moment.
    const std::uint32_t bonus = lucky_bonus_now(next, time->elapsed_secs_f64());
    const ForgePreview preview = forge_preview(item, next.mithril_shards, bonus);
    // The item passed the eligibility test, which requires equipment data, so reading it needs no
    // further check.
    const std::uint32_t stars = item ? item->equipment->star_level : 0;
    const DfmBackpackItem* shard_stack = selected_mithril(*backpack, next.mithril_shards);
    // Everything shown that can vary goes in here. With nothing selected, 4 shards from a stack of
    // 9 and a 5 percent bonus, it contains "none:0:4:9" and ends in ":false:5". A new input to the
    // drawing must be added, or its change may go unnoticed.
    const std::string signature =
        fmt::format("{}:{}:{}:{}:{}:{}:{}:{}", next.station->npc_placement_id, item ? item->instance_id : "none", stars,
                    next.mithril_shards, shard_stack ? shard_stack->quantity : 0, backpack->soul_crowns,
                    next.request_pending ? "true" : "false", bonus);
    // A changed backpack redraws even under an equal signature, as it may hold differences the
    // signature does not list, such as an item's icon path.
    if (next.render_signature == signature && !backpack_changed) {
        state.set_if_neq(std::move(next));
        return;
    }
    // The entities from the last redraw go first, since icon, cost row and stars are spawned anew
    // below and would otherwise pile up.
    for (const engine::Entity e : q.drawn) commands.entity(e).despawn();
    Loader loader(images, *backoff);
    if (const auto panel = find_owned_control(*root, "PanelItem", q.controls); panel && item)
        if (const auto icon = loader.region(item->icon_path, 0, 40, 40))
            commands.spawn(ForgeEquipmentIcon{item->instance_id}, engine::ImageNode(*icon), engine::Interaction::None,
                           at(0, 0, 40, 40), engine::ZIndex{25}, engine::ChildOf{*panel});
    set_named_text(commands, *root, "Label_0", "Please place equipment", BODY_TEXT, 3, 0, q);
    if (const auto label3 = find_owned_control(*root, "Label_3", q.controls))
        if (const auto node = q.nodes.get(*label3); node && (*node)->top != engine::px(146))
            node->write().top = engine::px(146);
    set_named_text(commands, *root, "Label_1", "Mithril shards that will be consu..", BODY_TEXT, 3, 0, q);
    set_named_text(commands, *root, "Label_2", fmt::format("Success rate of {}%", preview.success), RATE_YELLOW, 3, 0,
                   q);
    // Names the star being tried for: an item with 4 stars shows number 5.
    set_named_text(commands, *root, "Label_3",
                   item ? fmt::format("Forging No. {}th", stars + 1) : std::string("Forging No. --"), BODY_TEXT, 3, 0, q);
    if (const auto label4 = find_owned_control(*root, "Label_4", q.controls)) {
        set_display(q, *label4, engine::Display::Flex);
        if (preview.cost) {
            // The cost row brings its own heading, so the plain caption has to go or the two would
            // overlap.
            dfm_caption_util::clear_caption_on_control(commands, q.children, q.captions, *label4);
            if (const auto row = dfm_backpack_currency::spawn_compact_soul_crown_amount(
                    commands, *label4, *preview.cost, std::string("Forging costs:"), 174.0f,
                    engine::JustifyContent::FlexStart, COST_GREEN, COST_GREEN, loader.catalog, loader.store,
                    loader.atlas))
                // The row starts 3 px left of the label's box, as the forge lays out its cost.
                commands.entity(*row).insert(ForgeCurrencyRow{}).queue([](engine::World& world, engine::Entity e) {
                    if (auto node = world.get_mut<engine::Node>(e)) node.write().left = engine::px(-3.0f);
                });
        } else {
            set_named_text(commands, *root, "Label_4", "Forging costs:", COST_GREEN, 3, 0, q);
        }
    }
    set_named_text(commands, *root, "BtnBaseValue", std::to_string(next.mithril_shards), BUTTON_TEXT, 0, 1, q);
    set_named_text(commands, *root, "LayoutStar", "", WHITE, 3, 0, q);
    const std::uint32_t drawn = std::min(stars, MAX_DRAWN_STARS);
    if (const auto layout = find_owned_control(*root, "LayoutStar", q.controls); layout && drawn > 0) {
        // The tier follows from the capped count, so the stars on display all share one look.
        const std::uint8_t tier = dfm_backpack_ui::star_tier(drawn);
        for (std::uint32_t j = 0; j < drawn; ++j) {
            const auto image = load_star_frame(tier, 0, loader);
            if (!image) continue;
            // Stars stand side by side, 18 px apart: the third one starts at x 36. The recorded
            // frame 0 matches the picture just loaded, which the star animation relies on.
            commands.spawn(ForgeStarIcon{}, EquipmentStarIcon{0, tier}, engine::ImageNode(*image),
                           at(static_cast<float>(j) * 18.0f, 0, 18, 18), engine::Pickable::ignore(),
                           engine::ZIndex{25}, engine::ChildOf{*layout});
        }
    }
    if (const auto button = find_owned_control(*root, "BtnDoIt", q.controls)) {
        set_display(q, *button, engine::Display::Flex);
        set_named_text(commands, *root, "BtnDoIt", "Forging", BUTTON_TEXT, 0, 1, q);
    }
    // Stored last, from the same values that were drawn, so the next frame finds it equal and
    // leaves the window alone.
    next.render_signature = signature;
    state.set_if_neq(std::move(next));
}

void animate_forging_success_effect(
    engine::Commands commands, engine::ResMut<ForgingUiState> state, engine::Res<engine::Time<>> time,
    engine::Res<DfmFormRegistry> registry, engine::Query<const engine::Node&> nodes, ForgeControlQuery controls,
    ForgeImages images,
    engine::Query<engine::Entity, engine::Mut<ForgeSuccessEffectIcon>, engine::Mut<engine::ImageNode>> layers,
    engine::Local<inventory_load_backoff::LoadBackoff> backoff) {
    backoff->next_frame();
    if (!state->success_effect_active) return;
    // Clears the flag and removes the layers together; layers left behind would keep showing their
    // last picture.
    const auto stop = [&] {
        auto next = *state;
        next.success_effect_active = false;
        state.set_if_neq(std::move(next));
        for (auto [e, layer, image] : layers) commands.entity(e).despawn();
    };
    bool hidden = false;
    const auto root = shown_forge(*registry, nodes, hidden);
    // A hidden window ends the effect at once. If there is no form instance the effect is left to
    // run out by time.
    if (hidden) return stop();
    const std::uint32_t frame = success_effect_frame(time->elapsed_secs_f64() - state->success_effect_started_at);
    if (frame >= SUCCESS_EFFECT_FRAMES) return stop();
    Loader loader(images, *backoff);
    const auto image =
        loader.region(fmt::format("INTERFACE\\GCGENERAL\\SA{:05}.DDS", frame + 1), 0, 256, 144);
    // If a picture cannot be loaded, the layers keep the one they have until a later frame loads.
    if (!image) return;
    if (!layers.is_empty()) {
        for (auto [e, layer, node] : layers) {
            if (layer->frame == frame) continue;
            layer.write().frame = frame;
            // The node is copied and only its picture replaced, which keeps the tint and opacity
            // given at the spawn.
            engine::ImageNode updated = *node;
            updated.image = *image;
            node.set_if_neq(std::move(updated));
        }
        return;
    }
    if (!root) return;
    const auto panel = find_owned_control(*root, "PanelItem", controls);
    if (!panel) return;
    struct Layer {
        float size;
        double alpha;
        std::int32_t z;
    };
    // Two copies of the same picture: a larger, translucent one below and a smaller, opaque one
    // above, both over the item icon at z 25.
    for (const Layer layer : {Layer{144, 0.58, 40}, Layer{128, 1.0, 41}}) {
        engine::ImageNode node(*image);
        node.color = engine::gpu::Color{1, 1, 1, layer.alpha};
        // Centres the layer on the 40 px icon, so larger layers get a negative offset: 144 gives
        // -52 and 128 gives -44.
        const float offset = (40.0f - layer.size) / 2.0f;
        commands.spawn(ForgeSuccessEffectIcon{frame}, std::move(node), at(offset, offset, layer.size, layer.size),
                       engine::Pickable::ignore(), engine::ZIndex{layer.z}, engine::ChildOf{*panel});
    }
}

// Serves every EquipmentStarIcon, not just those of the forge. One frame number is taken for all,
// so moving stars stay in step.
void animate_equipment_star_icons(engine::Res<engine::Time<>> time, ForgeImages images,
                                  engine::Query<engine::Mut<EquipmentStarIcon>, engine::Mut<engine::ImageNode>> stars,
                                  engine::Local<inventory_load_backoff::LoadBackoff> backoff) {
    backoff->next_frame();
    if (stars.is_empty()) return;
    const std::uint32_t current = star_animation_frame(time->elapsed_secs_f64());
    Loader loader(images, *backoff);
    for (auto [star, node] : stars) {
        const std::uint32_t wanted = star_tier_animates(star->tier) ? current : 0;
        if (wanted == star->frame) continue;
        const auto image = load_star_frame(star->tier, wanted, loader);
        if (!image) continue;
        engine::ImageNode updated = *node;
        updated.image = *image;
        node.set_if_neq(std::move(updated));
        // Recorded only once the picture is in place; after a failed load the old number remains
        // and the star is tried again.
        star.write().frame = wanted;
    }
}

// The default state has no station, which stops the drawing, and no item, request or bonus carries
// over into the next session.
void end_forging_session(engine::ResMut<ForgingUiState> state) { state.set_if_neq(ForgingUiState{}); }

void end_forging_session_on_disconnect(engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                       engine::ResMut<ForgingUiState> state) {
    if (disconnected.is_empty()) return;
    // Marked as read so that the same disconnect does not wipe the state again on the next run.
    disconnected.mark_all_read();
    state.set_if_neq(ForgingUiState{});
}

}  // namespace yeln_client::dfm_forging_ui
