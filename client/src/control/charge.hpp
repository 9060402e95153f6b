#pragma once
// Whether a charged skill holds the player in place. Only the flag lives here
// so far; the charged skills set it when they land. Absent counts as unlocked.

namespace yeln_client::charge {

struct MovementLocked {
    bool locked = false;
    bool operator==(const MovementLocked&) const = default;
};

}  // namespace yeln_client::charge
