/*
 * Handles the tag member of internally tagged objects, for values read through a document and for
 * those streamed from text.
 */
#include "tagged.hpp"

#include <string>

namespace yeln_protocol::detail {

using namespace engine::json;

bool read_internal_tag(ValueRef object, std::string_view tag_key, const EnumDesc& variants, ReadContext& ctx,
                       std::size_t& index) {
    bool seen = false;
    for (auto m : object.members()) {
        if (!engine::json::detail::same_text(m.key.as_string(), tag_key)) continue;
        // The scan goes on after a match, so a repeated tag fails even when index is already set;
        // use index only on a true return.
        if (seen) {
            return ctx.fail(ErrorKind::DuplicateField, "duplicate field `" + std::string(tag_key) + "`", m.key,
                            Anchor::End);
        }
        seen = true;
        if (m.value.kind() != Kind::String) return ctx.invalid_type(m.value, "variant identifier");
        if (!read_enum(variants, m.value, ctx, index)) return false;
    }
    if (!seen) {
        return ctx.fail(ErrorKind::MissingField, "missing field `" + std::string(tag_key) + "`", object, Anchor::End);
    }
    return true;
}

bool skip_members(engine::json::detail::Cursor& in, std::string_view taken) {
    for (;;) {
        // Positive means another member follows, zero that the closing brace was reached, negative
        // a failure.
        const int more = in.next('}');
        if (more <= 0) return more == 0;
        std::string_view key;
        if (!in.key(key) || engine::json::detail::same_text(key, taken) || !in.skip()) return false;
    }
}

}  // namespace yeln_protocol::detail
