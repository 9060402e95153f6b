#pragma once
// A record as a world message: its members after the kind's tag.

#include <string>
#include <string_view>

#include "engine/json/record.hpp"
#include "engine/json/writer.hpp"

namespace yeln_test_game {

template <class T>
std::string world_message(std::string_view type, const T& record) {
    const std::string body = engine::json::to_text(record);
    std::string out = "{";
    engine::json::append_string(out, "type");
    out += ':';
    engine::json::append_string(out, type);
    if (body.size() > 2) out += "," + body.substr(1);
    else out += "}";
    return out;
}

}  // namespace yeln_test_game
