#include "world_events/hero_hud.hpp"

namespace yeln_client::net::server_event_apply {

namespace hud = yeln_dfm_client::controller::hud;
namespace player_profile = yeln_dfm_client::controller::player_profile;

void update_hud_from_player(const engine::ResMut<hud::DfmHeroHudState>& hero_hud,
                            const engine::ResMut<hud::DfmExpState>& exp,
                            const yeln_protocol::character::CharacterDto& character) {
    // The faceplate's other fields (rage, portrait, focus) belong to other
    // writers, so the record is applied to a copy of the whole state.
    hud::DfmHeroHudState next_hud = *hero_hud;
    hud::DfmExpState next_exp = *exp;
    hud::update_hud_from_player(next_hud, next_exp, character);
    hero_hud.set_if_neq(std::move(next_hud));
    exp.set_if_neq(next_exp);
}

void update_profile_from_dto(const engine::ResMut<player_profile::DfmPlayerProfile>& profile,
                             const yeln_protocol::character::CharacterDto& character) {
    player_profile::DfmPlayerProfile next = *profile;
    player_profile::update_profile_from_dto(next, character);
    profile.set_if_neq(std::move(next));
}

}  // namespace yeln_client::net::server_event_apply
