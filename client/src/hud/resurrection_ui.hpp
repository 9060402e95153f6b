#pragma once
// Whether the resurrection dialog is open. Only the flag lives here so far;
// the dialog itself comes with its screen. While it is set the player neither
// walks nor plans walks.

namespace yeln_client::dfm_resurrection_ui {

struct ResurrectionUiState {
    bool open = false;
    bool operator==(const ResurrectionUiState&) const = default;
};

}  // namespace yeln_client::dfm_resurrection_ui
