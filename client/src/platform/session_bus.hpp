#pragma once
// The desktop's message bus as the window system library finds it. With no
// session bus named (and none in the user's runtime folder), the bus client
// inside the video start-up would launch one for the process: it forks a
// launcher there, which in a sanitized build can hang the start-up for
// good, and a bus it did start outlives the client. Told there is none, the
// bus client gives up at once and the window works without it.

namespace yeln_client::platform {

// Says "no session bus" to the bus client when the desktop names none;
// true when it did so. It sets the environment: called before any thread
// or window starts.
bool refuse_session_bus_launch();

}  // namespace yeln_client::platform
