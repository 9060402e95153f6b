/*
 * Builds the name plates that float over characters and moves them with their owners. On each run
 * tick_nameplates first gathers what every owner's plate should say, and ensure_nameplate rebuilds
 * a plate only when that content differs from the entry in DfmNameplateState. Entries whose owner
 * was not met in this run are then removed with their plates. After that it works out a head point
 * per owner, projects it to the screen and places or hides each plate. The pulse of the arrows
 * around a selected name runs in a system of its own and touches only their colour.
 */
#include "hud/dfm_nameplate_ui.hpp"

#include <algorithm>
#include <cmath>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "hud/hud_nodes.hpp"
#include "yeln_dds/dds.hpp"
#include "yeln_dfm_client/widget/caption.hpp"

namespace yeln_client::dfm_nameplate_ui {

namespace {

namespace sea = net::server_event_apply;
using yeln_dfm_client::widget::DfmCaption;

constexpr Rgba GREEN{0.0, 1.0, 0.0, 1.0};
constexpr Rgba GOLD{0.96, 0.84, 0.48, 1.0};
constexpr float ARROW_WIDTH = 14.0f;

// Clamping comes before the conversion, so a channel outside 0 to 1 cannot wrap around. A channel
// of 0.5 gives 127.5, which rounds to 128.
std::uint8_t byte_of(double channel) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255.0));
}

// The SelectedNameplateArrow marker is how tick_selected_nameplate_arrows finds these texts. Its
// colour must keep the same red, green and blue as here, since the pulse rewrites the whole
// colour.
void spawn_selected_nameplate_arrow(engine::ChildSpawner& parent, std::string_view glyph, float left) {
    engine::Text text{std::string(glyph)};
    text.font_size = 14.0f;
    text.color = {0.73, 1.0, 0.75, 1.0};
    text.align = engine::text::TextAlign::Center;
    text.line_break = engine::text::LineBreak::None;
    parent.spawn(std::move(text), hud_nodes::absolute_px(left, -1.0f, ARROW_WIDTH, LINE_HEIGHT), SelectedNameplateArrow{});
}

void spawn_nameplate_text(engine::ChildSpawner& parent, const std::string& text, Rgba colour, float width,
                          bool selected) {
    parent.spawn(DfmCaption{.text = text,
                            .font_size = 14.0f,
                            .color = yeln_dfm_client::widget::pack_caption_color(byte_of(colour.r), byte_of(colour.g),
                                                                                 byte_of(colour.b), byte_of(colour.a)),
                            .no_outline = false,
                            .alignment = 1,
                            .variant = 4},
                 hud_nodes::absolute_px(0, 0, width, LINE_HEIGHT));
    if (!selected) return;
    spawn_selected_nameplate_arrow(parent, ">", 2.0f);
    // The right arrow mirrors the left one with the same 2 pixel inset: at width 100 it starts at
    // 84. The lower bound keeps it from starting left of the plate when the width is tiny.
    spawn_selected_nameplate_arrow(parent, "<", std::max(width - ARROW_WIDTH - 2.0f, 0.0f));
}

struct PlateInputs {
    std::vector<std::string> lines;
    bool game_master = false;
    bool selected = false;
    std::uint8_t colour_class = 0;
    bool guild_member = false;
};

// Makes the owner's plate match the given inputs. A plate whose content changed is despawned and
// built anew rather than edited. The lines must not be empty, because the last one is read as the
// name; the callers here always supply at least that.
void ensure_nameplate(engine::Commands& commands, DfmNameplateState& state, engine::Entity root,
                      engine::Entity owner, PlateInputs in, const std::optional<engine::Handle<engine::Image>>& icon) {
    // The icon counts as shown only when it is loaded as well. A game master's plate built before
    // the icon was available therefore differs later and is rebuilt with it.
    NameplateEntry wanted{std::move(in.lines), owner, in.game_master, icon.has_value() && in.game_master, in.selected,
                          in.guild_member, in.colour_class};
    if (const auto found = state.entries.find(owner); found != state.entries.end()) {
        if (found->second.same_content(wanted)) return;
        commands.entity(found->second.plate).despawn();
    }
    const PlateSize size = plate_size(wanted.lines, wanted.selected, wanted.icon_shown);
    engine::Node node = hud_nodes::absolute_px(0, 0, size.width, size.height);
    // A new plate starts hidden at the corner of the root, so it is not seen before the placement
    // pass has given it a position.
    auto plate = commands.spawn(node, engine::Visibility::Hidden, CharacterNameplate{owner, size.width, size.height},
                                engine::ChildOf{root});
    const auto& lines = wanted.lines;
    plate.with_children([&](engine::ChildSpawner& p) {
        // Everything but the last line is an organization or title row. Writing i + 1 < size
        // instead of i < size - 1 avoids the unsigned wrap for an empty list.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            p.spawn(hud_nodes::absolute_px(0, LINE_HEIGHT * static_cast<float>(i), size.width, LINE_HEIGHT))
                .with_children([&](engine::ChildSpawner& row) {
                    spawn_nameplate_text(row, lines[i], organization_nameplate_line_color(lines[i]), size.width, false);
                });
        }
        // The name row sits at the bottom and is centred under the wider rows. With a plate 150
        // wide and a row of 90 it starts at 30.
        engine::Node row = hud_nodes::absolute_px(std::max(0.0f, (size.width - size.row_width) * 0.5f), size.height - LINE_HEIGHT,
                                    size.row_width, LINE_HEIGHT);
        row.align_items = engine::AlignItems::Center;
        row.justify_content = engine::JustifyContent::Center;
        p.spawn(row).with_children([&](engine::ChildSpawner& r) {
            // Dereferencing the icon is valid here because icon_shown is set only when it has a
            // value. Its 24 pixels and the margin of 2 make up the 26 that plate_size reserves.
            if (wanted.icon_shown) {
                engine::Node icon_node{.width = engine::px(24), .height = engine::px(12)};
                icon_node.margin = engine::UiRect::px(0, 2, 0, 0);
                r.spawn(engine::ImageNode(*icon), icon_node);
            }
            engine::Node name_node{.width = engine::px(size.name_width), .height = engine::px(LINE_HEIGHT)};
            r.spawn(name_node).with_children([&](engine::ChildSpawner& n) {
                spawn_nameplate_text(n, lines.back(), name_colour(wanted.colour_class, wanted.guild_member),
                                     size.name_width, wanted.selected);
            });
        });
    });
    wanted.plate = plate.id();
    // The entry is moved into the map last, since lines refers into it while the children are
    // built and the plate's id has to be recorded first.
    state.entries.insert_or_assign(owner, std::move(wanted));
}

// Every step that can fail returns nothing and leaves the cached handle empty, so tick_nameplates
// tries again on its next run as long as an icon is needed.
std::optional<engine::Handle<engine::Image>> load_icon(NameplateContext& context) {
    if (!context.catalog || !context.catalog->archives) return std::nullopt;
    const auto bytes = context.catalog->archives->read_file_by_path(PEERAGE_ICON);
    if (!bytes) return std::nullopt;
    auto decoded = yeln_dds::decode_dds_to_rgba(*bytes);
    if (!decoded) return std::nullopt;
    engine::Image image;
    image.width = decoded->width;
    image.height = decoded->height;
    image.data = std::move(decoded->rgba);
    return context.images.write().add(std::move(image));
}

}  // namespace

// Compares only what affects the look and leaves out owner and plate. A new field that changes the
// drawing has to be added here, or existing plates will keep their old appearance.
bool NameplateEntry::same_content(const NameplateEntry& o) const {
    return lines == o.lines && game_master == o.game_master && icon_shown == o.icon_shown && selected == o.selected &&
           guild_member == o.guild_member && colour_class == o.colour_class;
}

// Lists the rows from top to bottom. A kingdom takes the place of a legion, so the two never
// appear together. The name must stay last, because plate_size and ensure_nameplate treat the last
// line as the name. A guild "Moon" and the name "Wolf" give "[Guild]Moon" and "Wolf".
std::vector<std::string> player_nameplate_lines(std::string_view name,
                                                const yeln_protocol::guild::PlayerOrganizationDto& organization) {
    std::vector<std::string> lines;
    if (organization.kingdom_name) lines.push_back("[Kingdom] " + *organization.kingdom_name);
    else if (organization.legion_name) lines.push_back("[Legion]" + *organization.legion_name);
    if (organization.guild_name) lines.push_back("[Guild]" + *organization.guild_name);
    if (organization.title) lines.push_back(*organization.title);
    lines.emplace_back(name);
    return lines;
}

// Decides by the prefix that player_nameplate_lines put in front, so the two must be changed
// together. Kingdom rows and plain titles fall through to gold.
Rgba organization_nameplate_line_color(std::string_view line) {
    return line.starts_with("[Guild]") || line.starts_with("[Legion]") ? GREEN : GOLD;
}

// 51 and above give class 2, 1 to 50 give class 3, and zero or a negative value gives class 0.
std::uint8_t sin_colour_class(std::int32_t sin_value) {
    if (sin_value >= 51) return 2;
    if (sin_value >= 1) return 3;
    return 0;
}

// A different realm wins over the sin value, so such a player is class 1 even with a sin value of
// 80. While the local realm is unknown, only the sin value counts.
std::uint8_t player_colour_class(std::optional<std::int32_t> local_realm, std::int32_t realm, std::int32_t sin_value) {
    if (local_realm && *local_realm != realm) return 1;
    return sin_colour_class(sin_value);
}

// Guild membership matters only for a class without a colour of its own: a guild member of class 2
// stays red, one of class 0 turns green. Class 4 is what tick_nameplates passes for monsters and
// npcs.
Rgba name_colour(std::uint8_t colour_class, bool guild_member) {
    switch (colour_class) {
        case 1: return {1.0, 0.0, 1.0, 1.0};
        case 2: return {1.0, 0.0, 0.0, 1.0};
        case 3: return {1.0, 0.549020, 0.549020, 1.0};
        case 4: return {0.93, 0.98, 1.0, 1.0};
        default: break;
    }
    return guild_member ? GREEN : Rgba{0.996078, 0.929412, 0.729412, 1.0};
}

std::string local_player_name(const std::string* name_component) {
    if (!name_component) return "Player";
    std::string_view name = *name_component;
    if (name.starts_with(LOCAL_NAME_PREFIX)) name.remove_prefix(LOCAL_NAME_PREFIX.size());
    return std::string(name);
}

// Estimates the width without measuring a font: 7 for an ASCII character, 14 for any other, plus 4
// in total. "Wolf" gives 32, and one accented letter stored in two bytes gives 18.
float text_width(std::string_view utf8) {
    float width = 4.0f;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte belongs to the character before
        width += c < 0x80 ? 7.0f : 14.0f;
    }
    return width;
}

// For the single line "Wolf" the name is 32 wide. Selection makes it 70, of which the two arrows
// and their insets take 2 × (14 + 2) = 32, and an icon brings the row to 96. The upper rows can
// only widen the plate, never the name row. An empty list still yields the minimum width and the
// height of one line.
PlateSize plate_size(const std::vector<std::string>& lines, bool selected, bool icon_shown) {
    PlateSize s;
    const float name = text_width(lines.empty() ? std::string_view() : std::string_view(lines.back()));
    s.name_width = selected ? std::clamp(name, 26.0f, 192.0f) + 38.0f : std::clamp(name, 26.0f, 170.0f);
    s.row_width = s.name_width + (icon_shown ? 26.0f : 0.0f);
    s.width = s.row_width;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        s.width = std::max(s.width, std::clamp(text_width(lines[i]), 26.0f, 170.0f));
    s.height = LINE_HEIGHT * static_cast<float>(std::max<std::size_t>(lines.size(), 1));
    return s;
}

// Swings between 0.25 and 1, so the arrows never vanish completely. At t = 0 the sine is 0 and the
// result is 0.625; one cycle takes about 0.84 seconds.
float arrow_alpha(double t) {
    return static_cast<float>(std::clamp(0.75 * (0.5 * std::sin(7.5 * t) + 0.5) + 0.25, 0.0, 1.0));
}

// The camera range applies to every kind, the distance to the player only to monsters and npcs and
// only when a player position is known. The final test refuses points behind the camera or level
// with it.
bool in_view(glm::vec3 point, OwnerKind kind, glm::vec3 camera, glm::vec3 view_direction,
             std::optional<glm::vec3> player) {
    if (glm::distance(point, camera) > PLATE_RANGE) return false;
    if (player && kind == OwnerKind::Monster && glm::distance(point, *player) > MONSTER_RANGE) return false;
    if (player && kind == OwnerKind::Npc && glm::distance(point, *player) > NPC_RANGE) return false;
    return glm::dot(point - camera, view_direction) > 0.0f;
}

// Centres the plate on the point and leaves 2 pixels below its lower edge, on whole pixels. A
// point at (400.4, 300) with a plate of 90 by 20 gives (355, 278).
glm::vec2 plate_corner(glm::vec2 projected, float width, float height) {
    return {std::round(projected.x - width * 0.5f), std::round(projected.y - height - 2.0f)};
}

// A match anywhere in the display name or the id is enough, ignoring ASCII case. The placement
// pass raises the head point of these npcs.
bool lifted_npc(const sea::RemoteNpc& npc) {
    const auto has = [](std::string_view s) { return engine::text::ascii_lower(s).find("dundory") != std::string::npos; };
    return has(npc.display_name) || has(npc.id);
}

void tick_nameplates(engine::Commands commands, engine::ResMut<DfmNameplateState> state,
                     engine::Query<const engine::Projection&, const engine::Transform&, engine::With<MainCamera>> cameras,
                     NameplateOwners owners,
                     engine::Query<const CharacterNameplate&, engine::Mut<engine::Node>, engine::Mut<engine::Visibility>> plates,
                     NameplateContext context) {
    const engine::Projection* projection = nullptr;
    const engine::Transform* camera_local = nullptr;
    std::size_t camera_count = 0;
    for (auto [p, t] : cameras) {
        projection = &p;
        camera_local = &t;
        ++camera_count;
    }
    // With no camera or more than one there is no single view to project into, so the run ends and
    // existing plates keep their last state.
    if (camera_count != 1) return;
    // Edits to this bookkeeping do not mark the resource as changed.
    auto& s = state.bypass_change_detection();
    if (!s.root) {
        // The root is spawned once and remembered. It covers the whole screen, so it has to ignore
        // picking or it could catch the pointer in place of what lies beneath.
        s.root = commands
                     .spawn(NameplateRoot{}, engine::Node{.position_type = engine::PositionType::Absolute,
                                                          .left = engine::px(0),
                                                          .top = engine::px(0),
                                                          .width = engine::percent(100),
                                                          .height = engine::percent(100)},
                            engine::ZIndex{ROOT_Z}, engine::Pickable::ignore())
                     .id();
    }
    const bool local_gm = context.game_master && context.game_master->game_master;
    bool icon_needed = local_gm;
    for (auto [e, t, player] : owners.players) icon_needed = icon_needed || player.is_game_master;
    // The icon is loaded only when some game master is present, and the handle is then kept for
    // later runs.
    if (icon_needed && !s.peerage_icon) s.peerage_icon = load_icon(context);
    const auto icon = icon_needed ? s.peerage_icon : std::nullopt;
    const auto* profile = context.profile ? &*context.profile : nullptr;
    const auto* selected = context.selected ? &*context.selected : nullptr;

    // Both are rebuilt on each run: seen decides which entries survive, and kinds supplies the
    // range rule for the placement pass.
    std::set<engine::Entity> seen;
    std::map<engine::Entity, OwnerKind> kinds;
    std::optional<engine::Entity> local_entity;
    std::optional<engine::Transform> local_transform;
    std::optional<engine::GlobalTransform> local_global;
    for (auto [e, local, global, name] : owners.local) {
        local_entity = e;
        local_transform = local;
        local_global = global;
        PlateInputs in;
        const yeln_protocol::guild::PlayerOrganizationDto none;
        in.lines = player_nameplate_lines(local_player_name(name ? &name->name : nullptr),
                                          profile ? profile->organization : none);
        in.game_master = local_gm;
        in.colour_class = sin_colour_class(profile ? profile->sin_value : 0);
        in.guild_member = profile && profile->organization.guild_name.has_value();
        ensure_nameplate(commands, s, *s.root, e, std::move(in), icon);
        seen.insert(e);
        kinds[e] = OwnerKind::Local;
        // Only the first local player gets a plate; its transforms were copied out above because
        // the head point calculation needs them after the loop.
        break;
    }
    for (auto [e, global, player] : owners.players) {
        PlateInputs in;
        in.lines = player_nameplate_lines(player.name, player.organization);
        in.game_master = player.is_game_master;
        in.selected = selected && selected->player_id == player.character_id;
        in.colour_class = player_colour_class(profile ? profile->home_region_index : std::nullopt, player.region_index,
                                              player.sin_value);
        in.guild_member = player.organization.guild_name.has_value();
        ensure_nameplate(commands, s, *s.root, e, std::move(in), icon);
        seen.insert(e);
        kinds[e] = OwnerKind::Player;
    }
    for (auto [e, global, mob] : owners.monsters) {
        // A skipped summon is not added to seen, so a plate it already had is removed below.
        if (mob.is_summon()) continue;
        ensure_nameplate(commands, s, *s.root, e,
                         {{mob.display_name}, false, selected && selected->mob_id == mob.id, 4, false}, icon);
        seen.insert(e);
        kinds[e] = OwnerKind::Monster;
    }
    std::set<engine::Entity> lifted;
    for (auto [e, global, npc] : owners.npcs) {
        ensure_nameplate(commands, s, *s.root, e,
                         {{npc.display_name}, false, selected && selected->npc_id == npc.id, 4, false}, icon);
        seen.insert(e);
        kinds[e] = OwnerKind::Npc;
        if (lifted_npc(npc)) lifted.insert(e);
    }
    for (auto it = s.entries.begin(); it != s.entries.end();) {
        if (seen.contains(it->first)) {
            ++it;
            continue;
        }
        commands.entity(it->second.plate).try_despawn();
        // Erasing invalidates the current iterator, so the loop continues from the one that erase
        // returns.
        it = s.entries.erase(it);
    }

    std::map<engine::Entity, glm::vec3> heads;
    for (auto [anchor, global] : owners.anchors) {
        // The spawners leave an anchor they do not vouch for disabled; the
        // owner's own place then stands in.
        if (!anchor.enabled) continue;
        glm::vec3 offset = anchor.offset;
        // For a rider only the height of the offset shrinks: 2.0 becomes 0.88, while the sideways
        // parts stay as they are.
        if (owners.riders.contains(anchor.anchor)) offset.y *= 0.44f;
        glm::vec3 point = global.transform_point(offset);
        if (local_entity && anchor.anchor == *local_entity) {
            // The plate follows the player in the frame it moves.
            point = glm::vec3(local_transform->compute_matrix() * glm::inverse(local_global->matrix) * glm::vec4(point, 1.0f));
        }
        // If several enabled anchors name the same owner, the last one read wins.
        heads[anchor.anchor] = point;
    }
    // Built from the camera's local transform, so the projection uses its current value and
    // assumes the camera has no parent.
    const engine::GlobalTransform camera = engine::GlobalTransform::from(*camera_local);
    const glm::vec3 camera_at = camera.translation();
    const glm::vec3 view = camera.forward();
    const std::optional<glm::vec3> player_at =
        local_transform ? std::optional<glm::vec3>(local_transform->translation) : std::nullopt;
    std::optional<glm::vec2> viewport;
    // With several windows the last one sets the size; with none, every plate is hidden below.
    for (const engine::Window& w : context.windows) viewport = glm::vec2{w.width(), w.height()};
    const auto globals = [&](engine::Entity owner) -> std::optional<glm::vec3> {
        if (auto p = owners.players.get(owner)) return std::get<1>(*p).translation();
        if (auto m = owners.monsters.get(owner)) return std::get<1>(*m).translation();
        if (auto n = owners.npcs.get(owner)) return std::get<1>(*n).translation();
        return std::nullopt;
    };
    for (auto [plate, node, visibility] : plates) {
        const auto hide = [&] { visibility.set_if_neq(engine::Visibility::Hidden); };
        std::optional<glm::vec3> head;
        // The sources are tried in order of precision: an enabled anchor, then the local player's
        // own transform raised by 2.0, then the owner's global position raised by 2.05.
        if (const auto found = heads.find(plate.owner); found != heads.end()) head = found->second;
        else if (local_entity && plate.owner == *local_entity) head = local_transform->translation + glm::vec3(0, 2.0f, 0);
        else if (const auto at = globals(plate.owner)) head = *at + glm::vec3(0, 2.05f, 0);
        const auto kind = kinds.find(plate.owner);
        // A plate whose owner was not registered in this run has no kind and is hidden, as is one
        // without a head point.
        if (!head || kind == kinds.end() || !viewport) {
            hide();
            continue;
        }
        // The lift comes before the view test, so ranges are measured to the raised point.
        if (lifted.contains(plate.owner)) head->y += 3.2f;
        if (!in_view(*head, kind->second, camera_at, view, player_at)) {
            hide();
            continue;
        }
        const auto projected = engine::world_to_viewport(*projection, camera, *viewport, *head);
        if (!projected) {
            hide();
            continue;
        }
        const glm::vec2 corner = plate_corner(*projected, plate.width, plate.height);
        // A plate that meets a covered area is hidden as a whole, not clipped.
        if (context.covers->meets(corner, {plate.width, plate.height})) {
            hide();
            continue;
        }
        // Comparing first avoids marking the node as changed when the rounded position is the same
        // as before.
        if (node->left != engine::px(corner.x) || node->top != engine::px(corner.y)) {
            auto& n = node.write();
            n.left = engine::px(corner.x);
            n.top = engine::px(corner.y);
        }
        visibility.set_if_neq(engine::Visibility::Visible);
    }
}

void tick_selected_nameplate_arrows(engine::Res<engine::Time<>> time,
                                    engine::Query<engine::Mut<engine::Text>, engine::With<SelectedNameplateArrow>> arrows) {
    // One alpha is computed for all arrows from the same clock, so both sides pulse in step.
    const float alpha = arrow_alpha(time->elapsed_secs_f64());
    for (auto text : arrows) {
        const engine::gpu::Color colour{0.73, 1.0, 0.75, alpha};
        if (text->color != colour) text.write().color = colour;
    }
}

void plugin(engine::App& app) {
    app.init_resource<DfmNameplateState>();
    // tick_nameplates reads the covers without checking for them, so they must exist. They are
    // registered here only if nothing has done so yet, which avoids adding that plugin twice.
    if (!app.world().contains_resource<panel_covers::PanelCovers>()) panel_covers::plugin(app);
    app.add_systems(engine::Update, tick_nameplates, tick_selected_nameplate_arrows);
}

}  // namespace yeln_client::dfm_nameplate_ui
