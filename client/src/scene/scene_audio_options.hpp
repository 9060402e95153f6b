#pragma once
// The scene audio's volumes follow the saved options. The system keeps the
// main module's name (`yeln_client::sync_audio_settings_from_options`), by
// which the assembly orders it after the audio systems.

#include <cstdint>
#include <optional>

#include "engine/ecs/system_param.hpp"
#include "scene/scene_audio.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"

namespace yeln_client {

// The volumes the options ask for (`muted` stays at its default).
scene_audio::AudioSettings audio_settings_for(const yeln_dfm_client::controller::option_plus::DfmOptionPlusSettings& s);

// Applies the options' volumes whenever their change counter moves.
void sync_audio_settings_from_options(
    engine::Res<yeln_dfm_client::controller::option_plus::DfmOptionPlusState> options,
    engine::ResMut<scene_audio::AudioSettings> audio, engine::Local<std::optional<std::uint64_t>> applied);

}  // namespace yeln_client
