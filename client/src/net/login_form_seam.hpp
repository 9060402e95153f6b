#pragma once
// What the login flow shares with the form controllers: the keyboard focus,
// the keyboard capture, the login form's mirrored state and the notice that
// a login request has left; this header is the one place that names them.

#include <string_view>

#include "yeln_dfm_client/controller/login.hpp"
#include "yeln_dfm_client/focus.hpp"

namespace yeln_client::net::login_form_seam {

using yeln_dfm_client::controller::login::DfmLoginRequestSent;
using yeln_dfm_client::controller::login::DfmLoginState;
using yeln_dfm_client::focus::DfmFocusTarget;
using yeln_dfm_client::focus::DfmKeyboardCaptured;

// The one place that reads the typed password out, to send it.
inline std::string_view password_text(const DfmLoginState& state) { return state.password.reveal(); }

}  // namespace yeln_client::net::login_form_seam
