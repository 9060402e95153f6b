#pragma once
// The volume factors the scene's music, ambient and effect players apply.

namespace yeln_client::scene_audio {

struct AudioSettings {
    float bgm_volume = 0.4f;
    float ambient_volume = 0.25f;
    // Effect sounds; 0 when both magic sounds and special effects are off.
    float sfx_volume = 0.75f;
    bool muted = false;
    bool operator==(const AudioSettings&) const = default;
};

}  // namespace yeln_client::scene_audio
