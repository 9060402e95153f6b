/*
 * Fills, sizes and places the tooltip form for the item icon under the pointer. The free functions
 * turn an item into coloured lines, a size, a position and either a picture path or a request for
 * a model preview; the tick calls them in that order, since the size needs the line count and the
 * position needs the size. Layout and preview request are worked out anew on each run with a
 * hovered item, but the spawned contents are rebuilt only when the record on the form root differs
 * from the new one. That record goes in last, after the contents it stands for.
 */
#include "inventory/dfm_backpack_tooltip.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/json/record.hpp"
#include "fmt/format.h"
#include "forms/dfm_caption_util.hpp"
#include "yeln_content/equipment_visuals.hpp"
#include "yeln_content/icon_resolution.hpp"
#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"

namespace yeln_client::dfm_backpack_ui {

namespace {

namespace items = yeln_protocol::items;
namespace widget = yeln_dfm_client::widget;

constexpr std::uint32_t WHITE = 0xFFFFFFFFu;
constexpr std::uint32_t DESCRIPTION = 0xFFF8F2EDu;
constexpr std::uint32_t CREATOR = 0xFF42BBFFu;
constexpr std::uint32_t TYPE_VALUE = 0xFF157600u;
constexpr std::uint32_t ELEMENTAL = 0xFF28D4FFu;
constexpr std::uint32_t RESONANCE = 0xFFD931DFu;
constexpr std::uint32_t RESONANCE_IDLE = 0xFFA5A5A5u;
constexpr std::uint32_t FLAME = 0xFF1140FFu;
constexpr std::uint32_t SOULBOUND = 0xFF167674u;
// A limit on the stars drawn, not on the item's level: level 20 shows 15.
constexpr std::uint32_t MAX_STARS = 15;
// tooltip_size uses the same 18 as a literal when it counts lines into a height, so the two must
// change together.
constexpr float LINE_HEIGHT = 18;
constexpr std::int32_t CONTENT_Z = 10000, ROOT_Z = 9999;
// The ids by which the tick finds the form's controls; the background must also have tag 0 or no
// tag.
constexpr std::uint32_t BACKGROUND_COMPONENT = 150, TEXT_AREA_COMPONENT = 10, PICTURE_COMPONENT = 100;

// Counts characters, not bytes. The loop ends because decode_utf8 moves `pos` on; its result is
// ignored, so a sequence that does not decode counts too.
std::size_t char_count(std::string_view text) {
    std::size_t n = 0, pos = 0;
    while (pos < text.size()) {
        (void)engine::text::decode_utf8(text, pos);
        ++n;
    }
    return n;
}

// Colour spans hold 32-bit positions, so a longer count is capped instead of wrapping round to a
// small one.
std::uint32_t count32(std::string_view text) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(char_count(text), UINT32_MAX));
}

TooltipLine plain(std::string text, std::uint32_t color) {
    return TooltipLine{.text = std::move(text), .color = color};
}

void add_wrapped(std::vector<TooltipLine>& out, std::string_view text, std::size_t width, std::uint32_t color) {
    for (std::string& line : wrap_tooltip_text(text, width)) out.push_back(plain(std::move(line), color));
}

// Four keys have short labels of their own; any other stat goes by the display name that came with
// it.
std::string stat_label(const items::EquipmentStatDto& stat) {
    if (stat.key == "physical_attack") return "Phy. ATK";
    if (stat.key == "magical_attack") return "Mag. ATK";
    if (stat.key == "physical_defense") return "Phy. DEF";
    if (stat.key == "magical_defense") return "Mag. DEF";
    return stat.display_name;
}

// Percent is tested first, so a percent stat shows no range even if it has a maximum. Otherwise 12
// with a maximum of 18 reads "12~18", and without one "+12".
std::string stat_value(const items::EquipmentStatDto& stat) {
    if (stat.unit == items::EquipmentStatUnit::Percent) return fmt::format("+{}%", stat.value);
    if (stat.maximum) return fmt::format("{}~{}", stat.value, *stat.maximum);
    return fmt::format("+{}", stat.value);
}

// A base stat gets a white label with a coloured value; in the other groups a single colour covers
// the whole line.
TooltipLine stat_line(const items::EquipmentStatDto& stat) {
    using G = items::EquipmentStatGroup;
    std::string label = stat_label(stat);
    std::string value = stat_value(stat);
    switch (stat.group) {
        case G::Base: return tooltip_label_value(label, std::move(value));
        case G::Elemental:
        case G::Divine: return plain(label + "  " + value, ELEMENTAL);
        default: return plain(label + "  " + value, ACCENT_VALUE);
    }
}

bool is_gathering_tool(const DfmBackpackItem& item) {
    return item.equipment && gathering_tool_type_label(item.equipment->equipment_type).has_value();
}

}  // namespace

// The composed image needs at least one pixel a side: 118.4 gives 118, and 0.3 rounds to 0 and is
// raised to 1.
std::uint32_t nine_slice_side(float length) {
    return std::max(engine::saturating_round<std::uint32_t>(length, 1u), 1u);
}

namespace {

// The skin of a control stretched to its size, set only when it changes.
void refresh_nine_slice_skin(engine::Entity control, TooltipFormQueries& form, std::string_view path, float width,
                             float height, float inset, EquipmentTooltipPreviewParams& p) {
    if (!p.game_data || !p.game_data->archives || !p.images) return;
    auto& atlas = p.atlas.bypass_change_detection();
    auto& store = p.images.bypass_change_detection();
    // The handle itself is not needed here, but the skin has to be in the atlas before its
    // dimensions are asked for below.
    if (!atlas.load(path, *p.game_data->archives, store)) return;
    const auto [tw, th] = atlas.dimensions(path);
    // Corners keep `inset` pixels and the centre is the rest: a skin 64 wide with an inset of 14
    // leaves 64 - 28 = 36. One narrower than two insets gives 0, not a negative centre.
    yeln_dfm_client::skin::nine_slice_compositor::NineSliceSpec slices{
        .left = inset,
        .right = inset,
        .top = inset,
        .bottom = inset,
        .center_width = std::max(0.0f, static_cast<float>(tw) - 2 * inset),
        .center_height = std::max(0.0f, static_cast<float>(th) - 2 * inset),
        .width = nine_slice_side(width),
        .height = nine_slice_side(height)};
    const auto image = atlas.load_runtime_nine_slice(path, slices, store);
    if (!image) return;
    // The form draws a control's skin on its first child with an image.
    const auto kids = form.children.get(control);
    if (!kids) return;
    for (const engine::Entity child : **kids) {
        auto node = form.images.get(child);
        if (!node) continue;
        if ((*node)->image != *image) node->write().image = *image;
        // Stops at the first child with an image. The picture frame later receives the item's
        // picture as another such child, and that one must not be overwritten with the frame's
        // skin.
        return;
    }
}

// Compares before writing, so a layout that stays the same does not mark the node changed. An
// entity without a node is passed over.
void set_node(engine::Query<engine::Mut<engine::Node>>& nodes, engine::Entity e, const engine::Node& wanted) {
    if (auto node = nodes.get(e)) {
        if (**node != wanted) node->write() = wanted;
    }
}

engine::Node absolute(float left, float top, engine::Val width, engine::Val height) {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .left = engine::px(left),
                        .top = engine::px(top),
                        .width = width,
                        .height = height};
}

// The chosen icon's item, key and quantity, and its rectangle.
struct Hovered {
    // Held by value, because item_from_equipped builds its item on the spot and nothing else would
    // keep it alive.
    DfmBackpackItem item;
    std::string key;
    std::uint32_t quantity = 0;
    // The pick function leaves centre and size at zero; first_hovered fills them in from the
    // icon's own node.
    glm::vec2 centre{0.0f};
    glm::vec2 size{0.0f};
};

// `pick` turns an icon into its item. If the hovered icon has none, the search ends there without
// trying further icons, and the caller goes on to the next kind of icon.
template <class Query, class Pick>
std::optional<Hovered> first_hovered(const Query& query, Pick&& pick) {
    for (auto [icon, interaction, computed, transform] : query) {
        if (interaction != engine::Interaction::Hovered) continue;
        auto chosen = pick(icon);
        if (!chosen) return std::nullopt;
        // Centre and size in logical pixels, as the window's size is.
        chosen->centre = transform.translation * computed.inverse_scale_factor;
        chosen->size = computed.size * computed.inverse_scale_factor;
        return chosen;
    }
    return std::nullopt;
}

}  // namespace

// Cuts the text at line feeds, then packs each line's words greedily up to max_chars characters.
// At a limit of 10, "one two three" gives "one two" and "three", as 7 + 1 + 5 is 13. A word longer
// than the limit is not split but gets a line to itself, and runs of white space shrink to one
// space.
std::vector<std::string> wrap_tooltip_text(std::string_view text, std::size_t max_chars) {
    std::vector<std::string> out;
    std::vector<std::string_view> input_lines;
    std::size_t start = 0;
    // The `<=` allows one more pass after a final line feed, which finds nothing left and stops:
    // "a\n" gives one line, "a\n\n" gives "a" and a blank one.
    while (start <= text.size()) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            if (start < text.size()) input_lines.push_back(text.substr(start));
            break;
        }
        std::string_view line = text.substr(start, lf - start);
        // Takes off the carriage return of a CR LF ending. One at the very end of the text, with
        // no line feed after it, is dropped as white space by the word split below.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        input_lines.push_back(line);
        start = lf + 1;
    }
    if (input_lines.empty()) return {std::string()};
    for (const std::string_view line : input_lines) {
        if (line.empty()) {
            // An empty line is kept as a blank one, whereas a line of nothing but white space has
            // no words and leaves no line at all.
            out.emplace_back();
            continue;
        }
        // Words separated by runs of white space.
        std::vector<std::string> words;
        std::string word;
        std::size_t pos = 0;
        while (pos < line.size()) {
            const std::size_t at = pos;
            const auto cp = engine::text::decode_utf8(line, pos);
            // Bytes that do not decode are not treated as a gap; they stay in the word as they
            // are.
            if (cp && engine::text::is_unicode_whitespace(*cp)) {
                if (!word.empty()) words.push_back(std::exchange(word, {}));
            } else {
                word.append(line.substr(at, pos - at));
            }
        }
        if (!word.empty()) words.push_back(std::move(word));
        std::string current;
        std::size_t current_chars = 0;
        // Tells whether `current` holds a word yet. The first word is taken without a leading
        // space and whatever its length, so the limit applies only from the second one on.
        bool open = false;
        for (std::string& w : words) {
            const std::size_t n = char_count(w);
            if (open && current_chars + 1 + n <= max_chars) {
                current += ' ';
                current += w;
                current_chars += 1 + n;
                continue;
            }
            if (open) out.push_back(std::move(current));
            current = std::move(w);
            current_chars = n;
            open = true;
        }
        if (open) out.push_back(std::move(current));
    }
    return out;
}

// The line is white and a span recolours the value, with positions counted in characters. For
// "Durability" and "50/80" the span starts at 10 + 2 = 12 and is 5 long; the 2 must match the two
// spaces in the format.
TooltipLine tooltip_label_value(std::string_view label, std::string_view value, std::uint32_t value_color) {
    TooltipLine line;
    line.text = fmt::format("{}  {}", label, value);
    line.color = WHITE;
    line.spans.push_back(TooltipSpan{count32(label) + 2, count32(value), value_color});
    return line;
}

TooltipLine tooltip_label_value(std::string_view label, std::string value) {
    return tooltip_label_value(label, std::string_view(value), ACCENT_VALUE);
}

// The rarity must match exactly, letter case included; any text other than these four takes the
// last colour.
std::uint32_t tooltip_title_color(const DfmBackpackItem& item) {
    if (item.rarity == "white") return 0xFFFFFFFFu;
    if (item.rarity == "green") return 0xFF49FF54u;
    if (item.rarity == "blue") return 0xFFFEED1Eu;
    if (item.rarity == "purple") return 0xFFD931DFu;
    return 0xFF58F8FEu;
}

// Trimmed and folded first, so " Gathering Axe " matches. A result also serves as the test for a
// gathering tool, which gets its own set of lines and no picture.
std::optional<std::string> gathering_tool_type_label(std::string_view equipment_type) {
    static constexpr std::array<std::string_view, 5> TYPES{"gathering axe", "gathering gloves", "gathering pick",
                                                           "gathering tool", "skinning knife"};
    const std::string folded = engine::text::ascii_lower(engine::text::trim(equipment_type));
    if (std::ranges::find(TYPES, folded) == TYPES.end()) return std::nullopt;
    return "Gathering Tool";
}

// A comma goes before a digit when the digits still to come, itself included, are a multiple of
// three. 1234567 gets one at i = 1 (6 left) and i = 4 (3 left), giving 1,234,567; `i > 0` keeps
// 123456 from starting with one.
std::string grouped_thousands(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The tier picks the gem image shared by all stars of a line: 10 stars are tier 5 and use
// GCTIPGEM005.DDS.
std::uint8_t star_tier(std::uint32_t stars) {
    if (stars <= 3) return 1;
    if (stars <= 5) return 2;
    if (stars <= 7) return 3;
    if (stars <= 9) return 4;
    if (stars <= 11) return 5;
    if (stars == 12) return 6;
    if (stars <= 14) return 7;
    return 8;
}

std::vector<TooltipLine> tooltip_lines(const DfmBackpackItem& item) {
    std::vector<TooltipLine> lines;
    add_wrapped(lines, item.display_name, 40, tooltip_title_color(item));
    if (!item.equipment) {
        // For this kind the quantity is printed as points left. The line feed in the format
        // survives the wrapping, so the reservoir begins on a line of its own.
        if (item.item_kind == RESTORATIVE_KIND)
            add_wrapped(lines,
                        fmt::format("{}\nRemaining reservoir: {} points.", item.description,
                                    grouped_thousands(item.quantity)),
                        44, DESCRIPTION);
        else
            add_wrapped(lines, item.description, 44, DESCRIPTION);
        return lines;
    }
    const auto& e = *item.equipment;
    const auto gathering = gathering_tool_type_label(e.equipment_type);
    // Kind 1 marks a line of stars without text. It still takes one full line, both in the height
    // and in the layout.
    if (e.star_level != 0 && !e.sky_crystal_bound)
        lines.push_back(TooltipLine{.kind = 1, .star_count = std::min(e.star_level, MAX_STARS), .color = WHITE});
    if (e.creator_name) lines.push_back(plain("Created by " + *e.creator_name, CREATOR));
    lines.push_back(tooltip_label_value("Equipment Type", gathering ? *gathering : e.equipment_type, TYPE_VALUE));
    lines.push_back(tooltip_label_value("Durability", fmt::format("{}/{}", e.durability, e.maximum_durability)));
    lines.push_back(tooltip_label_value("Level Requirement", std::to_string(e.required_level)));
    if (gathering) lines.push_back(tooltip_label_value("Gathering speed", "100", ACCENT_VALUE));
    for (const auto& stat : e.stats) lines.push_back(stat_line(stat));
    if (gathering) {
        add_wrapped(lines, item.description, 44, DESCRIPTION);
        return lines;
    }
    if (e.resonance) {
        const auto& r = *e.resonance;
        // An inactive resonance dims the pair and its effect, while the heading keeps its colour.
        const std::uint32_t color = r.active ? RESONANCE : RESONANCE_IDLE;
        lines.push_back(plain("Equipment Resonance", RESONANCE));
        lines.push_back(plain(fmt::format("[{}] {}", r.required_prefix, r.paired_item_name), color));
        lines.push_back(plain(fmt::format("{}  {}%", r.effect_name, r.value_percent), color));
    }
    if (e.kingdom_forge_count != 0)
        lines.push_back(plain(fmt::format("Times Forged  {}/10", e.kingdom_forge_count), CREATOR));
    if (e.flame_level != 0) lines.push_back(plain(fmt::format("Flame of Refinement  {}/8", e.flame_level), FLAME));
    lines.push_back(plain("Soulbound", SOULBOUND));
    return lines;
}

// True implies that the item has equipment data; tooltip_preview_request and the tick dereference
// it on that ground.
bool tooltip_has_picture(const DfmBackpackItem& item) { return item.equipment && !is_gathering_tool(item); }

// 18 per line plus 20, held between 76 and 520: one line gives 38 and so 76, five give 110. The
// count is capped before the multiplication, far beyond what the upper limit lets through. With a
// picture the height is at least 300, which leaves room for the frame that ends at 44 + 190 = 234.
TooltipSize tooltip_size(const DfmBackpackItem& item, std::size_t line_count) {
    const float width = item.equipment ? 420.0f : 312.0f;
    const std::uint64_t raw = std::uint64_t{std::min<std::size_t>(line_count, 1000)} * 18 + 20;
    float height = static_cast<float>(std::clamp<std::uint64_t>(raw, 76, 520));
    if (tooltip_has_picture(item)) height = std::max(height, 300.0f);
    return {width, height};
}

// Prefers the icon's right side, 6 away and level with its top. For an icon 32 wide centred at
// 1000, a width of 420 and a window of 1280, x is 984 + 32 + 6 = 1022; 1442 passes 1274, so the
// tooltip goes left to 984 - 420 - 6 = 558.
glm::vec2 tooltip_position(glm::vec2 icon_centre, glm::vec2 icon_size, TooltipSize size,
                           std::optional<glm::vec2> window_size) {
    const float icon_left = icon_centre.x - icon_size.x / 2;
    float x = icon_left + icon_size.x + 6;
    float y = icon_centre.y - icon_size.y / 2;
    if (!window_size) return {x, y};
    if (x + size.width > window_size->x - 6) x = std::max(icon_left - size.width - 6, 6.0f);
    // The inner max matters when the tooltip is taller than the window: std::clamp is undefined if
    // its upper bound lies below the lower one.
    y = std::clamp(y, 6.0f, std::max(6.0f, window_size->y - size.height - 6));
    return {x, y};
}

// Gives a ready-made picture for these kinds of item. Any other type returns nothing, which
// tooltip_preview_request takes as leave to ask for a model instead.
std::optional<std::string> jewellery_picture_path(const items::EquipmentTooltipDto& equipment,
                                                  std::string_view icon_path) {
    const std::string type = engine::text::ascii_lower(engine::text::trim(equipment.equipment_type));
    const std::uint8_t band = yeln_content::icon_resolution::family_band_index(equipment.required_level);
    // Bands 0 and 1 use picture 1, bands 2 and 3 picture 2, and higher ones picture 3.
    const char digit = band <= 1 ? '1' : band <= 3 ? '2' : '3';
    const auto has = [&](std::string_view word) { return type.find(word) != std::string::npos; };
    // The digit sits before the final 1 here but at the end for the others: band 2 gives
    // TIPKNEECAP021.DDS for a knee piece and TIPRING012.DDS for a ring.
    if (has("knee")) return fmt::format("MESH\\EQUIPMENT\\TIPKNEECAP0{}1.DDS", digit);
    std::string_view prefix;
    // "earring" contains "ring", so it has to be tested before it, or earrings would get the
    // ring's picture.
    if (has("necklace"))
        prefix = "TIPNECK";
    else if (has("earring"))
        prefix = "TIPEARRING";
    else if (has("ring"))
        prefix = "TIPRING";
    else if (has("armband"))
        prefix = "TIPARMBAND";
    else
        return std::nullopt;
    const bool third_neck = prefix == "TIPNECK" && icon_path.find("\\54") != std::string_view::npos;
    return fmt::format("MESH\\EQUIPMENT\\{}{}{}.DDS", prefix, third_neck ? "03" : "01", digit);
}

std::optional<EquipmentTooltipPreviewRequest> tooltip_preview_request(
    std::string_view key, const DfmBackpackItem& item, const dfm_equip_ui::EquippedItemsState& equipped,
    std::optional<std::string_view> appearance_first_text, std::int32_t class_id) {
    if (!tooltip_has_picture(item) || jewellery_picture_path(*item.equipment, item.icon_path)) return std::nullopt;
    // A worn item is found by its instance id and keeps the model and texture its record names. If
    // either is missing, the choice falls to the ordinary visual below.
    for (const auto& [slot, record] : equipped.items)
        if (record.instance_id == key && record.equipment_stem && record.equipment_texture_stem)
            return EquipmentTooltipPreviewRequest{std::string(key), *record.equipment_stem,
                                                  *record.equipment_texture_stem};
    // A "2" as the seventh character of the text selects the second body. The length is checked
    // first, so the seven decodes stay inside the text.
    const bool second_body = appearance_first_text && char_count(*appearance_first_text) >= 7 && [&] {
        std::size_t pos = 0;
        std::optional<char32_t> cp;
        for (int i = 0; i < 7; ++i) cp = engine::text::decode_utf8(*appearance_first_text, pos);
        return cp == U'2';
    }();
    // The first decimal digit of the class id, 1 to 3, becomes 0 to 2: 27 starts with 2 and gives
    // 1. Zero, negative ids and other first digits give 0.
    std::int32_t family = 0;
    if (class_id > 0) {
        const char first = std::to_string(class_id).front();
        if (first >= '1' && first <= '3') family = first - '1';
    }
    const auto visual = yeln_content::equipment_visuals::ordinary_equipment_visual(
        item.equipment->equipment_type, item.equipment->required_level, second_body, family);
    // Without a model there is nothing to preview; a missing texture name, though, is replaced by
    // the model's.
    if (!visual || visual->model_stem.empty()) return std::nullopt;
    return EquipmentTooltipPreviewRequest{std::string(key), visual->model_stem,
                                          visual->texture_stem.empty() ? visual->model_stem : visual->texture_stem};
}

// Gives a worn record the shape of a backpack item, so the same line, size and picture functions
// serve both. The kind and the quantity of 1 are set here, not read from the record.
DfmBackpackItem item_from_equipped(const items::EquippedItemDto& record) {
    DfmBackpackItem item;
    item.instance_id = record.instance_id;
    item.template_id = record.template_id;
    item.display_name = record.display_name;
    item.description = record.description;
    item.icon_path = record.icon_path;
    item.item_kind = "equipment";
    item.rarity = std::string(items::item_rarity_text(record.rarity));
    item.equipment = record.equipment;
    item.quantity = 1;
    return item;
}

void tick_backpack_item_tooltip(engine::Commands commands, engine::Res<DfmBackpackState> backpack,
                                engine::Res<dfm_equip_ui::EquippedItemsState> equipped,
                                EquipmentTooltipPreviewParams p, engine::Query<const engine::Window&> windows,
                                engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                                TooltipHoverQueries hover, TooltipFormQueries form) {
    // Written only when it differs, so the preview's change flag means a change.
    const auto request_preview = [&](std::optional<EquipmentTooltipPreviewRequest> request) {
        p.preview.set_if_neq(EquipmentTooltipPreviewState{std::move(request)});
    };
    // The registry's root may have no node, so both are checked; without a usable form the preview
    // request is withdrawn as well.
    const auto root = registry->get_instance(TOOLTIP_FORM);
    if (!root || !form.nodes.contains(*root)) {
        request_preview(std::nullopt);
        return;
    }

    // The order of these four searches is their priority: worn items, the forge, the lottery, then
    // the backpack. A later one runs only if those before it chose nothing.
    std::optional<Hovered> chosen = first_hovered(hover.equipped, [&](const auto& icon) -> std::optional<Hovered> {
        const auto it = equipped->items.find(icon.slot_key);
        if (it == equipped->items.end()) return std::nullopt;
        return Hovered{item_from_equipped(it->second), icon.instance_id, 1};
    });
    if (!chosen)
        chosen = first_hovered(hover.forge, [&](const auto& icon) -> std::optional<Hovered> {
            // The forge icon is matched by instance id, so the item is found whichever backpack
            // slot it now lies in.
            for (const auto& [slot, item] : backpack->items)
                if (item.instance_id == icon.instance_id) return Hovered{item, icon.instance_id, item.quantity};
            return std::nullopt;
        });
    if (!chosen)
        chosen = first_hovered(hover.lottery, [&](const auto& icon) -> std::optional<Hovered> {
            return Hovered{icon.item, icon.item.instance_id, icon.item.quantity};
        });
    if (!chosen)
        chosen = first_hovered(hover.backpack, [&](const auto& icon) -> std::optional<Hovered> {
            // The item is the one the slot holds now, while key and quantity come from the icon.
            const auto it = backpack->items.find(icon.slot_index);
            if (it == backpack->items.end()) return std::nullopt;
            return Hovered{it->second, icon.instance_id, icon.quantity};
        });
    // Only the display is switched off. The contents and the record stay, so hovering the same
    // unchanged item again needs no rebuild.
    if (!chosen) {
        request_preview(std::nullopt);
        if (auto node = form.nodes.get(*root); node && (*node)->display != engine::Display::None)
            node->write().display = engine::Display::None;
        return;
    }
    const DfmBackpackItem& item = chosen->item;

    const std::vector<TooltipLine> lines = tooltip_lines(item);
    const TooltipSize size = tooltip_size(item, lines.size());
    std::optional<glm::vec2> window;
    // If there is no single window, the size stays unknown and tooltip_position leaves out its
    // edge checks.
    if (const auto only = windows.single()) window = glm::vec2((*only)->width(), (*only)->height());
    const glm::vec2 at = tooltip_position(chosen->centre, chosen->size, size, window);
    const bool picture = tooltip_has_picture(item);

    {
        // Starts from the node as it stands, so style fields not set below keep their values.
        engine::Node wanted = form.nodes.get(*root) ? **form.nodes.get(*root) : engine::Node{};
        wanted.display = engine::Display::Flex;
        wanted.position_type = engine::PositionType::Absolute;
        wanted.left = engine::px(at.x);
        wanted.top = engine::px(at.y);
        wanted.width = engine::px(size.width);
        wanted.height = engine::px(size.height);
        set_node(form.nodes, *root, wanted);
    }
    if (auto z = form.z_indices.get(*root)) {
        z->set_if_neq(engine::ZIndex{ROOT_Z});
    } else {
        commands.entity(*root).insert(engine::ZIndex{ROOT_Z});
    }

    // The first match of each is taken. Any of them may be missing, and the steps below check for
    // that.
    std::optional<engine::Entity> background, text_area, frame;
    for (auto [e, control, owner] : form.controls) {
        if (owner.form_root != *root) continue;
        if (control.component_id == BACKGROUND_COMPONENT && control.tag.value_or(0) == 0 && !background) background = e;
        if (control.component_id == TEXT_AREA_COMPONENT && !text_area) text_area = e;
        if (control.component_id == PICTURE_COMPONENT && !frame) frame = e;
    }
    // With keep_position the left and top arguments are ignored; the background passes zeros and
    // stays where the form put it.
    const auto relayout = [&](engine::Entity e, engine::Display display, float left, float top, float w, float h,
                              bool keep_position) {
        auto node = form.nodes.get(e);
        if (!node) return;
        engine::Node wanted = **node;
        wanted.display = display;
        if (!keep_position) {
            wanted.left = engine::px(left);
            wanted.top = engine::px(top);
        }
        wanted.width = engine::px(w);
        wanted.height = engine::px(h);
        set_node(form.nodes, e, wanted);
    };
    if (background) {
        relayout(*background, engine::Display::Flex, 0, 0, size.width, size.height, true);
        refresh_nine_slice_skin(*background, form, TOOLTIP_SKIN, size.width, size.height, 14, p);
    }
    // The text ends 6 short of the picture frame (at width - 140), so no
    // line runs under the picture.
    if (text_area)
        relayout(*text_area, engine::Display::Flex, 14, 8, picture ? size.width - 160 : size.width - 28,
                 size.height - 16, false);
    // Hidden, not removed, when there is no picture: the same form serves the next item, which may
    // need the frame again.
    if (frame) {
        relayout(*frame, picture ? engine::Display::Flex : engine::Display::None, size.width - 140, 44, 118, 190,
                 false);
        if (picture) refresh_nine_slice_skin(*frame, form, PICTURE_FRAME_SKIN, 118, 190, 19, p);
    }

    const std::optional<std::string> jewellery =
        picture ? jewellery_picture_path(*item.equipment, item.icon_path) : std::nullopt;
    std::optional<std::string_view> first_text;
    if (const auto recipe = p.local_recipe.single()) first_text = (*recipe)->recipe.body_stem;
    auto request = tooltip_preview_request(chosen->key, item, *equipped, first_text, p.profile ? p.profile->class_id : 0);

    // Together with key and quantity this text decides whether the contents are rebuilt. Anything
    // newly shown that can change on its own has to go in here, or the old contents would stay on
    // screen.
    const std::string signature =
        fmt::format("{}:{}:{}", item.display_name,
                    item.equipment ? engine::json::to_text(*item.equipment) : std::string("none"),
                    request ? fmt::format("{}|{}|{}", request->identity, request->model_stem, request->texture_stem)
                            : std::string("none"));
    // Has to be read before the request is moved away on the next line; the picture step below
    // still needs the answer.
    const bool has_request = request.has_value();
    request_preview(std::move(request));

    const DfmBackpackTooltipRoot built{chosen->key, chosen->quantity, signature};
    if (const auto shown = form.roots.get(*root); shown && **shown == built) return;
    if (!text_area) return;  // nothing to write the lines into

    // The old contents go before the new ones are spawned, or the lines would lie on top of each
    // other.
    dfm_caption_util::clear_caption_on_control(commands, form.children, form.captions, *text_area);
    for (const engine::Entity e : p.spawned) commands.entity(e).despawn();

    const scene_state::DurizIrirCatalog* catalog = p.game_data ? &*p.game_data : nullptr;
    const bool can_load = catalog && catalog->archives && p.images;
    if (picture && frame) {
        std::optional<engine::Handle<engine::Image>> image;
        engine::Node place;
        // Either the ready-made jewellery image or the shared preview image, the latter only if a
        // model was requested for this item. In the frame of 118 by 190 the square of 114 is
        // centred by offsets of 2 and 38, since 38 + 114 + 38 is 190; the preview leaves 2 on each
        // side.
        if (jewellery && can_load) {
            image = p.atlas.bypass_change_detection().load(*jewellery, *catalog->archives,
                                                            p.images.bypass_change_detection());
            place = absolute(2, 38, engine::px(114), engine::px(114));
        } else if (!jewellery && has_request && p.portraits) {
            image = p.portraits->selection_preview;
            place = absolute(2, 2, engine::px(114), engine::px(186));
        }
        if (image)
            commands.spawn(DfmBackpackTooltipIcon{}, std::move(place), engine::ImageNode(*image),
                           engine::ZIndex{CONTENT_Z}, engine::ChildOf{*frame});
    }
    // The index alone sets a line's top, star lines included, which is what tooltip_size counted
    // on.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TooltipLine& line = lines[i];
        const float top = static_cast<float>(i) * LINE_HEIGHT;
        if (line.kind == 0) {
            auto caption = commands.spawn(widget::DfmCaption{.text = line.text,
                                                             .font_size = i == 0 ? 14.0f : 12.0f,
                                                             .color = line.color,
                                                             .alignment = 0,
                                                             .variant = 3},
                                          absolute(0, top, engine::percent(100), engine::px(LINE_HEIGHT)),
                                          engine::ZIndex{CONTENT_Z}, engine::ChildOf{*text_area});
            if (!line.spans.empty()) {
                widget::DfmCaptionColorSpans spans;
                // Turns start and length into start and end, so 12 and 5 become 12 and 17. The sum
                // is made in 64 bits and cannot wrap.
                for (const TooltipSpan& s : line.spans)
                    spans.spans.push_back({s.start, std::uint64_t{s.start} + s.length, s.color});
                caption.insert(std::move(spans));
            }
            continue;
        }
        // Stars need the archives; without them the line's room stays blank and the text lines
        // still appear.
        if (!can_load) continue;
        const std::uint8_t tier = star_tier(line.star_count);
        const std::string path = fmt::format("INTERFACE\\GCGENERAL\\GCTIPGEM{:03}.DDS", tier);
        for (std::uint32_t j = 0; j < line.star_count; ++j) {
            const auto image = p.atlas.bypass_change_detection().load_subimage_scaled(
                path, *catalog->archives, p.images.bypass_change_detection(), 0, 0, 18, 18, 18, 18);
            if (!image) continue;
            // The stars ignore the pointer, so they do not catch the hover themselves.
            commands.spawn(DfmBackpackTooltipStar{}, EquipmentStarIcon{0, tier},
                           absolute(static_cast<float>(j) * 18, top, engine::px(18), engine::px(18)),
                           engine::ImageNode(*image), engine::Pickable::ignore(), engine::ZIndex{CONTENT_Z},
                           engine::ChildOf{*text_area});
        }
    }
    // Stored after the early returns and the spawning, so the next run compares with contents that
    // were really built.
    commands.entity(*root).insert(built);
}

}  // namespace yeln_client::dfm_backpack_ui
