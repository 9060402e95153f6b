#pragma once
// One small portrait per other party member: a model per slot on the slot's
// layer, captured during its first frames and then left as a still picture.

#include <vector>

#include <engine/app/app.hpp>
#include <engine/ecs/world.hpp>

#include "characters/portrait_capture.hpp"
#include "characters/portrait_operations.hpp"

namespace yeln_client::portrait_capture::party {

struct PendingPartyPortrait {
    std::string character_id;
    CharacterAppearanceRecipe recipe;
    engine::Entity model;
    std::uint32_t slot = 0;
};

struct PartyPortraitMemory {
    std::vector<PendingPartyPortrait> pending;
    RetryBackoff retry;  // builds that failed
};

// Keeps the party models in step with the party and points each slot's
// camera at its model while it is being captured.
void tick_party_portrait_cameras(engine::World& world);

void plugin(engine::App& app);

}  // namespace yeln_client::portrait_capture::party
