/*
 * Puts a label for the error's kind before its text.
 */
#include "yeln_content/error.hpp"

namespace yeln_content::error {

std::string ContentError::message() const {
    return (kind_ == Kind::Parse ? "Parse error: " : "Invalid value: ") + text_;
}

}  // namespace yeln_content::error
