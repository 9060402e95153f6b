#pragma once
// The loopback world's mount roster (--mount-roster): four horses of the
// sample's model, sent when the scene shows, and the answers to riding,
// renaming and recolouring one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_protocol/items.hpp"

namespace yeln_test_game {

class LoopbackMounts {
  public:
    // With `unknown_mount` the first mount is one no game directory has a model for.
    explicit LoopbackMounts(std::string character_id, bool unknown_mount = false);
    // "mountRoster".
    std::vector<std::string> arrival_frames() const;
    // "rideMount": rides the mount, or gets off the one ridden ("mountRideState");
    // "renameMount" and "setMountChroma": the new roster (and the ride state when
    // the ridden mount changed look). None for an unknown mount or a bad frame.
    std::vector<std::string> answer(std::string_view type, std::string_view frame);
    static bool is_mount_request(std::string_view type);
    const std::vector<yeln_protocol::items::CharacterMountDto>& mounts() const { return mounts_; }
    // The mount ridden now, which every later record of the rider carries.
    std::optional<yeln_protocol::items::CharacterMountDto> ridden() const;

  private:
    std::string roster_frame() const;
    std::string ride_frame() const;

    std::string character_id_;
    std::vector<yeln_protocol::items::CharacterMountDto> mounts_;
    std::string ridden_;  // empty: on foot
};

}  // namespace yeln_test_game
