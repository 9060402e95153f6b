/*
 * Tells whether a form is open by scanning the live form roots for its name.
 */
#include "characters/portrait_cameras.hpp"

namespace yeln_client::portrait_cameras {

bool form_open(const FormRoots& forms, std::string_view form_name) {
    for (const auto& root : forms)
        if (root.form_name == form_name) return true;
    return false;
}

}  // namespace yeln_client::portrait_cameras
