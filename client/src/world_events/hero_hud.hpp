#pragma once
// The local character's record shown on the own faceplate, the experience
// bar and the character profile.

#include <engine/ecs/system_param.hpp>
#include <yeln_dfm_client/controller/hud.hpp>
#include <yeln_dfm_client/controller/player_profile.hpp>
#include <yeln_protocol/character.hpp>

namespace yeln_client::net::server_event_apply {

// Name (second text cleared), HP, MP, level and resource caption; the bar's
// progress within the level. Each resource is written only when it changes.
void update_hud_from_player(const engine::ResMut<yeln_dfm_client::controller::hud::DfmHeroHudState>& hero_hud,
                            const engine::ResMut<yeln_dfm_client::controller::hud::DfmExpState>& exp,
                            const yeln_protocol::character::CharacterDto& character);

// The profile's fields from the record; the home region is taken once per
// character. Written only when it changes.
void update_profile_from_dto(
    const engine::ResMut<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>& profile,
    const yeln_protocol::character::CharacterDto& character);

}  // namespace yeln_client::net::server_event_apply
