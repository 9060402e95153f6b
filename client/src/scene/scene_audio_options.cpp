/*
 * Turns the options' volumes, held as percentages, into the factors of the audio settings, so 40
 * becomes 0.4. The system redoes this only when the options' change counter differs from the one
 * it last applied.
 */
#include "scene/scene_audio_options.hpp"

namespace yeln_client {

namespace {
namespace option_plus = yeln_dfm_client::controller::option_plus;
}  // namespace

scene_audio::AudioSettings audio_settings_for(const option_plus::DfmOptionPlusSettings& s) {
    const float sfx = static_cast<float>(s.sfx_volume) / 100.0f;
    return {
        .bgm_volume = static_cast<float>(s.bgm_volume) / 100.0f,
        .ambient_volume = sfx,
        .sfx_volume = (s.magic_sounds || s.special_sfx) ? sfx : 0.0f,
    };
}

void sync_audio_settings_from_options(engine::Res<option_plus::DfmOptionPlusState> options,
                                      engine::ResMut<scene_audio::AudioSettings> audio,
                                      engine::Local<std::optional<std::uint64_t>> applied) {
    // An empty optional equals no counter value, so the first run applies the options even at
    // counter 0.
    if (*applied == options->change_counter) return;
    *applied = options->change_counter;
    // Muting is not an option; it survives the options being re-applied.
    auto next = audio_settings_for(options->settings);
    next.muted = audio->muted;
    audio.set_if_neq(next);
}

}  // namespace yeln_client
