#pragma once
// The world requests of one kind that a headless app's systems wrote and that
// are still in the message buffer (a message lives two frames).

#include <cstdint>
#include <map>
#include <variant>
#include <vector>

#include "engine/ecs/world.hpp"
#include "yeln_net_client/plugin.hpp"

namespace test_support {

// By message id, so requests collected over several frames are counted once.
template <class Request>
std::map<std::uint64_t, Request> buffered_requests_by_id(engine::World& world) {
    std::map<std::uint64_t, Request> out;
    const auto& messages = *world.get_resource<engine::Messages<yeln_net_client::SendWorldMessage>>();
    for (std::uint64_t id = messages.oldest_id(); id < messages.next_id(); ++id)
        if (const auto* m = messages.at(id))
            if (const auto* r = std::get_if<Request>(&m->message.payload)) out.emplace(id, *r);
    return out;
}

template <class Request>
std::vector<Request> buffered_requests(engine::World& world) {
    std::vector<Request> out;
    for (auto& [id, r] : buffered_requests_by_id<Request>(world)) out.push_back(std::move(r));
    return out;
}

}  // namespace test_support
