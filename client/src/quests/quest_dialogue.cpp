/*
 * Keeps the dialogue panel in step with the quest UI state and turns a pressed row into an answer.
 * The dialogue held in that state is the one source: sizes, body text and rows are computed from
 * it by plain functions, and the sync system spawns them as one tree under a root. A press clears
 * the dialogue, which changes the state, so the next sync takes the panel down. Rows carry their
 * quest id and accept flag as a component, so the press handler needs nothing from the layout.
 */
#include "quests/quest_dialogue.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/image.hpp"
#include "forms/dfm_scrollbar.hpp"
#include "social/single_window.hpp"
#include "yeln_protocol/client_message.hpp"
#include "core/client_panel.hpp"

namespace yeln_client::quest_runtime {

namespace {

namespace quest = yeln_protocol::quest;
namespace c2s = yeln_protocol::client_to_server;

constexpr float TEXT_FONT = 14.0f;
constexpr float ROW_FONT = 13.0f;
constexpr engine::gpu::Color WHITE{1.0, 1.0, 1.0, 1.0};
// Both the look a row is spawned with and the one it returns to when the pointer leaves.
constexpr engine::gpu::Color ROW_IDLE{0.025, 0.020, 0.012, 0.42};
constexpr engine::gpu::Color ROW_HOVERED{0.42, 0.42, 0.40, 0.72};
constexpr engine::gpu::Color ROW_PRESSED{0.30, 0.30, 0.28, 0.82};
constexpr engine::gpu::Color LABEL_LIT{0.35, 1.0, 0.25, 1.0};

engine::Text text_of(std::string s, const std::optional<engine::Handle<engine::text::Font>>& font, float size) {
    engine::Text t(std::move(s));
    t.font = font;
    t.font_size = size;
    t.color = WHITE;
    return t;
}

}  // namespace

// A window of 1024 by 768 gives a panel of 360 by 390 at (332, 189). In a window smaller than 240
// by 220 the panel keeps that size and starts at the top left corner, as the centred position
// would be negative.
DialogueGeometry dialogue_geometry(glm::vec2 window, const quest::QuestDialogueEvent& d) {
    DialogueGeometry g;
    g.width = std::clamp(window.x - 12.0f, 240.0f, 360.0f);
    g.height = std::clamp(window.y - 12.0f, 220.0f, 390.0f);
    g.left = std::max((window.x - g.width) / 2.0f, 0.0f);
    g.top = std::max((window.y - g.height) / 2.0f, 0.0f);
    // Options beyond what the window can hold only lengthen the block; the
    // count is bounded so the float stays exact.
    const float options = static_cast<float>(std::min<std::size_t>(d.options.size(), 1u << 20));
    // Each row takes 27, with 9 more for the block; 63 and 36 are the same sum for two rows and
    // for one.
    g.buttons = !d.options.empty() ? options * 27.0f + 9.0f : (d.decision ? 63.0f : 36.0f);
    // The 27 is where the text starts, below the speaker. At the full height of 390 two rows leave
    // 300 for the text; from ten options on (279) the floor of 90 holds.
    g.visible_text = std::max(g.height - 27.0f - g.buttons, 90.0f);
    return g;
}

std::string dialogue_body(const quest::QuestDialogueEvent& d) {
    if (d.reward_xp == 0) return d.text;
    return d.text + "\n\nQuest reward: Get " + std::to_string(d.reward_xp) + " points of experience value";
}

std::vector<DialogueRow> dialogue_rows(const quest::QuestDialogueEvent& d, const DialogueGeometry& g) {
    std::vector<DialogueRow> rows;
    // At height 390 with two rows the first stands at 330 and the second at 357, the same place
    // the Cancel row gets from height - 33. A row is 25 high, so the last one ends 8 above the
    // panel's lower edge.
    const float first = g.height - g.buttons + 3.0f;
    // Options take the place of the accept and cancel rows, and each one accepts.
    if (!d.options.empty()) {
        for (std::size_t i = 0; i < d.options.size(); ++i)
            rows.push_back({d.options[i].label, true, d.options[i].quest_id, first + 27.0f * static_cast<float>(i)});
        return rows;
    }
    rows.push_back({d.accept_label.value_or(d.decision ? "Ok" : "Close"), true, std::nullopt, first});
    if (d.decision) rows.push_back({d.cancel_label.value_or("Cancel"), false, std::nullopt, g.height - 33.0f});
    return rows;
}

// The row's own id goes before the dialogue's, so options can answer for different quests. The
// Close row has `accepts` set, so it too sends an answer when the dialogue has an id.
std::optional<c2s::QuestDecision> decision_for(const quest::QuestDialogueEvent& d, const QuestDialogueButton& button) {
    const auto& id = button.quest_id ? button.quest_id : d.quest_id;
    if (!id) return std::nullopt;
    return c2s::QuestDecision{*id, button.accepts};
}

void spawn_dialogue_row(engine::Commands& commands, engine::Entity parent,
                        const std::optional<engine::Handle<engine::text::Font>>& font, const std::string& label,
                        bool accepts, const std::optional<std::string>& quest_id, float panel_width, float top) {
    const engine::Entity row =
        commands
            .spawn(engine::Interaction::None, QuestDialogueButton{quest_id, accepts},
                   engine::Node{.position_type = engine::PositionType::Absolute,
                                .left = engine::px(8.0f),
                                .top = engine::px(top),
                                .width = engine::px(panel_width - 16.0f),
                                .height = engine::px(25.0f),
                                .align_items = engine::AlignItems::Center,
                                .padding = engine::UiRect::px(5.0f, 5.0f, 0.0f, 0.0f),
                                .border = engine::UiRect::px(0.0f, 0.0f, 1.0f, 1.0f)},
                   engine::BackgroundColor{ROW_IDLE}, engine::BorderColor{{0.72, 0.67, 0.50, 0.42}},
                   engine::ZIndex{253}, engine::ChildOf{parent})
            .id();
    // The label lets the pointer through, so hover and press land on the row that holds the
    // Interaction. Its marker lets handle_dialogue_buttons pick it out of the row's children to
    // recolour it.
    commands.spawn(QuestDialogueButtonLabel{}, text_of(label, font, ROW_FONT), engine::Node{},
                   engine::Pickable::ignore(), engine::ChildOf{row});
}

void sync_dialogue_ui(engine::Commands commands, engine::Res<QuestUiState> state,
                      engine::Query<engine::Entity, engine::With<QuestDialogueRoot>> roots,
                      engine::Query<const engine::Window&> windows, engine::ResOpt<ui_fonts::GameUiFonts> fonts,
                      engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                      engine::ResMutOpt<engine::Assets<engine::Image>> images, engine::ResMut<QuestSkinCache> skins) {
    // Stands ahead of the returns below, so the backoff advances on each run and not just on those
    // that build. Bypassing change detection keeps this from marking the cache as changed every
    // time.
    skins.bypass_change_detection().backoff.next_frame();
    // A change tears the panel down and falls through to build it anew, or to leave it closed when
    // there is no dialogue. Without a change a standing panel is left alone and keeps its scroll
    // position; with none up the build is tried again, which covers a run that found no window.
    if (fonts.is_changed() || state.is_changed()) {
        for (const engine::Entity e : roots) commands.entity(e).try_despawn();
    } else if (!roots.is_empty()) {
        return;
    }
    if (!state->dialogue) return;
    const auto window = single_window::logical_size(windows);
    if (!window) return;
    const auto& d = *state->dialogue;
    const DialogueGeometry g = dialogue_geometry(*window, d);
    const auto* catalog = game_data ? &*game_data : nullptr;
    auto* store = images ? &images.bypass_change_detection() : nullptr;
    auto& cache = skins.bypass_change_detection();
    const auto panel = dialogue_panel_image(cache, catalog, store, static_cast<std::uint32_t>(g.width),
                                            static_cast<std::uint32_t>(g.height));
    const auto skin = load_original_ui_texture(cache, catalog, store);
    const std::string body = dialogue_body(d);
    const auto font = quest_font(fonts ? &*fonts : nullptr, body);

    // Whether a bar needs room depends on the text's height, and that height on the room left, so
    // it is estimated twice. At a width of 360 the column is 342 without a bar and 322 with one,
    // where the text may wrap into more lines.
    const float wide = std::max(g.width - 18.0f, 180.0f);
    const float h1 = dfm_scrollbar::estimate_label_block_height(body, TEXT_FONT, wide - 4.0f);
    const bool overflow = h1 > g.visible_text;
    const float column = overflow ? std::max(g.width - 38.0f, 180.0f) : wide;
    const float h2 = dfm_scrollbar::estimate_label_block_height(body, TEXT_FONT, column - 4.0f);

    auto root_cmd = commands.spawn(QuestDialogueRoot{}, client_panel::ClientPanel{},
                                   engine::Node{.position_type = engine::PositionType::Absolute,
                                                .left = engine::px(g.left),
                                                .top = engine::px(g.top),
                                                .width = engine::px(g.width),
                                                .height = engine::px(g.height)},
                                   // Opaque under the frame picture, whose middle may be
                                   // half clear: no body or nameplate shows through the words.
                                   engine::BackgroundColor{{0.015, 0.012, 0.008, 1.0}}, engine::ZIndex{250});
    // The picture may be missing; the panel then shows its plain background.
    if (panel) root_cmd.insert(engine::ImageNode(*panel));
    const engine::Entity root = root_cmd.id();
    commands.spawn(text_of(d.speaker, font, TEXT_FONT),
                   engine::Node{.position_type = engine::PositionType::Absolute,
                                .left = engine::px(9.0f),
                                .top = engine::px(6.0f),
                                .width = engine::px(g.width - 18.0f),
                                .height = engine::px(18.0f)},
                   engine::ZIndex{252}, engine::ChildOf{root});
    engine::Node viewport_node{.position_type = engine::PositionType::Absolute,
                               .left = engine::px(9.0f),
                               .top = engine::px(27.0f),
                               .width = engine::px(column),
                               .height = engine::px(g.visible_text)};
    viewport_node.overflow = {engine::OverflowAxis::Visible, engine::OverflowAxis::Scroll};
    const engine::Entity viewport =
        commands
            .spawn(std::move(viewport_node), engine::ScrollPosition{}, dfm_scrollbar::VerticalScrollViewport{},
                   engine::ZIndex{252}, engine::ChildOf{root})
            .id();
    // A short text still fills the viewport; a long one gets its estimated height, which gives the
    // viewport something to scroll.
    commands.spawn(text_of(body, font, TEXT_FONT),
                   engine::Node{.width = engine::px(column - 4.0f), .height = engine::px(std::max(g.visible_text, h2))},
                   engine::ChildOf{viewport});
    if (overflow && skin) {
        const engine::Entity bar =
            dfm_scrollbar::spawn_vertical_scrollbar(commands, viewport, *skin, g.width - 27.0f, 27.0f, g.visible_text);
        // A child of the root and not of the viewport, so the bar stays put while the text scrolls
        // and its position counts from the panel's corner.
        commands.entity(bar).insert(engine::ChildOf{root});
    }
    for (const DialogueRow& row : dialogue_rows(d, g))
        spawn_dialogue_row(commands, root, font, row.label, row.accepts, row.quest_id, g.width, row.top);
}

void handle_dialogue_buttons(
    engine::Query<const QuestDialogueButton&, const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                  const engine::Children&, engine::Changed<engine::Interaction>>
        buttons,
    engine::Query<engine::Mut<engine::Text>, engine::With<QuestDialogueButtonLabel>> labels,
    engine::ResMut<QuestUiState> state, engine::MessageWriter<yeln_net_client::SendWorldMessage> sends) {
    for (auto [button, interaction, background, children] : buttons) {
        const engine::gpu::Color look = interaction == engine::Interaction::Pressed   ? ROW_PRESSED
                                        : interaction == engine::Interaction::Hovered ? ROW_HOVERED
                                                                                      : ROW_IDLE;
        background.set_if_neq(engine::BackgroundColor{look});
        for (const engine::Entity child : children)
            if (auto label = labels.get(child)) {
                const auto colour = interaction == engine::Interaction::None ? WHITE : LABEL_LIT;
                // Compared first, so a label already in the right colour is not written to.
                if ((*label)->color != colour) label->write().color = colour;
            }
        // Once a press has cleared the dialogue, a second row pressed in the same run finds none
        // and is skipped: one dialogue gives one answer at most.
        if (interaction != engine::Interaction::Pressed || !state->dialogue) continue;
        // Worked out before the reset, since decision_for reads the dialogue that the next line
        // drops.
        const auto decision = decision_for(*state->dialogue, button);
        state.write().dialogue.reset();
        if (decision) sends.write({c2s::ClientToServer{c2s::ClientPayload{*decision}}});
    }
}

}  // namespace yeln_client::quest_runtime
