#pragma once
// Whether a scene change is under way, shared by the world-event gate that
// holds events back and the views that cover the change.

namespace yeln_client::net::server_event_apply {

// Whether a scene change is under way: a portal transition is pending or the
// world-entry loading screen is up. Kept by the portal and entry-loading
// modules; false until they set it.
struct SceneTransitionInProgress {
    bool portal_transition = false;
    bool entry_loading = false;
    bool active() const { return portal_transition || entry_loading; }
    bool operator==(const SceneTransitionInProgress&) const = default;
};

}  // namespace yeln_client::net::server_event_apply
