/*
 * Draws the four money panels of the open main backpack pages and builds the number-and-coin
 * pieces that a compact amount row shares with them. On a run the tick collects the page roots,
 * matches their controls to a table by name, sets each panel's visibility and compares a freshly
 * made record with the one stored on the panel. A difference clears the old row; a new row and its
 * record are then put in together, provided the panel is visible and all three coins are loaded.
 * The compact row keeps no record: it loads the coins itself and spawns nothing if one is missing.
 */
#include "inventory/dfm_backpack_currency.hpp"

#include <utility>

#include "core/system_probe.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/image.hpp"
#include "forms/dfm_caption_util.hpp"

namespace yeln_client::dfm_backpack_currency {

namespace {

using yeln_dfm_client::widget::DfmCaption;

constexpr std::uint32_t WHITE = yeln_dfm_client::widget::pack_caption_color(255, 255, 255, 255);
constexpr std::string_view MAIN_PAGE = dfm_backpack_ui::MAIN_PAGE;

// Names here must be in ASCII upper case: panel_spec folds the control's name and then compares
// exactly, so a lower-case letter in the table would never match.
struct NamedPanel {
    std::string_view upper_name;
    CurrencyPanelKind kind;
};
constexpr std::array<NamedPanel, 4> PANELS{{
    {"PANELMONEY", {Currency::Crowns, "uigeneral", 38, "Crown"}},
    {"PANELELFMONEY", {Currency::SoulCrowns, "uigeneral", 40, "Soul Crown"}},
    {"PANELCRYSTAL", {Currency::Shillings, "uigeneral", 39, "Shilling"}},
    {"PANELARMYMONEY", {Currency::SoulShillings, "uigeneral", 41, "Soul Shillings"}},
}};

// The base of both a single denomination and, through row_node, the whole row: children run from
// the left, centred vertically, `gap` pixels apart.
engine::Node line_node(float width, float gap) {
    engine::Node node{.width = engine::px(width), .height = engine::px(16.0f)};
    node.flex_direction = engine::FlexDirection::Row;
    node.justify_content = engine::JustifyContent::FlexStart;
    node.align_items = engine::AlignItems::Center;
    node.column_gap = engine::px(gap);
    return node;
}

// Takes the row out of the panel's layout flow and pins it to the top left corner. The zero width
// handed to line_node is replaced by `width` below, and whatever does not fit is clipped.
engine::Node row_node(engine::Val width, float gap, engine::JustifyContent justification) {
    engine::Node node = line_node(0.0f, gap);
    node.position_type = engine::PositionType::Absolute;
    node.left = engine::px(0.0f);
    node.top = engine::px(0.0f);
    node.width = width;
    node.overflow = engine::Overflow::clip();
    node.justify_content = justification;
    return node;
}

// Entry i belongs to COIN_ICONS[i] and so to denomination i. With a backoff, a coin whose turn has
// not come stays empty and the result of a try is reported back; without one, all three are tried
// on every call and a failure is silent.
CoinIcons load_coin_icons(const scene_state::DurizIrirCatalog* catalog, engine::Assets<engine::Image>* images,
                          yeln_dfm_client::skin::atlas_cache::DfmAtlasCache& atlas,
                          inventory_load_backoff::LoadBackoff* backoff = nullptr) {
    CoinIcons icons;
    for (std::size_t i = 0; i < COIN_ICONS.size(); ++i) {
        if (backoff && !backoff->may_try(COIN_ICONS[i])) continue;
        icons[i] = load_currency_icon(COIN_ICONS[i], catalog, images, atlas);
        if (!backoff) continue;
        // The backoff's answer to a failure decides whether it is logged, so the warning's
        // frequency is not this loop's concern.
        if (icons[i]) backoff->succeeded(COIN_ICONS[i]);
        else if (backoff->failed(COIN_ICONS[i]))
            engine::log::warn("yeln_client::dfm_backpack_currency", "[BACKPACK] Coin icon {} is not in the game archives",
                              COIN_ICONS[i]);
    }
    return icons;
}

// A partly loaded set counts as not ready. The compact row dereferences all three entries on the
// strength of this check.
bool all_loaded(const CoinIcons& icons) {
    return icons[0] && icons[1] && icons[2];
}

// One denomination: the number and, after it, its coin; the node is
// `extra` wider than the number's text.
void spawn_number_and_coin(engine::Commands& commands, engine::Entity parent, std::uint64_t number,
                           std::uint32_t color, const std::optional<engine::Handle<engine::Image>>& icon, float extra,
                           float icon_size) {
    // For 1234 the text is 7 * 4 + 2 = 30 wide. With an `extra` of 17 the node is 47 wide: the
    // number, a gap of 1 and a coin of 16.
    const float text_width = number_text_width(number);
    const engine::Entity denomination = commands.spawn(line_node(extra + text_width, 1.0f), engine::ChildOf{parent}).id();
    const engine::Entity holder =
        commands.spawn(engine::Node{.width = engine::px(text_width), .height = engine::px(16.0f)},
                       engine::ChildOf{denomination})
            .id();
    spawn_colored_caption_child(commands, holder, std::to_string(number), text_width, color);
    // Without an image the number still stands, and the coin's room stays empty.
    if (icon)
        commands.spawn(engine::Node{.width = engine::px(icon_size), .height = engine::px(icon_size)},
                       engine::ImageNode(*icon), engine::ChildOf{denomination});
}

}  // namespace

// The returned copy holds views of string literals, so it stays valid for as long as the caller
// wants it.
std::optional<CurrencyPanelKind> panel_spec(std::string_view control_name) {
    const std::string upper = engine::text::ascii_upper(control_name);
    for (const auto& panel : PANELS)
        if (panel.upper_name == upper) return panel.kind;
    return std::nullopt;
}

// Compares "is a crown currency" with the wish to see crowns. With show_crowns set, SoulCrowns
// gives true == true and shows, Shillings gives false == true and hides; cleared, the pairs swap.
bool panel_shown(Currency currency, bool show_crowns) {
    const bool crown = currency == Currency::Crowns || currency == Currency::SoulCrowns;
    return crown == show_crowns;
}

// The switch names each currency and has no default, so a compiler can warn when one is added but
// not handled. The zero below it is reached only by a value outside the enumeration.
std::uint64_t amount_of(const DfmBackpackState& backpack, Currency currency) {
    switch (currency) {
        case Currency::Crowns: return backpack.crowns;
        case Currency::SoulCrowns: return backpack.soul_crowns;
        case Currency::Shillings: return backpack.shillings;
        case Currency::SoulShillings: return backpack.soul_shillings;
    }
    return 0;
}

// 1,234,567 gives 123, 45 and 67. The last two stay within 0 to 99, while the first takes all that
// is left and has no such limit.
std::array<std::uint64_t, 3> denominations(std::uint64_t amount) {
    return {amount / 10'000, amount / 100 % 100, amount % 100};
}

// Counting starts at one digit so that 0 has a width too: 0 gives 9 and 100 gives 23.
float number_text_width(std::uint64_t number) {
    std::uint32_t digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return 7.0f * static_cast<float>(digits) + 2.0f;
}

// Missing game data or a missing image store gives the same empty result as an image that does not
// load, so load_coin_icons reports either to its backoff as a failure.
std::optional<engine::Handle<engine::Image>> load_currency_icon(std::string_view file_name,
                                                                const scene_state::DurizIrirCatalog* catalog,
                                                                engine::Assets<engine::Image>* images,
                                                                yeln_dfm_client::skin::atlas_cache::DfmAtlasCache& atlas) {
    if (!catalog || !catalog->archives || !images) return std::nullopt;
    return atlas.load(std::string("INTERFACE\\GCGENERAL\\") + std::string(file_name), *catalog->archives, *images);
}

// The caller must supply the width; the text is not measured here. The z index is one above the 30
// given to the rows.
engine::Entity spawn_colored_caption_child(engine::Commands& commands, engine::Entity parent, std::string text,
                                           float width, std::uint32_t color) {
    return commands
        .spawn(DfmCaption{.text = std::move(text), .font_size = 12.0f, .font = 1, .color = color, .alignment = 0,
                          .variant = 3},
               engine::Node{.width = engine::px(width), .height = engine::px(16.0f)}, engine::ZIndex{31},
               engine::ChildOf{parent})
        .id();
}

engine::Entity spawn_caption_child(engine::Commands& commands, engine::Entity parent, std::string text, float width) {
    return spawn_colored_caption_child(commands, parent, std::move(text), width, WHITE);
}

// The extra 17 is the gap of 1 plus the coin's 16; change the coin's size and this has to follow.
void spawn_denomination(engine::Commands& commands, engine::Entity row,
                        const std::optional<engine::Handle<engine::Image>>& icon, std::uint64_t number) {
    spawn_number_and_coin(commands, row, number, WHITE, icon, 17.0f, 16.0f);
}

// Zero denominations are drawn as well: 250 reads 0, 2, 50. An earlier row is not looked for, so
// remove_currency_rows has to run first or two rows would overlap.
void spawn_currency_row(engine::Entity panel, engine::Commands& commands, const CoinIcons& icons,
                        const DfmBackpackCurrencyPanel& record) {
    // The marker component is how remove_currency_rows tells this row from the panel's other
    // children.
    const engine::Entity row =
        commands
            .spawn(DfmBackpackCurrencyRow{}, row_node(engine::percent(100.0f), 2.0f, engine::JustifyContent::FlexStart),
                   engine::ZIndex{30}, engine::ChildOf{panel})
            .id();
    const engine::Entity name =
        commands.spawn(engine::Node{.width = engine::px(96.0f), .height = engine::px(16.0f)}, engine::ChildOf{row}).id();
    spawn_caption_child(commands, name, record.label, 96.0f);
    const auto numbers = denominations(record.amount);
    for (std::size_t i = 0; i < numbers.size(); ++i) spawn_denomination(commands, row, icons[i], numbers[i]);
}

// The smaller form of the same piece: 15 is the gap of 1 plus a coin of 14.
void spawn_compact_denomination(engine::Commands& commands, engine::Entity parent,
                                const engine::Handle<engine::Image>& icon, std::uint64_t number, std::uint32_t color) {
    spawn_number_and_coin(commands, parent, number, color, icon, 15.0f, 14.0f);
}

// The coins are checked before anything is spawned, so a failure leaves nothing under the parent.
// The row carries no DfmBackpackCurrencyRow marker, so remove_currency_rows passes over it and the
// caller removes it by the returned entity.
std::optional<engine::Entity> spawn_compact_soul_crown_amount(
    engine::Commands& commands, engine::Entity parent, std::uint64_t amount, std::optional<std::string> label,
    float width, engine::JustifyContent justification, std::uint32_t label_color, std::uint32_t number_color,
    const scene_state::DurizIrirCatalog* catalog, engine::Assets<engine::Image>* images,
    yeln_dfm_client::skin::atlas_cache::DfmAtlasCache& atlas) {
    const CoinIcons icons = load_coin_icons(catalog, images, atlas);
    if (!all_loaded(icons)) return std::nullopt;
    const engine::Entity row =
        commands.spawn(row_node(engine::px(width), 1.0f, justification), engine::ZIndex{30}, engine::ChildOf{parent})
            .id();
    if (label) {
        // Six pixels per byte, so a five-letter ASCII label gets 30; a letter of several UTF-8
        // bytes counts several times. The size has to be read before the label is moved away
        // below.
        const float label_width = 6.0f * static_cast<float>(label->size());
        spawn_colored_caption_child(commands, row, std::move(*label), label_width, label_color);
    }
    const auto numbers = denominations(amount);
    // Below 10,000 the first coin is left out, but the other two are drawn even at zero: 9,999
    // reads 99, 99 and 10,000 reads 1, 0, 0.
    if (amount >= 10'000) spawn_compact_denomination(commands, row, *icons[0], numbers[0], number_color);
    spawn_compact_denomination(commands, row, *icons[1], numbers[1], number_color);
    spawn_compact_denomination(commands, row, *icons[2], numbers[2], number_color);
    return row;
}

// Children without the row marker stay, and a panel with no children needs no work.
void remove_currency_rows(engine::Entity panel, engine::Commands& commands, const CurrencyQueries& q) {
    const auto list = q.children.get(panel);
    if (!list) return;
    // The despawn takes the row's descendants with it.
    for (const engine::Entity child : **list)
        if (q.rows.contains(child)) commands.entity(child).despawn();
}

void tick_backpack_currency_render(engine::Commands commands, engine::Res<DfmBackpackState> backpack,
                                   engine::ResOpt<yeln_dfm_client::form::DfmSharedResources> shared,
                                   dfm_backpack_ui::BackpackImages images, CurrencyQueries q,
                                   engine::Local<inventory_load_backoff::LoadBackoff> backoff) {
    // Comes ahead of the early return, so the backoff also counts frames in which no main page is
    // open.
    backoff->next_frame();
    system_probe::profile("dfm_backpack_currency", [&] {
        std::vector<engine::Entity> pages;
        for (auto [root, form] : q.roots)
            if (form.form_name == MAIN_PAGE) pages.push_back(root);
        if (pages.empty()) return;
        const scene_state::DurizIrirCatalog* catalog = images.game_data ? &*images.game_data : nullptr;
        // The store and the atlas are reached without marking them changed; otherwise each run
        // would look like a change to whatever watches them.
        engine::Assets<engine::Image>* store = images.images ? &images.images.bypass_change_detection() : nullptr;
        auto& atlas = images.atlas.bypass_change_detection();
        // Filled at the first money panel found, so the panels of one run share a single load
        // attempt and a run without such panels makes none.
        std::optional<CoinIcons> icons;

        for (auto [control, dfm, owner, node, drawn] : q.controls) {
            if (std::ranges::find(pages, owner.form_root) == pages.end()) continue;
            const auto kind = panel_spec(dfm.name);
            if (!kind) continue;
            const bool visible = panel_shown(kind->currency, backpack->money_toggle);
            const engine::Display display = visible ? engine::Display::Flex : engine::Display::None;
            // The value is read first and written only on a difference, which keeps an unchanged
            // node from being flagged as changed.
            if (node->display != display) node.write().display = display;
            std::string label(kind->fallback);
            // Resolved on each run, so a bundle that arrives later changes the label and with it
            // the record, which redraws the row.
            if (shared)
                if (const auto text = shared->bundle.resolve(kind->section, kind->index)) label = std::string(*text);
            if (!icons) icons = load_coin_icons(catalog, store, atlas, &*backoff);
            const DfmBackpackCurrencyPanel record{std::move(label), amount_of(*backpack, kind->currency), visible,
                                                  all_loaded(*icons)};
            // An equal record means the row below the panel already shows this label and amount.
            if (drawn && *drawn == record) continue;
            remove_currency_rows(control, commands, q);
            // A caption sitting on the control itself would otherwise show together with the row.
            dfm_caption_util::clear_caption_on_control(commands, q.children, q.captions, control);
            if (record.visible && record.icons_ready) {
                spawn_currency_row(control, commands, *icons, record);
                commands.entity(control).insert(record);
            } else if (drawn) {
                // The record must go with its row. If it stayed, a panel shown again with the same
                // amount would compare equal and be skipped, though its row is gone.
                commands.entity(control).remove<DfmBackpackCurrencyPanel>();
            }
        }
    });
}

}  // namespace yeln_client::dfm_backpack_currency
