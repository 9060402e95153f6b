#pragma once

// The peer: simdjson's On-Demand reader visiting every value of the text
// (each key unescaped, each string, number and literal read), which is the
// least a typed decode must also do. Its reader is chosen when it is
// compiled, so its source is built for this machine's vector unit (the
// portable build would give the peer its slow scalar reader).

#include <cstddef>
#include <memory>
#include <string_view>

namespace bench_support {

class OnDemandWalk {
public:
    // The text is copied once into simdjson's padded buffer.
    explicit OnDemandWalk(std::string_view text);
    ~OnDemandWalk();
    OnDemandWalk(const OnDemandWalk&) = delete;
    OnDemandWalk& operator=(const OnDemandWalk&) = delete;

    // The whole text walked; a sum of what was read, so nothing is skipped.
    std::size_t operator()();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace bench_support
