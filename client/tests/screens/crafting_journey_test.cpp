// A player at the two stations, by clicks only: a click on the smith opens
// its categories, a category opens the equipment-making window (its lists'
// rows inside their frames), the recipe is picked, the materials are counted
// in with plus and minus, Make asks the server and the lottery names the
// sword won; Escape closes the window. A click on the forge master opens the
// forge, a right click in the backpack puts the sword in (and locks it
// there), the shard button sets how many shards to spend, and the forge
// button forges it: the server's word shows, the success effect plays over
// the item and the star row grows by one. The sword crafted at the smith
// shows its own picture in the backpack.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "journey.hpp"
#include "layout_reader.hpp"
#include "shot_reader.hpp"

namespace {

using screens_fixture::LayoutNode;

std::vector<LayoutNode> layout(const journey::Run& run, const std::string& name) {
    return screens_fixture::read_layout(run.shots / (name + ".layout")).value_or(std::vector<LayoutNode>{});
}

// The first drawn node of the form's control (its picture or fill), as drawn.
std::optional<LayoutNode> drawn(const std::vector<LayoutNode>& nodes, std::string_view form, std::string_view control) {
    const auto at = std::ranges::find_if(
        nodes, [&](const LayoutNode& n) { return n.form == form && n.control == control && !n.caption(); });
    return at == nodes.end() ? std::nullopt : std::optional(*at);
}

bool shows(const std::vector<LayoutNode>& nodes, std::string_view form, std::string_view text) {
    return std::ranges::any_of(nodes, [&](const LayoutNode& n) { return n.caption() && n.form == form && n.text == text; });
}

std::size_t changed(const journey::Run& run, const char* a, const char* b, const LayoutNode& box, int grow = 0) {
    const auto first = screens_fixture::read_shot(run.shots / (std::string(a) + ".rgba"));
    const auto second = screens_fixture::read_shot(run.shots / (std::string(b) + ".rgba"));
    if (!first || !second) return 0;
    return screens_fixture::changed_pixels(*first, *second, int(box.left) - grow, int(box.top) - grow,
                                           int(box.width) + 2 * grow, int(box.height) + 2 * grow);
}

// Pixels of a shot in a square around a point that `coloured` picks.
template <class Pick>
int pixels_around(const journey::Run& run, const char* name, std::pair<int, int> centre, int half, Pick coloured) {
    const auto shot = screens_fixture::read_shot(run.shots / (std::string(name) + ".rgba"));
    if (!shot) return -1;
    int n = 0;
    for (int y = std::max(0, centre.second - half); y < std::min<int>(shot->height, centre.second + half); ++y)
        for (int x = std::max(0, centre.first - half); x < std::min<int>(shot->width, centre.first + half); ++x) {
            const auto c = shot->at(x, y);
            n += coloured(int(c[0]), int(c[1]), int(c[2]));
        }
    return n;
}

TEST(CraftingJourney, TheSmithMakesASwordAndTheForgeMasterForgesOne) {
    // Move walks the player south of the smith (136, 150), then of the forge
    // master (120, 150), so that each stands before the camera, which looks
    // north, clear of the faceplates. Make is pressed once too early,
    // with one unit of the ore taken back by minus; a third plus stops at the
    // two units asked for.
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 60
)" + journey::walk_with_area_map(136, 172) + R"(click_world Sample Smith
wait_shown FORMMULTIUSE.DFM
wait_text Bring ore and timber
dump_layout categories
click_text Swords
wait_shown FORMEQUIPMAKE.DFM
expect_hidden FORMMULTIUSE.DFM
click_text Copper Sword
wait_text Copper Ore Lv. 1
quick_click FORMEQUIPMAKE.DFM CraftPlus
wait_text 60%
quick_click FORMEQUIPMAKE.DFM CraftPlus
wait_frames 2
quick_click FORMEQUIPMAKE.DFM CraftPlus
wait_frames 2
quick_click FORMEQUIPMAKE.DFM CraftPlus:2
wait_frames 2
quick_click FORMEQUIPMAKE.DFM CraftMinus
wait_frames 2
quick_click FORMEQUIPMAKE.DFM BtnMake
wait_frames 2
dump_layout short-of-ore
quick_click FORMEQUIPMAKE.DFM CraftPlus
wait_frames 10
shot equipment-making
dump_layout equipment-making
quick_click FORMEQUIPMAKE.DFM BtnMake
wait_frames 5
dump_layout lottery
wait_text Crafting: Copper Sword (green) crafted
shot crafted
dump_layout crafted
keys Escape
wait_hidden FORMEQUIPMAKE.DFM
wait_frames 5
shot closed
)" + journey::walk_with_area_map(120, 172) + R"(wait_world Sample Forge Master
wait_frames 5
shot forge-master
click_world Sample Forge Master
wait_shown FORMFORGE.DFM
wait_caption FORMFORGE.DFM Label_3 Forging No. --
keys B
wait_shown FORMBACKPACK.DFM
wait_frames 20
quick_click FORMBACKPACK.DFM Slot1 right
wait_caption FORMFORGE.DFM Label_3 Forging No. 4th
expect_caption FORMFORGE.DFM Label_2 Success rate of 93%
quick_click FORMFORGE.DFM BtnBaseValue
wait_caption FORMFORGE.DFM BtnBaseValue 1
expect_caption FORMFORGE.DFM Label_2 Success rate of 69%
quick_click FORMFORGE.DFM BtnBaseValue
wait_caption FORMFORGE.DFM Label_2 Success rate of 77%
wait_frames 10
dump_layout forge
shot forge-bag
keys B
wait_hidden FORMBACKPACK.DFM
wait_frames 5
shot forge
quick_click FORMFORGE.DFM BtnDoIt
wait_text Forging succeeded: Long Sword is now 4 stars
wait_frames 3
shot forging
wait_caption FORMFORGE.DFM Label_3 Forging No. 5th
wait 2.5
shot forged
)";
    journey::Options options;
    options.server.crafting_stations = true;
    journey::Run run("crafting", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    EXPECT_EQ(run.sent("questInteract", {"npc-sample-smith"}), 1u);
    EXPECT_EQ(run.sent("craftEquipment",
                       {R"("recipeId":"W0101")", R"("materialInstanceIds":["item-copper-ore-1","item-oak-log"])"}),
              1u)
        << "Make, pressed twice, asks once: it is greyed until the ore is all in";
    EXPECT_EQ(run.sent("forgeEquipment", {"item-long-sword", R"("mithrilShards":2)"}), 1u)
        << "the forge button with the sword put in and two shards chosen";

    // Both stand in bodies of the sample's, not as grey placeholders: the
    // smith in the first class's red where the click on him went, the forge
    // master in the second class's blue.
    const auto smith = run.clicked_at("Sample Smith");
    const auto forge_master = run.clicked_at("Sample Forge Master");
    ASSERT_TRUE(smith && forge_master);
    EXPECT_GT(pixels_around(run, "closed", *smith, 30, [](int r, int g, int b) { return r > 70 && r > 2 * g && r > 2 * b; }),
              100)
        << "the smith's red coat";
    EXPECT_GT(pixels_around(run, "forge-master", *forge_master, 30,
                            [](int r, int g, int b) { return b > 70 && 2 * r < b && 4 * g < 3 * b; }),
              100)
        << "the forge master's blue coat";

    // The system messages stand in the bottom right corner, 173 x 300 and 94
    // above the bottom.
    const LayoutNode messages{.left = 1024 - 173, .top = 768 - 94 - 300, .width = 173, .height = 300};

    // What the player saw: the categories under the smith's words, the
    // recipe's requirements, counts and odds, then the twelve candidates.
    const auto categories = layout(run, "categories");
    EXPECT_TRUE(shows(categories, "FORMMULTIUSE.DFM", "Sample Smith"));
    EXPECT_TRUE(shows(categories, "FORMMULTIUSE.DFM", "Swords"));
    EXPECT_TRUE(shows(categories, "FORMMULTIUSE.DFM", "Shields"));
    const auto short_of_ore = layout(run, "short-of-ore");
    const auto making = layout(run, "equipment-making");
    for (const char* text : {"Lv.   5  Copper Sword", "Copper Ore x2 Oak Log x1", "Copper Ore Lv. 1", "Oak Log",
                             "60%", "25%", "10%", "5%", "Make", "Equipment making", "Fee:", "15"})
        EXPECT_TRUE(shows(making, "FORMEQUIPMAKE.DFM", text)) << text;
    // Each list's first row stands inside the list's frame (the sample
    // well's rim is 6 pixels deep): its letters and its row's fill below the
    // top rim and within the sides, not laid on them.
    for (const auto& [list, first] : {std::pair{"ListRecipes", "Lv.   5  Copper Sword"},
                                      std::pair{"ListMaterials", "Copper Ore Lv. 1"}}) {
        SCOPED_TRACE(list);
        // The frame is the list's skin image; the backing laid inside it is not.
        std::optional<LayoutNode> frame;
        for (const auto& n : making)
            if (n.kind == "image" && n.form == "FORMEQUIPMAKE.DFM" && n.control == list && !frame) frame = n;
        const auto row = std::ranges::find_if(making, [&](const LayoutNode& n) {
            return n.caption() && n.form == "FORMEQUIPMAKE.DFM" && n.control == list && n.text == first;
        });
        ASSERT_TRUE(frame && row != making.end());
        EXPECT_GE(row->ink_top, frame->top + 6) << row->where() << " on the rim of " << frame->where();
        EXPECT_GE(row->left, frame->left + 6) << row->where();
        for (const auto& fill : making)
            if (fill.kind == "fill" && fill.form == "FORMEQUIPMAKE.DFM" && fill.control == list)
                EXPECT_TRUE(fill.top >= frame->top + 6 && fill.left >= frame->left + 6 &&
                            fill.left + fill.width <= frame->left + frame->width - 6)
                    << fill.where() << " over the rim of " << frame->where();
    }
    const auto counts = [](const std::vector<LayoutNode>& nodes) {
        std::vector<std::string> shown;
        for (const auto& n : nodes)
            if (n.caption() && n.control == "ListMaterials" && n.left > 400 && n.left < 500) shown.push_back(n.text);
        return shown;
    };
    EXPECT_EQ(counts(short_of_ore), (std::vector<std::string>{"1", "1"})) << "minus took one unit of ore back";
    EXPECT_EQ(counts(making), (std::vector<std::string>{"2", "1"})) << "plus stops at the units asked for";
    const auto lottery = layout(run, "lottery");
    EXPECT_EQ(std::ranges::count_if(lottery, [](const LayoutNode& n) {
                  return n.kind == "image" && n.control.starts_with("PanelCandidate") && n.width == 33;
              }),
              12)
        << "a candidate icon in each of the twelve slots";
    EXPECT_EQ(std::ranges::count_if(lottery, [](const LayoutNode& n) {
                  return n.kind == "image" && n.control == "PanelLottery" && n.width == 44;
              }),
              1)
        << "and the highlight going round them";
    EXPECT_GT(changed(run, "equipment-making", "crafted", messages), 100u) << "the smith's word shows at the end";
    // Each system message stands on a dark band of its own, so it reads over
    // bright ground as well as over the night sky.
    const auto crafted = layout(run, "crafted");
    EXPECT_TRUE(std::ranges::any_of(crafted, [](const LayoutNode& n) {
        return n.form == "SYSTEM MESSAGES" && n.text_run() && n.text.find("crafted") != std::string::npos;
    })) << "the crafting message is not among the system messages";
    for (const auto& fault : screens_fixture::texts_without_backing(crafted)) ADD_FAILURE() << "on nothing: " << fault;

    const auto forge = layout(run, "forge");
    // The sword just crafted lies in the first free slot (after the stations'
    // ore, logs and shards) and shows the copper sword's picture, not the
    // shards' cyan one.
    {
        const auto bag = screens_fixture::read_shot(run.shots / "forge-bag.rgba");
        ASSERT_TRUE(bag);
        const auto slot = std::ranges::find_if(forge, [](const LayoutNode& n) {
            return n.form == "FORMBACKPACK.DFM" && n.control == "Slot8" && n.kind == "image" && n.width >= 40;
        });
        ASSERT_NE(slot, forge.end()) << "the crafted sword's slot is not drawn";
        int copper = 0, cyan = 0;
        for (int y = int(slot->top); y < int(slot->top + slot->height); ++y)
            for (int x = int(slot->left); x < int(slot->left + slot->width); ++x) {
                const auto c = bag->at(x, y);
                copper += c[0] > 150 && c[1] > 90 && c[1] < 180 && c[2] < 120;
                cyan += c[0] < 170 && c[1] > 180 && c[2] > 180;
            }
        EXPECT_GT(copper, 30) << "the copper blade";
        EXPECT_EQ(cyan, 0) << "the shards' icon";
    }

    // The forge: the rate and cost for the sword's fourth star, then the
    // effect over the item and a fourth star in the row.
    for (const char* text : {"Please place equipment", "Success rate of 77%", "Forging No. 4th", "2", "Forging"})
        EXPECT_TRUE(shows(forge, "FORMFORGE.DFM", text)) << text;
    EXPECT_TRUE(shows(forge, "FORMFORGE.DFM", "Forging costs:"));
    EXPECT_TRUE(shows(forge, "FORMFORGE.DFM", "29")) << "the cost of a fourth star at level 1";
    EXPECT_EQ(std::ranges::count_if(forge, [](const LayoutNode& n) {
                  return n.kind == "image" && n.form == "FORMBACKPACK.DFM" && n.width == 8 && n.height == 8;
              }),
              1)
        << "the lock on the sword in the backpack";
    // The player closed the backpack, which lies over the system messages.
    EXPECT_GT(changed(run, "forge", "forging", messages), 100u) << "the forge master's word shows";
    const auto item = drawn(forge, "FORMFORGE.DFM", "PanelItem");
    const auto stars = drawn(forge, "FORMFORGE.DFM", "LayoutStar");
    ASSERT_TRUE(item && stars);
    EXPECT_GT(changed(run, "forge", "forging", *item, 40), 200u) << "the success effect plays over the item";
    EXPECT_LT(changed(run, "forge", "forged", *item), 20u) << "and is gone after its two seconds";
    LayoutNode fourth = *stars;
    fourth.left += 3 * 18;
    fourth.width = 18;
    LayoutNode fifth = fourth;
    fifth.left += 18;
    EXPECT_GT(changed(run, "forge", "forged", fourth), 40u) << "a fourth star";
    EXPECT_LT(changed(run, "forge", "forged", fifth), 5u) << "and no fifth";

    // Neither station's window covers the HUD or runs its captions over their controls.
    const std::vector<screens_fixture::FormPair> bag_and_chat{{"FORMBACKPACK.DFM", "FORMCHAT.DFM"}};
    for (const auto& [name, nodes] : {std::pair{"categories", categories}, std::pair{"making", making},
                                      std::pair{"forge", forge}}) {
        SCOPED_TRACE(name);
        for (const auto& fault : screens_fixture::overlapping_forms(nodes, bag_and_chat))
            ADD_FAILURE() << "overlap: " << fault;
        // The fee's label is 6 pixels a letter wide by rule; the sample font's
        // colon just touches its edge, whole.
        for (const auto& fault : screens_fixture::cut_captions(nodes))
            if (!fault.starts_with("FORMEQUIPMAKE.DFM LabelFee \"Fee:\"")) ADD_FAILURE() << "cut: " << fault;
    }
    // The forge's longest line, whole on its label.
    EXPECT_TRUE(shows(forge, "FORMFORGE.DFM", "Mithril shards that will be consu.."));
}

}  // namespace
