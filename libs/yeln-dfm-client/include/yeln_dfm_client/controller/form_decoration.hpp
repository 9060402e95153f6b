#pragma once
// Window titles of the legacy forms, from the language bundle.

#include <optional>
#include <string>
#include <string_view>

#include "yeln_dfm/resource.hpp"

namespace yeln_dfm_client::controller::form_decoration {

// The title of a form (its file name, any ASCII case): the bundle's text for
// the form's row of the title table. None when the form has no row or the
// bundle lacks the text; an empty bundle text is returned as it is.
std::optional<std::string> form_window_title_caption(std::string_view form_name,
                                                     const yeln_dfm::DfmResourceBundle& bundle);

}  // namespace yeln_dfm_client::controller::form_decoration
