#pragma once
// A JSON value kept as read (null, booleans, numbers, strings, arrays,
// objects in document order), for document fields this library stores but
// does not interpret.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/json/record.hpp"

namespace yeln_content {

struct JsonValue {
    struct Member;
    using Array = std::vector<JsonValue>;
    using Object = std::vector<Member>;
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> value;

    bool is_array() const { return std::holds_alternative<Array>(value); }
    // Elements of an array, members of an object, 0 otherwise.
    std::size_t size() const;
    bool operator==(const JsonValue&) const;
};

struct JsonValue::Member {
    std::string key;
    JsonValue value;
    bool operator==(const Member&) const = default;
};

}  // namespace yeln_content

template <>
struct engine::json::Codec<yeln_content::JsonValue> {
    // Nesting is bounded by the parser's depth limit.
    static bool read(yeln_content::JsonValue& out, ValueRef v, ReadContext& ctx);
    static void write(const yeln_content::JsonValue& in, std::string& out);
};
