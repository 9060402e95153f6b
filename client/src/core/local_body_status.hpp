#pragma once
// Whether the world entry has given up waiting for the local player's body:
// after a few failed builds the entry screen finishes without it, and the
// build goes on being retried with back-off until the body stands.

#include <string>

namespace yeln_client::local_body_status {

struct LocalBodyUnavailable {
    bool given_up = false;
    std::string missing_file;  // the game file the body needs and lacks; empty when unknown
    bool operator==(const LocalBodyUnavailable&) const = default;
};

// On the stand-in figure drawn where the local body stands while it cannot be
// built; it goes when the body stands.
struct LocalBodyStandIn {};

}  // namespace yeln_client::local_body_status
