#pragma once
// A loopback HTTP/1.1 server for tests: listens on 127.0.0.1 on a free port,
// answers each request with what the handler returns, records every request.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace yeln_test_http {

struct Request {
    std::string method;
    std::string target;                         // path and query
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

struct Response {
    int status = 200;
    std::string body;
    std::map<std::string, std::string> headers;
    // Sent without a length, the body again and again until the client hangs
    // up: a peer that never stops talking.
    bool endless = false;
    // Nonzero: the answer goes out one byte at a time, this long apart, as a
    // peer at the end of a very slow line sends it.
    std::chrono::milliseconds trickle{0};
};

using Handler = std::function<Response(const Request&)>;

class Server {
public:
    explicit Server(Handler handler);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const;
    std::string base_url() const;  // "http://127.0.0.1:PORT"
    std::vector<Request> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A loopback server that accepts every connection and never answers nor
// closes one: a frozen peer for time-out and quitting tests.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::uint16_t port() const;
    std::string base_url() const;  // "http://127.0.0.1:PORT"
    int accepted() const;          // connections taken so far

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A loopback port with nothing listening on it (connections are refused).
std::uint16_t closed_port();

}  // namespace yeln_test_http
