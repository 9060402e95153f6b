#pragma once
// A loopback websocket server for tests (plain "ws", 127.0.0.1, free port).
// Each connection runs the given script on its own thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace yeln_test_ws {

struct Handshake {
    std::string target;
    std::map<std::string, std::string> headers;  // names lower-cased
};

// What a script can do with one accepted connection.
class Peer {
public:
    virtual ~Peer() = default;
    virtual const Handshake& handshake() const = 0;
    virtual bool send_text(const std::string& text) = 0;
    virtual bool send_binary(const std::string& bytes) = 0;
    virtual bool send_ping() = 0;
    // Bytes straight onto the socket, as frames a well-behaved server never writes.
    virtual bool send_raw(const std::string& bytes) = 0;
    virtual void close() = 0;   // close frame
    virtual void drop() = 0;    // no close frame
    // The next text frame from the client; none on close, error or time-out.
    virtual std::optional<std::string> read_text(std::chrono::milliseconds timeout) = 0;
    // Pings the client sent so far.
    virtual int pings_received() const = 0;
};

using Script = std::function<void(Peer&)>;

class Server {
public:
    // reject_status != 0 answers every upgrade with that HTTP status instead.
    explicit Server(Script script, int reject_status = 0);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::string base_url() const;  // "ws://127.0.0.1:PORT"
    std::vector<Handshake> handshakes() const;
    // One entry per close frame the client sent: its status code, or 0 for a
    // frame without one (what the client must send).
    std::vector<int> client_close_codes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace yeln_test_ws
