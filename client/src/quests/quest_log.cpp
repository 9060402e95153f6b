/*
 * Fills the open quest form with a list of quests and the details of the selected one, spawned as
 * children of two of the form's controls. sync_quest_log drives the work: it finds the visible
 * form, stops early when nothing moved, despawns what it built before, mends the selection and
 * calls build_list and build_details. What it hangs directly on those controls carries
 * QuestLogDynamic, which is how the next rebuild finds it. A click travels back through
 * handle_quest_log_entries, which stores the quest id and raises the revision that sync_quest_log
 * compares.
 */
#include "quests/quest_log.hpp"

#include <algorithm>

#include <glm/vec2.hpp>

#include "engine/core/text.hpp"
#include "engine/ui/text.hpp"
#include "forms/dfm_scrollbar.hpp"
#include "quests/quest_details.hpp"

namespace yeln_client::quest_runtime {

namespace {

namespace quest = yeln_protocol::quest;

constexpr std::string_view QUEST_FORM = "FORMQUEST.DFM";
constexpr engine::gpu::Color WHITE{1.0, 1.0, 1.0, 1.0};

// Looks only among controls owned by the given form, so a control of the same name on another form
// is not picked. The first match wins.
std::optional<engine::Entity> find_control(const QuestLogQueries& q, engine::Entity root, std::string_view name) {
    for (auto [e, control, owner, node] : q.controls)
        if (owner.form_root == root && engine::text::ascii_iequals(control.name, name)) return e;
    return std::nullopt;
}

// The control's own size where the form gives it in pixels (0 otherwise).
glm::vec2 control_size(const QuestLogQueries& q, engine::Entity control) {
    glm::vec2 size{0.0f};
    if (auto found = q.controls.get(control)) {
        const engine::Node& node = std::get<3>(*found);
        if (node.width.kind == engine::Val::Kind::Px) size.x = node.width.value;
        if (node.height.kind == engine::Val::Kind::Px) size.y = node.height.value;
    }
    return size;
}

// The pointer leads into state.quests and holds only until that vector changes. Null covers both
// no selection and an id that names no quest in the list.
const quest::CharacterQuestDto* selected(const QuestUiState& state) {
    if (!state.selected_quest_id) return nullptr;
    const auto it = std::ranges::find(state.quests, *state.selected_quest_id, &quest::CharacterQuestDto::id);
    return it == state.quests.end() ? nullptr : &*it;
}

engine::Text log_text(std::string s, const FontChoice& font, engine::gpu::Color colour) {
    engine::Text t(std::move(s));
    t.font = font;
    t.font_size = 13.0f;
    t.color = colour;
    return t;
}

void build_list(engine::Commands& commands, engine::Entity control, glm::vec2 control_size, const QuestUiState& state,
                const FontChoice& font, const std::optional<engine::Handle<engine::Image>>& skin) {
    // Must match the panel's 96 percent height below, since it decides whether the rows fit. With
    // a control 100 high the panel is 96: three rows take 79 and fit, four take 106 and scroll.
    // Without a skin, or when control_size gave 0, the panel clips instead.
    const float panel_h = control_size.y * 0.96f;
    // Rows beyond the panel are reached through the scrollbar (as the details are).
    const bool scrolls = skin && panel_h > 0.0f && list_rows_height(state.quests.size()) > panel_h;
    engine::Node panel{.position_type = engine::PositionType::Absolute,
                       .left = engine::px(3.0f),
                       .top = engine::px(3.0f),
                       .width = engine::percent(98.0f),
                       .height = engine::percent(96.0f),
                       .padding = engine::UiRect::px(0.0f, scrolls ? dfm_scrollbar::BAR_WIDTH + 2.0f : 0.0f, 0.0f, 0.0f),
                       .flex_direction = engine::FlexDirection::Column,
                       .row_gap = engine::px(LIST_GAP)};
    panel.overflow = {engine::OverflowAxis::Visible, scrolls ? engine::OverflowAxis::Scroll : engine::OverflowAxis::Clip};
    auto panel_cmd = commands.spawn(QuestLogDynamic{}, std::move(panel), engine::BackgroundColor{{0.01, 0.012, 0.016, 0.74}},
                                    engine::ZIndex{30}, engine::ChildOf{control});
    if (scrolls) panel_cmd.insert(engine::ScrollPosition{}, dfm_scrollbar::VerticalScrollViewport{});
    const engine::Entity list = panel_cmd.id();
    if (state.quests.empty())
        commands.spawn(log_text("No accepted quests", font, {0.72, 0.72, 0.72, 1.0}), engine::Node{},
                       engine::ChildOf{list});
    for (const auto& q : state.quests) {
        const bool is_selected = state.selected_quest_id == q.id;
        // The minimum height and zero shrink keep a row at 25 when the column overflows; were rows
        // squeezed to fit, list_rows_height would no longer match what is drawn.
        const engine::Entity row =
            commands
                .spawn(engine::Interaction::None, QuestLogEntry{q.id},
                       engine::Node{.width = engine::percent(100.0f),
                                    .height = engine::px(LIST_ROW_HEIGHT),
                                    .min_height = engine::px(LIST_ROW_HEIGHT),
                                    .align_items = engine::AlignItems::Center,
                                    .padding = engine::UiRect::px(5.0f, 5.0f, 0.0f, 0.0f),
                                    .flex_shrink = 0.0f},
                       engine::BackgroundColor{is_selected ? engine::gpu::Color{0.36, 0.39, 0.40, 0.86}
                                                           : engine::gpu::Color{0.04, 0.04, 0.04, 0.28}},
                       engine::ChildOf{list})
                .id();
        // The label ignores picking so that a press on the text reaches the row, which holds the
        // Interaction.
        commands.spawn(log_text(quest_row_text(q), font, WHITE), engine::Node{}, engine::Pickable::ignore(),
                       engine::ChildOf{row});
    }
    if (scrolls) {
        // Beside the rows, on the list's right edge.
        const float left = 3.0f + control_size.x * 0.98f - dfm_scrollbar::BAR_WIDTH;
        // The bar hangs on the control, not on the list, so it stays still while the rows move.
        // Being outside the tagged panel, it needs its own QuestLogDynamic to be cleared at the
        // next rebuild.
        const engine::Entity bar = dfm_scrollbar::spawn_vertical_scrollbar(commands, list, *skin, left, 3.0f, panel_h);
        commands.entity(bar).insert(QuestLogDynamic{}, engine::ChildOf{control});
    }
}

void build_details(engine::Commands& commands, engine::Entity control, const QuestUiState& state,
                   const FontChoice& font, QuestSkinCache& cache, const scene_state::DurizIrirCatalog* catalog,
                   engine::Assets<engine::Image>* images) {
    const auto* quest = selected(state);
    // The content is measured again at the chosen width, since a narrow pane lays the text out at
    // 406 instead of 429. With no quest the pane keeps its full size and stays empty.
    const float width = quest ? details_width(*quest) : DETAILS_WIDTH;
    const float content = quest ? quest_log_content_height(*quest, width - 4.0f) : DETAILS_HEIGHT;
    const engine::Entity viewport =
        commands
            .spawn(QuestLogDynamic{},
                   engine::Node{.position_type = engine::PositionType::Absolute,
                                .left = engine::px(6.0f),
                                .top = engine::px(5.0f),
                                .width = engine::px(DETAILS_WIDTH),
                                .height = engine::px(DETAILS_HEIGHT)},
                   engine::BackgroundColor{{0.01, 0.012, 0.016, 0.68}}, engine::ZIndex{30}, engine::ChildOf{control})
            .id();
    engine::Node scroll_node{.position_type = engine::PositionType::Absolute,
                             .left = engine::px(0.0f),
                             .top = engine::px(0.0f),
                             .width = engine::px(width),
                             .height = engine::px(DETAILS_HEIGHT)};
    scroll_node.overflow = {engine::OverflowAxis::Visible, engine::OverflowAxis::Scroll};
    const engine::Entity scroll =
        commands
            .spawn(std::move(scroll_node), engine::ScrollPosition{}, dfm_scrollbar::VerticalScrollViewport{},
                   engine::ZIndex{31}, engine::ChildOf{viewport})
            .id();
    // At least as tall as the pane, so short details still fill it. The 4 taken off the width is
    // the same 4 used for measuring and filling; they must change together.
    const engine::Entity body =
        commands
            .spawn(engine::Node{.width = engine::px(width - 4.0f),
                                .height = engine::px(std::max(content, DETAILS_HEIGHT)),
                                .flex_direction = engine::FlexDirection::Column,
                                .row_gap = engine::px(2.0f)},
                   engine::ChildOf{scroll})
            .id();
    // Narrow means the details outgrew the pane, so the width doubles as the sign that a bar is
    // needed. The bar stands at 410 + 4 = 414, inside the viewport's 433, and is parented there so
    // that it does not scroll away with the text.
    if (quest && width < DETAILS_WIDTH)
        if (const auto skin = load_original_ui_texture(cache, catalog, images)) {
            const engine::Entity bar =
                dfm_scrollbar::spawn_vertical_scrollbar(commands, scroll, *skin, width + 4.0f, 0.0f, DETAILS_HEIGHT);
            commands.entity(bar).insert(engine::ChildOf{viewport});
        }
    if (quest) fill_quest_details(commands, body, font, *quest, width - 4.0f);
}

}  // namespace

std::optional<std::string> corrected_selection(const QuestUiState& state) {
    if (selected(state)) return state.selected_quest_id;
    if (state.quests.empty()) return std::nullopt;
    return state.quests.front().id;
}

// A height of exactly 157 still fits and stays wide.
float details_width_for_height(float measured) { return measured > DETAILS_HEIGHT ? DETAILS_NARROW : DETAILS_WIDTH; }

float details_width(const quest::CharacterQuestDto& q) {
    return details_width_for_height(quest_log_content_height(q, DETAILS_WIDTH - 4.0f));
}

float list_rows_height(std::size_t rows) {
    // Without this case the formula would give -2 for no rows. Five rows take 5 * 25 + 4 * 2 =
    // 133.
    if (rows == 0) return 0.0f;
    const double n = static_cast<double>(rows);
    return static_cast<float>(n * LIST_ROW_HEIGHT + (n - 1.0) * LIST_GAP);
}

std::string quest_row_text(const quest::CharacterQuestDto& q) {
    return "(Lv" + std::to_string(q.level) + ") " + q.name;
}

void sync_quest_log(engine::Commands commands, engine::ResMut<QuestUiState> state, QuestLogQueries q,
                    engine::ResOpt<ui_fonts::GameUiFonts> fonts, engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                    engine::ResMutOpt<engine::Assets<engine::Image>> images, engine::ResMut<QuestSkinCache> skins,
                    engine::Local<QuestLogBuilt> built) {
    std::optional<engine::Entity> form;
    // A hidden form is passed over. Quest changes made meanwhile are drawn when it next shows, as
    // built->revision is still the old one.
    for (auto [e, root, node] : q.roots)
        if (engine::text::ascii_iequals(root.form_name, QUEST_FORM) && node.display != engine::Display::None) form = e;
    if (!form) return;
    // The test for no dynamic entities catches a form whose contents are gone although the
    // revision has not moved.
    if (!fonts.is_changed() && !q.dynamic.is_empty() && built->revision == state->revision) return;
    for (const engine::Entity e : q.dynamic) commands.entity(e).try_despawn();
    // Runs before the build so that the highlight and the details agree on one quest. The revision
    // is left alone, since this same pass draws the result.
    if (auto corrected = corrected_selection(*state); corrected != state->selected_quest_id)
        state.write().selected_quest_id = std::move(corrected);

    std::string names;
    for (const auto& quest : state->quests) names += quest.name;
    const FontChoice font = quest_font(fonts ? &*fonts : nullptr, names);
    auto& cache = skins.bypass_change_detection();
    const auto* catalog = game_data ? &*game_data : nullptr;
    auto* store = images ? &images.bypass_change_detection() : nullptr;

    const auto list = find_control(q, *form, "reportqview");
    if (list) {
        const glm::vec2 size = control_size(q, *list);
        // The same 0.96 as in build_list; the skin is loaded only when the rows may need a bar.
        const bool may_scroll = list_rows_height(state->quests.size()) > size.y * 0.96f;
        const auto skin = may_scroll ? load_original_ui_texture(cache, catalog, store) : std::nullopt;
        build_list(commands, *list, size, *state, font, skin);
    }
    const auto details = find_control(q, *form, "layoutqdesc");
    if (!details) return;
    build_details(commands, *details, *state, font, cache, catalog, store);
    // Recorded only after both panes were built. If either control is missing the old value stays,
    // so the next run builds again.
    if (list) built->revision = state->revision;
}

void handle_quest_log_entries(
    engine::Query<const QuestLogEntry&, const engine::Interaction&, engine::Changed<engine::Interaction>> entries,
    engine::ResMut<QuestUiState> state) {
    for (auto [entry, interaction] : entries) {
        if (interaction != engine::Interaction::Pressed) continue;
        auto& s = state.write();
        s.selected_quest_id = entry.quest_id;
        // Without the raise the new id would go undrawn, as sync_quest_log compares revisions and
        // not selections. That system runs earlier in the chain, so the redraw comes with the next
        // update.
        ++s.revision;
    }
}

}  // namespace yeln_client::quest_runtime
