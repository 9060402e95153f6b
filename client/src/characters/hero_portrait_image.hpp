#pragma once
// The hero faceplate shows the portrait capture's hero image. The system
// keeps the main module's name (`yeln_client::assign_hero_portrait_image`),
// by which the assembly orders it between the portrait models and the
// faceplate layers.

#include "characters/portrait_capture.hpp"
#include "engine/ecs/system_param.hpp"
#include "yeln_dfm_client/controller/hud.hpp"

namespace yeln_client {

// Gives the hero faceplate the hero portrait once the portraits exist.
void assign_hero_portrait_image(engine::ResOpt<portrait_capture::PortraitRenderTarget> portraits,
                                engine::ResMut<yeln_dfm_client::controller::hud::DfmHeroHudState> hero);

// Gives the target faceplate the target portrait once the portraits exist;
// the faceplate shows it only while a target is set.
void assign_target_portrait_image(engine::ResOpt<portrait_capture::PortraitRenderTarget> portraits,
                                  engine::ResMut<yeln_dfm_client::controller::hud::DfmTargetHudState> target);

}  // namespace yeln_client
