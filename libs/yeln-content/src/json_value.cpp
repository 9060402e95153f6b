/*
 * Reads any JSON value into a tree that owns its data, and writes such a tree back as JSON text
 * without added spaces. Codec::read and Codec::write call themselves for the contents of arrays
 * and objects. Object members are kept as a list in reading order, with no check here for repeated
 * keys.
 */
#include "yeln_content/json_value.hpp"

namespace yeln_content {

// Counts array elements or object members. Scalars and strings give 0, just as empty containers
// do.
std::size_t JsonValue::size() const {
    if (const auto* a = std::get_if<Array>(&value)) return a->size();
    if (const auto* o = std::get_if<Object>(&value)) return o->size();
    return 0;
}

// Compares the stored type as well as the value, so an integer 1 and a double 1.0 are unequal. The
// order of object members matters too.
bool JsonValue::operator==(const JsonValue& other) const { return value == other.value; }

}  // namespace yeln_content

namespace engine::json {

bool Codec<yeln_content::JsonValue>::read(yeln_content::JsonValue& out, ValueRef v, ReadContext& ctx) {
    using yeln_content::JsonValue;
    switch (v.kind()) {
        case Kind::Null: out.value = nullptr; return true;
        case Kind::Bool: out.value = v.as_bool(); return true;
        case Kind::Int: out.value = v.as_int(); return true;
        case Kind::UInt: out.value = v.as_uint(); return true;
        case Kind::Double:
            // Tested before as_double, so a number that doesn't fit is reported through the
            // context and not stored.
            if (v.is_out_of_range()) return ctx.number_out_of_range(v);
            out.value = v.as_double();
            return true;
        case Kind::String:
        // Copied into an owned string, so the result doesn't depend on the parsed document staying
        // alive.
        case Kind::Key: out.value = std::string(v.as_string()); return true;
        case Kind::Array: {
            // Filled locally and moved into out only when complete, so a failure in a nested
            // element leaves this level's out unchanged. Objects work the same way.
            JsonValue::Array elements;
            elements.reserve(v.size());
            for (auto e : v.elements()) {
                if (!read(elements.emplace_back(), e, ctx)) return false;
            }
            out.value = std::move(elements);
            return true;
        }
        case Kind::Object: {
            JsonValue::Object members;
            members.reserve(v.size());
            for (auto m : v.members()) {
                auto& member = members.emplace_back();
                member.key = std::string(m.key.as_string());
                if (!read(member.value, m.value, ctx)) return false;
            }
            out.value = std::move(members);
            return true;
        }
    }
    return ctx.invalid_type(v, "any valid JSON value");
}

void Codec<yeln_content::JsonValue>::write(const yeln_content::JsonValue& in, std::string& out) {
    using yeln_content::JsonValue;
    std::visit(
        [&](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            // The branches pick the writer by exact type at compile time. The final else stands
            // for objects, so a new alternative in the variant needs its own branch before it.
            if constexpr (std::is_same_v<X, std::nullptr_t>) out += "null";
            else if constexpr (std::is_same_v<X, bool>) append_bool(out, x);
            else if constexpr (std::is_same_v<X, std::int64_t>) append_i64(out, x);
            else if constexpr (std::is_same_v<X, std::uint64_t>) append_u64(out, x);
            else if constexpr (std::is_same_v<X, double>) append_f64(out, x);
            else if constexpr (std::is_same_v<X, std::string>) append_string(out, x);
            else if constexpr (std::is_same_v<X, JsonValue::Array>) {
                out.push_back('[');
                for (std::size_t i = 0; i < x.size(); ++i) {
                    if (i) out.push_back(',');
                    write(x[i], out);
                }
                out.push_back(']');
            } else {
                out.push_back('{');
                for (std::size_t i = 0; i < x.size(); ++i) {
                    if (i) out.push_back(',');
                    append_string(out, x[i].key);
                    out.push_back(':');
                    write(x[i].value, out);
                }
                out.push_back('}');
            }
        },
        in.value);
}

}  // namespace engine::json
