/*
 * Builds a teleport panel for game masters at start-up, with one row for each scene that is
 * allowed and whose terrain can be parsed, and keeps it hidden until asked for. A click on a row
 * begins a local transition and sends the server a request under the same transition id. The click
 * handler, the scroll system and the visibility system share GameMasterState: clicks only clear
 * its open flag, and the visibility system turns the flag into the root's display. Scrolling runs
 * after that system, so it sees the current frame's display.
 */
#include "gm/game_master_ui.hpp"

#include <fmt/format.h>

#include "engine/log/log.hpp"
#include "engine/ui/text.hpp"
#include "gm/panel_text.hpp"
#include "yeln_dfm_client/catalog_source.hpp"
#include "yeln_sce/heightmap.hpp"
#include "core/client_panel.hpp"

namespace yeln_client::game_master_ui {

namespace map_ui = yeln_client::dfm_gameplay_map_ui;
namespace c2s = yeln_protocol::client_to_server;

namespace {

using gm_panel_text::srgb;
using gm_panel_text::text_of;

// Spawns all nodes first and joins them at the end. The root starts with display none, which hides
// the whole tree until sync_game_master_teleport_visibility shows it, so only the root has to be
// switched.
void spawn_panel(engine::Commands& commands, const std::vector<TeleportSceneRow>& rows) {
    const auto root = commands
                          .spawn(engine::Node{.display = engine::Display::None,
                                              .position_type = engine::PositionType::Absolute,
                                              .left = engine::px(0),
                                              .right = engine::px(0),
                                              .top = engine::px(0),
                                              .bottom = engine::px(0),
                                              .align_items = engine::AlignItems::Center,
                                              .justify_content = engine::JustifyContent::Center},
                                 engine::BackgroundColor{srgb(0, 0, 0, 0.58)}, engine::ZIndex{30000},
                                 // The dimmed screen is the panel's: a press on it is not the world's.
                                 engine::FocusPolicy::Block, GameMasterTeleportRoot{}, client_panel::ClientPanel{})
                          .id();
    const auto panel = commands
                           .spawn(engine::Node{.width = engine::px(360),
                                               .height = engine::px(500),
                                               .padding = engine::UiRect::all(engine::px(8)),
                                               .border = engine::UiRect::all(engine::px(1)),
                                               .flex_direction = engine::FlexDirection::Column},
                                  engine::BackgroundColor{srgb(0.055, 0.06, 0.07, 0.98)},
                                  engine::BorderColor{srgb(0.7, 0.58, 0.24, 1.0)})
                           .id();
    const auto header = commands
                            .spawn(engine::Node{.width = engine::percent(100),
                                                .height = engine::px(34),
                                                .align_items = engine::AlignItems::Center,
                                                .justify_content = engine::JustifyContent::SpaceBetween,
                                                .flex_direction = engine::FlexDirection::Row})
                            .id();
    const auto title = commands.spawn(engine::Node{}, text_of("Teleport", 18, srgb(1.0, 0.86, 0.35, 1.0))).id();
    const auto close = commands
                           .spawn(engine::Node{.width = engine::px(28),
                                               .height = engine::px(28),
                                               .align_items = engine::AlignItems::Center,
                                               .justify_content = engine::JustifyContent::Center},
                                  engine::Interaction::None, engine::BackgroundColor{srgb(0.25, 0.12, 0.10, 0.95)},
                                  GameMasterTeleportClose{})
                           .id();
    const auto close_text = commands.spawn(engine::Node{}, text_of("X", 15, srgb(1, 1, 1, 1))).id();
    // Grows into the height the header leaves in the panel and scrolls on the vertical axis only.
    // The marker is how scroll_game_master_scene_list finds it.
    const auto list = commands
                          .spawn(engine::Node{.overflow = {engine::OverflowAxis::Visible, engine::OverflowAxis::Scroll},
                                              .width = engine::percent(100),
                                              .flex_direction = engine::FlexDirection::Column,
                                              .flex_grow = 1.0f},
                                 engine::ScrollPosition{}, engine::BackgroundColor{srgb(0.02, 0.025, 0.03, 0.94)},
                                 GameMasterTeleportScroll{})
                          .id();
    // A single column inside the scrolling node, so that all rows move together with one offset.
    const auto content = commands
                             .spawn(engine::Node{.width = engine::percent(100),
                                                 .flex_direction = engine::FlexDirection::Column,
                                                 .row_gap = engine::px(2)})
                             .id();
    for (const auto& row : rows) {
        // Equal minimum and maximum heights stop the column layout from squeezing the rows when
        // there are many. Each button carries its own scene path, so the click handler needs no
        // index into the list.
        const auto button = commands
                                .spawn(engine::Node{.width = engine::percent(100),
                                                    .min_height = engine::px(28),
                                                    .max_height = engine::px(28),
                                                    .align_items = engine::AlignItems::Center,
                                                    .padding = engine::UiRect::px(10, 10, 0, 0)},
                                       engine::Interaction::None, engine::BackgroundColor{srgb(0.12, 0.13, 0.14, 0.96)},
                                       GameMasterTeleportRow{row.scene_path})
                                .id();
        const auto text = commands.spawn(engine::Node{}, text_of(row.label, 14, srgb(1, 1, 1, 1))).id();
        commands.entity(button).add_child(text);
        commands.entity(content).add_child(button);
    }
    // Children are laid out in the order they are added: the title before the close button, the
    // header above the list.
    commands.entity(close).add_child(close_text);
    commands.entity(header).add_child(title).add_child(close);
    commands.entity(list).add_child(content);
    commands.entity(panel).add_child(header).add_child(list);
    commands.entity(root).add_child(panel);
}

}  // namespace

// Asked twice, when the rows are built and again when a request is made, so a blocked scene
// neither gets a row nor is sent from one.
bool teleport_blocked(std::uint32_t scene_id) { return scene_id == 100 || scene_id == 90020; }

// Gives a row, or nothing if the path holds no scene id, the scene is blocked, its file cannot be
// read or its terrain does not parse. The id is checked first, so no file is read for a scene that
// is refused anyway.
std::optional<TeleportSceneRow> build_teleport_scene_row(const map_ui::GameFileReader& read,
                                                         const yeln_dfm::DfmResourceBundle& bundle,
                                                         std::string_view scene_path) {
    const auto id = map_ui::parse_scene_id(scene_state::scene_id_from_path(scene_path));
    if (!id || teleport_blocked(*id)) return std::nullopt;
    const auto bytes = read(scene_path);
    // The parsed terrain is thrown away; parsing serves only to prove that the scene could be
    // loaded after a teleport.
    if (!bytes || !yeln_sce::heightmap::parse_sce_heightmap(*bytes)) {
        engine::log::warn(LOG_TARGET, "[GM TELEPORT] Skipping scene {} because its terrain format is not loadable yet.",
                          scene_path);
        return std::nullopt;
    }
    // The id follows the name, so scenes that share a display name can still be told apart: a
    // scene 12 named Harbour reads "Harbour (12)".
    return TeleportSceneRow{std::string(scene_path),
                            fmt::format("{} ({})", map_ui::resolve_scene_display_name(bundle, *id), *id)};
}

// Builds the message without sending it or touching any state. An empty result means the scene is
// blocked, and the caller must then begin no transition.
std::optional<c2s::GameMasterTeleport> teleport_request(std::string_view scene_path, std::string transition_id) {
    const std::uint32_t id = map_ui::scene_id_of_path(scene_path);
    if (teleport_blocked(id)) {
        engine::log::warn(LOG_TARGET, "[GM TELEPORT] Ignoring blocked scene {} ({})", id, scene_path);
        return std::nullopt;
    }
    return c2s::GameMasterTeleport{id, std::string(scene_path), std::move(transition_id)};
}

// Runs once, so the rows are those of the scenes known at start-up, in that order; a scene added
// to the list later gets no row. Every allowed scene's terrain is read and parsed here, which
// makes the cost grow with the number of scenes.
void spawn_game_master_teleport_ui(engine::Commands commands, engine::Res<scene_state::AvailableScenes> scenes,
                                   engine::ResOpt<scene_state::DurizIrirCatalog> catalog) {
    // The catalog is optional: without it the file source and the reader are both built on a null
    // archive pointer.
    const auto* archives = catalog ? catalog->archives.get() : nullptr;
    const yeln_dfm_client::catalog_source::CatalogDfmFileSource source(archives);
    // Scene names are taken from the English resources whatever language the client uses.
    const auto bundle = yeln_dfm::DfmResourceBundle::load(source, yeln_dfm::DfmLanguageCode::eng);
    const auto read = map_ui::catalog_reader(archives);
    std::vector<TeleportSceneRow> rows;
    for (const auto& path : scenes->scenes)
        if (auto row = build_teleport_scene_row(read, bundle, path)) rows.push_back(std::move(*row));
    spawn_panel(commands, rows);
}

// Both queries pass only interactions that changed, so a button held down over several frames acts
// once.
void handle_game_master_teleport_clicks(
    engine::Res<engine::Time<>> time, engine::ResMut<GameMasterState> state,
    engine::ResMut<scene_portals::ScenePortals> portals,
    engine::Query<const engine::Interaction&, const GameMasterTeleportRow&, engine::Changed<engine::Interaction>> rows,
    engine::Query<const engine::Interaction&, engine::With<GameMasterTeleportClose>,
                  engine::Changed<engine::Interaction>>
        close,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send) {
    // Takes write access only when the panel is open, so closing a closed panel does not mark the
    // state as changed.
    const auto close_panel = [&] {
        if (state->teleport_panel_open) state.write().teleport_panel_open = false;
    };
    // Handled before the game-master check, so the panel can still be closed by someone who no
    // longer has the flag.
    for (const engine::Interaction& interaction : close)
        if (interaction == engine::Interaction::Pressed) close_panel();
    if (!state->game_master) return;
    for (auto [interaction, row] : rows) {
        if (interaction != engine::Interaction::Pressed) continue;
        std::string transition_id = scene_portals::new_transition_id();
        // The id is copied into the request here and moved into the portals below. The order
        // matters: moving it first would leave the request with an emptied string, and the two
        // sides must carry the same id.
        if (auto request = teleport_request(row.scene_path, transition_id)) {
            portals.write().begin_game_master_transition(row.scene_path, std::move(transition_id),
                                                         time->elapsed_secs_f64());
            send.write(yeln_net_client::SendWorldMessage{std::move(*request)});
        }
        // Also reached when the request was refused, so a press on a row closes the panel either
        // way.
        close_panel();
    }
}

void scroll_game_master_scene_list(
    engine::MessageReader<engine::MouseWheel> wheel, engine::Res<GameMasterState> state,
    engine::Query<engine::Mut<engine::ScrollPosition>, engine::With<GameMasterTeleportScroll>> lists,
    engine::Query<const engine::Node&, engine::With<GameMasterTeleportRoot>> roots) {
    const auto root = roots.single();
    // The flag alone is not enough: it can be set while the panel is hidden, for instance during
    // loading, so the root's display is checked too.
    if (!state->teleport_panel_open || !root || (*root)->display == engine::Display::None) {
        // Drops the wheel turns made while the panel is hidden. Left unread, they would all be
        // applied at once when it opens.
        wheel.mark_all_read();
        return;
    }
    auto list = lists.single();
    if (!list) {
        wheel.mark_all_read();
        return;
    }
    float y = (**list).offset.y;
    for (const auto& w : wheel.read()) {
        // A wheel line moves 28 pixels, the height of a row without the gap of 2; pixel units are
        // taken as they come. Turning up gives a positive amount and so a smaller offset.
        const float amount = w.unit == engine::MouseScrollUnit::Line ? w.y * 28.0f : w.y;
        // The top is held after each message, not after the sum. From 20, one line up and one down
        // within a frame go to 0 and then 28, where a sum would end at 20.
        y = std::max(y - amount, 0.0f);
    }
    // Written only on a real change, so a turn against the top leaves the scroll position
    // unmarked.
    if (y != (**list).offset.y) list->write().offset.y = y;
}

void sync_game_master_teleport_visibility(
    engine::Res<engine::State<client_state::ClientState>> client_state, engine::Res<GameMasterState> state,
    engine::ResOpt<loading_screen::GameplayEntryLoading> entry, engine::ResOpt<scene_portals::ScenePortals> portals,
    engine::Query<engine::Mut<engine::Node>, engine::With<GameMasterTeleportRoot>> roots) {
    // Either kind of loading hides the panel; a resource that is absent counts as not loading. The
    // open flag is left as it is, so a panel hidden this way comes back when loading ends.
    const bool loading = (entry && entry->target) || (portals && portals->transition);
    const bool shown = state->game_master && state->teleport_panel_open &&
                       client_state->get() == client_state::ClientState::InGame && !loading;
    const auto display = shown ? engine::Display::Flex : engine::Display::None;
    // Compared first, because this runs every frame and an unconditional write would mark the
    // root's node as changed each time.
    for (auto node : roots)
        if (node->display != display) node.write().display = display;
}

// The scroll system must stay behind the visibility system, since it reads the display that one
// writes. In the other order, the first frame of an opened panel would still count as hidden and
// lose its wheel turns.
void plugin(engine::App& app) {
    app.init_resource<GameMasterState>();
    app.add_systems(engine::Startup, spawn_game_master_teleport_ui);
    app.add_systems(engine::Update, handle_game_master_teleport_clicks, sync_game_master_teleport_visibility,
                    engine::system(scroll_game_master_scene_list).after(sync_game_master_teleport_visibility));
}

}  // namespace yeln_client::game_master_ui
