/*
 * Loads the form documents at startup, spawns the HUD forms, and opens, hides and places window
 * forms while the client runs. Wishes for a form to be open or closed become toggle messages only
 * where the screen differs, and the toggle handler then shows, hides or spawns the instance the
 * registry holds for that key. Spawned nodes exist only once the queued commands run, so placement
 * and opener notes are queued behind the spawn. Palette forms go above the control that opened
 * them; when its position is not known yet, they wait hidden in a pending list that is retried on
 * later updates.
 */
#include "forms/dfm_loader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "core/game_keys.hpp"
#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "yeln_dfm/archive.hpp"
#include "yeln_dfm/language.hpp"
#include "yeln_dfm_client/catalog_source.hpp"
#include "yeln_dfm_client/form/placement.hpp"
#include "yeln_dfm_client/form/renderer.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/window/dialog_opener.hpp"

namespace yeln_client::dfm_loader {

namespace {

namespace lifecycle = yeln_dfm_client::form::lifecycle;
namespace renderer = yeln_dfm_client::form::renderer;
using yeln_dfm_client::form::DfmResources;
using yeln_dfm_client::form::DfmSharedResources;
using yeln_dfm_client::form::DfmSkinConfig;

constexpr std::string_view LOG = "yeln_client::dfm_loader";

// The loader's diagnostics go to standard error, one line each.
template <class... A>
void print_line(fmt::format_string<A...> format, A&&... args) {
    std::fputs((fmt::format(format, std::forward<A>(args)...) + "\n").c_str(), stderr);
}

// Percentages and automatic sizes count as 0 here, so the placement sums below work only on nodes
// with pixel values.
float px_or_zero(const engine::Val& v) {
    return v.kind == engine::Val::Kind::Px ? v.value : 0.0f;
}

std::optional<glm::vec2> single_window_size(const engine::Query<const engine::Window&>& windows) {
    const auto window = windows.single();
    if (!window) return std::nullopt;
    return glm::vec2((*window)->width(), (*window)->height());
}

// Gathers what the form renderer needs. The context only borrows: each source may be null, which
// leaves its pointer null, and the objects behind the others must outlive the spawn call.
renderer::DfmSpawnContext spawn_context(const scene_state::DurizIrirCatalog* game_data,
                                        engine::Assets<engine::Image>* images,
                                        yeln_dfm_client::skin::atlas_cache::DfmAtlasCache* atlas,
                                        const DfmSkinConfig* skin, const DfmResources* resources) {
    return renderer::DfmSpawnContext{.catalog = game_data ? game_data->archives.get() : nullptr,
                                     .images = images,
                                     .atlas = atlas,
                                     .skin = skin ? &skin->map : nullptr,
                                     .bundle = resources ? &resources->bundle : nullptr};
}

// The shared dialogs, which stay with the window that opened them.
bool is_shared_dialog(std::string_view form_key) {
    return form_key == game_keys::MESSAGE_BOX_FORM || form_key == "FORMINPUT.DFM";
}

// The window a dialog's anchor lies in: the anchor itself when it is a
// window's root, else the window root above it or owning it.
std::optional<engine::Entity> window_of_anchor(const engine::World& world, engine::Entity anchor) {
    // The anchor goes in front of its ancestors, so an anchor that is itself a form root is
    // decided by its own entry. The first entry with a form root or an owner settles the answer,
    // even when that answer is nothing: a HUD form ends the climb.
    std::vector<engine::Entity> chain{anchor};
    const auto up = world.ancestors(anchor);
    chain.insert(chain.end(), up.begin(), up.end());
    for (const engine::Entity at : chain) {
        if (const auto* root = world.get<lifecycle::DfmFormRoot>(at)) {
            if (root->is_window) return at;
            return std::nullopt;
        }
        // A control names its form root directly, which saves climbing the rest of the way.
        if (const auto* owner = world.get<yeln_dfm_client::widget::DfmControlOwner>(at)) {
            const auto* root = world.get<lifecycle::DfmFormRoot>(owner->form_root);
            if (root && root->is_window) return owner->form_root;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The pre-game screen on show, when one is: a window that fills the window
// and is raised by every press on it.
std::optional<engine::Entity> shown_screen(const engine::World& world) {
    const auto* registry = world.get_resource<DfmFormRegistry>();
    if (registry == nullptr) return std::nullopt;
    // With several screens displayed, the order of PRE_GAME_FORMS decides which one is returned.
    for (const std::string_view name : game_keys::PRE_GAME_FORMS) {
        const auto screen = registry->get_instance(name);
        // The registry can still hold an entity that has since been despawned, so the instance is
        // checked before its components are read.
        if (!screen || !world.is_alive(*screen)) continue;
        const auto* root = world.get<lifecycle::DfmFormRoot>(*screen);
        const auto* node = world.get<engine::Node>(*screen);
        if (root && root->is_window && node && node->display != engine::Display::None) return screen;
    }
    return std::nullopt;
}

// A shared dialog opened from a window remembers it. Opened otherwise, it
// belongs to the pre-game screen on show (a press on the screen raises it,
// and its empty frame would then take the dialog's clicks), or to nothing.
void note_dialog_opener(engine::World& world, const std::string& name, engine::Entity dialog,
                        std::optional<engine::Entity> anchor) {
    // This runs from the command queue, after the toggle was handled, so the dialog may be gone by
    // now. The name must already be a form key, since the comparison is exact.
    if (!is_shared_dialog(name) || !world.is_alive(dialog)) return;
    auto window = anchor && world.is_alive(*anchor) ? window_of_anchor(world, *anchor) : std::nullopt;
    if (!window) window = shown_screen(world);
    using yeln_dfm_client::window::DfmDialogOpener;
    // A dialog is never noted as its own opener. Dialogs are hidden and shown again rather than
    // respawned, so an opener left from an earlier opening has to be removed when there is none
    // this time.
    if (window && *window != dialog) world.insert(dialog, DfmDialogOpener{*window});
    else if (world.has<DfmDialogOpener>(dialog)) world.remove<DfmDialogOpener>(dialog);
}

void hide_node(engine::World& world, engine::Entity entity) {
    // The node is written only when it is displayed, so hiding a hidden form does not mark it as
    // changed.
    auto node = world.get_mut<engine::Node>(entity);
    if (node && node->display != engine::Display::None) node.write().display = engine::Display::None;
}

// The queued placement of a form opened by a toggle, run once its nodes exist.
void place_new_window_form(engine::World& world, const std::string& name, engine::Entity root,
                           std::optional<engine::Entity> anchor, const yeln_dfm::DfmFormPlacement& placement,
                           glm::vec2 window) {
    // Places the form by its design first; a palette with a usable anchor is then moved above it.
    // A palette whose anchor cannot be resolved is hidden, so it does not flash up at its design
    // position.
    const bool palette = is_palette_form(name);
    std::optional<AnchorSnapshot> snapshot;
    if (palette && anchor) snapshot = resolve_anchor_snapshot(name, anchor, layout_lookup(world));
    if (auto node = world.get_mut<engine::Node>(root)) {
        // All steps work on a copy, and set_if_neq stores the result once, only if something
        // differs.
        engine::Node placed = *node;
        place_window_form(placed, name, placement, window.x, window.y);
        if (palette && snapshot) place_above_anchor(placed, *snapshot, window.x, window.y);
        if (palette && !snapshot) placed.display = engine::Display::None;
        node.set_if_neq(placed);
    }
    // A retry needs an anchor to look up, so only palettes that have one join the pending list.
    // tick_pending_anchored_form_placements shows them once the anchor resolves.
    if (palette && !snapshot && anchor) {
        if (auto* pending = world.get_resource_mut<PendingAnchoredFormPlacements>()) {
            pending->entries.push_back({name, root, *anchor, 0});
        }
    }
}

}  // namespace

// Forms spawned at startup, each with a flag that hides it at first. The position in the list is
// also the stacking order: FORMTARGET.DFM at index 1 gets HUD_FORM_Z_BASE + 1 and lies above
// FORMHERO.DFM at index 0. Moving an entry therefore changes what covers what.
const std::array<HudForm, 12> HUD_FORMS = {{
    {"FORMHERO.DFM", false},
    {"FORMTARGET.DFM", true},
    {"FORMPARTY.DFM", true},
    {"FORMEXPBAR.DFM", false},
    {"FORMRADAR.DFM", false},
    {"FORMSTATUS.DFM", false},
    {"FORMCHAT.DFM", false},
    {"FORMNEWHOTKEY.DFM", false},
    {"FORMSYSHOTKEY.DFM", false},
    {"FORMMISCHOTKEY.DFM", false},
    {game_keys::LOADING_FORM, true},
    {"FORMTOOLTIP.DFM", true},
}};

// The names are indexed by the numeric language code, so their order must follow the codes. The
// modulo keeps the index inside the array: a code equal to COUNT wraps round to the first name.
std::string_view language_display_name(yeln_dfm::DfmLanguageCode code) {
    static constexpr std::array<std::string_view, yeln_dfm::DfmLanguageCode::COUNT> NAMES = {
        "English", "Français", "Deutsch", "Español", "Polski", "Русский", "ไทย", "繁體中文", "简体中文"};
    return NAMES[static_cast<std::size_t>(code.code()) % NAMES.size()];
}

// Only records the wish; send_dfm_form_requests acts on it. There is one wish per form key, so the
// last call before the wishes are sent wins, opener included.
void DfmFormRequests::open(std::string_view form_name, std::optional<engine::Entity> opener) {
    wanted.insert_or_assign(game_keys::form_key(form_name), Wish{true, opener});
}

// Overwrites a pending open for the same form instead of queueing behind it, so an open followed
// at once by a close ends as a close.
void DfmFormRequests::close(std::string_view form_name) {
    wanted.insert_or_assign(game_keys::form_key(form_name), Wish{});
}

// Wraps the query so that resolve_anchor_snapshot can run inside a system. The returned function
// keeps a reference to the query and must not outlive it; the records hold pointers to the
// components themselves, and the computed size or the transform may be null.
AnchorLayoutLookup layout_lookup(const LayoutQuery& layout) {
    return [&layout](engine::Entity entity) -> std::optional<AnchorLayout> {
        auto item = layout.get(entity);
        if (!item) return std::nullopt;
        auto [e, node, computed, transform, child_of] = *item;
        return AnchorLayout{&node, computed, transform,
                            child_of ? std::optional<engine::Entity>(child_of->parent) : std::nullopt};
    };
}

// The same lookup for queued commands, which have the world but no query. It also borrows, so it
// must be used while the world is at hand and the components stay in place.
AnchorLayoutLookup layout_lookup(const engine::World& world) {
    return [&world](engine::Entity entity) -> std::optional<AnchorLayout> {
        const auto* node = world.get<engine::Node>(entity);
        if (node == nullptr) return std::nullopt;
        return AnchorLayout{node, world.get<engine::ComputedNode>(entity),
                            world.get<engine::UiGlobalTransform>(entity), world.parent(entity)};
    };
}

// Palettes are placed relative to the control that opened them, not by their design position
// alone. The comparison is exact, so callers pass the form key.
bool is_palette_form(std::string_view form_key) {
    return form_key == "FORMFEELING.DFM" || form_key == "FORMEMOTE.DFM";
}

// Finds the centre and size of the anchor for a palette. The finished layout is preferred; failing
// that, the position is estimated from the design values. An empty result means the position is
// not known yet, or that the form is no palette or has no anchor.
std::optional<AnchorSnapshot> resolve_anchor_snapshot(std::string_view form_key,
                                                      std::optional<engine::Entity> anchor,
                                                      const AnchorLayoutLookup& layout) {
    if (!is_palette_form(form_key) || !anchor) return std::nullopt;
    // Both the computed size and the transform must be present, because the code below reads them
    // without further checks.
    const auto laid_out = [&](engine::Entity e) -> std::optional<AnchorLayout> {
        auto record = layout(e);
        if (!record || record->computed == nullptr || record->transform == nullptr) return std::nullopt;
        return record;
    };
    const auto record = laid_out(*anchor);
    if (!record) return std::nullopt;
    // Layout works in physical pixels; the snapshot, like every form position, in logical ones.
    const float scale = record->computed->inverse_scale_factor;
    // With an inverse scale factor of 0.5, a physical size of 80 by 80 becomes 40 by 40, and a
    // centre at 600, 900 becomes 300, 450.
    const glm::vec2 size = record->computed->size * scale;
    const glm::vec2 centre = record->transform->translation * scale;
    // A node that has not been through layout can have zero size or sit at the origin, so such
    // values are not taken as a position.
    if (size.x > 0 && size.y > 0 && centre.x > 1 && centre.y > 1) {
        return AnchorSnapshot{centre.x, centre.y, size.x, size.y};
    }
    // Not laid out yet: add up the design offsets of the anchor and its parents.
    glm::vec2 sum{0.0f};
    std::optional<engine::Entity> current = *anchor;
    // The climb ends at the top, at the first entity without layout data, or after 32 levels,
    // which bounds the loop; the sum gathered so far is kept.
    for (int depth = 0; depth < 32 && current; ++depth) {
        const auto step = laid_out(*current);
        if (!step) break;
        sum += glm::vec2(px_or_zero(step->node->left), px_or_zero(step->node->top));
        current = step->parent;
    }
    const glm::vec2 own(px_or_zero(record->node->width), px_or_zero(record->node->height));
    // The offsets add up to the top left corner, so half the size is added to get the centre. An
    // anchor at 10, 20 in a parent at 100, 500 sums to 110, 520; with a size of 30 by 30 the
    // centre is 125, 535.
    const glm::vec2 estimated = sum + own * 0.5f;
    if (own.x > 0 && own.y > 0 && estimated.x > 1 && estimated.y > 1) {
        return AnchorSnapshot{estimated.x, estimated.y, own.x, own.y};
    }
    return std::nullopt;
}

// Aligns the form's left edge with the anchor's and leaves 4 pixels between them vertically. For
// an anchor of 40 by 40 centred at 400, 560 and a form of 200 by 100 in an 800 by 600 window, left
// is 400 - 20 = 380 and top is 560 - 20 - 100 - 4 = 436.
void place_above_anchor(engine::Node& node, const AnchorSnapshot& snapshot, float window_width,
                        float window_height) {
    const float w = px_or_zero(node.width);
    const float h = px_or_zero(node.height);
    const float x = std::max(snapshot.centre_x - snapshot.width / 2, 0.0f);
    const float y = std::max(snapshot.centre_y - snapshot.height / 2 - h - 4, 0.0f);
    // Keeps the form inside the window. With 800 - 200 = 600 of room, a left of 680 becomes 600; a
    // form larger than the window has negative room and goes to 0. NaN is handled first, because
    // std::max and std::min in this argument order would hand it on as the result.
    const auto limited = [](float candidate, float room) {
        if (std::isnan(room)) return candidate;
        return std::min(std::max(room, 0.0f), candidate);
    };
    node.left = engine::px(limited(x, window_width - w));
    node.top = engine::px(limited(y, window_height - h));
    // The opposite edges are released so that left and top alone fix the position.
    node.right = engine::auto_val();
    node.bottom = engine::auto_val();
}

// Used both when a window form is first placed and when the window is resized, so the two give the
// same rules. The form key matters only for the second backpack, which would otherwise lie on top
// of the first, as both share one design.
void place_window_form(engine::Node& node, std::string_view form_key,
                       const yeln_dfm::DfmFormPlacement& placement, float window_width, float window_height) {
    yeln_dfm_client::form::placement::apply_design_placement(node, placement, window_width, window_height);
    if (form_key == SECOND_BACKPACK_FORM) {
        // Beside the first backpack: to its right when it fits, else to its left.
        const float w = px_or_zero(node.width);
        const float h = px_or_zero(node.height);
        const float l = px_or_zero(node.left);
        const float t = px_or_zero(node.top);
        // For a form 300 wide in a window 800 wide, the room is 500. A design left of 100 gives
        // 408, which fits; a design left of 300 gives 608, which does not, and the other side
        // gives 300 - 300 - 8, raised to 0.
        const float right_of = l + w + 8;
        node.left =
            engine::px(right_of <= std::max(window_width - w, 0.0f) ? right_of : std::max(l - w - 8, 0.0f));
        // Top is held between 0 and the lowest position that still shows the whole form; a form
        // taller than the window starts at 0.
        node.top = engine::px(std::min(std::max(window_height - h, 0.0f), std::max(t, 0.0f)));
        node.right = engine::auto_val();
        node.bottom = engine::auto_val();
    }
}

// A form with no instance, or whose instance has lost its node, counts as not displayed. Only the
// root's own display value is read.
bool is_displayed(const DfmFormRegistry& registry, std::string_view form_key, const NodeQuery& nodes) {
    const auto entity = registry.get_instance(form_key);
    if (!entity) return false;
    const auto item = nodes.get(*entity);
    return item && std::get<1>(*item)->display != engine::Display::None;
}

// Keeps the skill window and FORMCLASS.DFM together when the first is toggled. If both are open or
// both closed, FORMCLASS.DFM is added so that they change together. If only one is open, toggling
// the skill window alone brings them level. This must run before the toggles are applied, as it
// reads the current display state.
void synchronize_skill_system_toggles(
    std::vector<std::pair<std::string, std::optional<engine::Entity>>>& toggles,
    const DfmFormRegistry& registry, const NodeQuery& nodes) {
    const auto has = [&](std::string_view name) {
        return std::ranges::any_of(toggles, [&](const auto& t) { return t.first == name; });
    };
    if (!has("FORMSK2.DFM")) return;
    const bool same = is_displayed(registry, "FORMSK2.DFM", nodes) == is_displayed(registry, "FORMCLASS.DFM", nodes);
    if (!has("FORMCLASS.DFM") && same) {
        toggles.emplace_back("FORMCLASS.DFM", std::nullopt);
    } else if (has("FORMCLASS.DFM") && !same) {
        // The skill key asks for both windows; with only one of them open the
        // two toggles would swap them, so the skill window goes alone, as it
        // does when toggled by itself.
        std::erase_if(toggles, [](const auto& t) { return t.first == "FORMCLASS.DFM"; });
    }
}

// Fills the skin map, the language bundle and the registry, then spawns the HUD. The order
// matters: the spawn context points at the skin and the bundle, and the forms are looked up among
// the registered documents.
void load_dfm_forms_on_startup(
    engine::Commands commands, engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
    engine::ResMut<DfmFormRegistry> registry, engine::ResMutOpt<engine::Assets<engine::Image>> images,
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas,
    engine::ResMut<DfmSkinConfig> skin, engine::ResMut<DfmResources> resources,
    engine::ResOpt<yeln_dfm_client::controller::login::DfmLoginPreferences> login) {
    print_line("[DFM-LOADER] Starting DFM form loading...");
    const scene_state::DurizIrirCatalog* catalog = game_data ? &*game_data : nullptr;
    const yeln_dfm_client::catalog_source::CatalogDfmFileSource source(catalog ? catalog->archives.get()
                                                                               : nullptr);

    skin.write().map = yeln_dfm::load_skin_config(source);
    print_line("[DFM] Loaded {} skin-rect entries from UISKINFORMIMAGESET.NUT", skin->map.size());

    // Without login preferences the default language code is used.
    const yeln_dfm::DfmLanguageCode language = login ? login->language_code() : yeln_dfm::DfmLanguageCode{};
    resources.write().bundle = yeln_dfm::DfmResourceBundle::load(source, language);
    print_line("[DFM] Loaded {} language sections for {} from LANGUAGE_*.XML",
               resources->bundle.sections.size(), language_display_name(language));
    commands.insert_resource(DfmSharedResources{resources->bundle});
    commands.insert_resource(yeln_dfm_client::skill_data::load_skill_data(source));

    std::size_t loaded = 0;
    std::size_t not_found = 0;
    for (const std::string_view path : yeln_dfm::DFM_FORM_PATHS) {
        if (auto document = yeln_dfm::load_dfm_document(source, path)) {
            registry.write().register_document(std::move(*document));
            ++loaded;
        } else {
            ++not_found;
        }
    }
    // The second backpack has no document of its own: it is a copy of the first under another
    // path, which gives it a separate record and so an instance that can be open beside the first.
    // The copy has to follow the loop, since the first must be registered by then, and it is not
    // part of the loaded count.
    if (const auto* first = registry->record("FORMBACKPACKEX.DFM")) {
        yeln_dfm::DfmDocument copy = first->document;
        copy.path = std::string("INTERFACE\\") + std::string(SECOND_BACKPACK_FORM);
        registry.write().register_document(std::move(copy));
    }
    print_line("[DFM] Parsed {} forms, {} not found", loaded, not_found);

    // Assets report their own additions; handing the store to the spawner changes nothing yet.
    const auto context = spawn_context(catalog, images ? &images.bypass_change_detection() : nullptr,
                                       &atlas.bypass_change_detection(), &*skin, &*resources);
    for (std::size_t i = 0; i < HUD_FORMS.size(); ++i) {
        const std::string key(HUD_FORMS[i].key);
        const auto* record = registry->record(key);
        if (record == nullptr) {
            print_line("[DFM] WARNING: {} not found in archives", key);
            continue;
        }
        // The false spawns the form as a fixed HUD part; forms opened by a toggle pass true.
        const engine::Entity root = renderer::spawn_form(commands, record->document, false, context);
        auto form = commands.entity(root);
        form.insert(engine::ZIndex{lifecycle::HUD_FORM_Z_BASE + static_cast<std::int32_t>(i)});
        // The node to hide is itself made by a queued command, so the hiding is queued behind the
        // spawn.
        if (HUD_FORMS[i].hidden_at_start) form.queue(hide_node);
        // Inserting a second ZIndex replaces the one from the list position, so the loading form's
        // place in the list does not set its height.
        if (key == game_keys::LOADING_FORM) form.insert(engine::ZIndex{lifecycle::LOADING_FORM_Z});
        if (key == "FORMTOOLTIP.DFM") form.insert(engine::GlobalZIndex{lifecycle::OVERLAY_GLOBAL_Z});
        // With the instance registered, a later toggle of this form shows or hides it instead of
        // spawning another.
        registry.write().instances.insert_or_assign(key, root);
        print_line("[DFM] Spawned {} as entity {}", key, root);
    }
}

std::string unavailable_window_words(std::string_view form_key) {
    if (const auto name = game_keys::window_name(form_key)) return fmt::format("{} is not available.", *name);
    return "This window is not available.";
}

// Turns wishes into toggles. A toggle flips the form, so one is sent only if the present state
// differs from the wish; sending it regardless would close a form that was meant to stay open.
void send_dfm_form_requests(engine::ResMut<DfmFormRequests> requests, engine::Res<DfmFormRegistry> registry,
                            NodeQuery nodes, engine::MessageWriter<DfmFormToggled> toggles,
                            engine::Local<MissingFormWishes> missing) {
    // Names held from the last run keep the system going once more after the wishes stop, so that
    // the held list is emptied and a later ask is passed on again.
    if (requests->wanted.empty() && missing->held.empty()) return;
    std::set<std::string, std::less<>> held;
    for (const auto& [name, wish] : requests->wanted) {
        if (is_displayed(*registry, name, nodes) == wish.shown) continue;
        // A form that cannot open would be asked for, and refused, every frame.
        if (wish.shown && registry->record(name) == nullptr) {
            // A form without a document is passed on the first time, so that the toggle handler
            // can report it. While the wish is repeated on each run the name stays held and
            // nothing more is sent; one run without the wish clears it.
            const bool asked_last_frame = missing->held.contains(name);
            held.insert(name);
            if (asked_last_frame) continue;
        }
        toggles.write(DfmFormToggled{name, wish.opener});
    }
    missing->held = std::move(held);
    // The emptiness check avoids marking the resource as changed when there was nothing to clear.
    if (!requests->wanted.empty()) requests.write().wanted.clear();
}

// Applies the toggles of this run. A stored instance with a node is shown or hidden in place;
// otherwise a new one is spawned from the form's document; a name with no document is reported.
// Without a window size the forms still open, but are not positioned here.
void handle_dfm_form_toggle(engine::Commands commands, engine::MessageReader<DfmFormToggled> toggles,
                            engine::ResMut<DfmFormRegistry> registry, SpawnInputs inputs,
                            engine::Query<const engine::Window&> windows, NodeQuery nodes, LayoutQuery layout,
                            lifecycle::FormZIndices z_indices, ToggleOutputs outputs,
                            UnavailableWindowNotice notice, engine::Local<ToggleLog> log) {
    const auto window = single_window_size(windows);
    std::vector<std::pair<std::string, std::optional<engine::Entity>>> list;
    for (const auto& toggle : toggles.read())
        list.emplace_back(game_keys::form_key(toggle.form_name), toggle.anchor);
    if (list.empty()) return;
    synchronize_skill_system_toggles(list, *registry, nodes);
    // Sorting brings requests for the same form together, and unique keeps the first of them. As
    // the sort is stable, that is the earliest request, whose anchor wins. Two toggles of one form
    // in the same run thus count as one and do not cancel out.
    std::ranges::stable_sort(list, {}, &std::pair<std::string, std::optional<engine::Entity>>::first);
    const auto repeated =
        std::ranges::unique(list, {}, &std::pair<std::string, std::optional<engine::Entity>>::first);
    list.erase(repeated.begin(), repeated.end());

    const auto lookup = layout_lookup(layout);
    for (const auto& [name, anchor] : list) {
        // Empty for forms that are not palettes, so the placement steps below pass them by.
        const auto snapshot = resolve_anchor_snapshot(name, anchor, lookup);
        if (const auto stored = registry->get_instance(name)) {
            if (auto item = nodes.get(*stored)) {
                auto& node = std::get<1>(*item);
                if (node->display == engine::Display::None) {
                    node.write().display = engine::Display::Flex;
                    lifecycle::bring_to_front(*stored, outputs.counter, false, z_indices);
                    // Only palettes are moved when shown again, since their anchor may have moved
                    // or be another one; other windows reappear where they were hidden.
                    if (window && is_palette_form(name) && snapshot) {
                        engine::Node placed = *node;
                        place_above_anchor(placed, *snapshot, window->x, window->y);
                        node.set_if_neq(placed);
                    }
                    outputs.opened.write(DfmFormOpened{name, *stored});
                    // The command runs after this loop has ended, so it holds its own copies of
                    // the name, dialog and anchor.
                    commands.queue([name = name, dialog = *stored, anchor = anchor](engine::World& world) {
                        note_dialog_opener(world, name, dialog, anchor);
                    });
                    // The anchor has no usable position yet: the palette is hidden again and left
                    // to the pending list. The opened message has been written all the same.
                    if (is_palette_form(name) && !snapshot && anchor) {
                        node.write().display = engine::Display::None;
                        outputs.pending.write().entries.push_back({name, *stored, *anchor, 0});
                    }
                } else {
                    // Closing only hides the form. The instance stays registered, so the next
                    // toggle finds it with its state and position.
                    node.write().display = engine::Display::None;
                    outputs.closed.write(DfmFormClosed{name});
                }
                continue;
            }
            // The stored root is gone or lost its node: a fresh instance replaces it.
            commands.entity(*stored).try_despawn();
            registry.write().instances.erase(name);
        }
        if (const auto* record = registry->record(name)) {
            const auto context =
                spawn_context(inputs.game_data ? &*inputs.game_data : nullptr,
                              inputs.images ? &inputs.images.bypass_change_detection() : nullptr,
                              &inputs.atlas.bypass_change_detection(), inputs.skin ? &*inputs.skin : nullptr,
                              inputs.resources ? &*inputs.resources : nullptr);
            const engine::Entity root = renderer::spawn_form(commands, record->document, true, context);
            if (window) {
                // Queued after the spawn so that the root's node exists when it runs. The
                // placement is worked out now and captured by value, so the command does not
                // depend on the registry record later.
                commands.queue([name = name, root, anchor = anchor,
                                placement = yeln_dfm::DfmFormPlacement::from_node(record->document.root),
                                size = *window](engine::World& world) {
                    place_new_window_form(world, name, root, anchor, placement, size);
                });
            }
            // Queued even without a window size, because the opener decides how the dialog relates
            // to other windows, not where it stands.
            commands.queue([name = name, root, anchor = anchor](engine::World& world) {
                note_dialog_opener(world, name, root, anchor);
            });
            const std::int32_t z = lifecycle::next_window_z(outputs.counter, false, z_indices);
            commands.entity(root).insert(engine::ZIndex{z});
            registry.write().instances.insert_or_assign(name, root);
            outputs.opened.write(DfmFormOpened{name, root});
            print_line("[DFM] Opened {} as entity {}", name, root);
            continue;
        }
        // The game data holds no such form, and it will not turn up while the
        // client runs: the log names it once, the player hears of each ask.
        if (log->unknown.insert(name).second)
            engine::log::warn(LOG, "[DFM] Toggle requested for unknown form: {}", name);
        // The player is told only while in the game, and only if both the message store and the
        // state are there.
        if (notice.messages && notice.state && notice.state->get() == client_state::ClientState::InGame)
            notice.messages.write().push(unavailable_window_words(name));
    }
}

// Retries palettes whose anchor had no position when they opened. An entry leaves the list once
// its anchor resolves; with no window size, all entries stay for a later run.
void tick_pending_anchored_form_placements(engine::ResMut<PendingAnchoredFormPlacements> pending,
                                           engine::Query<const engine::Window&> windows, NodeQuery nodes,
                                           LayoutQuery layout) {
    if (pending->entries.empty()) return;
    const auto window = single_window_size(windows);
    if (!window) return;
    std::vector<PendingAnchoredFormPlacement> waiting;
    const auto lookup = layout_lookup(layout);
    for (auto entry : pending->entries) {
        const auto snapshot = resolve_anchor_snapshot(entry.form_name, entry.anchor, lookup);
        if (!snapshot) {
            // The count stops at 255 instead of running on.
            if (entry.attempts < 255) ++entry.attempts;
            waiting.push_back(std::move(entry));
            continue;
        }
        // If the palette lost its node while waiting, there is nothing to place and the entry is
        // dropped.
        if (auto item = nodes.get(entry.entity)) {
            auto& node = std::get<1>(*item);
            engine::Node placed = *node;
            place_above_anchor(placed, *snapshot, window->x, window->y);
            // Position and display are stored in one write, so the palette first appears in its
            // proper place.
            placed.display = engine::Display::Flex;
            node.set_if_neq(placed);
        }
    }
    pending.write().entries = std::move(waiting);
}

// Hides the interface as a whole and brings it back. Hiding remembers the names of the forms that
// were displayed, so showing again does not open forms the player had closed. It acts only when
// the visibility resource has changed.
void apply_dfm_ui_visibility(engine::Res<DfmUiVisibility> visibility,
                             engine::ResOpt<yeln_dfm_client::controller::hud::DfmTargetHudState> target,
                             engine::Res<DfmFormRegistry> registry, NodeQuery nodes,
                             engine::Local<HiddenByVisibility> hidden) {
    if (!visibility.is_changed()) return;
    const auto exempt = [](std::string_view name) {
        return engine::text::ascii_iequals(name, "FORMRUNBAR.DFM") ||
               engine::text::ascii_iequals(name, "FORMTOOLTIP.DFM");
    };
    if (!visibility->visible) {
        for (const auto& [name, entity] : registry->instances) {
            if (exempt(name)) continue;
            auto item = nodes.get(entity);
            // Forms that are already hidden are passed over and not remembered.
            if (!item || std::get<1>(*item)->display == engine::Display::None) continue;
            std::get<1>(*item).write().display = engine::Display::None;
            hidden->forms.insert(name);
        }
        return;
    }
    const bool has_target = target && target->target_id.has_value();
    for (const auto& name : hidden->forms) {
        // The names are looked up afresh, so a form respawned in the meantime is restored through
        // its new entity, and one without an instance is skipped.
        const auto entity = registry->get_instance(name);
        if (!entity) continue;
        auto item = nodes.get(*entity);
        if (!item) continue;
        // The target form depends on there being a target: if it was lost while the interface was
        // hidden, the form stays hidden.
        const bool shown = name != "FORMTARGET.DFM" || has_target;
        const auto display = shown ? engine::Display::Flex : engine::Display::None;
        auto& node = std::get<1>(*item);
        if (node->display != display) node.write().display = display;
    }
    // The next hiding starts with an empty list; otherwise forms closed since then would be opened
    // again.
    hidden->forms.clear();
}

// Places the window forms anew after a resize, whether displayed or hidden, so a hidden one is
// already in position when it is next shown.
void reposition_window_forms_on_resize(
    engine::MessageReader<engine::WindowResized> resized, engine::Res<DfmFormRegistry> registry,
    engine::Query<engine::Entity, const lifecycle::DfmFormRoot&, engine::Mut<engine::Node>> roots) {
    const engine::WindowResized* last = nullptr;
    // Several resizes can arrive in one run; only the final size matters, so earlier ones are read
    // and passed over.
    for (const auto& message : resized.read()) last = &message;
    if (last == nullptr) return;
    for (const auto& [name, entity] : registry->instances) {
        auto item = roots.get(entity);
        if (!item) continue;
        auto& [e, root, node] = *item;
        // HUD forms are not windows in this sense and are left alone here.
        if (!root.is_window) continue;
        const auto* record = registry->record(root.form_name);
        if (record == nullptr) continue;
        engine::Node placed = *node;
        // The placement is read from the form's document again, with the same function as on
        // opening, so the second backpack is set beside the first for the new size too.
        place_window_form(placed, root.form_name,
                          yeln_dfm::DfmFormPlacement::from_node(record->document.root), last->width,
                          last->height);
        node.set_if_neq(placed);
    }
}

void DfmLoaderPlugin::build(engine::App& app) {
    app.init_resource<DfmUiVisibility>();
    app.init_resource<PendingAnchoredFormPlacements>();
    app.init_resource<DfmFormRequests>();
    app.init_resource<DfmSkinConfig>();
    app.init_resource<DfmResources>();
    // Chained so that toggles written for the wishes are handled in the same update. The systems
    // added below have no order declared against these two or each other.
    app.add_systems(engine::Update, engine::chain(send_dfm_form_requests, handle_dfm_form_toggle));
    app.add_systems(engine::Update, tick_pending_anchored_form_placements);
    app.add_systems(engine::Update, apply_dfm_ui_visibility);
    app.add_systems(engine::Update, reposition_window_forms_on_resize);
}

}  // namespace yeln_client::dfm_loader
