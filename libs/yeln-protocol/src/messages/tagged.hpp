#pragma once

// Objects that carry their variant's tag among their own members.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/json/record.hpp"

namespace yeln_protocol::detail {

// Finds the member `tag_key` of `object` and matches its string against
// `variants`. Members are read in order, so a bad first tag fails before a
// second one is seen; a tag given twice or left out fails.
bool read_internal_tag(engine::json::ValueRef object, std::string_view tag_key, const engine::json::EnumDesc& variants,
                       engine::json::ReadContext& ctx, std::size_t& index);

// The fields of each alternative of V, in order; null for one without fields.
template <class V>
using VariantFields = const engine::json::RecordDesc* const[std::variant_size_v<V>];

// Reads a whole internally tagged value into `out`: the tag, then the fields
// of the alternative it names (the tag is no field, so the reader skips it).
template <class V, std::size_t I = 0>
bool read_tagged_fields(V& out, std::size_t index, engine::json::ValueRef object, engine::json::ReadContext& ctx,
                        const VariantFields<V>& fields) {
    if constexpr (I < std::variant_size_v<V>) {
        if (index != I) return read_tagged_fields<V, I + 1>(out, index, object, ctx, fields);
        std::variant_alternative_t<I, V> alternative{};
        if (fields[I] && !engine::json::read_record(*fields[I], &alternative, object, ctx)) return false;
        out = std::move(alternative);
        return true;
    } else {
        return false;
    }
}

template <class V>
bool read_tagged(V& out, engine::json::ValueRef v, engine::json::ReadContext& ctx, std::string_view expected,
                 std::string_view tag_key, const engine::json::EnumDesc& variants, const VariantFields<V>& fields) {
    if (!v.is_object()) return ctx.invalid_type(v, expected);
    std::size_t index = 0;
    if (!read_internal_tag(v, tag_key, variants, ctx, index)) return false;
    return read_tagged_fields(out, index, v, ctx, fields);
}

// The members left in an object whose first member was taken, checked and
// passed over; false on a second `taken` (a tag given twice).
bool skip_members(engine::json::detail::Cursor& in, std::string_view taken);

template <class V, std::size_t I = 0>
bool stream_alternative(V& out, std::size_t index, engine::json::detail::Cursor& in, std::string_view tag_key,
                        const VariantFields<V>& fields);

// read_tagged in one pass, for a value whose tag is its first member;
// false on anything else (the caller then reads through a document).
template <class V>
bool stream_tagged(V& out, engine::json::detail::Cursor& in, std::string_view tag_key,
                   const engine::json::EnumDesc& variants, const VariantFields<V>& fields) {
    using namespace engine::json;
    std::string_view tag;
    if (!in.open('{') ||
        !(in.literal_key(tag_key) || (in.key(tag) && engine::json::detail::same_text(tag, tag_key))) ||
        !in.string(tag)) {
        return false;
    }
    const std::size_t index = engine::json::detail::find_variant(variants, tag);
    if (index >= variants.wire.size() || index >= std::variant_size_v<V>) return false;
    return stream_alternative(out, index, in, tag_key, fields);
}

template <class V, std::size_t I>
bool stream_alternative(V& out, std::size_t index, engine::json::detail::Cursor& in, std::string_view tag_key,
                        const VariantFields<V>& fields) {
    if constexpr (I < std::variant_size_v<V>) {
        if (index != I) return stream_alternative<V, I + 1>(out, index, in, tag_key, fields);
        std::variant_alternative_t<I, V> alternative{};
        if (fields[I]) {
            if (!engine::json::detail::stream_members(*fields[I], &alternative, in, tag_key)) return false;
        } else if (!skip_members(in, tag_key)) {
            return false;
        }
        out = std::move(alternative);
        return true;
    } else {
        return false;
    }
}

// Writes {"<tag_key>":"<variant>", fields…}.
template <class V>
void write_tagged(const V& in, std::string& out, std::string_view tag_key, const engine::json::EnumDesc& variants,
                  const VariantFields<V>& fields) {
    out.push_back('{');
    engine::json::append_string(out, tag_key);
    out.push_back(':');
    engine::json::append_string(out, variants.wire[in.index()]);
    std::visit(
        [&](const auto& alternative) {
            if (const auto* desc = fields[in.index()]) {
                engine::json::write_members(*desc, &alternative, out);
            } else {
                out.push_back('}');
            }
        },
        in);
}

}  // namespace yeln_protocol::detail
