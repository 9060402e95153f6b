/*
 * Gives the embedded root certificates as a view onto their bytes, without copying, or an empty
 * view when the lookup finds nothing.
 */
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "websocket/connection.hpp"
#include "websocket/embedded_certificates.hpp"

namespace yeln_net_client::websocket {

std::string_view root_certificates() {
    const auto bytes = certs::embedded_file("ca-certificates.crt");
    if (!bytes) return {};
    return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
}

}  // namespace yeln_net_client::websocket
