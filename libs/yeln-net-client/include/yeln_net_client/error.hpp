#pragma once
// The one error type of the network client.

#include <string>

namespace yeln_net_client {

class NetError {
public:
    enum class Kind { Http, Ws, Serialization, Internal };

    static NetError http(std::string text) { return {Kind::Http, std::move(text)}; }
    static NetError ws(std::string text) { return {Kind::Ws, std::move(text)}; }
    static NetError serialization(std::string text) { return {Kind::Serialization, std::move(text)}; }
    static NetError internal(std::string text) { return {Kind::Internal, std::move(text)}; }

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    // "WebSocket error: …", "Serialization error: …", "Internal error: …", or the text alone.
    std::string message() const;
    // The variant name and the quoted text: Http("timed out").
    std::string debug() const;

    bool operator==(const NetError&) const = default;

private:
    NetError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Kind kind_;
    std::string text_;
};

}  // namespace yeln_net_client
