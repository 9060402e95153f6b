/*
 * Draws the map, the player, the walking path, and NPC and portal icons in two places: the whole
 * map in FORMMAP and a round section that follows the player in FORMRADAR. tick_gameplay_map_ui
 * spawns the fixed pieces and moves them; the other functions add path dots and icons to a
 * container. The radar's container is the viewport that tick_gameplay_map_ui spawns, so
 * map_containers lists no radar before it exists. The area_map flag picks the geometry and is
 * stored in the marker components, by which children are found again. The zoom level is shared
 * through DfmRadarZoomState and affects the radar alone.
 */
#include "maps_pvp/radar_map.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace yeln_client::dfm_gameplay_map_ui {

namespace lifecycle = yeln_dfm_client::form::lifecycle;

namespace {

// Indexed by zoom level: level 2 shows one map unit per pixel, level 4 two pixels per unit.
// zoom_factor caps higher levels at 4, so the lookup stays in the table.
constexpr std::array<float, 5> ZOOM_FACTORS{0.5f, 0.75f, 1.0f, 1.5f, 2.0f};
constexpr engine::gpu::Color MAP_BACKDROP{0.02, 0.04, 0.06, 0.72};
constexpr engine::gpu::Color MARKER_COLOR{1.0, 238.0 / 255.0, 72.0 / 255.0, 1.0};
constexpr engine::gpu::Color DOT_COLOR{1.0, 224.0 / 255.0, 32.0 / 255.0, 1.0};
// Fills the plain squares that stand in for icons while there is no icon atlas.
constexpr engine::gpu::Color ICON_FALLBACK{1.0, 205.0 / 255.0, 48.0 / 255.0, 1.0};

// The two overloads let the same code work with a writable and a read-only node query. An entity
// without a node gives a null pointer.
const engine::Node* node_of(const NodesMut& nodes, engine::Entity e) {
    const auto n = nodes.get(e);
    return n ? &**n : nullptr;
}
const engine::Node* node_of(const NodesRead& nodes, engine::Entity e) {
    const auto n = nodes.get(e);
    return n ? *n : nullptr;
}

template <class Query>
bool child_with_flag(engine::Entity container, bool area_map, const ChildLists& children, const Query& query) {
    if (const auto kids = children.get(container))
        for (const engine::Entity child : **kids)
            if (const auto c = query.get(child); c && (*c)->area_map == area_map) return true;
    return false;
}

// The container's children that carry the marker with this flag, in child order.
template <class Query>
std::vector<engine::Entity> flagged_children(engine::Entity container, bool area_map, const ChildLists& children,
                                             const Query& query) {
    // Keeping child order lets the callers pair the n-th existing entity with the n-th wanted one
    // from run to run.
    std::vector<engine::Entity> out;
    if (const auto kids = children.get(container))
        for (const engine::Entity child : **kids)
            if (const auto c = query.get(child); c && (*c)->area_map == area_map) out.push_back(child);
    return out;
}

engine::Node absolute(float left, float top, float width, float height) {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .left = engine::px(left),
                        .top = engine::px(top),
                        .width = engine::px(width),
                        .height = engine::px(height)};
}

// The radar's map is clipped to a circle by the 50 percent radius. Spawning and updating both use
// this function, so a fresh node already equals what the next update asks for.
engine::Node map_node(bool area_map) {
    const float size = area_map ? AREA_MAP_SIZE : RADAR_VIEWPORT;
    engine::Node n = absolute(0, 0, size, size);
    if (!area_map) {
        n.overflow = engine::Overflow::clip();
        n.border_radius = engine::BorderRadius::all(engine::percent(50));
    }
    return n;
}

// On the radar the map moves and the marker stands still: 8 px wide from 73, it is centred on 77.
// On the area map it moves with the player, less 4 px so that its middle marks the spot.
glm::vec2 marker_position(bool area_map, std::array<double, 2> player) {
    if (!area_map) return {73.0f, 73.0f};
    return {static_cast<float>(player[0] * AREA_MAP_SIZE / MAP_SIZE) - 4.0f,
            static_cast<float>(player[1] * AREA_MAP_SIZE / MAP_SIZE) - 4.0f};
}

engine::Node marker_node(bool area_map, std::array<double, 2> player) {
    const glm::vec2 at = marker_position(area_map, player);
    engine::Node n = absolute(at.x, at.y, 8, 8);
    n.border = engine::UiRect::all(engine::px(1));
    return n;
}

// The radar's label has no width of its own; it stretches from 50 px on the left to 5 px before
// the right edge.
engine::Node label_node(bool area_map) {
    if (area_map) return absolute(5, 4, 88, 16);
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .left = engine::px(50),
                        .right = engine::px(5),
                        .bottom = engine::px(12),
                        .height = engine::px(16),
                        .align_items = engine::AlignItems::Center,
                        .justify_content = engine::JustifyContent::End};
}

engine::Text label_text(bool area_map, std::array<double, 2> player) {
    engine::Text t(coordinate_text(player[0], player[1]));
    t.font_size = 12.0f;
    t.color = area_map ? engine::gpu::Color{0, 1, 1, 1} : engine::gpu::Color{1, 1, 1, 1};
    t.align = area_map ? engine::text::TextAlign::Left : engine::text::TextAlign::Right;
    t.line_break = engine::text::LineBreak::None;
    return t;
}

// Packs the player's position, the number of map units visible across the viewport, and the map
// size. At zoom 2.0 the visible span is half the viewport size, at 0.5 twice that.
glm::vec4 radar_params(std::array<double, 2> player, std::size_t level) {
    return {static_cast<float>(player[0]), static_cast<float>(player[1]), RADAR_VIEWPORT / zoom_factor(level),
            static_cast<float>(MAP_SIZE)};
}

// Spawns the map, the player marker and the coordinate label together, once for each container.
// Their z values leave room for the path dots at 4, between the marker at 3 and the label at 5.
void ensure_map_children(engine::Commands& commands, engine::Entity container, bool area_map,
                         const std::optional<ImageHandle>& scene_map, std::array<double, 2> player,
                         std::size_t level, engine::Assets<RadarMapMaterial>& materials, const ChildLists& children,
                         const MapMarkers& markers) {
    // The map image stands for all three pieces: where it exists, the marker and the label are
    // taken to exist too.
    if (child_with_flag(container, area_map, children, markers.images)) return;
    auto map = commands.spawn(map_node(area_map), GameplayMapImage{area_map}, engine::BackgroundColor{MAP_BACKDROP},
                              engine::ZIndex{0});
    if (area_map) {
        // A map that is not loaded yet starts with a default handle, which update_map_visuals
        // replaces once a texture is there.
        engine::ImageNode image(scene_map.value_or(ImageHandle{}));
        map.insert(std::move(image));
    } else {
        // The radar draws through a material instead of a plain image, so that scrolling and
        // zooming only change its parameters.
        map.insert(engine::MaterialNode<RadarMapMaterial>{
            materials.add(RadarMapMaterial{radar_params(player, level), scene_map.value_or(ImageHandle{})})});
    }
    const engine::Entity marker =
        commands
            .spawn(marker_node(area_map, player), GameplayMapPlayerMarker{area_map},
                   engine::BackgroundColor{MARKER_COLOR}, engine::BorderColor{{0, 0, 0, 1}}, engine::ZIndex{3})
            .id();
    const engine::Entity label = commands
                                     .spawn(label_node(area_map), label_text(area_map, player),
                                            GameplayMapCoordinateLabel{area_map}, engine::ZIndex{5})
                                     .id();
    commands.entity(container).add_child(map.id()).add_child(marker).add_child(label);
}

// Refreshes the pieces made by ensure_map_children, telling them apart by their marker components.
// Without a loaded scene map the previous picture stays in place, while position and text still
// follow the player.
void update_map_visuals(engine::Entity container, bool area_map, std::array<double, 2> player, std::size_t level,
                        const std::optional<ImageHandle>& scene_map, MapUiParams& p) {
    const auto kids = p.children.get(container);
    if (!kids) return;
    const std::string text = coordinate_text(player[0], player[1]);
    for (const engine::Entity child : **kids) {
        if (const auto image = p.markers.images.get(child); image && (*image)->area_map == area_map) {
            if (auto node = p.nodes.get(child)) node->set_if_neq(map_node(area_map));
            if (area_map) {
                if (auto picture = p.map_images.get(child); picture && scene_map && (*picture)->image != *scene_map)
                    picture->write().image = *scene_map;
            } else if (const auto material = p.radar_materials.get(child)) {
                // Rewritten only when it changes: a write re-uploads the uniform.
                if (const RadarMapMaterial* current = p.materials->get((*material)->handle.id())) {
                    // Built as a copy, because the asset itself must stay untouched until the
                    // comparison has shown a difference.
                    RadarMapMaterial next = *current;
                    if (scene_map) next.map_texture = *scene_map;
                    next.params = radar_params(player, level);
                    if (next.params != current->params || next.map_texture != current->map_texture)
                        *p.materials.bypass_change_detection().get_mut((*material)->handle.id()) = std::move(next);
                }
            }
        }
        if (const auto marker = p.markers.markers.get(child); marker && (*marker)->area_map == area_map) {
            if (auto node = p.nodes.get(child)) node->set_if_neq(marker_node(area_map, player));
        }
        if (const auto label = p.markers.labels.get(child); label && (*label)->area_map == area_map) {
            // The text is rewritten only when the shown coordinates change, not on each small
            // movement that leaves them the same.
            if (auto t = p.texts.get(child); t && (*t)->text != text) t->write().text = text;
        }
    }
}

}  // namespace

// ---- rules ------------------------------------------------------------------------------

float zoom_factor(std::size_t level) { return ZOOM_FACTORS[std::min<std::size_t>(level, 4)]; }

// Returns the level after one activation, and the same level for other forms or controls. A button
// is known by its name or by component 11 with tag 1 or 0. btnzoomout raises the level and so
// enlarges the map, btnzoomin lowers it, within 0 to 4.
std::size_t zoom_after(std::size_t level, const lifecycle::DfmControlActivated& a) {
    if (!equals_ignore_case(a.form_name, "FORMRADAR")) return level;
    // Both optionals are tested here, so the later reads of the tag, which come only after paired,
    // are valid.
    const bool paired = a.component_id && a.tag && *a.component_id == 11;
    if (equals_ignore_case(a.control_name, "btnzoomout") || (paired && *a.tag == 1)) return std::min<std::size_t>(level + 1, 4);
    // The level is unsigned, so 0 has to be caught before subtracting or it would wrap to a huge
    // number.
    if (equals_ignore_case(a.control_name, "btnzoomin") || (paired && *a.tag == 0)) return level > 0 ? level - 1 : 0;
    return level;
}

// Puts the panel with the map at the bottom, the map name on top and the remaining controls in
// between.
std::int32_t radar_control_z(std::string_view name) {
    if (equals_ignore_case(name, "PanelRadar")) return 1;
    if (equals_ignore_case(name, "PanelMapName")) return 5;
    return 4;
}

// Sets dots along each segment of the path, seen from above: x and z are used, height is dropped.
// A segment of 2.5 spacings gets 2 dots, at 0.4 and 0.8 of its length; the rest is not carried
// over, as the next segment measures from its own start. The first point gets no dot.
std::vector<glm::vec2> path_dots(std::span<const glm::vec3> polyline) {
    std::vector<glm::vec2> dots;
    if (polyline.empty()) return dots;
    glm::vec2 prev(polyline.front().x, polyline.front().z);
    for (const glm::vec3& point : polyline) {
        const glm::vec2 p(point.x, point.z);
        const float d = glm::distance(prev, p);
        // Skips repeated points, among them the first one, which is compared with itself. A point
        // that is not finite drops both segments that touch it, since prev still moves on to it.
        if (std::isfinite(d) && d > std::numeric_limits<float>::epsilon()) {
            // The limit is applied before the cast, because converting a float too large for int
            // is undefined. A segment shorter than one spacing still gets one dot, and the cap on
            // t then puts it on the end point.
            const int n = std::max(static_cast<int>(std::min(std::floor(d / PATH_DOT_SPACING), 1.0e6f)), 1);
            for (int i = 1; i <= n; ++i) {
                // Bounds the work and the number of entities for very long paths; the rest of the
                // path stays without dots.
                if (dots.size() >= MAX_PATH_DOTS) return dots;
                const float t = std::min(static_cast<float>(i) * PATH_DOT_SPACING / d, 1.0f);
                dots.push_back(prev + t * (p - prev));
            }
        }
        prev = p;
    }
    return dots;
}

// Turns a map position into a pixel of the container. The area map only scales and always gives a
// result. The radar measures from the player: at zoom 2.0 a point 10 units further along x lands
// 20 px right of the centre.
std::optional<glm::vec2> map_pixel(bool area_map, glm::vec2 point, std::array<double, 2> player, float zoom) {
    if (area_map) return point * (AREA_MAP_SIZE / static_cast<float>(MAP_SIZE));
    const glm::vec2 px((point.x - static_cast<float>(player[0])) * zoom + RADAR_CENTRE,
                       (point.y - static_cast<float>(player[1])) * zoom + RADAR_CENTRE);
    // Written as a negated range test so that NaN, for which each comparison is false, is rejected
    // as well.
    if (!(px.x >= 0.0f && px.x <= RADAR_VIEWPORT && px.y >= 0.0f && px.y <= RADAR_VIEWPORT)) return std::nullopt;
    // The square's corners pass the test above but lie outside the round radar.
    if (glm::distance(px, glm::vec2(RADAR_CENTRE)) > RADAR_CENTRE) return std::nullopt;
    return px;
}

// Lists the NPCs first and then the portals, an order that also decides which entity is reused for
// which icon. A map coordinate of 0 means that none is given, and each axis is chosen by itself:
// map_x 120 with map_y 0 takes x from the map data and z from the world position.
std::vector<MapIcon> map_icons(std::span<const NpcPlacement> npcs,
                               std::span<const scene_portals::ScenePortal> portals) {
    std::vector<MapIcon> icons;
    icons.reserve(npcs.size() + portals.size());
    for (const auto& npc : npcs)
        icons.push_back({npc.map_x != 0 ? static_cast<float>(npc.map_x) : npc.translation.x,
                         npc.map_y != 0 ? static_cast<float>(npc.map_y) : npc.translation.z, NPC_ICON_CELL, false});
    for (const auto& portal : portals)
        icons.push_back({portal.source_position.x, portal.source_position.z, PORTAL_ICON_CELL, true});
    return icons;
}

// Cells are 12 px squares, ten to a row, counted from 1. Cell 13 has index 12, so it is column 2
// of row 1 and starts at (24, 12). Cell 0 would wrap in the unsigned subtraction; icon_drawn
// filters it out beforehand.
engine::ImageRect icon_cell_rect(std::uint32_t cell) {
    const float x = static_cast<float>((cell - 1) % 10 * 12), y = static_cast<float>((cell - 1) / 10 * 12);
    return {{x, y}, {x + 12.0f, y + 12.0f}};
}

// With the atlas a cell must be one of its 40 pictures; the plain squares used without it need
// only a cell other than 0. The radar shows portals but no NPCs.
bool icon_drawn(const MapIcon& icon, bool atlas_loaded, bool area_map) {
    if (atlas_loaded ? (icon.cell < 1 || icon.cell > 40) : icon.cell == 0) return false;
    return area_map || icon.portal;
}

// ---- containers -------------------------------------------------------------------------

std::optional<engine::Entity> find_radar_viewport(engine::Entity panel, const ChildLists& children,
                                                  const MapMarkers& markers) {
    // Finds the child marked as the viewport; the result is empty until tick_gameplay_map_ui has
    // spawned one.
    if (const auto kids = children.get(panel))
        for (const engine::Entity child : **kids)
            if (markers.viewports.contains(child)) return child;
    return std::nullopt;
}

// Gathers the entities that dots and icons are attached to: the panel itself for the area map, the
// viewport inside the panel for the radar. Forms that are not displayed are left out.
template <class NodeQuery>
std::vector<MapContainer> map_containers(const FormRoots& roots, const NodeQuery& nodes, const ControlQuery& controls,
                                         const ChildLists& children, const MapMarkers& markers) {
    std::vector<MapContainer> out;
    for (auto [root, form] : roots) {
        if (!form_displayed(node_of(nodes, root))) continue;
        if (equals_ignore_case(form.object_name, "FORMMAP")) {
            if (const auto panel = find_owned_control(root, "PanelMap", controls)) out.push_back({*panel, true});
        } else if (equals_ignore_case(form.object_name, "FORMRADAR")) {
            if (const auto panel = find_owned_control(root, "PanelRadar", controls))
                if (const auto viewport = find_radar_viewport(*panel, children, markers))
                    out.push_back({*viewport, false});
        }
    }
    return out;
}
// The template's body is in this source file, so each kind of node query used from other files
// needs its instantiation here.
template std::vector<MapContainer> map_containers(const FormRoots&, const NodesMut&, const ControlQuery&,
                                                  const ChildLists&, const MapMarkers&);
template std::vector<MapContainer> map_containers(const FormRoots&, const NodesRead&, const ControlQuery&,
                                                  const ChildLists&, const MapMarkers&);

// ---- systems ------------------------------------------------------------------------------

void set_z_index(engine::Commands& commands, engine::Entity e, std::int32_t z,
                 const engine::Query<const engine::ZIndex&>& z_indices) {
    // Inserts the component only if it is absent or different, which spares a command per control
    // on each run.
    if (const auto current = z_indices.get(e); current && (*current)->value == z) return;
    commands.entity(e).insert(engine::ZIndex{z});
}

// Applies the waiting activations one after another, so two raising clicks in one run take level 2
// to 4. The state is written once at the end, and only if the level has changed.
void handle_radar_mode_buttons(engine::MessageReader<lifecycle::DfmControlActivated> activations,
                               engine::ResMut<DfmRadarZoomState> zoom) {
    std::size_t level = zoom->level;
    for (const auto& a : activations.read()) level = zoom_after(level, a);
    zoom.set_if_neq(DfmRadarZoomState{level});
}

// For each displayed map or radar form it first makes sure that the pieces exist, then updates
// them. The textures are fetched once before the loop and shared by the forms.
void tick_gameplay_map_ui(engine::Commands commands, MapUiParams p) {
    const MapTextureSource source = catalog_texture_source(p.catalog ? p.catalog->archives.get() : nullptr);
    const auto scene_map = load_map_texture(p.map_state->scene_id, source.read, source.decode, p.images.bypass_change_detection(), p.cache.bypass_change_detection());
    const auto frame_texture = load_radar_frame(source, p.images.bypass_change_detection(), p.cache.bypass_change_detection());
    const auto player = p.map_state->player_map_position;
    const std::size_t level = p.zoom->level;
    for (auto [root, form] : p.roots) {
        if (!form_displayed(node_of(p.nodes, root))) continue;
        const bool area = equals_ignore_case(form.object_name, "FORMMAP");
        if (!area && !equals_ignore_case(form.object_name, "FORMRADAR")) continue;
        if (!area) {
            // The query covers the controls of other forms as well, so the owner has to be
            // compared with this root.
            for (auto [control, c, owner] : p.controls)
                if (owner.form_root == root) set_z_index(commands, control, radar_control_z(c.name), p.z_indices);
        }
        update_label_caption(commands, root, "LabelMapName", p.map_state->scene_name, p.controls, p.children,
                             p.captions);
        const auto panel = find_owned_control(root, area ? "PanelMap" : "PanelRadar", p.controls);
        if (!panel) continue;
        if (area) {
            // Icons and dots near the border reach past it: one centred on pixel 0 starts at -6 or
            // -2. Clipping cuts off that part.
            if (auto node = p.nodes.get(*panel); node && (*node)->overflow != engine::Overflow::clip())
                node->write().overflow = engine::Overflow::clip();
            ensure_map_children(commands, *panel, true, scene_map, player, level, p.materials.bypass_change_detection(), p.children,
                                p.markers);
            update_map_visuals(*panel, true, player, level, scene_map, p);
            continue;
        }
        const auto round = engine::BorderRadius::all(engine::percent(50));
        if (auto node = p.nodes.get(*panel); node && (*node)->border_radius != round)
            node->write().border_radius = round;
        auto viewport = find_radar_viewport(*panel, p.children, p.markers);
        if (!viewport) {
            engine::Node n = map_node(false);
            // Moves the round map in from the panel's corner, while the frame starts at 0.
            // update_map_visuals touches only the viewport's children, so this offset stays.
            n.left = n.top = engine::px(24);
            viewport = commands.spawn(n, GameplayRadarMapViewport{}, engine::BackgroundColor{MAP_BACKDROP},
                                      engine::ZIndex{0})
                           .id();
            commands.entity(*panel).add_child(*viewport);
        }
        ensure_map_children(commands, *viewport, false, scene_map, player, level, p.materials.bypass_change_detection(), p.children,
                            p.markers);
        bool has_frame = false;
        if (const auto kids = p.children.get(*panel))
            for (const engine::Entity child : **kids) has_frame = has_frame || p.markers.frames.contains(child);
        // The frame is added once, on the first run that has its texture and finds none among the
        // panel's children.
        if (frame_texture && !has_frame) {
            engine::ImageNode image(*frame_texture);
            // Cuts a 200 by 200 piece out of the texture, the same size as the node, so it is
            // drawn without scaling.
            image.rect = engine::ImageRect{{0.0f, 312.0f}, {200.0f, 512.0f}};
            const auto frame =
                commands.spawn(absolute(0, 0, 200, 200), std::move(image), GameplayRadarFrame{}, engine::ZIndex{2})
                    .id();
            commands.entity(*panel).add_child(frame);
        }
        update_map_visuals(*viewport, false, player, level, scene_map, p);
    }
}

// Works out where dots should be and then fits the container's existing dots to that list. An
// inactive path, or one with fewer than two points, leaves the list empty, which removes the old
// dots.
void sync_map_path_dots(engine::Commands& commands, engine::Entity container, bool area_map,
                        std::array<double, 2> player, std::size_t zoom_level, bool active,
                        std::span<const glm::vec3> polyline, const ChildLists& children, const MapMarkers& markers,
                        NodesMut& nodes) {
    std::vector<engine::Node> wanted;
    if (active && polyline.size() >= 2) {
        const float zoom = zoom_factor(zoom_level);
        for (const glm::vec2 dot : path_dots(polyline)) {
            // Points off the map are drawn at its edge instead of being lost on the area map.
            const glm::vec2 clamped(std::clamp(dot.x, 0.0f, 256.0f), std::clamp(dot.y, 0.0f, 256.0f));
            const auto at = map_pixel(area_map, clamped, player, zoom);
            if (!at) continue;
            // The node is placed by its corner, so half of the 4 px size is taken off to centre
            // the dot.
            engine::Node n = absolute(at->x - 2.0f, at->y - 2.0f, 4, 4);
            n.border_radius = engine::BorderRadius::all(engine::percent(50));
            wanted.push_back(n);
        }
    }
    const auto existing = flagged_children(container, area_map, children, markers.dots);
    // Runs to the longer of the two lists. With 5 existing and 3 wanted dots, three are moved and
    // two despawned; with 3 and 5, three are moved and two spawned.
    for (std::size_t i = 0; i < std::max(existing.size(), wanted.size()); ++i) {
        if (i >= wanted.size()) {
            commands.entity(existing[i]).despawn();
        } else if (i < existing.size()) {
            if (auto node = nodes.get(existing[i])) node->set_if_neq(wanted[i]);
        } else {
            const auto e = commands.spawn(wanted[i], engine::BackgroundColor{DOT_COLOR}, GameplayMapPathDot{area_map},
                                          engine::ZIndex{4})
                               .id();
            commands.entity(container).add_child(e);
        }
    }
}

// Places NPC and portal icons in each displayed container, in the same manner as the path dots:
// the wanted list comes first, then existing entities are reused, removed or added.
void tick_gameplay_map_icon_markers(engine::Commands commands, MapIconParams p) {
    const MapTextureSource source = catalog_texture_source(p.catalog ? p.catalog->archives.get() : nullptr);
    const auto atlas = load_map_icon_atlas(source, p.images.bypass_change_detection(), p.cache.bypass_change_detection());
    std::vector<NpcPlacement> npcs;
    for (auto [transform, npc] : p.npcs) npcs.push_back({transform.translation(), npc.map_x, npc.map_y});
    const auto icons = map_icons(npcs, p.portals->portals);
    const auto player = p.map_state->player_map_position;
    const float zoom = zoom_factor(p.zoom->level);
    for (const auto& [container, area_map] : map_containers(p.roots, p.nodes, p.controls, p.children, p.markers)) {
        struct Wanted {
            engine::Node node;
            std::uint32_t cell;
        };
        std::vector<Wanted> wanted;
        for (const MapIcon& icon : icons) {
            if (!icon_drawn(icon, atlas.has_value(), area_map)) continue;
            // NaN is turned into 0 by hand, because std::clamp would hand it through and the area
            // map does not reject it.
            const glm::vec2 clamped(std::isnan(icon.x) ? 0.0f : std::clamp(icon.x, 0.0f, 256.0f),
                                    std::isnan(icon.z) ? 0.0f : std::clamp(icon.z, 0.0f, 256.0f));
            if (const auto at = map_pixel(area_map, clamped, player, zoom))
                wanted.push_back({absolute(at->x - 6.0f, at->y - 6.0f, 12, 12), icon.cell});
        }
        // An icon of the last frame is reused when it shows the same kind of picture.
        const auto existing = flagged_children(container, area_map, p.children, p.markers.icons);
        // Counts the existing icons that could be reused; both loops below start from it.
        std::size_t kept = 0;
        for (; kept < std::min(existing.size(), wanted.size()); ++kept) {
            const engine::Entity e = existing[kept];
            auto image = p.icon_images.get(e);
            // An entity has either an image or a plain background. When the atlas has become
            // available since, the first old square stops the loop at 0, and the whole set is
            // replaced.
            if (image.has_value() != atlas.has_value()) break;
            if (auto node = p.nodes.get(e)) node->set_if_neq(wanted[kept].node);
            if (image) {
                engine::ImageNode next(*atlas);
                next.rect = icon_cell_rect(wanted[kept].cell);
                image->set_if_neq(std::move(next));
            }
        }
        // Takes away what was not reused, be it surplus or of the wrong kind.
        for (std::size_t i = kept; i < existing.size(); ++i) commands.entity(existing[i]).despawn();
        // Spawns what is still wanted: with 5 reused and 7 wanted, the last two. They lie at z 5,
        // above the path dots.
        for (std::size_t i = kept; i < wanted.size(); ++i) {
            auto e = commands.spawn(wanted[i].node, GameplayMapIconMarker{area_map}, engine::ZIndex{5});
            if (atlas) {
                engine::ImageNode image(*atlas);
                image.rect = icon_cell_rect(wanted[i].cell);
                e.insert(std::move(image));
            } else {
                e.insert(engine::BackgroundColor{ICON_FALLBACK});
            }
            commands.entity(container).add_child(e.id());
        }
    }
}

}  // namespace yeln_client::dfm_gameplay_map_ui
