#pragma once
// A stand-in quest log form (the list and details controls) and a look-up of
// the dialogue window's rows by label, for the quest tests.

#include <optional>
#include <string_view>

#include "../forms/form_test_kit.hpp"
#include "../support/entities_with.hpp"
#include "engine/ui/text.hpp"
#include "quests/quest_runtime.hpp"

namespace quest_fixture {

inline form_test_kit::DfmObject quest_form(int list_height = 180) {
    form_test_kit::DfmObject f("FormQuest", "TFORM");
    f.num("Width", 460).num("Height", 400);
    form_test_kit::DfmObject list("reportqview", "GUIPANEL");
    list.bounds(10, 36, 440, list_height);
    form_test_kit::DfmObject details("layoutqdesc", "GUIPANEL");
    details.bounds(6, 222, 448, 170);
    return f.child(list).child(details);
}

inline std::optional<engine::Entity> dialogue_row(engine::World& world, std::string_view label) {
    using yeln_client::quest_runtime::QuestDialogueButton;
    for (const engine::Entity e : test_support::entities_with<QuestDialogueButton>(world))
        if (const auto* children = world.get<engine::Children>(e))
            for (const engine::Entity child : *children)
                if (const auto* t = world.get<engine::Text>(child); t && t->text == label) return e;
    return std::nullopt;
}

}  // namespace quest_fixture
