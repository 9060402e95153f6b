#pragma once
// The volume factors the scene's music and sound players apply.

namespace yeln_client::scene_audio {

struct AudioSettings {
    float bgm_volume = 1.0f;
    float sfx_volume = 1.0f;
    // Effect sounds; 0 when both magic sounds and special effects are off.
    float effect_sfx_volume = 1.0f;
    bool operator==(const AudioSettings&) const = default;
};

}  // namespace yeln_client::scene_audio
