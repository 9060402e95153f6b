#pragma once
// The skill screens: the class window and its docking beside the skill
// window, the skill tree with its points and learning, and filling the
// hotkey bar by drag and drop.

#include "engine/app/app.hpp"

namespace yeln_client::skills {

void plugin(engine::App& app);

}  // namespace yeln_client::skills
