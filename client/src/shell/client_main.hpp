#pragma once
// The client's start-up sequence, frame loop and teardown.

namespace yeln_client {

// Runs the client; the process exit status (0 whenever the frame loop returns).
int run_client();

}  // namespace yeln_client
