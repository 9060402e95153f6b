/*
 * Renders a network error as text in two forms: a message, where HTTP errors carry no prefix, and
 * a diagnostic form that names the kind.
 */
#include "yeln_net_client/error.hpp"

#include <boost/json.hpp>

namespace yeln_net_client {

std::string NetError::message() const {
    switch (kind_) {
        case Kind::Http: return text_;
        case Kind::Ws: return "WebSocket error: " + text_;
        case Kind::Serialization: return "Serialization error: " + text_;
        case Kind::Internal: return "Internal error: " + text_;
    }
    return text_;
}

std::string NetError::debug() const {
    const char* name = "Http";
    switch (kind_) {
        case Kind::Http: name = "Http"; break;
        case Kind::Ws: name = "Ws"; break;
        case Kind::Serialization: name = "Serialization"; break;
        case Kind::Internal: name = "Internal"; break;
    }
    // JSON encoding quotes and escapes the text, so a line break inside it shows as \n and the
    // result stays on one line.
    return std::string(name) + "(" + boost::json::serialize(boost::json::string(text_)) + ")";
}

}  // namespace yeln_net_client
