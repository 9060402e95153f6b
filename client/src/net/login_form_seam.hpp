#pragma once
// What the login flow shares with the form controllers: the keyboard focus,
// the keyboard capture, the login form's mirrored state and the notice that
// a login request has left. Until the controllers provide these, the login
// flow keeps minimal versions of them here; this header is the one place
// that names them.

#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs/entity.hpp"

namespace yeln_client::net::login_form_seam {

struct DfmFocusTarget {
    std::optional<engine::Entity> entity;
    bool operator==(const DfmFocusTarget&) const = default;
};

struct DfmKeyboardCaptured {
    bool captured = false;
    bool operator==(const DfmKeyboardCaptured&) const = default;
};

struct DfmLoginState {
    std::string email;  // trimmed
    std::string password;
    bool remember_account = false;
    bool operator==(const DfmLoginState&) const = default;
};

struct DfmLoginRequestSent {};

inline std::string_view password_text(const DfmLoginState& state) { return state.password; }

}  // namespace yeln_client::net::login_form_seam
