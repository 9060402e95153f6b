// The quest log form (a stand-in of FORMQUEST.DFM with its two panes) and
// the three quest marker effects: a small "!" sign over the NPC's nameplate,
// gold to announce, blue to proceed, green to finish.

#include <array>
#include <string>

#include <yeln_fixture/act.hpp>
#include <yeln_fixture/canvas.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>

#include "form_kit.hpp"
#include "sample_parts.hpp"
#include "scenery_kit.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;

const std::string MAP = "map.bhl";

DfmObject quest_form() {
    DfmObject f = dialog("FormQuest", 460, 400);
    return f.child(with_ids(button("Btn01", 10, 8, 140, 22), 100, 0))
        .child(group("reportqview", 10, 36, 440, 180))
        .child(group("layoutqdesc", 6, 222, 448, 170));
}

// A marker is a small "!" sign that hangs clear above the NPC's nameplate:
// the quest runtime puts the model's root 1.25 below the nameplate's anchor
// and draws it at 0.36 of its units (its scale 1.8 by the models' 0.2), so
// the card (0.5 by 0.7 in the world), centred on its bobbing node, floats a
// unit over the plate and leaves the name and the head in view.
constexpr float MARKER_UNIT = 1.0f / 0.36f;  // model units in a world unit

void add_marker(Archives& archives, const std::string& stem, yeln_fixture::Rgba colour) {
    constexpr float HALF_WIDTH = 0.25f * MARKER_UNIT, HALF_HEIGHT = 0.35f * MARKER_UNIT, HALF_DEPTH = 0.02f * MARKER_UNIT;
    const auto model = yeln_fixture::thing_file(
        4, {yeln_fixture::tree_node("m_marker").with_flags(1)},
        {scenery::submesh("m_01",
                          yeln_fixture::lit_box_geometry({-HALF_WIDTH, -HALF_HEIGHT, -HALF_DEPTH},
                                                         {HALF_WIDTH, HALF_HEIGHT, HALF_DEPTH}),
                          "m_" + stem, 1)});
    archives.add(MAP, "EFFECT\\EFM\\" + stem + ".OBJ", model);
    yeln_fixture::ActFile act;
    auto node = yeln_fixture::act_node("m_marker");
    // The node lifts the card's centre 1.25 + 1.05 over the root, bobbing by 0.06.
    constexpr float LIFT = 2.3f * MARKER_UNIT, BOB = 0.06f * MARKER_UNIT;
    for (int k = 0; k <= 4; ++k)
        node.position_key(static_cast<std::uint32_t>(500 * k), 0.0f, LIFT + (k % 2) * BOB, 0.0f);
    node.rotation_key(0, 0, 0, 0, 1);
    act.nodes.push_back(node);
    act.windows = std::vector<yeln_fixture::ActWindow>{{"loop", 0, 2000, 0.0f, 0.0f}};
    archives.add(MAP, "EFFECT\\EFM\\" + stem + ".ACT", yeln_fixture::act_file(act));
    // Only the sign is drawn: the card around it is clear (and black, so an
    // additive draw adds nothing there either).
    yeln_fixture::RgbaCanvas card(16, 16, {0, 0, 0, 0});
    card.fill(5, 1, 6, 10, colour).fill(5, 12, 6, 3, colour);
    archives.add(MAP, "EFFECT\\EFM\\M_" + stem + ".DDS", card.dds());
}

}  // namespace

void add_quests(Archives& archives) {
    add_form(archives, "FORMQUEST.DFM", quest_form());
    add_marker(archives, "QUEST_ANNOUNCE", {250, 200, 40, 255});
    add_marker(archives, "QUEST_PROCEED", {80, 160, 250, 255});
    add_marker(archives, "QUEST_FINISH", {90, 230, 90, 255});
}

}  // namespace yeln_sample
