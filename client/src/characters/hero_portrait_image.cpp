/*
 * Fills the empty portrait slots of the hero and target HUD states from the portrait render
 * target, one system for each; a slot that already holds a portrait is left as it is.
 */
#include "characters/hero_portrait_image.hpp"

namespace yeln_client {

void assign_hero_portrait_image(engine::ResOpt<portrait_capture::PortraitRenderTarget> portraits,
                                engine::ResMut<yeln_dfm_client::controller::hud::DfmHeroHudState> hero) {
    if (!portraits || hero->portrait) return;
    hero.write().portrait = portraits->hero_portrait;
}

void assign_target_portrait_image(engine::ResOpt<portrait_capture::PortraitRenderTarget> portraits,
                                  engine::ResMut<yeln_dfm_client::controller::hud::DfmTargetHudState> target) {
    if (!portraits || target->portrait) return;
    target.write().portrait = portraits->target_portrait;
}

}  // namespace yeln_client
