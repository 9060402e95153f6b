#pragma once
// Textures a screen asks for every frame: a load that failed is tried again
// after a growing pause (1, 2, 4 ... 256 frames) and reported once, so a
// missing icon neither floods the log nor reads the archives every frame.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace yeln_client::inventory_load_backoff {

class LoadBackoff {
  public:
    static constexpr std::uint32_t MAX_PAUSE_FRAMES = 256;

    // Call once per frame of the owning system.
    void next_frame() { ++frame_; }
    bool may_try(std::string_view key) const;
    // Returns true the first time this key fails (the caller logs then).
    bool failed(std::string_view key);
    void succeeded(std::string_view key);

  private:
    struct Entry {
        std::uint32_t failures = 0;
        std::uint64_t retry_at = 0;
    };
    std::uint64_t frame_ = 0;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace yeln_client::inventory_load_backoff
