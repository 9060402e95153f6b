#include "social/dfm_system_message_ui.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "engine/app/schedule.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/text.hpp"
#include "forms/dfm_scrollbar.hpp"
#include "hud/dfm_language_ui.hpp"
#include "statics/dds_images.hpp"
#include "core/client_panel.hpp"

namespace yeln_client::dfm_system_message_ui {

namespace {

constexpr std::string_view LOG = "yeln_client::dfm_system_message_ui";

// The skin once per run; a missing one is retried with back-off and reported once.
std::optional<engine::Handle<engine::Image>> scrollbar_skin(DfmSystemMessageState& state,
                                                            const scene_state::DurizIrirCatalog* catalog,
                                                            engine::Assets<engine::Image>* images,
                                                            inventory_load_backoff::LoadBackoff& backoff) {
    if (state.scrollbar_skin) return state.scrollbar_skin;
    if (!catalog || !catalog->archives || !images || !backoff.may_try(SCROLLBAR_SKIN_PATH)) return std::nullopt;
    std::optional<engine::Handle<engine::Image>> skin;
    if (const auto bytes = catalog->archives->read_file_by_path(SCROLLBAR_SKIN_PATH)) {
        const auto& data = *bytes;
        skin = dds_images::dds_to_engine_image_addressed_with_format(
            std::span<const std::uint8_t>(data.data(), data.size()), *images, 0, 0,
            engine::gpu::TextureFormat::Rgba8UnormSrgb, dds_images::DdsSource{&*catalog->archives, SCROLLBAR_SKIN_PATH});
    }
    if (!skin) {
        if (backoff.failed(SCROLLBAR_SKIN_PATH))
            engine::log::warn(LOG, "[SYSTEM MESSAGE] {} is missing or does not decode; the panel waits for it",
                              SCROLLBAR_SKIN_PATH);
        return std::nullopt;
    }
    state.scrollbar_skin = skin;
    return skin;
}

void build_panel(engine::Commands& commands, DfmSystemMessageState& state, const engine::Handle<engine::Image>& skin) {
    const engine::Entity root =
        commands
            .spawn(SystemMessageRoot{}, client_panel::ClientPanel{},
                   engine::Node{.position_type = engine::PositionType::Absolute,
                                .right = engine::px(0.0f),
                                .bottom = engine::px(PANEL_BOTTOM),
                                .width = engine::px(PANEL_WIDTH),
                                .height = engine::px(PANEL_HEIGHT)},
                   // Above every plain window, below the loading screen: a
                   // refusal told while a window is open (a window the game
                   // data lacks, asked from the messenger) is read, not hidden
                   // behind the window that asked.
                   engine::Visibility::Hidden,
                   engine::ZIndex{yeln_dfm_client::form::lifecycle::LOADING_FORM_Z - 1})
            .id();
    const engine::Entity content =
        commands
            .spawn(SystemMessageContent{},
                   engine::Node{.width = engine::px(LINE_WIDTH), .height = engine::px(PANEL_HEIGHT)})
            .id();
    engine::Node viewport_node{.position_type = engine::PositionType::Absolute,
                               .left = engine::px(0.0f),
                               .top = engine::px(0.0f),
                               .width = engine::px(LINE_WIDTH),
                               .height = engine::px(PANEL_HEIGHT)};
    viewport_node.overflow = {engine::OverflowAxis::Visible, engine::OverflowAxis::Scroll};
    const engine::Entity viewport =
        commands.spawn(std::move(viewport_node), engine::ScrollPosition{}, dfm_scrollbar::VerticalScrollViewport{})
            .id();
    commands.entity(content).insert(engine::ChildOf{viewport});
    const engine::Entity bar =
        dfm_scrollbar::spawn_vertical_scrollbar(commands, viewport, skin, SCROLLBAR_LEFT, 0.0f, PANEL_HEIGHT);
    commands.entity(viewport).insert(engine::ChildOf{root});
    // No lines yet: nothing to scroll (the rebuild shows the bar once they fill the panel).
    commands.entity(bar).insert(engine::ChildOf{root}, engine::Visibility::Hidden);
    state.root = root;
    state.viewport = viewport;
    state.content = content;
    state.scrollbar = bar;
}

void rebuild_lines(engine::Commands& commands, DfmSystemMessageState& state, const ui_fonts::GameUiFonts* fonts,
                   SystemMessagePanelQueries& q) {
    for (const engine::Entity line : q.lines) commands.entity(line).despawn();
    float offset = 0.0f;
    std::vector<std::pair<float, float>> placed;  // offset, block height
    placed.reserve(state.lines.size());
    for (const auto& text : state.lines) {
        const float block = message_block_height(text);
        placed.emplace_back(offset, block);
        offset += block;
    }
    const float content_height = std::max(PANEL_HEIGHT, offset);
    for (auto node : q.content) {
        if (node->height != engine::px(content_height)) node.write().height = engine::px(content_height);
    }
    for (std::size_t i = 0; i < state.lines.size(); ++i) {
        engine::Text text(state.lines[i]);
        if (fonts) text.font = fonts->handle_for_text(state.lines[i]);
        text.font_size = LINE_FONT_SIZE;
        text.color = engine::gpu::Color{0.96, 0.96, 0.93, 1.0};
        text.align = engine::text::TextAlign::Left;
        text.line_break = engine::text::LineBreak::Word;
        // Each line on a dark band of its own: the panel has no frame, and
        // light text alone vanishes over snow, sand or a bright sky.
        commands.spawn(SystemMessageLine{}, std::move(text), engine::BackgroundColor{LINE_BACKING},
                       engine::Node{.position_type = engine::PositionType::Absolute,
                                    .left = engine::px(0.0f),
                                    .top = engine::px(placed[i].first),
                                    .width = engine::px(LINE_WIDTH),
                                    .height = engine::px(placed[i].second - 2.0f)},
                       engine::ChildOf{*state.content});
    }
    // The bar stands beside lines that fill the panel; with room to spare
    // there is nothing to scroll, and a bar alone at the window's edge would
    // belong to no panel a player can see.
    if (state.scrollbar)
        commands.entity(*state.scrollbar)
            .insert(offset > PANEL_HEIGHT ? engine::Visibility::Inherited : engine::Visibility::Hidden);
    // The engine clamps the offset to the end: the newest line shows.
    if (state.viewport)
        if (const auto scroll = q.scrolls.get(*state.viewport))
            scroll->write().offset = {0.0f, std::numeric_limits<float>::max()};
    state.rendered_generation = state.generation;
}

}  // namespace

float message_block_height(std::string_view text) {
    const float estimate = dfm_scrollbar::estimate_label_block_height(text, LINE_FONT_SIZE, LINE_WIDTH);
    return std::ceil(std::max(estimate, 15.0f)) + 2.0f;
}

void tick_system_message_ui(engine::Commands commands, engine::ResMut<DfmSystemMessageState> messages,
                            engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                            engine::ResMutOpt<engine::Assets<engine::Image>> images,
                            engine::ResOpt<engine::State<client_state::ClientState>> state,
                            engine::ResOpt<ui_fonts::GameUiFonts> fonts, SystemMessagePanelQueries q,
                            engine::Local<inventory_load_backoff::LoadBackoff> backoff) {
    backoff->next_frame();
    const bool visible = state && state->get() == client_state::ClientState::InGame && !q.cameras.is_empty();
    if (!messages->root || !messages->viewport || !messages->content) {
        const scene_state::DurizIrirCatalog* catalog = game_data ? &*game_data : nullptr;
        engine::Assets<engine::Image>* store = images ? &images.write() : nullptr;
        // Read first: a skin already kept marks nothing.
        auto& sink = messages.bypass_change_detection();
        const auto skin = scrollbar_skin(sink, catalog, store, *backoff);
        if (!skin) return;
        build_panel(commands, messages.write(), *skin);
    }
    const engine::Visibility wanted = visible ? engine::Visibility::Visible : engine::Visibility::Hidden;
    for (auto v : q.roots)
        if (*v != wanted) v.write() = wanted;
    // Before the first build the new root is not queryable yet; it was spawned hidden.
    const bool fonts_changed = fonts && fonts.is_changed();
    if (messages->generation == messages->rendered_generation && !fonts_changed) return;
    rebuild_lines(commands, messages.write(), fonts ? &*fonts : nullptr, q);
}

void plugin(engine::App& app) {
    app.add_systems(engine::Update,
                    engine::system(tick_system_message_ui)
                        .after(dfm_language_ui::sync_ui_font_language_from_login_preferences));
}

}  // namespace yeln_client::dfm_system_message_ui
