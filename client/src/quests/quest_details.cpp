/*
 * Turns one quest into the text nodes of the quest log's pane, measures how tall they will be, and
 * handles presses on the NPC links among them. The description is first split into hint and body;
 * the body and the objectives then give at most one inline link, and both the measuring and the
 * spawning go through the same sequence of lines from these results. A link node carries the
 * placement id of its NPC, which the navigation system later matches against the NPCs present to
 * set the target of the pending walk.
 */
#include "quests/quest_details.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/text.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "forms/dfm_scrollbar.hpp"

namespace yeln_client::quest_runtime {

namespace {

namespace quest = yeln_protocol::quest;

constexpr engine::gpu::Color WHITE{1.0, 1.0, 1.0, 1.0};
constexpr engine::gpu::Color HINT{0.95, 0.08, 0.06, 1.0};
constexpr engine::gpu::Color LINK{1.0, 0.92, 0.18, 1.0};
constexpr std::string_view HINT_MARK = "Hint:";

engine::Text details_text(std::string s, const FontChoice& font, engine::gpu::Color colour) {
    engine::Text t(std::move(s));
    t.font = font;
    t.font_size = DETAILS_FONT;
    t.color = colour;
    return t;
}

// The search goes on behind the inserted text, so nothing put in is matched again: "A  (B" with "
// (" turned into "(" gives "A (B", one blank fewer. `from` must not be empty, since an empty one
// matches at every position and the loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Compares by NPC and not by objective, so two objectives for the linked NPC are both bound and
// both go without a line of their own. Without a link, or for an objective without an NPC, the
// answer is false.
bool bound_to(const quest::QuestObjectiveDto& o, const std::optional<NavigationLink>& link) {
    return link && o.destination_npc_placement_id == link->npc_placement_id;
}

std::string reward_line(const quest::CharacterQuestDto& q) {
    return "Get " + std::to_string(q.xp_reward) + " points of experience value";
}

}  // namespace

// Only the first line can be the hint, and it keeps its mark: "Hint: go east" followed by a line
// "Find Bob" gives the body "Find Bob" and the hint "Hint: go east". A lone hint line gives an
// empty body; a hint further down stays in the body.
SplitDescription split_quest_description(std::string_view description) {
    const std::string_view trimmed = engine::text::trim(description);
    if (const auto nl = trimmed.find('\n'); nl != std::string_view::npos) {
        const std::string_view first = engine::text::trim_start(trimmed.substr(0, nl));
        if (first.size() >= HINT_MARK.size() && first.starts_with(HINT_MARK))
            return {std::string(engine::text::trim(trimmed.substr(nl + 1))),
                    std::string(engine::text::trim(trimmed.substr(0, nl)))};
        return {std::string(trimmed), std::nullopt};
    }
    if (trimmed.starts_with(HINT_MARK)) return {std::string(), std::string(trimmed)};
    return {std::string(trimmed), std::nullopt};
}

std::optional<NavigationLink> navigation_text(std::string_view body, const quest::QuestObjectiveDto& objective) {
    if (!objective.destination_npc_placement_id || !objective.destination_label) return std::nullopt;
    std::string label = *objective.destination_label;
    // An empty label would be found at position 0 and make an empty link, so it counts as not
    // found.
    auto at = label.empty() ? std::string_view::npos : body.find(label);
    if (at == std::string_view::npos) {
        // Second try, for a body that writes the name without the blank: "Bob (Guard)" is now
        // looked for as "Bob(Guard)". The label itself is changed, so the link shows the body's
        // spelling and the cut behind it uses the right length.
        label = replace_all(label, " (", "(");
        at = label.empty() ? std::string_view::npos : body.find(label);
    }
    if (at == std::string_view::npos) return std::nullopt;
    return NavigationLink{std::string(body.substr(0, at)), label, std::string(body.substr(at + label.size())),
                          *objective.destination_npc_placement_id};
}

std::optional<NavigationLink> quest_navigation_link(const quest::CharacterQuestDto& q, std::string_view body) {
    for (const auto& o : q.objectives)
        if (auto link = navigation_text(body, o)) return link;
    return std::nullopt;
}

std::string objective_line(const quest::QuestObjectiveDto& o) {
    return o.destination_label.value_or(o.text) + "  (" + std::to_string(o.current_count) + "/" +
           std::to_string(o.required_count) + ")";
}

float quest_log_text_height(std::string_view text, float width) {
    return std::max(dfm_scrollbar::estimate_label_block_height(text, DETAILS_FONT, width), MIN_LINE_HEIGHT);
}

// Has to count the same lines as fill_quest_details under the same conditions, or the height and
// the drawn text part ways. The body can be measured whole even with a link, because the three
// parts of a link join up to the body again. Five lines at the least height come to 5 * 15.625 + 4
// * 2 = 86.125.
float quest_log_content_height(const quest::CharacterQuestDto& q, float width) {
    const SplitDescription split = split_quest_description(q.description);
    const auto link = quest_navigation_link(q, split.body);
    std::vector<float> heights{quest_log_text_height("Quest description:", width)};
    if (split.hint) heights.push_back(quest_log_text_height(*split.hint, width));
    if (!split.body.empty()) heights.push_back(quest_log_text_height(split.body, width));
    for (const auto& o : q.objectives)
        if (!bound_to(o, link)) heights.push_back(quest_log_text_height(objective_line(o), width));
    heights.push_back(quest_log_text_height("Quest reward:", width));
    heights.push_back(quest_log_text_height(reward_line(q), width));
    float sum = 0.0f;
    for (const float h : heights) sum += h;
    return sum + 2.0f * static_cast<float>(heights.size() - 1);
}

void spawn_quest_log_text(engine::Commands& commands, engine::Entity parent, const FontChoice& font,
                          const std::string& text, engine::gpu::Color colour, float width) {
    if (text.empty()) return;
    commands.spawn(details_text(text, font, colour),
                   engine::Node{.width = engine::px(width), .height = engine::px(quest_log_text_height(text, width))},
                   engine::ChildOf{parent});
}

void spawn_navigation_description(engine::Commands& commands, engine::Entity parent, const FontChoice& font,
                                  const NavigationLink& link, float width) {
    const std::string joined = link.before + link.link + link.after;
    const engine::Entity row =
        commands
            .spawn(engine::Node{.width = engine::px(width),
                                .height = engine::px(quest_log_text_height(joined, width)),
                                .align_content = engine::AlignContent::FlexStart,
                                .flex_direction = engine::FlexDirection::Row,
                                .flex_wrap = engine::FlexWrap::Wrap},
                   engine::ChildOf{parent})
            .id();
    // A text node is as wide as its last glyph, so a blank ending `before`
    // would vanish between it and the link: the link starts with it instead.
    const std::size_t kept = link.before.find_last_not_of(" \t");
    const std::string before = kept == std::string::npos ? std::string() : link.before.substr(0, kept + 1);
    // "Talk to " and "Bob" become "Talk to" and " Bob". When `before` is blank throughout, all of
    // it moves into the link and no node is made for it.
    const std::string linked = link.before.substr(before.size()) + link.link;
    if (!before.empty()) commands.spawn(details_text(before, font, WHITE), engine::Node{}, engine::ChildOf{row});
    if (!linked.empty())
        commands.spawn(details_text(linked, font, LINK), engine::Node{}, engine::Interaction::None,
                       QuestLogNavigate{link.npc_placement_id}, engine::ChildOf{row});
    if (!link.after.empty()) commands.spawn(details_text(link.after, font, WHITE), engine::Node{}, engine::ChildOf{row});
}

void fill_quest_details(engine::Commands& commands, engine::Entity parent, const FontChoice& font,
                        const quest::CharacterQuestDto& q, float width) {
    const SplitDescription split = split_quest_description(q.description);
    const auto link = quest_navigation_link(q, split.body);
    spawn_quest_log_text(commands, parent, font, "Quest description:", WHITE, width);
    if (split.hint) spawn_quest_log_text(commands, parent, font, *split.hint, HINT, width);
    if (link) spawn_navigation_description(commands, parent, font, *link, width);
    else spawn_quest_log_text(commands, parent, font, split.body, WHITE, width);
    for (const auto& o : q.objectives) {
        if (bound_to(o, link)) continue;
        const std::string line = objective_line(o);
        auto e = commands.spawn(details_text(line, font, LINK),
                                engine::Node{.width = engine::px(width),
                                             .height = engine::px(quest_log_text_height(line, width))},
                                engine::ChildOf{parent});
        // The line has the link colour either way, but only with an NPC id does it get the
        // components that handle_quest_log_navigation queries.
        if (o.destination_npc_placement_id)
            e.insert(engine::Interaction::None, QuestLogNavigate{*o.destination_npc_placement_id});
    }
    spawn_quest_log_text(commands, parent, font, "Quest reward:", WHITE, width);
    spawn_quest_log_text(commands, parent, font, reward_line(q), WHITE, width);
}

// With the player at (10, 0, 0) and the NPC at the origin the point is (2.2, 0, 0). The player's
// distance does not shorten the step: one standing 1 unit away gets a point 2.2 units out as well.
glm::vec3 npc_approach_point(glm::vec3 player, glm::vec3 npc) {
    const glm::vec3 towards = player - npc;
    const float distance = glm::length(towards);
    // The negated comparison also catches NaN; zero, NaN and infinity would each spoil the
    // division below.
    if (!(distance > 0.0f) || !std::isfinite(distance)) return npc;
    return npc + towards / distance * 2.2f;
}

void handle_quest_log_navigation(
    engine::Query<const QuestLogNavigate&, const engine::Interaction&, engine::Changed<engine::Interaction>> links,
    engine::Query<const engine::Transform&, const net::server_event_apply::RemoteNpc&> npcs,
    engine::Query<const engine::Transform&, engine::With<PlayerCharacter>,
                  engine::Without<net::server_event_apply::RemoteNpc>>
        players,
    engine::ResOpt<scene_loader::SceneTerrain> terrain, engine::ResMut<quest_walk::PendingQuestWalk> walk) {
    if (!terrain) return;
    const auto player = players.single();
    if (!player) return;
    for (auto [link, interaction] : links) {
        // The query yields links whose interaction changed, so a press held over several frames
        // sets the target once.
        if (interaction != engine::Interaction::Pressed) continue;
        for (auto [t, npc] : npcs) {
            // The id is looked up among the NPCs present now; when none has it, the pending walk
            // stays as it was.
            if (npc.id != link.npc_placement_id) continue;
            walk.write().target = npc_approach_point((*player)->translation, t.translation);
            break;
        }
    }
}

}  // namespace yeln_client::quest_runtime
