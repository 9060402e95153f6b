#pragma once
// The login form's status texts in the nine interface languages: the reason
// of a failed login and the update notices.

#include <array>
#include <string>
#include <string_view>

#include "yeln_dfm/language.hpp"

namespace yeln_client::net::login_flow {

// One language's ten texts: invalid credentials, ambiguous display name,
// rate limited, service unavailable, already online, ticket expired, network
// error, generic failure, update required, update available. The last two
// hold "{version}".
using LoginMessageTexts = std::array<std::string_view, 10>;

const LoginMessageTexts& login_message_texts(yeln_dfm::DfmLanguageCode language);

// The entry of an error code (compared byte for byte; unknown codes give the
// generic failure), with "{version}" replaced for the two update notices.
std::string localized_login_message(const LoginMessageTexts& row, std::string_view code, std::string_view version);

}  // namespace yeln_client::net::login_flow
