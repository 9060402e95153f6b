#pragma once
// A camera drawing into an image that keeps its last picture while what it
// shows stands still.

namespace engine {

// On a camera that draws into an image: the image keeps its last picture and
// the camera draws only in frames whose `redraw` is set, or when its target is
// new, re-created or resized. Whoever owns the camera sets `redraw` in the
// frames where what it shows changed.
struct KeepLastImage {
    bool redraw = true;
    bool operator==(const KeepLastImage&) const = default;
};

}  // namespace engine
