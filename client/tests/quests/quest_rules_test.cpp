// The quest runtime's rules as plain data: which dialogues authorise a
// screen, the dialogue window's geometry and rows, the answers its rows
// send, the details pane's hint, links and heights, and where a marker
// hangs and how a link's walk ends before the NPC.

#include <gtest/gtest.h>

#include <variant>

#include "quests/quest_details.hpp"
#include "quests/quest_dialogue.hpp"
#include "quests/quest_log.hpp"
#include "quests/quest_markers.hpp"

using namespace yeln_client::quest_runtime;
namespace quest = yeln_protocol::quest;
using yeln_client::net::server_event_apply::RemoteNpc;

namespace {

// Every objective stands at 1 of 3, which is where the "(1/3)" in the expected lines comes from.
// Without an NPC id and a label it is a plain objective that leads nowhere.
quest::QuestObjectiveDto objective(std::string text, std::optional<std::string> npc = std::nullopt,
                                   std::optional<std::string> label = std::nullopt) {
    quest::QuestObjectiveDto o;
    o.text = std::move(text);
    o.required_count = 3;
    o.current_count = 1;
    o.destination_npc_placement_id = std::move(npc);
    o.destination_label = std::move(label);
    return o;
}

}  // namespace

// The quest id of a dialogue doubles as a command: a known prefix selects a screen and the
// remainder becomes its argument. An absent id or an unknown prefix shows the ordinary dialogue.
TEST(QuestDialogueRoute, AuthorisationPrefixesAreMatchedByteForByte) {
    struct Case {
        std::optional<std::string> quest_id;
        std::string expect;  // the route, with its texts
    };
    // Flattens the route variant into one string, so that a single comparison covers both the
    // chosen alternative and its texts. An alternative without a branch of its own ends up as
    // "ignore".
    const auto describe = [](const DialogueRoute& r) -> std::string {
        return std::visit(
            [](const auto& v) -> std::string {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, ShowDialogue>) return "show";
                else if constexpr (std::is_same_v<T, BeginGuild>) return "guild[" + v.rest + "]";
                else if constexpr (std::is_same_v<T, BeginLegion>) return "legion[" + v.rest + "]";
                else if constexpr (std::is_same_v<T, BeginBlueprintShop>) return "shop[" + v.rest + "]";
                else if constexpr (std::is_same_v<T, BeginPlacement>)
                    return "place[" + v.authorization_key + "|" + v.template_id + "]";
                else if constexpr (std::is_same_v<T, OpenLegionNpcForm>) return "form[" + std::string(v.form) + "]";
                else if constexpr (std::is_same_v<T, RejectLegionNpcForm>) return "reject[" + v.payload + "]";
                else return "ignore";
            },
            r);
    };
    // The remainder may be empty, as in "guild[]". A placement splits at its first colon only, so
    // "key:Fn015409:extra" gives "key" and "Fn015409:extra", and without a colon it is ignored. A
    // form name needs a colon after it: "barracks" alone is rejected, while "gem-processing:" with
    // nothing behind the colon is accepted.
    const Case cases[] = {
        {std::nullopt, "show"},
        {"guild:establish-authorized:", "guild[]"},
        {"guild:establish-authorized:npc-7", "guild[npc-7]"},
        {"guild:establish-authorize", "show"},  // shorter than the prefix
        {"Guild:establish-authorized:npc-7", "show"},
        {"legion:establish-authorized:npc-8", "legion[npc-8]"},
        {"legion:adjutant-shop-authorized:shop-1", "shop[shop-1]"},
        {"legion:blueprint-layout-authorized:key:Fn015409:extra", "place[key|Fn015409:extra]"},
        {"legion:blueprint-layout-authorized:no-colon", "ignore"},
        {"legion:npc-form-authorized:barracks", "reject[barracks]"},
        {"legion:npc-form-authorized:barracks:anything", "form[FORMBARRACKS.DFM]"},
        {"legion:npc-form-authorized:gem-processing:", "form[FORMGEMMAKE.DFM]"},
        {"legion:npc-form-authorized:stables:x", "reject[stables:x]"},
        {"quest-lost-lantern", "show"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(route_dialogue(c.quest_id)), c.expect) << c.quest_id.value_or("(none)");
}

TEST(QuestDialogueGeometry, PanelFollowsTheWindowWithinItsBounds) {
    quest::QuestDialogueEvent plain;
    // A panel of 360 by 390 is centred in the window: (1280 - 360) / 2 = 460 and (720 - 390) / 2 =
    // 165.
    EXPECT_EQ(dialogue_geometry({1280.0f, 720.0f}, plain), (DialogueGeometry{360, 390, 460, 165, 36, 327}));
    // In a window smaller than the panel's least size of 240 by 220, centring would give negative
    // offsets, so the corner stays at 0, 0.
    EXPECT_EQ(dialogue_geometry({200.0f, 200.0f}, plain), (DialogueGeometry{240, 220, 0, 0, 36, 157}));
    quest::QuestDialogueEvent decision;
    decision.decision = true;
    // A decision has two rows, Ok and Cancel. The second one adds 27 to the 36 that a single row
    // takes.
    EXPECT_FLOAT_EQ(dialogue_geometry({1280.0f, 720.0f}, decision).buttons, 63.0f);
    // Many options never shrink the text below 90.
    quest::QuestDialogueEvent crowded;
    // At 27 a row, twenty options need 9 + 20 * 27 = 549, more than the whole panel height of 390,
    // so the lower limit for the text takes over.
    crowded.options.assign(20, {"Go", std::nullopt});
    EXPECT_FLOAT_EQ(dialogue_geometry({1280.0f, 720.0f}, crowded).visible_text, 90.0f);
}

TEST(QuestDialogueRows, LabelsAndPlacesOfTheAnswers) {
    quest::QuestDialogueEvent d;
    d.options = {{"One", std::nullopt}, {"Two", "q2"}, {"Three", std::nullopt}};
    const auto g = dialogue_geometry({1280.0f, 720.0f}, d);
    // Three rows take 9 + 3 * 27 = 90.
    EXPECT_FLOAT_EQ(g.buttons, 90.0f);
    const auto rows = dialogue_rows(d, g);
    ASSERT_EQ(rows.size(), 3u);
    // Rows are placed from the bottom edge upwards, 27 apart, and the last one always starts 33
    // above that edge.
    EXPECT_FLOAT_EQ(rows[0].top, g.height - 87.0f);
    EXPECT_FLOAT_EQ(rows[1].top, g.height - 60.0f);
    EXPECT_FLOAT_EQ(rows[2].top, g.height - 33.0f);
    // An option keeps its own quest id, which later decides which quest the answer is for.
    EXPECT_EQ(rows[1].quest_id, "q2");

    quest::QuestDialogueEvent decision;
    decision.decision = true;
    const auto dr = dialogue_rows(decision, dialogue_geometry({1280.0f, 720.0f}, decision));
    ASSERT_EQ(dr.size(), 2u);
    EXPECT_EQ(dr[0].label, "Ok");
    EXPECT_TRUE(dr[0].accepts);
    EXPECT_EQ(dr[1].label, "Cancel");
    EXPECT_FALSE(dr[1].accepts);
    // With neither options nor a decision there is still one row, so the window can be closed. It
    // counts as accepting, just like Ok.
    const auto plain = dialogue_rows(quest::QuestDialogueEvent{}, g);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].label, "Close");
    EXPECT_TRUE(plain[0].accepts);
}

// The reward is joined to the text after a blank line. Without a reward the text comes back
// unchanged.
TEST(QuestDialogueRows, RewardLineFollowsTheTextOnlyWithExperience) {
    quest::QuestDialogueEvent d;
    d.text = "Find it.";
    EXPECT_EQ(dialogue_body(d), "Find it.");
    d.reward_xp = 150;
    EXPECT_EQ(dialogue_body(d), "Find it.\n\nQuest reward: Get 150 points of experience value");
}

// The quest id of the pressed row wins over the one of the dialogue, and the dialogue's id is used
// when the row has none. If both are missing, no decision is made.
TEST(QuestDialogueAnswer, DecisionPayloads) {
    struct Case {
        std::optional<std::string> dialogue_quest;
        QuestDialogueButton button;
        std::optional<std::pair<std::string, bool>> sent;
    };
    const Case cases[] = {
        {"q1", {std::nullopt, true}, std::pair{std::string("q1"), true}},    // Close / Ok
        {"q1", {std::nullopt, false}, std::pair{std::string("q1"), false}},  // Cancel
        {"q1", {"opt", true}, std::pair{std::string("opt"), true}},          // an option's own quest
        {std::nullopt, {"opt", true}, std::pair{std::string("opt"), true}},
        {std::nullopt, {std::nullopt, true}, std::nullopt},  // nothing to answer
    };
    for (const Case& c : cases) {
        quest::QuestDialogueEvent d;
        d.quest_id = c.dialogue_quest;
        const auto got = decision_for(d, c.button);
        // Must be fatal: if only one side had a value, the checks below would dereference an empty
        // expectation.
        ASSERT_EQ(got.has_value(), c.sent.has_value());
        if (got) {
            EXPECT_EQ(got->quest_id, c.sent->first);
            EXPECT_EQ(got->accepted, c.sent->second);
        }
    }
}

// The description is trimmed first, then a first line starting with exactly "Hint:" is split off
// and the remainder is trimmed again. The match is case-sensitive and needs the colon, so "hint:
// lower case" and a bare "Hint" stay in the body.
TEST(QuestDetails, HintSplit) {
    struct Case {
        std::string description;
        std::optional<std::string> hint;
        std::string body;
    };
    const Case cases[] = {
        {"  Hint: Go west.  \n  The body.  ", "Hint: Go west.", "The body."},
        {"hint: lower case\nbody", std::nullopt, "hint: lower case\nbody"},
        {"  Hint: only a hint  ", "Hint: only a hint", ""},
        {"Hint", std::nullopt, "Hint"},
        {"Plain text.", std::nullopt, "Plain text."},
        {"   ", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto split = split_quest_description(c.description);
        EXPECT_EQ(split.hint, c.hint) << c.description;
        EXPECT_EQ(split.body, c.body) << c.description;
    }
}

// A link needs an NPC id, a label and an occurrence of that label in the text. Only the first
// occurrence becomes the link, and a later one stays in the text after it.
TEST(QuestDetails, NavigationLinks) {
    // The label with " (" in the objective, without the space in the text.
    const auto spaced = navigation_text("Ask Registrar(West) twice: Registrar(West).",
                                        objective("x", "npc-1", "Registrar (West)"));
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->before, "Ask ");
    EXPECT_EQ(spaced->link, "Registrar(West)");
    EXPECT_EQ(spaced->after, " twice: Registrar(West).");
    EXPECT_EQ(spaced->npc_placement_id, "npc-1");
    // The label is matched with its case, so "registrar" does not match "Registrar". The two
    // checks below leave out the NPC id and then the label.
    EXPECT_FALSE(navigation_text("Ask the registrar.", objective("x", "npc-1", "Registrar")));
    EXPECT_FALSE(navigation_text("Ask Registrar.", objective("x", std::nullopt, "Registrar")));
    EXPECT_FALSE(navigation_text("Ask Registrar.", objective("x", "npc-1")));

    // Two objectives bound to the link get no line of their own; the third does.
    quest::CharacterQuestDto q;
    q.description = "Bring it to Registrar now.";
    // The second objective's label "Gate" is not in the description, yet it is dropped as well,
    // because it shares npc-1 with the link. Being bound to the same NPC is what counts, not the
    // label.
    q.objectives = {objective("a", "npc-1", "Registrar"), objective("b", "npc-1", "Gate"),
                    objective("Kill wolves")};
    // The reward heading and its line take up space even when the reward is zero.
    q.xp_reward = 0;
    const float one = MIN_LINE_HEIGHT;
    // Heading, body, one objective line, reward heading and line.
    EXPECT_FLOAT_EQ(quest_log_content_height(q, 429.0f), 5 * one + 4 * 2.0f);
    EXPECT_EQ(objective_line(objective("Kill wolves")), "Kill wolves  (1/3)");
    // With a destination, the label replaces the objective's text: "Gate" is shown and "x" is not.
    EXPECT_EQ(objective_line(objective("x", "npc-2", "Gate")), "Gate  (1/3)");
}

TEST(QuestDetails, ContentHeightOfAShortQuest) {
    quest::CharacterQuestDto q;
    q.description = "A one-line body.";
    q.objectives = {objective("Collect herbs")};
    // Five lines with four gaps of 2 between them, as in the test above: 86.125 - 8 = 78.125,
    // which makes 15.625 a line.
    EXPECT_FLOAT_EQ(quest_log_content_height(q, 429.0f), 86.125f);
    q.description = "Hint: look up\nA one-line body.";
    // A hint is laid out as a line of its own, so it adds one line height and one more gap.
    EXPECT_FLOAT_EQ(quest_log_content_height(q, 429.0f), 86.125f + MIN_LINE_HEIGHT + 2.0f);
    // The narrow width from just past the pane's height.
    EXPECT_FLOAT_EQ(details_width_for_height(157.0f), 433.0f);
    // A height of exactly 157 still gets the full width. Anything above it loses 23, from 433 to
    // 410.
    EXPECT_FLOAT_EQ(details_width_for_height(157.5f), 410.0f);
}

// The walk stops 2.2 before the NPC on the line from the player. Coming from z = 20 towards z =
// 10, it ends at z = 12.2.
TEST(QuestNavigation, WalkEndsBeforeTheNpc) {
    const glm::vec3 npc{10.0f, 0.0f, 10.0f};
    const glm::vec3 at = npc_approach_point({10.0f, 0.0f, 20.0f}, npc);
    EXPECT_NEAR(at.z, 12.2f, 1e-5f);
    EXPECT_NEAR(at.x, 10.0f, 1e-5f);
    // A player standing on the NPC gives no direction to step back along, so the NPC's own
    // position is returned and no zero vector is normalised.
    EXPECT_EQ(npc_approach_point(npc, npc), npc);
}

// An anchor that belongs to the NPC's own entity sets the height, less 1.25. Without one, the
// marker hangs above the NPC's origin by 0.8, or by 4.0 when the NPC is mounted or its name
// contains "dundory" in any case.
TEST(QuestMarkers, HeightByAnchorOrBuild) {
    const engine::Entity npc = engine::Entity{7, 0};
    const engine::Entity other = engine::Entity{8, 0};
    const glm::vec3 origin{100.0f, 3.0f, 50.0f};
    struct Case {
        std::string name;
        bool mounted;
        std::vector<AnchorPoint> anchors;
        float height;
    };
    const std::vector<AnchorPoint> own{{npc, {100.0f, 6.0f, 50.0f}}};
    // The head anchor of the NPC's body names the body: the NPC's plate does
    // not hang there, so neither does the marker under it.
    const std::vector<AnchorPoint> body{{other, {100.0f, 3.4f, 50.0f}}, {npc, {100.0f, 5.05f, 50.0f}}};
    // An anchor of another entity must not count, however high it is. The NPC then falls back to
    // its origin, 3.0 + 0.8.
    const std::vector<AnchorPoint> elsewhere{{other, {0.0f, 40.0f, 0.0f}}};
    const Case cases[] = {
        {"Hut Keeper", false, {}, 3.0f + 0.8f},
        {"Old DUNDORY guard", false, {}, 3.0f + 4.0f},
        {"Rider", true, {}, 3.0f + 4.0f},
        {"Dundory", false, own, 6.0f - 1.25f},  // an anchor wins over the name
        {"Hut Keeper", false, body, 5.05f - 1.25f},
        {"Hut Keeper", false, elsewhere, 3.0f + 0.8f},
    };
    for (const Case& c : cases) {
        RemoteNpc record;
        record.display_name = c.name;
        if (c.mounted) record.mount_body_stem = "HORSE01";
        // Only the height is compared. The position across the ground is not checked here.
        EXPECT_NEAR(quest_marker_root_position(npc, origin, record, c.anchors).y, c.height, 1e-5f) << c.name;
    }
    // Only the distance across the ground counts. With the camera almost straight above there is
    // no usable direction, so no turn is returned, although it is 30 away in height.
    EXPECT_FALSE(face_camera({0.0f, 0.0f, 0.0f}, {0.0005f, 30.0f, 0.0005f}));
    const auto turn = face_camera({0.0f, 0.0f, 0.0f}, {10.0f, 5.0f, 0.0f});
    ASSERT_TRUE(turn);
    const glm::vec3 facing = *turn * glm::vec3(0.0f, 0.0f, 1.0f);
    // The marker's front is its +z side and has to end up along +x. It turns upright without
    // tilting towards the higher camera: tilting would give x = 10 / sqrt(125), about 0.894, and
    // not 1.
    EXPECT_NEAR(facing.x, 1.0f, 1e-5f);
}
