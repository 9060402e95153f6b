/*
 * Two per-frame systems keep the backpack pages' child entities in step with game state.
 * tick_backpack_ui walks the controls of each open page, turns a slot's tag into a slot number,
 * looks that number up in DfmBackpackState and rebuilds the icon only when the slot shows
 * something else. The icon component it spawns doubles as the record of what was drawn, so the
 * next run compares against it. tick_forging_item_lock_overlay reads the same component to put a
 * lock on the item selected in the forge. Both load images through a backoff of their own, which
 * must be advanced once per run before it is asked.
 */
#include "inventory/dfm_backpack_ui.hpp"

#include <array>
#include <vector>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "forms/dfm_caption_util.hpp"

namespace yeln_client::dfm_backpack_ui {

namespace {

namespace widget = yeln_dfm_client::widget;
using yeln_dfm_client::widget::DfmCaption;

// Both the size of an extra page and the step between pages: the extra pages cover slots 40 to 79
// and 80 to 119.
constexpr std::uint32_t PAGE_SLOTS = 40;
// Bounds only drops on the main page; slot_index_for puts no upper limit on that page's tags.
constexpr std::uint32_t MAIN_DROP_SLOTS = 120;
constexpr std::uint32_t WHITE = widget::pack_caption_color(255, 255, 255, 255);
constexpr std::array<std::string_view, 4> MONEY_PANELS{"PanelMoney", "PanelCrystal", "PanelElfMoney",
                                                      "PanelArmyMoney"};

// Slot number of tag 0 on an extra page. The main page gets nothing here because its tags already
// are slot numbers, so callers must handle it first.
std::optional<std::uint32_t> extra_page_base(std::string_view form_name) {
    if (form_name == EXTRA_PAGE) return PAGE_SLOTS;
    if (form_name == SECOND_EXTRA_PAGE) return 2 * PAGE_SLOTS;
    return std::nullopt;
}

DfmCaption button_caption(std::string text) {
    return DfmCaption{.text = std::move(text), .color = WHITE, .alignment = 1, .variant = 0};
}

// Captions the main page's buttons carry on every pass; the auto-sell label
// only when the language data names it.
void caption_main_page(engine::Commands& commands, engine::Entity root, const yeln_dfm::DfmResourceBundle& bundle,
                       bool first_pass, BackpackUiQueries& q) {
    const auto find = [&](std::string_view name) { return find_control_by_name(root, name, q.children, q.controls); };
    // The money panels lose their captions once, on the pass before the page carries its marker; a
    // caption added to them later stays.
    if (first_pass)
        for (const std::string_view panel : MONEY_PANELS)
            if (const auto c = find(panel)) dfm_caption_util::clear_caption_on_control(commands, q.children, q.captions, *c);
    if (const auto c = find("BtnChangeMoney")) {
        // Only a caption that is there is removed, so nothing is marked every frame.
        if (dfm_caption_util::find_caption_entity(*c, q.children, q.captions))
            dfm_caption_util::clear_caption_on_control(commands, q.children, q.captions, *c);
    }
    // Copies the text out of the bundle, so that a missing entry can fall back to an English
    // literal at the call.
    const auto text = [&](std::string_view section, std::uint32_t index) -> std::optional<std::string> {
        if (const auto t = bundle.resolve(section, index)) return std::string(*t);
        return std::nullopt;
    };
    if (const auto c = find("BtnItemArrange"))
        dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.captions, q.caption_values, *c,
                                                    button_caption(text("FormItemArrange", 7).value_or("Arrange")));
    if (const auto c = find("BtnArrangeRule"))
        dfm_caption_util::upsert_caption_if_changed(
            commands, q.children, q.captions, q.caption_values, *c,
            button_caption(text("FormItemArrange", 8).value_or("Arrangement Rule")));
    if (const auto auto_sell = text("FormAutoSELLItem", 300))
        if (const auto c = find("LabelAutoSell"))
            dfm_caption_util::upsert_caption_if_changed(
                commands, q.children, q.captions, q.caption_values, *c,
                DfmCaption{.text = *auto_sell, .color = WHITE, .alignment = 0, .variant = 3});
}

void spawn_icon(engine::Commands& commands, engine::Entity slot, std::uint32_t slot_index, const DfmBackpackItem& item,
                const ItemPicture& picture) {
    const float inset = item.item_kind == BAG_KIND ? 3.0f : 5.0f;
    const engine::Entity icon =
        commands
            .spawn(DfmBackpackItemIcon{item.instance_id, item.item_kind, slot_index, item.quantity, picture.stand_in},
                   engine::Node{.position_type = engine::PositionType::Absolute,
                                .left = engine::px(inset),
                                .top = engine::px(inset),
                                .width = engine::px(static_cast<float>(ICON_SIZE)),
                                .height = engine::px(static_cast<float>(ICON_SIZE))},
                   engine::ImageNode(picture.image), engine::Interaction::None, engine::ZIndex{25},
                   engine::ChildOf{slot})
            .id();
    // The stand-in tells items apart by their names' first letters.
    if (const std::string letter = stand_in_icon::first_letter(item.display_name); picture.stand_in && !letter.empty())
        commands.spawn(DfmCaption{.text = letter, .font_size = 14.0f, .color = WHITE, .alignment = 1, .variant = 3},
                       engine::Node{.position_type = engine::PositionType::Absolute,
                                    .left = engine::px(0.0f),
                                    .top = engine::px(4.0f),
                                    .width = engine::px(static_cast<float>(ICON_SIZE)),
                                    .height = engine::px(16.0f)},
                       engine::Pickable::ignore(), engine::ZIndex{26}, engine::ChildOf{icon});
    // Quantities 0 and 1 show no number.
    if (item.quantity <= 1) return;
    commands.spawn(DfmCaption{.text = quantity_text(item.item_kind, item.quantity),
                              .font_size = 11.0f,
                              .font = 4,
                              .color = WHITE,
                              .alignment = 2,
                              .variant = 3},
                   engine::Node{.position_type = engine::PositionType::Absolute,
                                .left = engine::px(-2.0f),
                                .top = engine::px(2.0f),
                                .width = engine::px(42.0f),
                                .height = engine::px(13.0f)},
                   engine::ZIndex{26}, engine::ChildOf{icon});
}

}  // namespace

bool is_backpack_page(std::string_view form_name) {
    return form_name == MAIN_PAGE || form_name == EXTRA_PAGE || form_name == SECOND_EXTRA_PAGE;
}

// Maps a control's tag to the slot number used as key in the backpack state. Tag 5 gives 5 on the
// main page, 45 on the first extra page and 85 on the second. Unknown forms give nothing.
std::optional<std::uint32_t> slot_index_for(std::string_view form_name, std::uint32_t tag) {
    if (form_name == MAIN_PAGE) return tag;
    const auto base = extra_page_base(form_name);
    // A tag of 40 or more would run into the next page's range, so it is refused rather than
    // wrapped.
    if (!base || tag >= PAGE_SLOTS) return std::nullopt;
    return *base + tag;
}

// Stricter than slot_index_for on the main page only: tag 119 accepts a drop, while tag 120 still
// maps to a slot for display but takes none.
std::optional<std::uint32_t> drop_slot_index_for(std::string_view form_name, std::uint32_t tag) {
    if (form_name == MAIN_PAGE) return tag < MAIN_DROP_SLOTS ? std::optional(tag) : std::nullopt;
    return slot_index_for(form_name, tag);
}

// Shortens large amounts of the restorative kind; other kinds keep the full number. Values are
// cut, not rounded, so the text never overstates: 1,999 gives "1k", 999,999 gives "999k",
// 1,250,000 gives "1.2m" and 2,000,000 gives "2m".
std::string quantity_text(std::string_view item_kind, std::uint32_t quantity) {
    if (item_kind != RESTORATIVE_KIND || quantity < 1'000) return std::to_string(quantity);
    if (quantity < 1'000'000) return std::to_string(quantity / 1'000) + "k";
    std::string out = std::to_string(quantity / 1'000'000);
    // Evaluated left to right: for 1,250,000 the remainder 250,000 divided by 100,000 gives 2. A
    // zero digit is left out below.
    const std::uint32_t tenths = quantity % 1'000'000 / 100'000;
    if (tenths > 0) out += "." + std::to_string(tenths);
    return out + "m";
}

// Returns the first match in depth-first order, ignoring ASCII case. The root itself is not
// tested, only what lies beneath it. With duplicate names the earlier one in the tree wins.
std::optional<engine::Entity> find_control_by_name(engine::Entity root, std::string_view name,
                                                   const ChildrenQuery& children, const ControlQuery& controls) {
    const std::string wanted = engine::text::ascii_upper(name);
    // Depth first, children in order: the stack holds them reversed.
    std::vector<engine::Entity> stack;
    const auto push_children = [&](engine::Entity e) {
        if (const auto list = children.get(e))
            for (auto it = (*list)->entities().rbegin(); it != (*list)->entities().rend(); ++it) stack.push_back(*it);
    };
    push_children(root);
    while (!stack.empty()) {
        const engine::Entity e = stack.back();
        stack.pop_back();
        if (const auto control = controls.get(e); control && engine::text::ascii_upper((*control)->name) == wanted)
            return e;
        // Entities that are not controls are descended into as well, so a control nested under a
        // plain node is still found.
        push_children(e);
    }
    return std::nullopt;
}

// Gives nothing when the catalog, its archives, the image store or the path is missing. These
// cases return before the backoff is touched, so they do not count as failures of the path.
std::optional<engine::Handle<engine::Image>> load_item_icon(std::string_view icon_path,
                                                            const scene_state::DurizIrirCatalog* catalog,
                                                            engine::Assets<engine::Image>* images,
                                                            yeln_dfm_client::skin::atlas_cache::DfmAtlasCache& atlas,
                                                            inventory_load_backoff::LoadBackoff& backoff) {
    if (!catalog || !catalog->archives || !images || icon_path.empty()) return std::nullopt;
    if (!backoff.may_try(icon_path)) return std::nullopt;
    // The path is a key of the game archives, never a file of the disk.
    auto image = atlas.load_subimage_scaled(icon_path, *catalog->archives, *images, 0, 0, ICON_SIZE, ICON_SIZE,
                                            ICON_SIZE, ICON_SIZE);
    if (image) {
        backoff.succeeded(icon_path);
    } else if (backoff.failed(icon_path)) {
        // The backoff's answer to the failure decides whether this one is logged, so a missing
        // icon need not warn on each attempt.
        engine::log::warn("yeln_client::dfm_backpack_ui", "[BACKPACK] Item icon {} is not in the game archives",
                          icon_path);
    }
    return image;
}

std::optional<ItemPicture> item_picture(std::string_view icon_path, const scene_state::DurizIrirCatalog* catalog,
                                        engine::Assets<engine::Image>* images,
                                        yeln_dfm_client::skin::atlas_cache::DfmAtlasCache& atlas,
                                        inventory_load_backoff::LoadBackoff& backoff,
                                        stand_in_icon::StandInIcon& stand_in) {
    if (!images) return std::nullopt;
    if (auto image = load_item_icon(icon_path, catalog, images, atlas, backoff)) return ItemPicture{std::move(*image)};
    return ItemPicture{stand_in.get(*images, ICON_SIZE), true};
}

void tick_backpack_ui(engine::Commands commands, engine::ResOpt<yeln_dfm_client::form::DfmSharedResources> shared,
                      engine::Res<DfmBackpackState> backpack, BackpackImages images, BackpackUiQueries q,
                      engine::Local<inventory_load_backoff::LoadBackoff> backoff,
                      engine::Local<stand_in_icon::StandInIcon> stand_in) {
    // Runs before the early return, so the backoff advances even on frames that draw nothing.
    backoff->next_frame();
    // Without the language data nothing is drawn yet.
    if (!shared || shared->bundle.sections.empty()) return;
    // Absent resources become null pointers, which the loading functions check for.
    const scene_state::DurizIrirCatalog* catalog = images.game_data ? &*images.game_data : nullptr;
    engine::Assets<engine::Image>* store = images.images ? &images.images.bypass_change_detection() : nullptr;
    auto& atlas = images.atlas.bypass_change_detection();

    for (auto [root, form, synced] : q.roots) {
        if (!is_backpack_page(form.form_name)) continue;
        // The marker inserted below makes this true only until the page has been handled once.
        const bool first_pass = synced == nullptr;
        if (form.form_name == MAIN_PAGE) caption_main_page(commands, root, shared->bundle, first_pass, q);
        if (first_pass) commands.entity(root).insert(DfmBackpackUiSynced{});

        // Visits the whole form; the order does not matter, since each slot is settled on its own.
        std::vector<engine::Entity> stack{root};
        while (!stack.empty()) {
            const engine::Entity e = stack.back();
            stack.pop_back();
            if (const auto list = q.children.get(e))
                for (const engine::Entity child : **list) stack.push_back(child);
            const auto control = q.controls.get(e);
            if (!control || (*control)->component_id != SLOT_COMPONENT_ID || !(*control)->tag) continue;
            const auto slot = slot_index_for(form.form_name, *(*control)->tag);
            if (!slot) continue;
            // An empty slot leaves the item null, which later removes the old icon and spawns
            // nothing.
            const auto found = backpack->items.find(*slot);
            const DfmBackpackItem* item = found == backpack->items.end() ? nullptr : &found->second;

            std::vector<engine::Entity> shown;
            // Holds the last icon found, so it is meaningful only when exactly one is shown.
            const DfmBackpackItemIcon* only = nullptr;
            if (const auto list = q.children.get(e))
                for (const engine::Entity child : **list)
                    if (const auto icon = q.icons.get(child)) {
                        shown.push_back(child);
                        only = *icon;
                    }
            std::optional<ItemPicture> picture;
            // Same instance and same quantity count as unchanged. A stack going from 5 to 4 fails
            // the test and is rebuilt, as does a slot holding two icons.
            if (shown.size() == 1 && item && only->instance_id == item->instance_id && only->quantity == item->quantity) {
                // A stand-in gives way once the icon turns up; until then it stays, hover and all.
                if (!only->stand_in || !backoff->may_try(item->icon_path)) continue;
                auto image = load_item_icon(item->icon_path, catalog, store, atlas, *backoff);
                if (!image) continue;
                picture = ItemPicture{std::move(*image)};
            }
            // Clears all old icons, duplicates included, before the single new one is spawned.
            for (const engine::Entity old : shown) commands.entity(old).despawn();
            if (!item) continue;
            if (!picture) picture = item_picture(item->icon_path, catalog, store, atlas, *backoff, *stand_in);
            // The slot stays empty for now; with no icon in it, the next run tries again.
            if (!picture) continue;
            spawn_icon(commands, e, *slot, *item, *picture);
        }
    }
}

// Adds the lock to icons of the selected item and removes it from the others, leaving correct ones
// untouched.
void tick_forging_item_lock_overlay(engine::Commands commands,
                                    engine::Res<yeln_client::dfm_forging_ui::ForgingUiState> forging,
                                    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                                    ForgeLockQueries q, BackpackImages images,
                                    engine::Local<inventory_load_backoff::LoadBackoff> backoff) {
    backoff->next_frame();
    // Stays empty when the forge form is not registered, has no node or is hidden; the loop then
    // removes every lock it finds.
    std::optional<std::string> locked;
    if (const auto root = registry->get_instance("FORMFORGE.DFM"))
        if (const auto node = q.nodes.get(*root); node && (*node)->display != engine::Display::None)
            locked = forging->selected_instance_id;
    // The outer optional says whether loading was tried, the inner one whether it worked. A
    // failure is thus not repeated for the next matching icon.
    std::optional<std::optional<engine::Handle<engine::Image>>> image;  // loaded at most once a run
    for (auto [icon_entity, icon, children] : q.icons) {
        std::optional<engine::Entity> lock;
        if (children)
            for (const engine::Entity child : *children)
                if (q.locks.contains(child)) lock = child;
        const bool wanted = locked && icon.instance_id == *locked;
        if (!wanted) {
            if (lock) commands.entity(*lock).despawn();
            continue;
        }
        if (lock) continue;
        if (!image) {
            image.emplace();
            const auto* catalog = images.game_data ? &*images.game_data : nullptr;
            auto* store = images.images ? &images.images.bypass_change_detection() : nullptr;
            constexpr std::string_view LOCK_SKIN = "INTERFACE\\GCGENERAL\\GCLINK.DDS";
            if (catalog && catalog->archives && store && backoff->may_try(LOCK_SKIN)) {
                *image = images.atlas.bypass_change_detection().load(LOCK_SKIN, *catalog->archives, *store);
                if (*image)
                    backoff->succeeded(LOCK_SKIN);
                else if (backoff->failed(LOCK_SKIN))
                    engine::log::warn("yeln_client::dfm_backpack_ui", "[BACKPACK] {} is not in the game archives",
                                      LOCK_SKIN);
            }
        }
        // Without the skin the icon goes unlocked this run; a later run tries again once the
        // backoff permits.
        if (!*image) continue;
        // Z-index 27 puts the lock above the icon's letter and quantity captions at 26, and
        // ignoring the pointer leaves hovering to the icon underneath.
        commands.spawn(DfmBackpackForgeLock{}, engine::ImageNode(**image),
                       engine::Node{.position_type = engine::PositionType::Absolute,
                                    .left = engine::px(0),
                                    .top = engine::px(32),
                                    .width = engine::px(8),
                                    .height = engine::px(8)},
                       engine::Pickable::ignore(), engine::ZIndex{27}, engine::ChildOf{icon_entity});
    }
}

}  // namespace yeln_client::dfm_backpack_ui
