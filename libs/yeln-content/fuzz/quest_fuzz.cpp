// The quest catalog and NPC placement readers: the first byte picks the
// reader, the rest is its input.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "yeln_content/npcs.hpp"
#include "yeln_content/quests.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Guards the read of data[0] and the subtraction in size - 1.
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    using namespace yeln_content;
    switch (data[0] % 3) {
        case 0: {
            const auto catalog = quests::parse_quest_catalog(text);
            // Only a catalog that parsed can be queried; for a failure, just the message is built.
            if (!catalog) {
                (void)catalog.error().message();
                break;
            }
            // These placements do not depend on the input, so the fuzzed catalog is checked
            // against fixed data. If they fail to load, the lookups below still run.
            const auto placements = npcs::load_npc_placements();
            if (placements) (void)catalog->validate_npc_bindings(*placements);
            // The lookup keys come from the catalog's own bindings, since random keys would rarely
            // match one.
            for (const auto& b : catalog->document().npc_bindings) {
                for (auto id : catalog->quest_ids_for_npc_role(b.scene_id, b.placement_id, b.role)) (void)id;
                for (const auto& row : catalog->bindings_for_quest(b.quest_id)) (void)row;
            }
            break;
        }
        case 1: {
            const auto placements = npcs::parse_npc_placements(text);
            if (!placements) (void)placements.error().message();
            break;
        }
        default: (void)quests::plain_quest_text(text); break;
    }
    return 0;
}
