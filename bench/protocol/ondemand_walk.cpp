/*
 * Sums what simdjson's On-Demand reader yields for one text: the constructor pads the text once,
 * and each call iterates that same buffer with the same parser while visit recurses into arrays
 * and objects.
 */
#include "ondemand_walk.hpp"

#include <simdjson.h>

namespace bench_support {

namespace {
void visit(simdjson::ondemand::value v, std::size_t& n) {
    using simdjson::ondemand::json_type;
    switch (v.type().value()) {
        case json_type::array:
            for (auto e : v.get_array()) visit(e.value(), n);
            break;
        case json_type::object:
            for (auto f : v.get_object()) {
                n += f.unescaped_key().value().size();
                visit(f.value(), n);
            }
            break;
        case json_type::number: n += static_cast<std::size_t>(v.get_number().value().get_double() != 0); break;
        case json_type::string: n += v.get_string().value().size(); break;
        case json_type::boolean: n += v.get_bool().value(); break;
        case json_type::null: n += v.is_null(); break;
    }
}
}  // namespace

struct OnDemandWalk::State {
    simdjson::padded_string padded;
    simdjson::ondemand::parser parser;
};

OnDemandWalk::OnDemandWalk(std::string_view text) : state_(new State{simdjson::padded_string(text), {}}) {}
OnDemandWalk::~OnDemandWalk() = default;

std::size_t OnDemandWalk::operator()() {
    // The parser is reused by every call, so one walk cannot serve two threads at once.
    auto doc = state_->parser.iterate(state_->padded);
    std::size_t n = 0;
    // get_value refuses a bare scalar at the root, so the text must be an object or array.
    visit(doc.get_value().value(), n);
    return n;
}

}  // namespace bench_support
