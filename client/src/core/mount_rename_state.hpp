#pragma once
// Which mount the shared input box is renaming. The pet window owns it; the
// resurrection dialog abandons a pending rename when the player dies.

#include <optional>
#include <string>

namespace yeln_client::dfm_pet_ui {

struct MountRenameDialogState {
    std::optional<std::string> mount_instance_id;  // present: a rename is pending
    bool prepared = false;  // the open input box got its title, text, limit and focus

    // Neither closes the box nor sends anything.
    void cancel() {
        mount_instance_id.reset();
        prepared = false;
    }
    bool operator==(const MountRenameDialogState&) const = default;
};

}  // namespace yeln_client::dfm_pet_ui
