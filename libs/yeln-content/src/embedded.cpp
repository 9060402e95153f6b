/*
 * Presents embedded files as text; a missing file and an empty one both give an empty view.
 */
#include "yeln_content/embedded.hpp"

namespace yeln_content::embedded {

std::string_view embedded_text(std::string_view name) {
    const auto bytes = embedded_file(name);
    if (!bytes) return {};
    return std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

}  // namespace yeln_content::embedded
