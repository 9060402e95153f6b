#pragma once
// The main backpack page's four money panels: two shown at a time (the crown
// pair or the shilling pair), each one row of the currency's name and the
// amount in three coin denominations. A panel's row is rebuilt only when its
// label, amount, visibility or coin icons change. The forging and crafting
// windows draw their costs with the compact form of the same row.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/node.hpp"
#include "inventory/dfm_backpack_ui.hpp"

namespace yeln_client::dfm_backpack_currency {

using yeln_dfm_client::controller::dialog::DfmBackpackState;

enum class Currency : std::uint8_t { Crowns, SoulCrowns, Shillings, SoulShillings };

// Which money a panel shows and its caption: the text-bundle entry, and the
// English words when the bundle lacks it.
struct CurrencyPanelKind {
    Currency currency;
    std::string_view section;
    std::uint32_t index;
    std::string_view fallback;
};

// By control name, ASCII case ignored; none for every other control.
std::optional<CurrencyPanelKind> panel_spec(std::string_view control_name);
bool panel_shown(Currency currency, bool show_crowns);
std::uint64_t amount_of(const DfmBackpackState& backpack, Currency currency);

// amount / 10 000, (amount / 100) mod 100, amount mod 100.
std::array<std::uint64_t, 3> denominations(std::uint64_t amount);
// 7 per decimal digit, plus 2.
float number_text_width(std::uint64_t number);

inline constexpr std::array<std::string_view, 3> COIN_ICONS{"gcGold01.dds", "gcGold02.dds", "gcGold03.dds"};

struct DfmBackpackCurrencyPanel {
    std::string label;
    std::uint64_t amount = 0;
    bool visible = false;
    bool icons_ready = false;
    bool operator==(const DfmBackpackCurrencyPanel&) const = default;
};
struct DfmBackpackCurrencyRow {};

using CoinIcons = std::array<std::optional<engine::Handle<engine::Image>>, 3>;

std::optional<engine::Handle<engine::Image>> load_currency_icon(std::string_view file_name,
                                                                const scene_state::DurizIrirCatalog* catalog,
                                                                engine::Assets<engine::Image>* images,
                                                                yeln_dfm_client::skin::atlas_cache::DfmAtlasCache& atlas);

engine::Entity spawn_caption_child(engine::Commands& commands, engine::Entity parent, std::string text, float width);
engine::Entity spawn_colored_caption_child(engine::Commands& commands, engine::Entity parent, std::string text,
                                           float width, std::uint32_t color);
void spawn_denomination(engine::Commands& commands, engine::Entity row,
                        const std::optional<engine::Handle<engine::Image>>& icon, std::uint64_t number);
void spawn_currency_row(engine::Entity panel, engine::Commands& commands, const CoinIcons& icons,
                        const DfmBackpackCurrencyPanel& record);
void spawn_compact_denomination(engine::Commands& commands, engine::Entity parent,
                                const engine::Handle<engine::Image>& icon, std::uint64_t number, std::uint32_t color);
// Nothing when a coin icon does not load; the caller copes.
std::optional<engine::Entity> spawn_compact_soul_crown_amount(
    engine::Commands& commands, engine::Entity parent, std::uint64_t amount, std::optional<std::string> label,
    float width, engine::JustifyContent justification, std::uint32_t label_color, std::uint32_t number_color,
    const scene_state::DurizIrirCatalog* catalog, engine::Assets<engine::Image>* images,
    yeln_dfm_client::skin::atlas_cache::DfmAtlasCache& atlas);

struct CurrencyQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&, engine::Mut<engine::Node>,
                  engine::Opt<const DfmBackpackCurrencyPanel&>>
        controls;
    engine::Query<const engine::Children&> children;
    engine::Query<engine::Entity, engine::With<DfmBackpackCurrencyRow>> rows;
    yeln_dfm_client::controller::form_decoration::CaptionEntities captions;
};

void remove_currency_rows(engine::Entity panel, engine::Commands& commands, const CurrencyQueries& q);

void tick_backpack_currency_render(engine::Commands commands, engine::Res<DfmBackpackState> backpack,
                                   engine::ResOpt<yeln_dfm_client::form::DfmSharedResources> shared,
                                   dfm_backpack_ui::BackpackImages images, CurrencyQueries q,
                                   engine::Local<inventory_load_backoff::LoadBackoff> backoff);

}  // namespace yeln_client::dfm_backpack_currency
