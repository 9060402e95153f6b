/*
 * Keeps the crafting session in one CraftingUiState and draws the category form and the equipment
 * form from it. Server messages are folded into that state first: a station opening raises a flag
 * that opens one of the two forms, and a craft result ends the pending request and may start a
 * twelve-slot lottery. The input handlers copy the state, edit the copy and store it, clearing the
 * marks that say what was last drawn. render_crafting_form rebuilds its panels when those marks no
 * longer fit the selection or when the backpack changed. The craft button sends a request and then
 * stays blocked until a result arrives, while tick_crafting_lottery moves the highlight and
 * reports the outcome at the end.
 */
#include "inventory/dfm_crafting_ui.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/image.hpp"
#include "inventory/dfm_backpack_currency.hpp"
#include "yeln_content/icon_resolution.hpp"

namespace yeln_client::dfm_crafting_ui {

namespace {

namespace c2s = yeln_protocol::client_to_server;
namespace s2c = yeln_protocol::server_to_client;
namespace widget = yeln_dfm_client::widget;
using yeln_dfm_client::form::lifecycle::DfmFormRegistry;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;

constexpr std::string_view LOG_TARGET = "yeln_client::dfm_crafting_ui";

constexpr std::uint32_t BODY_TEXT = widget::pack_caption_color(235, 235, 220, 255);
constexpr std::uint32_t HEADER_GREEN = widget::pack_caption_color(84, 255, 73, 255);
constexpr std::uint32_t COLUMN_YELLOW = widget::pack_caption_color(254, 248, 88, 255);
constexpr std::uint32_t NOTE_GREY = widget::pack_caption_color(220, 220, 210, 255);
constexpr std::uint32_t MISSING_TAN = widget::pack_caption_color(220, 190, 160, 255);
constexpr std::uint32_t TITLE_GOLD = widget::pack_caption_color(244, 225, 179, 255);
constexpr std::uint32_t STATION_TITLE = widget::pack_caption_color(244, 226, 172, 255);
constexpr std::uint32_t DIALOGUE_TEXT = widget::pack_caption_color(232, 232, 222, 255);
constexpr std::uint32_t CATEGORY_TEXT = widget::pack_caption_color(244, 235, 207, 255);
constexpr std::uint32_t MAKE_TEXT = widget::pack_caption_color(240, 240, 225, 255);
constexpr std::uint32_t WHITE = widget::pack_caption_color(255, 255, 255, 255);

// Resting fill of rows and adjustment buttons. Rows that can be pressed are spawned with this
// colour rather than without a background, because their handlers query for a BackgroundColor and
// would not find a row that lacks one.
constexpr engine::gpu::Color TRANSPARENT{0, 0, 0, 0};
// How far a list's rows stand in from its edges: a framed well's rim.
constexpr float LIST_FRAME_INSET = 6.0f;
constexpr engine::gpu::Color ROW_SELECTED{0.36, 0.39, 0.42, 0.82};
constexpr engine::gpu::Color ROW_HOVERED{0.25, 0.27, 0.29, 0.62};
constexpr engine::gpu::Color CATEGORY_PRESSED{0.30, 0.22, 0.09, 0.96};
constexpr engine::gpu::Color CATEGORY_HOVERED{0.20, 0.16, 0.08, 0.93};
constexpr engine::gpu::Color CATEGORY_IDLE{0.035, 0.05, 0.065, 0.76};

// First of four highlight pictures. build_result_area spawns the highlight with this one, and
// tick_crafting_lottery then builds the names 01 to 04 from the animation frame, so the two must
// keep the same naming.
constexpr std::string_view HIGHLIGHT_FIRST = "INTERFACE\\GCGENERAL\\12RUNSEL01.DDS";
constexpr std::string_view MAKE_BUTTON_SKIN = "INTERFACE\\GCGENERAL\\GCFORMBTN01.DDS";
constexpr std::string_view PLUS_SKIN = "INTERFACE\\GCGENERAL\\GCLVUP.DDS";
constexpr std::string_view MINUS_SKIN = "INTERFACE\\GCGENERAL\\GCLVDOWN.DDS";
// Indexed by quality number 0 to 3. The same number is the tag of the result controls (150) and of
// the odds labels (200), and it selects white, blue, yellow and green odds in that order, so
// reordering this array alone would put a frame around the wrong quality.
constexpr std::array<std::string_view, 4> QUALITY_FRAMES{
    "INTERFACE\\GCGENERAL\\RESEFF_701.DDS", "INTERFACE\\GCGENERAL\\RESEFF_201.DDS",
    "INTERFACE\\GCGENERAL\\RESEFF_401.DDS", "INTERFACE\\GCGENERAL\\RESEFF_501.DDS"};

c2s::ClientToServer message(c2s::ClientPayload payload) { return c2s::ClientToServer{std::move(payload)}; }

// Places a node absolutely inside its parent: left and top are pixels, while width and height may
// be pixels or percentages.
engine::Node at(float left, float top, engine::Val width, engine::Val height) {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .left = engine::px(left),
                        .top = engine::px(top),
                        .width = width,
                        .height = height};
}

// The minimum height equals the height so that a column with too many rows cannot squeeze them
// below 20 pixels. The rows then overflow the list, which is what gives it something to scroll.
engine::Node list_row() {
    return engine::Node{.width = engine::percent(100), .height = engine::px(20), .min_height = engine::px(20)};
}

widget::DfmCaption caption(std::string text, std::uint8_t variant, std::uint8_t alignment, std::uint32_t color,
                           float size = 12.0f) {
    return widget::DfmCaption{.text = std::move(text), .font_size = size, .color = color, .alignment = alignment,
                              .variant = variant};
}

// The open instance of a form whose root still exists and is shown.
std::optional<engine::Entity> shown_instance(const DfmFormRegistry& registry, std::string_view form,
                                             const engine::Query<const engine::Node&>& nodes) {
    const auto root = registry.get_instance(form);
    if (!root) return std::nullopt;
    // A registered root whose node cannot be fetched counts as not shown, just like one with
    // display None, so callers can use the returned entity without testing it again.
    const auto node = nodes.get(*root);
    if (!node || (*node)->display == engine::Display::None) return std::nullopt;
    return root;
}

// The same test for systems whose node query may also write, such as render_crafting_form.
std::optional<engine::Entity> shown_instance(const DfmFormRegistry& registry, std::string_view form,
                                             const NodeQuery& nodes) {
    const auto root = registry.get_instance(form);
    if (!root) return std::nullopt;
    const auto node = nodes.get(*root);
    if (!node || (*node)->display == engine::Display::None) return std::nullopt;
    return root;
}

// The owner test keeps controls of the same name on other forms out of the search. The first match
// in query order wins, and names are compared without regard to ASCII case.
std::optional<engine::Entity> find_owned_control(engine::Entity root, std::string_view name,
                                                 const ControlQuery& controls) {
    for (auto [e, control, owner] : controls)
        if (owner.form_root == root && engine::text::ascii_iequals(control.name, name)) return e;
    return std::nullopt;
}

// Component id and tag only identify a control together and within one form: on the equipment
// form, id 30 is the recipe list with tag 0 and the material list with tag 2.
std::optional<engine::Entity> find_tagged_control(engine::Entity root, std::uint32_t component_id, std::uint32_t tag,
                                                  const ControlQuery& controls) {
    for (auto [e, control, owner] : controls)
        if (owner.form_root == root && control.component_id == component_id && control.tag == tag) return e;
    return std::nullopt;
}

// Writes a caption on a control; returns the caption's entity.
engine::Entity write_caption(engine::Commands& commands, const CraftingCaptionQueries& q, engine::Entity control,
                             widget::DfmCaption value) {
    return dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.captions, q.caption_values, control,
                                                       std::move(value));
}

// Returns none when the form has no such control. Callers that place the caption afterwards must
// test for that, since there is then no caption entity to insert a node on.
std::optional<engine::Entity> set_control_text_styled(engine::Commands& commands, engine::Entity root,
                                                      std::uint32_t component_id, std::uint32_t tag, std::string text,
                                                      std::uint32_t color, std::uint8_t alignment,
                                                      const ControlQuery& controls, const CraftingCaptionQueries& q) {
    const auto control = find_tagged_control(root, component_id, tag, controls);
    if (!control) return std::nullopt;
    return write_caption(commands, q, *control, caption(std::move(text), 3, alignment, color));
}

void despawn_all(engine::Commands& commands, const auto& query) {
    for (const engine::Entity e : query) commands.entity(e).despawn();
}

// Reads the node first and asks for write access only when the display differs, so repeated calls
// with the same value leave it untouched. An entity without a node is skipped.
void set_node_display(NodeQuery& nodes, engine::Entity e, engine::Display display) {
    if (const auto node = nodes.get(e); node && (*node)->display != display) node->write().display = display;
}

// Only direct children found by the skin_paints query go; the control's other children, such as
// its caption, stay. Call it before spawning new pictures on a control that is redrawn, or the old
// ones would remain underneath.
void remove_skin_paints(engine::Commands& commands, engine::Entity control, const CraftingCaptionQueries& q,
                        const CraftingFormQueries& f) {
    if (const auto kids = q.children.get(control))
        for (const engine::Entity child : **kids)
            if (f.skin_paints.contains(child)) commands.entity(child).despawn();
}

// The archive and caches, with failures retried on a back-off instead of
// every frame.
struct ImageLoader {
    // The pointers are borrowed from the system's parameters, so a loader may live only as long as
    // the run that built it. A null catalog or store means that resource is absent, and both load
    // methods then return none.
    const scene_state::DurizIrirCatalog* catalog = nullptr;
    engine::Assets<engine::Image>* store = nullptr;
    yeln_dfm_client::skin::atlas_cache::DfmAtlasCache* atlas = nullptr;
    inventory_load_backoff::LoadBackoff* backoff = nullptr;

    // Change detection is bypassed because merely building a loader takes mutable access;
    // otherwise the atlas and the image store would count as changed on runs that load nothing.
    explicit ImageLoader(CraftingImages& images, inventory_load_backoff::LoadBackoff& b)
        : catalog(images.game_data ? &*images.game_data : nullptr),
          store(images.images ? &images.images.bypass_change_detection() : nullptr),
          atlas(&images.atlas.bypass_change_detection()),
          backoff(&b) {}

    // Cuts the rectangle at x, y of size w by h out of a picture and scales it to tw by th. None
    // means there is nothing to draw this time, and callers simply leave the picture out.
    std::optional<engine::Handle<engine::Image>> region(std::string_view path, std::uint32_t x, std::uint32_t y,
                                                        std::uint32_t w, std::uint32_t h, std::uint32_t tw,
                                                        std::uint32_t th, bool premultiplied) {
        if (!catalog || !catalog->archives || !store || path.empty()) return std::nullopt;
        // The key holds the rectangle, target size and blend kind besides the path, so a failed
        // cut does not hold back another cut of the same picture. A candidate icon gets a key
        // ending in "#0:0:40:40:33:33:false", while the same icon as a recipe result ends in
        // "32:32:false".
        const std::string key = fmt::format("{}#{}:{}:{}:{}:{}:{}:{}", path, x, y, w, h, tw, th, premultiplied);
        if (!backoff->may_try(key)) return std::nullopt;
        // Paths name archive entries only, never files on the disk.
        auto image = premultiplied
                         ? atlas->load_premultiplied_subimage_scaled(path, *catalog->archives, *store, x, y, w, h, tw, th)
                         : atlas->load_subimage_scaled(path, *catalog->archives, *store, x, y, w, h, tw, th);
        // A success is reported to the back-off under the same key that was asked for. On a
        // failure, the return value of failed decides whether a warning is written, which keeps
        // retries from filling the log.
        if (image)
            backoff->succeeded(key);
        else if (backoff->failed(key))
            engine::log::warn(LOG_TARGET, "Crafting image {} is not in the game archives", path);
        return image;
    }
    // Loads a picture uncut. The back-off key is the bare path, which cannot collide with the keys
    // of region because those carry a "#" and the rectangle.
    std::optional<engine::Handle<engine::Image>> whole(std::string_view path) {
        if (!catalog || !catalog->archives || !store) return std::nullopt;
        if (!backoff->may_try(path)) return std::nullopt;
        auto image = atlas->load(path, *catalog->archives, *store);
        if (image)
            backoff->succeeded(path);
        else if (backoff->failed(path))
            engine::log::warn(LOG_TARGET, "Crafting image {} is not in the game archives", path);
        return image;
    }
};

// Picks the coloured overlay for a lottery candidate. A rarity other than white, blue or yellow
// falls to the last mask, so a new rarity would draw with that one until it gets its own case.
std::string_view rarity_mask(yeln_protocol::items::ItemRarity rarity) {
    using yeln_protocol::items::ItemRarity;
    switch (rarity) {
        case ItemRarity::White: return "INTERFACE\\GCGENERAL\\12RUNMASK2P.DDS";
        case ItemRarity::Blue: return "INTERFACE\\GCGENERAL\\12RUNMASK2B.DDS";
        case ItemRarity::Yellow: return "INTERFACE\\GCGENERAL\\12RUNMASK2Y.DDS";
        default: return "INTERFACE\\GCGENERAL\\12RUNMASK2G.DDS";
    }
}

// Chooses the picture by the recipe id, and the order of the tests matters. The accessory resolver
// is asked before the general armour test, so an id it knows never reaches that test. An id that
// fits no rule gets a fixed picture.
std::string result_icon_path(const CraftingRecipeDto& recipe) {
    const std::string_view id = recipe.recipe_id;
    if (id.starts_with('W'))
        return yeln_content::icon_resolution::resolve_weapon_icon(
            recipe.category_id ? std::optional<std::string_view>(*recipe.category_id) : std::string_view(),
            recipe.equipment_level);
    if (auto accessory = yeln_content::icon_resolution::resolve_accessory_icon(id, recipe.equipment_level))
        return *accessory;
    // Must stand before the test for a plain "A": an id such as "A0712" begins with both, and
    // would otherwise be drawn as armour instead of a shield.
    if (id.starts_with("A07")) return yeln_content::icon_resolution::resolve_shield_icon(id, recipe.equipment_level);
    if (id.starts_with('A'))
        return yeln_content::icon_resolution::resolve_armor_icon("Compound Armour", id, recipe.equipment_level);
    return "ICONS\\EQUIP\\01CC01.DDS";
}

// Dresses a lottery candidate as a backpack item so that its slot can carry it for the tooltip.
// The instance id is made up from the slot, for example "crafting-candidate-3", and must not be
// sent to the server as a real item.
DfmBackpackItem candidate_item(const CraftingCandidateDto& candidate, std::size_t index) {
    DfmBackpackItem item;
    item.instance_id = fmt::format("crafting-candidate-{}", index);
    item.template_id = "crafting_candidate";
    item.display_name = candidate.display_name;
    item.icon_path = candidate.icon_path;
    item.item_kind = "equipment";
    item.rarity = std::string(yeln_protocol::items::item_rarity_text(candidate.rarity));
    item.quantity = 1;
    item.equipment = candidate.equipment;
    return item;
}

// The picture ignores the pointer, so hovering reaches the control underneath, which during a
// lottery holds the item for the tooltip. The z value orders pictures on one control: icons are
// spawned at 2 and their frames or masks above them at 3.
void spawn_image(engine::Commands& commands, engine::Entity parent, const engine::Handle<engine::Image>& image,
                 engine::Node node, std::int32_t z) {
    commands.spawn(CraftingQualityIcon{}, std::move(node), engine::ImageNode(image), engine::Pickable::ignore(),
                   engine::ZIndex{z}, engine::ChildOf{parent});
}

}  // namespace

// --- Rules -------------------------------------------------------------------

std::optional<std::uint32_t> material_level(std::string_view name) {
    // Reads the number after the first "Lv." in a name, in any letter case. The position is found
    // in a lowered copy and used on the original, which works because ASCII lowering keeps the
    // length. "Gem Lv. +3 Rare" leaves "+3 Rare", then the word "+3", and yields 3.
    const std::string lower = engine::text::ascii_lower(name);
    const auto at = lower.find("lv.");
    if (at == std::string::npos) return std::nullopt;
    std::string_view rest = engine::text::trim(name.substr(at + 3));
    const auto end = std::ranges::find_if(rest, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    std::string_view word = rest.substr(0, static_cast<std::size_t>(end - rest.begin()));
    // std::from_chars does not accept a leading plus sign, so one is removed first. A name that
    // ends after "Lv." or "Lv. +" has no word left and gives none.
    if (word.starts_with('+')) word.remove_prefix(1);
    if (word.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be digits and fit in 32 bits. "Lv.3a" stops at the letter and a number
    // that is too large reports a range error, so both count as having no level rather than as a
    // partial value.
    if (ec != std::errc{} || ptr != word.data() + word.size()) return std::nullopt;
    return value;
}

// Lists the stacks that can serve a requirement by themselves: the name must begin with the
// family, ignoring case, and the one stack must hold the full quantity. A need for 5 is met by a
// stack of 6 but not by two stacks of 3. The results point into the backpack, so they must not be
// kept after it changes.
std::vector<MaterialMatch> matching_requirement_materials(const DfmBackpackState& backpack,
                                                          const CraftingMaterialRequirementDto& requirement) {
    const std::string family = engine::text::ascii_lower(requirement.material_family);
    std::vector<MaterialMatch> out;
    for (const auto& [slot, item] : backpack.items) {
        if (!engine::text::ascii_lower(item.display_name).starts_with(family)) continue;
        if (item.quantity < requirement.quantity) continue;
        out.push_back({slot, &item, material_level(item.display_name)});
    }
    // Lowest level first, then lowest slot, so the plainest material heads the list. A name
    // without a level sorts as level 0: such an item in slot 9 comes before a level 1 item in slot
    // 2.
    std::ranges::stable_sort(out, [](const MaterialMatch& a, const MaterialMatch& b) {
        return std::pair(a.level.value_or(0), a.slot) < std::pair(b.level.value_or(0), b.slot);
    });
    return out;
}

// Resolves the chosen instance ids to real stacks, all or nothing, in the order of the
// requirements. The matching runs again on the current backpack, so a stack that was used up or
// shrank below the needed quantity since it was chosen makes the result none.
std::optional<std::vector<std::pair<std::uint32_t, const DfmBackpackItem*>>> selected_crafting_materials(
    const DfmBackpackState& backpack, const std::vector<CraftingMaterialRequirementDto>& requirements,
    const std::vector<std::optional<std::string>>& selected_material_ids) {
    // A recipe without requirements gives none rather than an empty list, and since craft_enabled
    // needs a value here, such a recipe cannot be crafted. The sizes must agree because both lists
    // are read with one index.
    if (requirements.empty() || requirements.size() != selected_material_ids.size()) return std::nullopt;
    std::vector<std::pair<std::uint32_t, const DfmBackpackItem*>> out;
    for (std::size_t i = 0; i < requirements.size(); ++i) {
        const auto& id = selected_material_ids[i];
        if (!id || id->empty()) return std::nullopt;
        const auto matches = matching_requirement_materials(backpack, requirements[i]);
        const auto found = std::ranges::find_if(matches, [&](const MaterialMatch& m) { return m.item->instance_id == *id; });
        if (found == matches.end()) return std::nullopt;
        out.emplace_back(found->slot, found->item);
    }
    return out;
}

// The level is padded on the left to three places, so level 7 gives "Lv.   7  Name" and level 120
// gives "Lv. 120  Name".
std::string recipe_label(const CraftingRecipeDto& recipe) {
    return fmt::format("Lv. {:>3}  {}", recipe.equipment_level, recipe.display_name);
}

// Names what the recipe list shows. Station "npc1" with category "swords" gives "npc1:swords", and
// without a category "npc1:all"; build_recipe_list keeps its rows for as long as this text is
// unchanged.
std::string recipe_list_key(const CraftingUiState& state) {
    return (state.station ? state.station->npc_placement_id : std::string()) + ":" +
           state.selected_category_id.value_or("all");
}

// Filters by category but keeps the index into the station's full recipe list. If recipes 1 and 4
// match, the entries carry 1 and 4, not 0 and 1, so a pressed row can select its recipe directly.
std::vector<RecipeEntry> recipe_entries(const CraftingStationOpenedEvent& station,
                                        const std::optional<std::string>& category_id) {
    std::vector<RecipeEntry> out;
    for (std::size_t i = 0; i < station.recipes.size(); ++i)
        if (!category_id || station.recipes[i].category_id == *category_id)
            out.push_back({i, recipe_label(station.recipes[i])});
    // The placeholder has no index, and handle_crafting_recipe_rows ignores presses on such a row.
    if (out.empty()) out.push_back({std::nullopt, "No equipment recipes available"});
    return out;
}

// Decides whether the Make button is drawn enabled. Amounts must match exactly: with 5 required, 4
// added is refused. A missing amount counts as 0, and a required quantity of 0 means the
// requirement is unknown, which also refuses.
bool craft_enabled(const CraftingUiState& state, const CraftingRecipeDto& recipe, const DfmBackpackState& backpack) {
    for (std::size_t i = 0; i < recipe.materials.size(); ++i) {
        const std::uint32_t added = i < state.added_amounts.size() ? state.added_amounts[i] : 0;
        if (recipe.materials[i].quantity == 0 || added != recipe.materials[i].quantity) return false;
    }
    // The fee is optional, and only its presence is tested, so a known fee of 0 passes while an
    // unknown one disables the button. The material lookup stands last, so the backpack is
    // searched only when the cheaper tests have passed.
    return !state.lottery && !state.craft_request_pending && recipe.fee_soul_crowns && recipe.crafting_enabled &&
           selected_crafting_materials(backpack, recipe.materials, state.selected_material_ids).has_value();
}

// Guesses the number and direction of button states from the size of a skin. A 16 x 48 picture
// holds three stacked frames, 48 x 16 three side by side, 32 x 16 two side by side, 16 x 32 two
// stacked and 16 x 16 a single one. Height is tested first, so 48 x 48 counts as stacked.
yeln_dfm_client::skin::fixed_image::FixedImageFrames adjustment_frames(std::uint32_t width, std::uint32_t height) {
    if (height >= 48) return {3, false};
    if (width >= 48) return {3, true};
    if (height < 32 && width < 32) return {1, false};
    if (height < 32) return {2, true};
    return {2, false};
}

// Chooses a step count that ends on the winner when counting from slot 0 round twelve slots. The 6
// and the 30 add up to 36, three full laps, so the remainder is the winner itself: winner 5 gives
// 11 + 30 = 41 steps, and 41 mod 12 is 5. The result lies between 30 and 41.
std::uint32_t lottery_steps_total(std::uint32_t winner_index) { return (winner_index + 6) % 12 + 30; }

// Seconds to wait before the next step, growing with the square of the progress so that the
// highlight slows down towards the end: 0.055 at the start, 0.115 halfway and close to 0.295 at
// the last step. The lower bound of 1 avoids a division by zero.
float lottery_step_interval(std::uint32_t steps_done, std::uint32_t steps_total) {
    const float progress = static_cast<float>(steps_done) / static_cast<float>(std::max<std::uint32_t>(steps_total, 1));
    return progress * progress * 0.24f + 0.055f;
}

// Top left corner of the highlight for a slot, running clockwise: 0 to 5 go right along the upper
// row, 6 to 11 come back left along the lower. Slot 5 is at 306.5, 1.5 and slot 6 right below it
// at 306.5, 42.5; slot 11 ends under slot 0 at 116.5.
glm::vec2 lottery_position(std::uint32_t index) {
    index %= 12;
    if (index < 6) return {120.0f + 38.0f * static_cast<float>(index) - 3.5f, 1.5f};
    return {310.0f - 38.0f * static_cast<float>(index - 6) - 3.5f, 42.5f};
}

// Advances two separate clocks, the blinking of the highlight and its walk round the slots.
// Returns the message to show exactly when the walk ends, and none on the other calls.
std::optional<std::string> advance_lottery(CraftingLotteryState& lottery, float dt) {
    // Written as a negated comparison so that NaN is caught along with zero and negative times.
    // Without this a single bad value would stay in both timers.
    if (!(dt > 0.0f) || !std::isfinite(dt)) dt = 0.0f;
    lottery.frame_timer += dt;
    // A long frame moves the animation on by one picture only. With 0.2 seconds in the timer, fmod
    // keeps 0.02 and drops the two whole periods.
    if (lottery.frame_timer >= 0.09f) {
        lottery.frame_timer = std::fmod(lottery.frame_timer, 0.09f);
        lottery.frame = (lottery.frame + 1) % 4;
    }
    // Placed after the blinking, so the highlight keeps flickering on the winner once the walk is
    // over.
    if (lottery.finished) return std::nullopt;
    lottery.step_timer += dt;
    const float interval = lottery_step_interval(lottery.steps_done, lottery.steps_total);
    if (lottery.step_timer < interval) return std::nullopt;
    // Subtracting the interval instead of clearing the timer carries the surplus into the next
    // step. At most one step is taken per call, so a stall does not make the highlight jump over
    // several slots.
    lottery.step_timer -= interval;
    ++lottery.steps_done;
    lottery.current_index = (lottery.current_index + 1) % 12;
    if (lottery.steps_done < lottery.steps_total) return std::nullopt;
    // Sets the winner outright, so the highlight ends on the right slot even if the walk did not
    // start at slot 0. Once finished is set, later calls return early and the message is not given
    // twice.
    lottery.current_index = lottery.winner_index;
    lottery.finished = true;
    return "Crafting: " + lottery.message;
}

// Starts a session at a station. A station with categories asks for the category form first; one
// without goes straight to the equipment form. The rendered marks are cleared so that both forms
// are redrawn even when the same station is opened again.
void apply_station_opened(CraftingUiState& state, const CraftingStationOpenedEvent& event) {
    state.station = event;
    state.open_equipment_form_requested = event.categories.empty();
    state.open_category_form_requested = !event.categories.empty();
    state.category_form_rendered_for.reset();
    state.selected_category_id.reset();
    state.detail_rendered_for.reset();
    state.selected_recipe.reset();
    // added_amounts is left as it is: without a selected recipe the handlers do not read it, and
    // selecting the next recipe clears it.
    state.detail_recipe.reset();
    state.recipe_list_key.reset();
    state.selected_material_ids.clear();
    state.craft_request_pending = false;
    state.lottery.reset();
}

// Ends the pending request and returns the line to show at once. A result that starts a lottery
// returns none, because advance_lottery gives its message only when the highlight stops, so the
// outcome is not told early. Clearing the detail marks makes the form redraw.
std::optional<std::string> apply_craft_result(CraftingUiState& state, const CraftEquipmentResultEvent& event) {
    state.craft_request_pending = false;
    state.detail_rendered_for.reset();
    state.detail_recipe.reset();
    if (!event.success) {
        state.lottery.reset();
        return "Crafting failed: " + event.message;
    }
    // The lottery needs a winner within range and exactly LOTTERY_SLOTS candidates, since the
    // positions and the step count are laid out for a full ring. A success without them is
    // reported directly in text.
    if (event.winner_index && *event.winner_index < LOTTERY_SLOTS && event.candidates.size() == LOTTERY_SLOTS) {
        state.lottery = CraftingLotteryState{.candidates = event.candidates,
                                             .message = event.message,
                                             .winner_index = *event.winner_index,
                                             .steps_total = lottery_steps_total(*event.winner_index)};
        return std::nullopt;
    }
    return "Crafting: " + event.message;
}

// --- Systems -----------------------------------------------------------------

void receive_crafting_station(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                              engine::ResMut<CraftingUiState> state,
                              engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages) {
    // Holds the state being built up over the events of this run. It is copied only when the first
    // crafting event turns up, and later events apply on top of earlier ones, so a station opening
    // and a result in one batch take effect in their order.
    std::optional<CraftingUiState> next;
    for (const auto& event : events.read()) {
        if (const auto* opened = std::get_if<yeln_protocol::crafting::CraftingStationOpenedEvent>(&event.message.payload)) {
            engine::log::info(LOG_TARGET, "Received crafting station-open event for {} ({})", opened->station_name,
                              opened->npc_placement_id);
            if (!next) next = *state;
            apply_station_opened(*next, *opened);
        } else if (const auto* result =
                       std::get_if<yeln_protocol::crafting::CraftEquipmentResultEvent>(&event.message.payload)) {
            if (!next) next = *state;
            if (const auto line = apply_craft_result(*next, *result)) messages.write().push(*line);
            if (result->success)
                engine::log::info(LOG_TARGET, "{}", result->message);
            else
                engine::log::warn(LOG_TARGET, "Equipment crafting rejected: {}", result->message);
        }
    }
    if (next) state.set_if_neq(std::move(*next));
}

namespace {

// Serves an open request once. The message is a toggle, so it is written only when the form is not
// shown; sent for a form already open it would work against the request. The flag refers into the
// caller's copy of the state, which the caller must store for the clearing to count.
void open_form_on_request(CraftingUiState& next, bool& flag, std::string_view form, const DfmFormRegistry& registry,
                          const engine::Query<const engine::Node&>& nodes,
                          const engine::MessageWriter<DfmFormToggled>& toggles) {
    if (!flag) return;
    if (!shown_instance(registry, form, nodes)) toggles.write(DfmFormToggled{std::string(form), std::nullopt});
    flag = false;
    (void)next;
}

}  // namespace

void open_multiuse_crafting_form(engine::ResMut<CraftingUiState> state, engine::Res<DfmFormRegistry> registry,
                                 engine::Query<const engine::Node&> nodes,
                                 engine::MessageWriter<DfmFormToggled> toggles) {
    // Tested on the shared state before anything is copied, because the copy includes the station
    // with its recipes and this system usually has nothing to do.
    if (!state->open_category_form_requested) return;
    auto next = *state;
    open_form_on_request(next, next.open_category_form_requested, CATEGORY_FORM, *registry, nodes, toggles);
    state.set_if_neq(std::move(next));
}

void open_equipment_crafting_form(engine::ResMut<CraftingUiState> state, engine::Res<DfmFormRegistry> registry,
                                  engine::Query<const engine::Node&> nodes,
                                  engine::MessageWriter<DfmFormToggled> toggles) {
    if (!state->open_equipment_form_requested) return;
    auto next = *state;
    open_form_on_request(next, next.open_equipment_form_requested, EQUIPMENT_FORM, *registry, nodes, toggles);
    state.set_if_neq(std::move(next));
}

void render_crafting_category_form(engine::Commands commands, engine::ResMut<CraftingUiState> state,
                                   engine::Res<DfmFormRegistry> registry, ControlQuery controls,
                                   CraftingCaptionQueries captions,
                                   engine::Query<engine::Entity, engine::With<CraftingCategoryButton>> buttons,
                                   engine::Query<const engine::Node&> nodes) {
    // A reference into the shared state. It must not be used once set_if_neq has replaced that
    // state at the end.
    const auto& station = state->station;
    if (!station || station->categories.empty()) return;
    const auto root = shown_instance(*registry, CATEGORY_FORM, nodes);
    if (!root) return;
    // The form is drawn once per station opening; apply_station_opened clears this mark, which
    // brings the drawing back.
    if (state->category_form_rendered_for == station->npc_placement_id) return;
    despawn_all(commands, buttons);
    const auto title = find_owned_control(*root, "LabelTitle", controls);
    const auto body = find_owned_control(*root, "LayoutMsg", controls);
    // Leaving here does not set the mark, so the drawing is tried again on the next run until both
    // controls exist.
    if (!title || !body) return;
    write_caption(commands, captions, *title, caption(station->station_name, 3, 0, STATION_TITLE, 14.0f));
    const engine::Entity text =
        write_caption(commands, captions, *body, caption(station->dialogue.value_or(""), 3, 0, DIALOGUE_TEXT));
    // The dialogue takes the top 54 pixels of the body, above the first category button at 58.
    commands.entity(text).insert(at(2, 0, engine::px(338), engine::px(54)));
    // Buttons are 27 pixels high and 31 apart, which leaves a gap of 4: the third starts at 2 x 31
    // + 58 = 120. The tag is the category's index, and handle_crafting_category_buttons uses it to
    // look the category up again.
    for (std::size_t i = 0; i < station->categories.size(); ++i) {
        const auto tag = static_cast<std::uint32_t>(i);
        const engine::Entity button =
            commands
                .spawn(CraftingCategoryButton{},
                       widget::DfmControl{.class_name = "GUIButton",
                                          .name = fmt::format("CraftingCategory{}", i),
                                          .component_id = CATEGORY_BUTTON_ID,
                                          .tag = tag},
                       widget::DfmControlOwner{*root}, widget::DfmButton{}, widget::DfmButtonState{},
                       engine::Interaction::None, engine::BackgroundColor{CATEGORY_IDLE},
                       at(2, 31.0f * static_cast<float>(i) + 58.0f, engine::px(336), engine::px(27)),
                       engine::ChildOf{*body})
                .id();
        // The label is a child of its own that ignores the pointer, so a press on the letters
        // reaches the button.
        commands.spawn(caption(station->categories[i].display_name, 0, 0, CATEGORY_TEXT),
                       at(10, 0, engine::px(320), engine::percent(100)), engine::Pickable::ignore(),
                       engine::ChildOf{button});
    }
    auto next = *state;
    next.category_form_rendered_for = station->npc_placement_id;
    state.set_if_neq(std::move(next));
}

// Turns a category press into a fresh recipe view: the former selection, the lottery and the list
// key are dropped, the equipment form is requested and the category form is closed.
void handle_crafting_category_buttons(
    engine::ResMut<CraftingUiState> state, engine::Res<DfmFormRegistry> registry,
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>, engine::With<CraftingCategoryButton>>
        buttons,
    engine::MessageWriter<DfmFormToggled> toggles) {
    if (!state->station) return;
    const auto instance = registry->get_instance(CATEGORY_FORM);
    if (!instance) return;
    while (const auto* activation = activations.next()) {
        if (activation->owner != *instance || activation->component_id != CATEGORY_BUTTON_ID || !activation->tag)
            continue;
        // The tag indexes the categories of the station now in the state, so it is checked against
        // their number before use.
        if (*activation->tag >= state->station->categories.size()) return;
        auto next = *state;
        next.selected_category_id = state->station->categories[*activation->tag].category_id;
        next.selected_recipe.reset();
        next.selected_material_ids.clear();
        next.lottery.reset();
        next.recipe_list_key.reset();
        next.detail_rendered_for.reset();
        next.detail_recipe.reset();
        next.open_equipment_form_requested = true;
        state.set_if_neq(std::move(next));
        // The pressed button stood on the open category form, so this toggle closes it. The
        // equipment form is opened separately by open_equipment_crafting_form, through the flag
        // set above.
        toggles.write(DfmFormToggled{std::string(CATEGORY_FORM), std::nullopt});
        break;
    }
    // Colours follow the current interaction whether or not a button was activated, and set_if_neq
    // leaves backgrounds alone that already have the right colour.
    for (auto [interaction, background] : buttons) {
        const engine::gpu::Color color = interaction == engine::Interaction::Pressed   ? CATEGORY_PRESSED
                                         : interaction == engine::Interaction::Hovered ? CATEGORY_HOVERED
                                                                                       : CATEGORY_IDLE;
        background.set_if_neq(engine::BackgroundColor{color});
    }
}

void scroll_crafting_recipe_rows(
    engine::MessageReader<engine::MouseWheel> wheel,
    engine::Query<const engine::Interaction&, engine::With<CraftingRecipeRow>> rows,
    engine::Query<engine::Mut<engine::ScrollPosition>, const engine::ComputedNode&, engine::With<CraftingRecipeViewport>>
        viewports) {
    // Only the rows decide whether the pointer is over the list, so the wheel does nothing over
    // the empty space below the last row.
    bool over = false;
    for (const engine::Interaction& interaction : rows) over = over || interaction != engine::Interaction::None;
    // Wheel turns made elsewhere are marked as read; left unread, they would scroll the list as
    // soon as the pointer came over it.
    if (!over) {
        wheel.mark_all_read();
        return;
    }
    // The sign is turned round because the offset grows downwards. A line counts as 20 pixels, the
    // height of one row, so a wheel value of -2 lines moves the list two rows, or 40 pixels, down;
    // pixel values are taken as they are.
    float delta = 0.0f;
    for (const engine::MouseWheel& w : wheel.read())
        delta -= w.y * (w.unit == engine::MouseScrollUnit::Line ? 20.0f : 1.0f);
    if (delta == 0.0f || !std::isfinite(delta)) return;
    for (auto [scroll, computed] : viewports) {
        // The rows scroll within the list's content box, inside its padding.
        const float view = computed.size.y - computed.padding.z - computed.padding.w - computed.border.z -
                           computed.border.w;
        // The computed sizes are multiplied by the inverse scale factor to bring them into the
        // units of the scroll offset: a content of 500 in a view of 300 at a factor of 0.5 can
        // scroll by 100. A list that fits entirely gets a maximum of 0.
        const float maximum = std::max(0.0f, (computed.content_size.y - view) * computed.inverse_scale_factor);
        const float y = std::min(maximum, std::max(0.0f, scroll->offset.y + delta));
        scroll.set_if_neq(engine::ScrollPosition{{scroll->offset.x, y}});
    }
}

void handle_crafting_recipe_rows(
    engine::ResMut<CraftingUiState> state,
    engine::Query<const engine::Interaction&, const CraftingRecipeRow&, engine::Mut<engine::BackgroundColor>> rows) {
    if (!state->station) return;
    const std::string station_id = state->station->npc_placement_id;  // the state is replaced below
    for (auto [interaction, row, background] : rows) {
        // The row's station id is compared because rows left from an earlier station can still
        // exist until the list is rebuilt, and their indices would mean other recipes.
        if (interaction != engine::Interaction::Pressed || row.station_id != station_id || !row.recipe_index) continue;
        const std::size_t index = *row.recipe_index;
        // Pressing the selected recipe again changes nothing, so the chosen materials and amounts
        // are kept. Selecting another clears them, since they are indexed by the old recipe's
        // requirements.
        if (index < state->station->recipes.size() && state->selected_recipe != index) {
            auto next = *state;
            next.selected_recipe = index;
            next.selected_material_ids.clear();
            next.added_amounts.clear();
            next.lottery.reset();
            next.detail_recipe.reset();
            const auto& recipe = state->station->recipes[index];
            engine::log::info(LOG_TARGET, "Selected crafting recipe {} ({})", recipe.display_name, recipe.recipe_id);
            state.set_if_neq(std::move(next));
        }
        break;
    }
    // A second pass after the state was stored, so the newly selected row is coloured in the same
    // run and the former one loses its colour.
    for (auto [interaction, row, background] : rows) {
        if (row.station_id != station_id) continue;
        // The row must have an index before the comparison: with nothing selected, the placeholder
        // row's empty index would equal the empty selection and look chosen.
        const engine::gpu::Color color =
            row.recipe_index && row.recipe_index == state->selected_recipe ? ROW_SELECTED
            : interaction == engine::Interaction::Hovered                  ? ROW_HOVERED
                                                                           : TRANSPARENT;
        background.set_if_neq(engine::BackgroundColor{color});
    }
}

namespace {

// Returns none without a station or selection, and also when the index lies beyond the station's
// recipes. The pointer leads into the given state and is lost when that state is replaced, so
// callers copy what they need afterwards.
const CraftingRecipeDto* selected_recipe(const CraftingUiState& state) {
    if (!state.station || !state.selected_recipe || *state.selected_recipe >= state.station->recipes.size())
        return nullptr;
    return &state.station->recipes[*state.selected_recipe];
}

}  // namespace

void handle_crafting_material_rows(
    engine::ResMut<CraftingUiState> state,
    engine::Query<const engine::Interaction&, const CraftingMaterialRow&, engine::Mut<engine::BackgroundColor>> rows) {
    const CraftingRecipeDto* recipe = selected_recipe(*state);
    if (!recipe) return;
    // Copies: the state (and the recipe in it) is replaced below.
    const std::string recipe_id = recipe->recipe_id;
    const std::size_t requirements = recipe->materials.size();
    for (auto [interaction, row, background] : rows) {
        if (interaction != engine::Interaction::Pressed || row.recipe_id != recipe_id || !row.item_instance_id)
            continue;
        // The first valid press wins. The list of choices is grown to the number of requirements
        // before it is indexed, and clearing detail_rendered_for makes render_crafting_form redraw
        // with the new choice.
        auto next = *state;
        if (next.selected_material_ids.size() < requirements) next.selected_material_ids.resize(requirements);
        if (row.requirement_index >= next.selected_material_ids.size())
            next.selected_material_ids.resize(row.requirement_index + 1);
        next.selected_material_ids[row.requirement_index] = row.item_instance_id;
        next.detail_rendered_for.reset();
        state.set_if_neq(std::move(next));
        break;
    }
    for (auto [interaction, row, background] : rows) {
        if (row.recipe_id != recipe_id) continue;
        const auto& ids = state->selected_material_ids;
        // A note row carries no item id, so the id is tested first; otherwise it would equal a
        // requirement for which nothing is chosen yet.
        const bool chosen = row.item_instance_id && row.requirement_index < ids.size() &&
                            ids[row.requirement_index] == row.item_instance_id;
        const engine::gpu::Color color = chosen                                          ? ROW_SELECTED
                                         : interaction == engine::Interaction::Hovered ? ROW_HOVERED
                                                                                       : TRANSPARENT;
        background.set_if_neq(engine::BackgroundColor{color});
    }
}

// Changes the amount added to a requirement and, with plus, also chooses the stack beside which
// the button stands. The amount belongs to the requirement, not to the stack, so moving to another
// stack keeps it.
void handle_crafting_adjustment_buttons(engine::ResMut<CraftingUiState> state,
                                        engine::Query<const engine::Interaction&, const CraftingAdjustmentButton&> buttons) {
    const CraftingRecipeDto* recipe = selected_recipe(*state);
    if (!recipe) return;
    const std::size_t count = recipe->materials.size();
    // Changes gather in a copy while the recipe pointer still leads into the shared state, which
    // therefore stays in place until the loop is done.
    auto next = *state;
    bool changed = false;
    for (auto [interaction, button] : buttons) {
        if (interaction != engine::Interaction::Pressed || button.requirement_index >= count) continue;
        if (next.added_amounts.size() < count) next.added_amounts.resize(count, 0);
        std::uint32_t& amount = next.added_amounts[button.requirement_index];
        if (button.increase) {
            if (next.selected_material_ids.size() < count) next.selected_material_ids.resize(count);
            auto& chosen = next.selected_material_ids[button.requirement_index];
            if (chosen != button.item_instance_id) {
                chosen = button.item_instance_id;
                changed = true;
            }
            // The amount stops at the required quantity: with 5 needed, a press at 5 adds nothing.
            // This is what allows the later checks to ask for an exact match.
            if (amount < std::max<std::uint32_t>(recipe->materials[button.requirement_index].quantity, 1)) {
                ++amount;
                changed = true;
            }
        } else if (amount > 0) {
            --amount;
            changed = true;
        }
    }
    // Without a change the form is not redrawn. After one, the rebuild replaces these buttons with
    // new ones that start at Interaction::None.
    if (!changed) return;
    next.detail_rendered_for.reset();
    state.set_if_neq(std::move(next));
}

void handle_craft_button(engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
                         engine::ResMut<CraftingUiState> state, engine::Res<DfmBackpackState> backpack,
                         engine::MessageWriter<yeln_net_client::SendWorldMessage> sends) {
    // Presses during a request or a lottery are dropped, not kept for later, so they cannot start
    // a second craft when the block ends. A finished lottery still blocks until something resets
    // it, such as selecting another recipe.
    if (state->craft_request_pending || state->lottery) {
        activations.mark_all_read();
        return;
    }
    bool pressed = false;
    while (const auto* activation = activations.next()) {
        // The form name is compared as well, since component id and tag are only meaningful within
        // one form.
        if (engine::text::ascii_iequals(activation->form_name, "formequipmake") &&
            activation->component_id == CRAFT_BUTTON_ID && activation->tag == 0u) {
            pressed = true;
            break;
        }
    }
    if (!pressed) return;
    const CraftingRecipeDto* recipe = selected_recipe(*state);
    if (!recipe) return;
    // The amounts are checked again here and do not rely on how the button was last drawn. A
    // missing entry counts as 0.
    for (std::size_t i = 0; i < recipe->materials.size(); ++i) {
        const std::uint32_t added = i < state->added_amounts.size() ? state->added_amounts[i] : 0;
        if (added != recipe->materials[i].quantity) {
            engine::log::warn(LOG_TARGET, "Craft button pressed before all required materials were added");
            return;
        }
    }
    // Looked up in the backpack as it is now, so a choice that no longer holds stops the request
    // before it is sent.
    const auto materials = selected_crafting_materials(*backpack, recipe->materials, state->selected_material_ids);
    if (!materials) {
        engine::log::warn(LOG_TARGET, "Craft button pressed without every required material");
        return;
    }
    // The station can be read without a test because selected_recipe returns a recipe only when
    // there is one. The request must be complete before the state is replaced below, as the recipe
    // pointer leads into it.
    c2s::CraftEquipmentRequest request{.npc_placement_id = state->station->npc_placement_id,
                                       .recipe_id = recipe->recipe_id};
    // One instance id per requirement, in the recipe's order. The amounts are not sent.
    for (const auto& [slot, item] : *materials) request.material_instance_ids.push_back(item->instance_id);
    sends.write({message(std::move(request))});
    auto next = *state;
    // Blocks further presses until apply_craft_result or a new session clears it; clearing the
    // detail mark lets the button be redrawn as disabled.
    next.craft_request_pending = true;
    next.detail_rendered_for.reset();
    state.set_if_neq(std::move(next));
}

namespace {

// A list control without its caption, scrolling down through its rows,
// which stand inside its frame: laid from its very edge, the first row's
// letters lay on the frame's top rim and the row's fill over its sides.
void make_scrolling_list(engine::Commands& commands, engine::Entity list, CraftingFormQueries& q) {
    dfm_caption_util::clear_caption_on_control(commands, q.captions.children, q.captions.captions, list);
    // The layout is edited on a copy and stored only if it differs, so preparing a list again on a
    // later rebuild does not mark its node as changed.
    if (const auto node = q.nodes.get(list)) {
        engine::Node n = **node;
        n.overflow = engine::Overflow::scroll_y();
        n.flex_direction = engine::FlexDirection::Column;
        n.align_items = engine::AlignItems::Stretch;
        n.padding = engine::UiRect::all(engine::px(LIST_FRAME_INSET));
        node->set_if_neq(n);
    }
}

// The recipe list: rebuilt when its station-and-category key changes.
void build_recipe_list(engine::Commands& commands, CraftingUiState& next, engine::Entity root, CraftingFormQueries& q) {
    const std::string key = recipe_list_key(next);
    // Leaving the rows alone while the key is the same preserves the scroll position and the rows'
    // interaction state when only the details are redrawn.
    if (next.recipe_list_key == key) return;
    for (auto [e, row] : q.recipe_rows) commands.entity(e).despawn();
    const auto list = find_tagged_control(root, 30, 0, q.controls);
    if (list) {
        make_scrolling_list(commands, *list, q);
        // A new scroll position puts a rebuilt list back at its top; an offset from a longer list
        // could otherwise lie beyond the end of a shorter one. The viewport marker is how
        // scroll_crafting_recipe_rows finds it.
        commands.entity(*list).insert(CraftingRecipeViewport{}, engine::ScrollPosition{});
        for (const RecipeEntry& entry : recipe_entries(*next.station, next.selected_category_id)) {
            const engine::Entity row =
                commands
                    .spawn(CraftingRecipeRow{entry.index, next.station->npc_placement_id},
                           engine::Interaction::None, engine::BackgroundColor{TRANSPARENT}, list_row(),
                           engine::ChildOf{*list})
                    .id();
            commands.spawn(caption(entry.text, 3, 0, WHITE), at(6, 1, engine::percent(98), engine::px(19)),
                           engine::Pickable::ignore(), engine::ChildOf{row});
        }
    }
    next.recipe_list_key = key;
}

void write_headers(engine::Commands& commands, engine::Entity root, const CraftingFormQueries& q) {
    constexpr std::array<std::string_view, 4> SECTIONS{"Equipment list", "Material Required", "Material List",
                                                       "Quality"};
    constexpr std::array<std::string_view, 4> COLUMNS{"Material Name", "Consumed", "Owned", "Adjustment"};
    // One index serves both groups: tags 0 to 3 of id 100 are the section titles, and the same
    // tags of id 450 are the column heads.
    for (std::uint32_t i = 0; i < 4; ++i) {
        set_control_text_styled(commands, root, 100, i, std::string(SECTIONS[i]), HEADER_GREEN, 0, q.controls,
                                q.captions);
        set_control_text_styled(commands, root, 450, i, std::string(COLUMNS[i]), COLUMN_YELLOW, 1, q.controls,
                                q.captions);
    }
}

void set_craft_button_visible(engine::Commands& commands, engine::Entity root, bool visible, bool enabled,
                              CraftingFormQueries& q) {
    const auto button = find_tagged_control(root, CRAFT_BUTTON_ID, 0, q.controls);
    if (!button) return;
    set_node_display(q.nodes, *button, visible ? engine::Display::Flex : engine::Display::None);
    // The control component is copied and inserted again only when the enabled flag changes.
    if (const auto item = q.controls.get(*button)) {
        widget::DfmControl control = std::get<1>(*item);
        if (control.enabled != enabled) {
            control.enabled = enabled;
            commands.entity(*button).insert(std::move(control));
        }
    }
    if (visible) write_caption(commands, q.captions, *button, caption("Make", 0, 1, MAKE_TEXT));
}

// Gives a material row its plus or minus button. When the skin cannot be loaded the button is left
// out entirely, and the amount can then not be changed in that direction from this row.
void spawn_adjustment_button(engine::Commands& commands, engine::Entity row, engine::Entity root,
                             std::size_t requirement, const std::string& instance_id, bool increase,
                             ImageLoader& loader) {
    const std::string_view path = increase ? PLUS_SKIN : MINUS_SKIN;
    // The whole picture is loaded first because its dimensions decide how it is divided into
    // frames; what is drawn is a separate cut of the first frame.
    const auto whole = loader.whole(path);
    if (!whole) return;
    const auto [width, height] = loader.atlas->dimensions(path);
    const auto frames = adjustment_frames(width, height);
    // Divides along the direction in which the frames lie: a 16 x 48 skin gives three stacked
    // frames of 16 x 16. The minimum of 1 keeps a tiny picture from producing an empty cut.
    const std::uint32_t frame_w = frames.horizontal ? std::max<std::uint32_t>(width / frames.count, 1) : width;
    const std::uint32_t frame_h = frames.horizontal ? height : std::max<std::uint32_t>(height / frames.count, 1);
    const auto skin = loader.region(path, 0, 0, frame_w, frame_h, 16, 16, false);
    if (!skin) return;
    const auto tag = static_cast<std::uint32_t>(std::min<std::size_t>(requirement, UINT32_MAX));
    // Plus stands at 432 and minus at 448, side by side at 16 pixels each.
    // handle_crafting_adjustment_buttons reads the requirement and stack from
    // CraftingAdjustmentButton, not from the control's tag.
    const engine::Entity button =
        commands
            .spawn(CraftingAdjustmentButton{instance_id, requirement, increase},
                   widget::DfmControl{.class_name = "GUIButton",
                                      .name = increase ? "CraftPlus" : "CraftMinus",
                                      .component_id = increase ? 9100u : 9101u,
                                      .tag = tag},
                   widget::DfmControlOwner{root}, widget::DfmButton{}, widget::DfmButtonState{},
                   engine::Interaction::None, engine::BackgroundColor{TRANSPARENT},
                   at(increase ? 432.0f : 448.0f, 2, engine::px(16), engine::px(16)), engine::ZIndex{30},
                   engine::ChildOf{row})
            .id();
    commands.spawn(engine::ImageNode(*skin), engine::Node{.width = engine::percent(100), .height = engine::percent(100)},
                   engine::Pickable::ignore(), engine::ChildOf{button});
}

void build_material_list(engine::Commands& commands, CraftingUiState& next, const CraftingRecipeDto& recipe,
                         const DfmBackpackState& backpack, engine::Entity root, CraftingFormQueries& q,
                         ImageLoader& loader) {
    for (const engine::Entity e : q.material_rows) commands.entity(e).despawn();
    std::vector<std::vector<MaterialMatch>> matches;
    for (const auto& requirement : recipe.materials)
        matches.push_back(matching_requirement_materials(backpack, requirement));
    // Both lists get one entry per requirement, so the code below can index them with r. Existing
    // choices and amounts are kept.
    next.selected_material_ids.resize(recipe.materials.size());
    next.added_amounts.resize(recipe.materials.size(), 0);
    for (std::size_t r = 0; r < recipe.materials.size(); ++r) {
        // Forgets a choice whose stack is gone or no longer holds the full quantity, so an
        // outdated id is neither highlighted nor counted by craft_enabled.
        auto& id = next.selected_material_ids[r];
        if (id && std::ranges::none_of(matches[r], [&](const MaterialMatch& m) { return m.item->instance_id == *id; }))
            id.reset();
    }
    // Fetched after the choices were put in order, so the state is right even when the form has no
    // list to show them in.
    const auto list = find_tagged_control(root, 30, 2, q.controls);
    if (!list) return;
    make_scrolling_list(commands, *list, q);
    // Caption rows carry the material-row marker too, so the next rebuild clears them.
    const auto note_row = [&](std::string text, std::uint32_t color) {
        commands.spawn(CraftingMaterialRow{recipe.recipe_id, std::nullopt, 0}, caption(std::move(text), 3, 0, color),
                       list_row(), engine::ChildOf{*list});
    };
    // One unknown quantity replaces the whole list with a note, as nothing could be added up to a
    // known goal; craft_enabled refuses the same recipes.
    if (std::ranges::any_of(recipe.materials, [](const auto& m) { return m.quantity == 0; })) {
        note_row("Material requirement not recovered", NOTE_GREY);
        return;
    }
    for (std::size_t r = 0; r < recipe.materials.size(); ++r) {
        const auto& requirement = recipe.materials[r];
        if (matches[r].empty()) {
            note_row(fmt::format("Need {} x{} \u2014 none in backpack", requirement.material_family,
                                 requirement.quantity),
                     MISSING_TAN);
            continue;
        }
        for (const MaterialMatch& m : matches[r]) {
            const bool chosen = next.selected_material_ids[r] == m.item->instance_id;
            // The row carries its requirement index along with the stack, since one item may be
            // listed under more than one requirement and the press must go to the right one.
            const engine::Entity row =
                commands
                    .spawn(CraftingMaterialRow{recipe.recipe_id, m.item->instance_id, r},
                           engine::Interaction::None, engine::BackgroundColor{chosen ? ROW_SELECTED : TRANSPARENT},
                           list_row(), engine::ChildOf{*list})
                    .id();
            commands.spawn(caption(m.item->display_name, 3, 0, BODY_TEXT), at(6, 1, engine::percent(35), engine::px(19)),
                           engine::Pickable::ignore(), engine::ChildOf{row});
            // Shows the amount added for the requirement, so its rows display the same number,
            // whichever stack is chosen. The column spans 35 to 57 percent and the owned quantity
            // follows from 57 to 79.
            commands.spawn(caption(std::to_string(next.added_amounts[r]), 3, 1, BODY_TEXT),
                           engine::Node{.position_type = engine::PositionType::Absolute,
                                        .left = engine::percent(35),
                                        .top = engine::px(1),
                                        .width = engine::percent(22),
                                        .height = engine::px(19)},
                           engine::Pickable::ignore(), engine::ChildOf{row});
            commands.spawn(caption(std::to_string(m.item->quantity), 3, 1, BODY_TEXT),
                           engine::Node{.position_type = engine::PositionType::Absolute,
                                        .left = engine::percent(57),
                                        .top = engine::px(1),
                                        .width = engine::percent(22),
                                        .height = engine::px(19)},
                           engine::Pickable::ignore(), engine::ChildOf{row});
            spawn_adjustment_button(commands, row, root, r, m.item->instance_id, true, loader);
            spawn_adjustment_button(commands, row, root, r, m.item->instance_id, false, loader);
        }
    }
}

// The odds of the chosen quality material's level, when verified.
const yeln_protocol::crafting::CraftingQualityOddsDto* chosen_odds(const CraftingUiState& state,
                                                                   const CraftingRecipeDto& recipe,
                                                                   const DfmBackpackState& backpack) {
    // Uses the first requirement marked as quality material; a recipe without one has no odds to
    // show. The verified flag is not tested here, so the caller has to look at it before showing
    // the numbers.
    const auto it = std::ranges::find_if(recipe.materials, [](const auto& m) { return m.quality_material; });
    if (it == recipe.materials.end()) return nullptr;
    const auto r = static_cast<std::size_t>(it - recipe.materials.begin());
    // Odds appear only once at least one unit has been added, and not merely because a stack is
    // chosen.
    if (r >= state.added_amounts.size() || state.added_amounts[r] == 0) return nullptr;
    if (r >= state.selected_material_ids.size() || !state.selected_material_ids[r]) return nullptr;
    const DfmBackpackItem* item = nullptr;
    for (const auto& [slot, candidate] : backpack.items)
        if (candidate.instance_id == *state.selected_material_ids[r]) item = &candidate;
    if (!item) return nullptr;
    // The level comes from the item's display name: a chosen stack named "Gem Lv.3" selects the
    // entry whose material_level is 3. A name without a level, or a level without an entry, gives
    // none.
    const auto level = material_level(item->display_name);
    if (!level) return nullptr;
    for (const auto& odds : state.station->quality_odds)
        if (odds.material_level == *level) return &odds;
    return nullptr;
}

void build_result_area(engine::Commands& commands, const CraftingUiState& next, const CraftingRecipeDto& recipe,
                       engine::Entity root, CraftingFormQueries& q, ImageLoader& loader) {
    // Control 101 and the lottery share the result area, so it is hidden while a lottery exists
    // and shown again afterwards.
    if (const auto hidden = find_tagged_control(root, 101, 0, q.controls))
        set_node_display(q.nodes, *hidden, next.lottery ? engine::Display::None : engine::Display::Flex);
    if (next.lottery) {
        for (std::size_t i = 0; i < next.lottery->candidates.size() && i < LOTTERY_SLOTS; ++i) {
            const auto slot = find_tagged_control(root, 125, static_cast<std::uint32_t>(i), q.controls);
            if (!slot) continue;
            const auto& candidate = next.lottery->candidates[i];
            // The slot gets an interaction and its item even when the pictures below cannot be
            // loaded, so the tooltip does not depend on them.
            commands.entity(*slot).insert(engine::Interaction::None,
                                          CraftingLotteryItemIcon{candidate_item(candidate, i)});
            if (const auto icon = loader.region(candidate.icon_path, 0, 0, 40, 40, 33, 33, false))
                spawn_image(commands, *slot, *icon, at(2, 2, engine::px(33), engine::px(33)), 2);
            // The offset centres the mask on the icon: the icon runs from 2 to 35 with its middle
            // at 18.5, and the mask from -1.5 to 38.5 with the same middle.
            if (const auto mask = loader.region(rarity_mask(candidate.rarity), 0, 0, 40, 40, 40, 40, true))
                spawn_image(commands, *slot, *mask, at(-1.5f, -1.5f, engine::px(40), engine::px(40)), 3);
        }
        if (const auto panel = find_tagged_control(root, 120, 0, q.controls)) {
            if (const auto highlight = loader.region(HIGHLIGHT_FIRST, 0, 0, 44, 44, 44, 44, true)) {
                // Placed at the current slot instead of the first, so a rebuild in the middle of a
                // run does not throw the highlight back. From here tick_crafting_lottery moves it
                // and changes its picture.
                const glm::vec2 p = lottery_position(next.lottery->current_index);
                commands.spawn(CraftingQualityIcon{}, CraftingLotterySelection{},
                               at(p.x, p.y, engine::px(44), engine::px(44)), engine::ImageNode(*highlight),
                               engine::Pickable::ignore(), engine::ZIndex{5}, engine::ChildOf{*panel});
            }
        }
        return;
    }
    // The candidates' tooltips end with the lottery.
    for (const engine::Entity slot : q.lottery_slots) commands.entity(slot).remove<CraftingLotteryItemIcon>();
    // One icon serves all four qualities; only the frame around it differs. Icon and frame are
    // both centred at 20: 4 + 16 and 0 + 20.
    const std::string icon_path = result_icon_path(recipe);
    for (std::uint32_t quality = 0; quality < 4; ++quality) {
        const auto control = find_tagged_control(root, 150, quality, q.controls);
        if (!control) continue;
        remove_skin_paints(commands, *control, q.captions, q);
        if (const auto icon = loader.region(icon_path, 0, 0, 40, 40, 32, 32, false))
            spawn_image(commands, *control, *icon, at(4, 4, engine::px(32), engine::px(32)), 2);
        if (const auto frame = loader.region(QUALITY_FRAMES[quality], 0, 0, 40, 40, 40, 40, true))
            spawn_image(commands, *control, *frame, at(0, 0, engine::px(40), engine::px(40)), 3);
    }
}

}  // namespace

void render_crafting_form(engine::Commands commands, engine::ResMut<CraftingUiState> state,
                          engine::Res<DfmBackpackState> backpack, engine::Res<DfmFormRegistry> registry,
                          CraftingFormQueries q, CraftingImages images,
                          engine::Local<inventory_load_backoff::LoadBackoff> backoff) {
    // Comes before the early returns, so the back-off also advances on frames where the form is
    // closed or already up to date.
    backoff->next_frame();
    const bool backpack_changed = backpack.is_changed();
    if (!state->station) return;
    // A station with categories waits for a choice, as the recipe list would otherwise show all
    // its recipes under the key "all".
    if (!state->station->categories.empty() && !state->selected_category_id) return;
    const auto root = shown_instance(*registry, EQUIPMENT_FORM, q.nodes);
    if (!root) return;
    const engine::Entity title =
        write_caption(commands, q.captions, *root, caption("Equipment making", 2, 1, TITLE_GOLD, 14.0f));
    {
        engine::Node node = at(0, 4, engine::percent(100), engine::px(20));
        // The placement is inserted only when the caption has no node yet or a different one,
        // since this part runs on each frame the form is shown.
        const auto existing = q.nodes.get(title);
        if (!existing || **existing != node)
            commands.entity(title).insert(std::move(node), engine::ZIndex{30}, engine::Pickable{false, false});
    }
    // The helpers below work on this copy, and it is stored once on each way out, so other systems
    // do not see a half-finished rebuild.
    auto next = *state;
    build_recipe_list(commands, next, *root, q);
    const std::string& station_id = next.station->npc_placement_id;
    // Nothing to redraw when station and recipe are those last drawn and the backpack is
    // unchanged. The copy is still stored, because build_recipe_list may have set a new list key.
    if (next.detail_rendered_for == station_id && next.detail_recipe == next.selected_recipe && !backpack_changed) {
        state.set_if_neq(std::move(next));
        return;
    }
    ImageLoader loader(images, *backoff);
    for (const engine::Entity e : q.panel_nodes) commands.entity(e).despawn();
    write_headers(commands, *root, q);
    // Points into next, not into the shared state. The helpers may change the choices and amounts
    // in next, but replacing its station would leave this pointer dangling.
    const CraftingRecipeDto* recipe = selected_recipe(next);
    // Without a recipe the texts are overwritten with empty ones and the button is hidden, so
    // nothing of an earlier selection remains. The marks are then set so that this is not repeated
    // on each frame.
    if (!recipe) {
        for (const engine::Entity e : q.material_rows) commands.entity(e).despawn();
        set_control_text_styled(commands, *root, 300, 0, "", BODY_TEXT, 0, q.controls, q.captions);
        set_control_text_styled(commands, *root, 350, 0, "", BODY_TEXT, 0, q.controls, q.captions);
        set_control_text_styled(commands, *root, 30, 2, "", BODY_TEXT, 0, q.controls, q.captions);
        for (std::uint32_t i = 0; i < 4; ++i)
            set_control_text_styled(commands, *root, 200, i, "", BODY_TEXT, 0, q.controls, q.captions);
        set_craft_button_visible(commands, *root, false, false, q);
        next.detail_rendered_for = station_id;
        next.detail_recipe.reset();
        state.set_if_neq(std::move(next));
        return;
    }
    // Requirement summary.
    std::string summary;
    // One line per requirement, such as "Iron x5"; a quantity of 0 stands for unknown and is said
    // in words instead of being shown as "x0".
    for (const auto& m : recipe->materials) {
        if (!summary.empty()) summary += '\n';
        summary += m.quantity == 0 ? m.material_family + " (quantity not recovered)"
                                   : fmt::format("{} x{}", m.material_family, m.quantity);
    }
    if (recipe->materials.empty()) summary = "Material requirement not recovered";
    if (const auto text = set_control_text_styled(commands, *root, 300, 0, summary, BODY_TEXT, 0, q.controls, q.captions))
        commands.entity(*text).insert(at(8, 0, engine::percent(92), engine::percent(100)));
    // Fee.
    if (const auto fee = find_tagged_control(*root, 350, 0, q.controls)) {
        // A known fee is drawn as a currency row of its own, so a caption left from a recipe with
        // an unknown fee has to be cleared first. An unknown fee is written as plain text, and
        // craft_enabled refuses it.
        if (recipe->fee_soul_crowns) {
            dfm_caption_util::clear_caption_on_control(commands, q.captions.children, q.captions.captions, *fee);
            if (const auto row = dfm_backpack_currency::spawn_compact_soul_crown_amount(
                    commands, *fee, *recipe->fee_soul_crowns, std::string("Fee:"), 125.0f,
                    engine::JustifyContent::Center, HEADER_GREEN, HEADER_GREEN, loader.catalog, loader.store,
                    *loader.atlas))
                commands.entity(*row).insert(CraftingFeeCurrencyRow{});
        } else {
            write_caption(commands, q.captions, *fee, caption("Fee unknown", 3, 0, BODY_TEXT));
        }
    }
    // Must run before the odds and the button state are worked out: it sizes the choices and
    // amounts and drops stacks that no longer qualify, and both calculations read the result.
    build_material_list(commands, next, *recipe, *backpack, *root, q, loader);
    // Odds of the four qualities.
    const auto* odds = chosen_odds(next, *recipe, *backpack);
    for (std::uint32_t quality = 0; quality < 4; ++quality) {
        // The label stays at 0% while there is no quality material added, no entry for its level,
        // or an entry not marked as verified.
        std::string text = "0%";
        if (odds && odds->verified) {
            // The order must follow the quality tags: white, blue, yellow, green for 0 to 3, the
            // same as in QUALITY_FRAMES.
            const std::array<std::uint32_t, 4> values{odds->white_percent, odds->blue_percent, odds->yellow_percent,
                                                      odds->green_percent};
            text = fmt::format("{}%", values[quality]);
        }
        if (const auto node = set_control_text_styled(commands, *root, 200, quality, text, BODY_TEXT, 1, q.controls,
                                                      q.captions))
            commands.entity(*node).insert(at(0, 42, engine::percent(100), engine::px(16)), engine::ZIndex{22});
    }
    build_result_area(commands, next, *recipe, *root, q, loader);
    // Craft button and its skin.
    const bool enabled = craft_enabled(next, *recipe, *backpack);
    set_craft_button_visible(commands, *root, true, enabled, q);
    if (const auto button = find_tagged_control(*root, CRAFT_BUTTON_ID, 0, q.controls)) {
        // The old skin goes first, because the enabled and disabled looks are separate cuts and
        // would otherwise lie on top of each other.
        remove_skin_paints(commands, *button, q.captions, q);
        // The two looks lie side by side in one picture, 69 x 32 each: enabled starts at x = 0 and
        // disabled at x = 69.
        if (const auto skin = loader.region(MAKE_BUTTON_SKIN, enabled ? 0 : 69, 0, 69, 32, 69, 32, false))
            commands.spawn(CraftingMakeButtonSkin{}, engine::ImageNode(*skin),
                           engine::Node{.position_type = engine::PositionType::Absolute,
                                        .width = engine::percent(100),
                                        .height = engine::percent(100)},
                           engine::Pickable::ignore(), engine::ChildOf{*button});
    }
    // Set last, once the panels stand. Handlers that change a material or an amount clear the
    // first mark; a new recipe differs from the second.
    next.detail_rendered_for = station_id;
    next.detail_recipe = next.selected_recipe;
    state.set_if_neq(std::move(next));
}

void tick_crafting_lottery(engine::Res<engine::Time<>> time, engine::ResMut<CraftingUiState> state,
                           engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages,
                           engine::Query<engine::Mut<engine::ImageNode>, engine::Mut<engine::Node>,
                                         engine::With<CraftingLotterySelection>>
                               highlights,
                           CraftingImages images, engine::Local<inventory_load_backoff::LoadBackoff> backoff) {
    backoff->next_frame();
    if (!state->lottery) return;
    auto next = *state;
    // The timers run even while no highlight has been spawned yet, so the walk ends on time
    // whether or not the form is shown. The line comes back once, at the final step.
    if (const auto line = advance_lottery(*next.lottery, time->delta_secs())) messages.write().push(*line);
    ImageLoader loader(images, *backoff);
    // Frames count from 0 and file names from 01, so frame 3 loads the picture ending in 04.
    const std::string path = fmt::format("INTERFACE\\GCGENERAL\\12RUNSEL{:02}.DDS", next.lottery->frame + 1);
    // Nothing is loaded while there is no highlight to put it on, which also keeps a closed form
    // from causing image failures.
    const auto image = highlights.is_empty() ? std::nullopt : loader.region(path, 0, 0, 44, 44, 44, 44, true);
    const glm::vec2 p = lottery_position(next.lottery->current_index);
    for (auto [image_node, node] : highlights) {
        // When the picture cannot be had, the highlight keeps its previous one and still moves.
        if (image && image_node->image != *image) {
            engine::ImageNode updated = *image_node;
            updated.image = *image;
            image_node.set_if_neq(std::move(updated));
        }
        engine::Node placed = *node;
        placed.left = engine::px(p.x);
        placed.top = engine::px(p.y);
        node.set_if_neq(std::move(placed));
    }
    state.set_if_neq(std::move(next));
}

// Resets everything at once, including a pending request, a running lottery and the rendered
// marks, so nothing carries over into the next session.
void end_crafting_session(engine::ResMut<CraftingUiState> state) { state.set_if_neq(CraftingUiState{}); }

void end_crafting_session_on_disconnect(engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                        engine::ResMut<CraftingUiState> state) {
    // Several disconnects in one batch count as one. The reset matters for a request under way:
    // its result may never arrive, and the pending flag would then go on blocking the Make button.
    if (disconnected.is_empty()) return;
    disconnected.mark_all_read();
    state.set_if_neq(CraftingUiState{});
}

}  // namespace yeln_client::dfm_crafting_ui
