/*
 * Draws the world map form and works out how to get from the current scene to a chosen one. A text
 * table becomes a directed graph of scenes, a breadth-first search over it gives the next hop, and
 * the rule functions look for a portal towards that hop to choose the panel's text, the effect of
 * a travel press and the step of automatic travel. The rules hold no state of their own; the tick
 * feeds them from resources and repairs the form's pictures in place, so it can run again on the
 * same form without adding them twice.
 */
#include "maps_pvp/world_map.hpp"

#include <algorithm>
#include <deque>
#include <fmt/format.h>
#include <unordered_set>

#include "maps_pvp/radar_clock.hpp"
#include "scene/scene_portals.hpp"

namespace yeln_client::dfm_gameplay_map_ui {

namespace lifecycle = yeln_dfm_client::form::lifecycle;

namespace {

// The result is a view into the caller's text and must not outlive it. Dropping '\r' matters for
// tables with CRLF line ends, where the last field would otherwise read "1002\r"; a string of
// blanks becomes empty.
std::string_view trim_ascii(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// "1001, 5, 6, 1002, 7" gives the link 1001 to 1002. Blank lines, lines that start with '#', lines
// with fewer than four fields and lines whose first or fourth field is no scene id or is 0 give
// none.
std::optional<std::pair<std::uint32_t, std::uint32_t>> route_link(std::string_view line) {
    line = trim_ascii(line);
    if (line.empty() || line.front() == '#') return std::nullopt;
    std::array<std::string_view, 4> fields;
    std::size_t count = 0;
    // Stops after the fourth field, so further ones are ignored. For the last field find gives
    // npos, and substr then takes the whole rest; "1,2,3" leaves count at 3 and is refused below.
    while (count < fields.size()) {
        const auto comma = line.find(',');
        fields[count++] = trim_ascii(line.substr(0, comma));
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    if (count < 4) return std::nullopt;
    const auto from = parse_scene_id(fields[0]);
    const auto to = parse_scene_id(fields[3]);
    // Scene 0 is refused here because the search treats 0 as no scene.
    if (!from || !to || *from == 0 || *to == 0) return std::nullopt;
    return std::pair{*from, *to};
}

}  // namespace

// ---- the route search ---------------------------------------------------------------------

RouteGraph parse_route_table(std::string_view text) {
    RouteGraph graph;
    while (!text.empty()) {
        const auto end = text.find('\n');
        // Appending keeps the line order that the search's tie rule rests on. Repeated links stay
        // in the list; the search's visited set skips them.
        if (const auto link = route_link(text.substr(0, end))) graph[link->first].push_back(link->second);
        // A last line without a newline has been handled by now. Without this break, npos + 1
        // would wrap to 0, nothing would be removed and the loop would not end.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return graph;
}

std::optional<std::string> read_route_table(const GameFileReader& read) {
    // The first path that reads supplies the whole table; the two are not merged.
    for (const std::string_view path : {scene_portals::PORTAL_TABLE, scene_portals::PORTAL_TABLE_FALLBACK})
        if (const auto bytes = read(path)) return std::string(bytes->begin(), bytes->end());
    return std::nullopt;
}

// Breadth-first, so the first time `to` turns up it is by a shortest chain. With links 1 to 2, 1
// to 3, 2 to 4 and 3 to 4, a search from 1 to 4 reaches 4 through 2 and returns 2. None means a
// zero id, equal scenes or no chain.
std::optional<std::uint32_t> next_route_hop(const RouteGraph& graph, std::uint32_t from, std::uint32_t to) {
    if (from == 0 || to == 0 || from == to) return std::nullopt;
    // The start counts as visited from the beginning, so a link back to it never gives it a
    // predecessor and the walk back below is sure to end there.
    std::unordered_set<std::uint32_t> visited{from};
    std::unordered_map<std::uint32_t, std::uint32_t> reached_from;
    std::deque<std::uint32_t> queue{from};
    while (!queue.empty()) {
        const std::uint32_t w = queue.front();
        queue.pop_front();
        const auto it = graph.find(w);
        if (it == graph.end()) continue;
        for (const std::uint32_t d : it->second) {
            // Scenes are marked when found, not when taken from the queue: each is queued at most
            // once and keeps its first finder as predecessor.
            if (!visited.insert(d).second) continue;
            reached_from[d] = w;
            if (d != to) {
                queue.push_back(d);
                continue;
            }
            // Walks back from the target until the predecessor is the start. For a direct link the
            // loop does not run and the target itself is the hop.
            std::uint32_t hop = to;
            while (reached_from.at(hop) != from) hop = reached_from.at(hop);
            return hop;
        }
    }
    return std::nullopt;
}

const RouteGraph* DfmWorldMapRoutes::get(const GameFileReader& reader) {
    if (!read) {
        // Set before the attempt, so a failed read is not tried again on later calls; those return
        // null and ignore the reader they are given.
        read = true;
        if (const auto text = read_route_table(reader)) graph = parse_route_table(*text);
    }
    return graph ? &*graph : nullptr;
}

std::optional<std::uint32_t> next_world_map_route_hop(DfmWorldMapRoutes& routes, const GameFileReader& read,
                                                      std::uint32_t from, std::uint32_t to) {
    // The search makes the same test, but here it also spares reading the table for a question
    // that needs no route.
    if (from == 0 || to == 0 || from == to) return std::nullopt;
    const RouteGraph* graph = routes.get(read);
    return graph ? next_route_hop(*graph, from, to) : std::nullopt;
}

// ---- rules --------------------------------------------------------------------------------

std::int32_t world_map_control_z(std::optional<std::uint32_t> id) {
    // Controls get 5 or more, which keeps them above the background halves at 0 and the realm
    // banner at 4.
    if (!id) return 5;
    switch (*id) {
        case 2: case 3: case 12: case 13: case 14: case 31: case 32: return 30;
        case 1: return 20;
        case 100: case 500: return 10;
        default: return 5;
    }
}

engine::ImageRect realm_banner_rect(std::uint8_t realm) {
    // The atlas holds two columns of 256 by 50 banners. Realm 3 gives column 1 and, by integer
    // division, row 1: the rectangle from (256, 50) to (512, 100).
    const float x = static_cast<float>(realm % 2) * 256.0f, y = static_cast<float>(realm / 2) * 50.0f;
    return {{x, y}, {x + 256.0f, y + 50.0f}};
}

// The pointer leads into the caller's span and is good only as long as those portals stay in
// place.
const scene_portals::ScenePortal* portal_towards(std::span<const scene_portals::ScenePortal> portals,
                                                 std::uint32_t scene) {
    for (const auto& portal : portals)
        if (portal.target_scene_id == scene) return &portal;
    return nullptr;
}

// Falling back to the target lets a portal straight to it count even when the route table knows no
// way. auto_travel_step does not use this fallback: without a hop it stops.
std::uint32_t travel_heading(std::optional<std::uint32_t> hop, std::uint32_t target) { return hop.value_or(target); }

std::string no_route_text(std::string_view name) {
    return fmt::format("No travel route to {} is available from here.", name);
}

std::string world_map_info_text(std::string_view name, std::uint32_t selected, std::uint32_t current,
                                std::span<const scene_portals::ScenePortal> portals,
                                std::optional<std::uint32_t> hop) {
    if (selected == current) return fmt::format("{} is your current map.", name);
    // The hint promises only what the travel button can do: a portal of this scene towards the next scene.
    if (portal_towards(portals, travel_heading(hop, selected)) != nullptr) return fmt::format("Travel to {}.", name);
    return no_route_text(name);
}

// Makes the same choices in the same order as world_map_info_text. Change both together, or the
// panel's hint and the button will disagree. The portal position has a meaning only for Walk.
TravelPress travel_press(std::uint32_t selected, std::uint32_t current,
                         std::span<const scene_portals::ScenePortal> portals, std::optional<std::uint32_t> hop) {
    if (selected == current) return {TravelPress::Kind::StopAndClose, {}};
    const auto* portal = portal_towards(portals, travel_heading(hop, selected));
    if (portal == nullptr) return {TravelPress::Kind::NoRoute, {}};
    return {TravelPress::Kind::Walk, portal->source_position};
}

// Changes nothing itself: the caller has to store the returned state and carry out walk_to. Going
// from 1 to 4 by way of 2, the call in scene 1 returns the portal to 2 and notes scene 1 as
// requested; further calls there do nothing, and arrival in 2 starts the next leg.
AutoTravelStep auto_travel_step(const DfmWorldMapUiState& state, std::uint32_t current,
                                std::span<const scene_portals::ScenePortal> portals,
                                const std::function<std::optional<std::uint32_t>(std::uint32_t, std::uint32_t)>& hop_of,
                                bool can_walk) {
    AutoTravelStep step{state, std::nullopt};
    // Scene 0 keeps the journey waiting. The route search answers none for 0, which further down
    // would cancel it.
    if (!state.auto_travel_target || current == 0) return step;
    const std::uint32_t target = *state.auto_travel_target;
    // Both fields go together: a left-over path_requested_scene equal to the current scene would
    // make a later journey from here skip its walk.
    const auto stop = [&] {
        step.state.auto_travel_target.reset();
        step.state.path_requested_scene.reset();
        return step;
    };
    if (current == target) return stop();
    // The walk for this scene was already handed out; asking again on each call would restart it.
    if (state.path_requested_scene == current) return step;
    const auto hop = hop_of(current, target);
    if (!hop) return stop();
    const auto* portal = portal_towards(portals, *hop);
    // Unlike a missing route, a missing portal or player only delays the journey. The scene is not
    // noted as requested, so the next call tries again.
    if (portal == nullptr || !can_walk) return step;
    step.walk_to = portal->source_position;
    step.state.path_requested_scene = current;
    return step;
}

// ---- systems ------------------------------------------------------------------------------

namespace {

bool is_world_map(const lifecycle::DfmFormRoot& form) {
    return equals_ignore_case(form.object_name, "FORMWORLDMAP") || equals_ignore_case(form.form_name, WORLD_MAP_FORM);
}

// Takes write access only when the value differs, so an unchanged node is not marked as changed
// every frame. An entity without a node is passed over.
void set_display(NodesMut& nodes, engine::Entity e, engine::Display display) {
    if (auto node = nodes.get(e); node && (*node)->display != display) node->write().display = display;
}

// The halves are 1024 and 256 wide and stand side by side, 1280 by 1024 in all. Without a texture
// the node is still spawned with a default handle, which decorate_halves_and_banner replaces once
// the texture loads.
void spawn_half(engine::Commands& commands, engine::Entity root, bool right, const std::optional<ImageHandle>& texture) {
    const auto e = commands
                       .spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                           .left = engine::px(right ? 1024.0f : 0.0f),
                                           .top = engine::px(0),
                                           .width = engine::px(right ? 256.0f : 1024.0f),
                                           .height = engine::px(1024)},
                              engine::ImageNode(texture.value_or(ImageHandle{})), engine::ZIndex{0},
                              WorldMapBackgroundHalf{right})
                       .id();
    commands.entity(root).add_child(e);
}

void decorate_halves_and_banner(engine::Commands& commands, engine::Entity root,
                                const std::array<std::optional<ImageHandle>, 2>& halves,
                                const std::optional<ImageHandle>& atlas, std::uint8_t realm, WorldMapParams& p) {
    // First the existing children are looked through and brought up to date, then whatever was not
    // found is spawned. A root without children skips the loop and gets the missing pieces below.
    bool left_found = false, right_found = false, banner_found = false;
    const auto kids = p.children.get(root);
    if (kids) {
        for (const engine::Entity child : **kids) {
            if (const auto half = p.halves.get(child)) ((*half)->right ? right_found : left_found) = true;
            auto held = p.images_nodes.get(child);
            if (!held) continue;
            auto& [image, half, preview, banner] = *held;
            if (half != nullptr) {
                // A texture that could not be loaded leaves the present picture as it is.
                if (const auto& texture = halves[half->right ? 1 : 0]; texture && image->image != *texture)
                    image.write().image = *texture;
            }
            if (banner && !banner_found) {
                banner_found = true;
                if (atlas && image->image != *atlas) image.write().image = *atlas;
                // The rectangle is rewritten only when the realm changed or none was set, and the
                // marker remembers the realm it was cut for.
                if (banner->realm != realm || !image->rect) {
                    image.write().rect = realm_banner_rect(realm);
                    banner.write().realm = realm;
                }
            }
        }
    }
    if (!left_found) spawn_half(commands, root, false, halves[0]);
    if (!right_found) spawn_half(commands, root, true, halves[1]);
    // Unlike the halves, the banner waits for its atlas; until then banner_found stays false and
    // the next tick tries again. Left 512 centres the 256 wide banner in the 1280 wide picture:
    // 512 + 128 = 640.
    if (!banner_found && atlas) {
        engine::ImageNode image(*atlas);
        image.rect = realm_banner_rect(realm);
        const auto e = commands
                           .spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                               .left = engine::px(512),
                                               .top = engine::px(60),
                                               .width = engine::px(256),
                                               .height = engine::px(50)},
                                  std::move(image), engine::Pickable::ignore(), engine::ZIndex{4},
                                  WorldMapRealmBanner{realm})
                           .id();
        commands.entity(root).add_child(e);
    }
}

// Keeps one picture in the map image panel, tagged with its scene. The tag tells the next tick
// whether the picture still fits the selection.
void update_preview(engine::Commands& commands, engine::Entity root, std::uint32_t scene,
                    const MapTextureSource& source, WorldMapParams& p) {
    const auto panel = find_owned_control(root, "PanelMapImage", p.controls);
    if (!panel) return;
    const auto map = load_map_texture(scene, source.read, source.decode, p.images.bypass_change_detection(), p.cache.bypass_change_detection());
    if (const auto kids = p.children.get(*panel)) {
        for (const engine::Entity child : **kids) {
            const auto preview = p.previews.get(child);
            if (!preview) continue;
            // Returning here keeps a fitting preview from being respawned every frame. One for
            // another scene is despawned and a new one is built below.
            if ((*preview)->scene == scene) return;
            commands.entity(child).despawn();
        }
    }
    auto e = commands.spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                         .left = engine::px(0),
                                         .top = engine::px(0),
                                         .width = engine::px(256),
                                         .height = engine::px(256)},
                            engine::ZIndex{5}, WorldMapPreviewImage{scene});
    // A scene without a map picture gets a dark, slightly translucent area instead. It carries the
    // same scene tag and so counts as that scene's preview.
    if (map)
        e.insert(engine::ImageNode(*map));
    else
        e.insert(engine::BackgroundColor{{0.02, 0.04, 0.06, 0.9}});
    commands.entity(*panel).add_child(e.id());
}

}  // namespace

void tick_world_map_ui(engine::Commands commands, WorldMapParams p) {
    const MapTextureSource source = catalog_texture_source(p.catalog ? p.catalog->archives.get() : nullptr);
    // These lookups run on every tick, so they go round change detection; otherwise the image
    // store and the cache would count as changed each frame.
    const std::array<std::optional<ImageHandle>, 2> halves{load_world_map_texture(false, source, p.images.bypass_change_detection(), p.cache.bypass_change_detection()),
                                                           load_world_map_texture(true, source, p.images.bypass_change_detection(), p.cache.bypass_change_detection())};
    const auto atlas = load_world_map_realm_atlas(source, p.images.bypass_change_detection(), p.cache.bypass_change_detection());
    const std::uint8_t realm = clamp_realm(p.profile->region_index);
    const std::uint32_t current = p.map_state->scene_id;
    for (auto [root, form] : p.roots) {
        if (!is_world_map(form)) continue;
        // A root without a node is not taken for hidden and is still decorated.
        if (const auto node = p.nodes.get(root); node && (*node)->display == engine::Display::None) continue;
        decorate_halves_and_banner(commands, root, halves, atlas, realm, p);
        for (auto [control, c, owner] : p.controls)
            if (owner.form_root == root) set_z_index(commands, control, world_map_control_z(c.component_id), p.z_indices);
        const auto panel = find_owned_control(root, "PanelMap", p.controls);
        if (!panel) continue;
        // The background, banner and stacking are done by now, so the map shows in full with
        // nothing selected; only the detail panel is hidden.
        if (!p.ui->selected_scene) {
            set_display(p.nodes, *panel, engine::Display::None);
            continue;
        }
        const std::uint32_t s = *p.ui->selected_scene;
        set_display(p.nodes, *panel, engine::Display::Flex);
        const std::string name = resolve_scene_display_name(*p.shared, s);
        update_label_caption(commands, root, "LabelMapName", name, p.controls, p.children, p.captions);
        // The search runs again on each tick while a scene is selected; only the parsed table is
        // kept. The first call may fill the routes resource, hence the mutable access without a
        // change mark.
        const auto hop = s == current ? std::nullopt : next_world_map_route_hop(p.routes.bypass_change_detection(), source.read, current, s);
        update_label_caption(commands, root, "InfoMessage", world_map_info_text(name, s, current, p.portals->portals, hop),
                             p.controls, p.children, p.captions);
        update_preview(commands, root, s, source, p);
    }
}

// The form is hidden, not despawned, so its decorations are there when it opens again. The closed
// message goes out even if the form was already hidden.
void close_world_map_form(engine::Entity form_root, NodesMut& nodes,
                          engine::MessageWriter<lifecycle::DfmFormClosed>& closed) {
    set_display(nodes, form_root, engine::Display::None);
    closed.write(lifecycle::DfmFormClosed{std::string(WORLD_MAP_FORM)});
}

}  // namespace yeln_client::dfm_gameplay_map_ui
