#pragma once
// What the arms that carry the local character's record share: the screens
// the record refreshes and the local body it moves or rebuilds.

#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "core/equipped_items.hpp"
#include "scene/scene_state.hpp"
#include "world_events/body_assembly.hpp"
#include "world_events/local_player.hpp"
#include "world_events/resources.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_protocol/character.hpp"
#include "yeln_protocol/world.hpp"

namespace yeln_client::net::server_event_apply {

// The screens every record refreshes: the faceplate, the experience bar and
// the profile.
struct LocalCharacterScreens {
    const engine::ResMut<yeln_dfm_client::controller::hud::DfmHeroHudState>& hero_hud;
    const engine::ResMut<yeln_dfm_client::controller::hud::DfmExpState>& exp;
    const engine::ResMut<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>& player_profile;
    const engine::ResMut<yeln_dfm_client::controller::pet::DfmPetState>& pets;
};

// What a full refresh adds: the skill window and the hotkeys.
struct SkillScreens {
    const engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState>& skill;
    const engine::ResMut<yeln_dfm_client::controller::hotkey::DfmHotkeyState>& hotkeys;
};

// The skill window's class, level and learned levels and the hotkey
// assignments from a character record; each written only when it changes.
void refresh_skills_and_hotkeys(const engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState>& skill,
                                const engine::ResMut<yeln_dfm_client::controller::hotkey::DfmHotkeyState>& hotkeys,
                                const yeln_protocol::character::CharacterDto& character);

// The HUD and the profile (its organization included) follow the record.
void refresh_local_character(const LocalCharacterScreens& screens, const yeln_protocol::world::WorldPlayerDto& record);

// The same, then the skill window and the hotkeys.
void refresh_local_character_fully(const LocalCharacterScreens& screens, const SkillScreens& skills,
                                   const yeln_protocol::world::WorldPlayerDto& record);

// What moving or rebuilding the local body reads and writes; the worn items
// and the options are only read.
struct LocalBodyContext {
    engine::Commands& commands;
    const scene_state::DurizIrirCatalog* catalog;
    const LocalPlayerQueries& queries;
    const BodyAssets& assets;
    const dfm_equip_ui::EquippedCosmeticsState& cosmetics;
    const dfm_equip_ui::EquippedItemsState& equipment;
    const yeln_dfm_client::controller::option_plus::DfmOptionPlusState& options;
    const engine::ResMut<LocalTaxiVisualState>& local_taxi_visual;
    double now;
};

// Moves or rebuilds the local body from the record; without open archives
// nothing is built.
void update_local_body(const LocalBodyContext& body, const yeln_protocol::world::WorldPlayerDto& record);

}  // namespace yeln_client::net::server_event_apply
