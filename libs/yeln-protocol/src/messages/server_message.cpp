#include "yeln_protocol/server_message.hpp"

#include <optional>
#include <string>
#include <utility>

#include "tagged.hpp"
#include "yeln_protocol/debug_text.hpp"

namespace yeln_protocol::server_to_client {

using namespace engine::json;

namespace {

constexpr std::string_view ENVELOPE = "internally tagged enum ServerToClient";
constexpr std::string_view TAG_KEY = "type";

// Hot frames' tags stand late in the list: found by hash, not by a walk.
constexpr auto TAG_INDEX = engine::json::detail::name_index<256>(SERVER_TAGS);

const EnumDesc& tag_desc() {
    static constexpr EnumDesc desc{"ServerToClient", std::span<const std::string_view>(SERVER_TAGS),
                                   std::span<const std::uint16_t>(TAG_INDEX.slots)};
    return desc;
}

using Decoded = std::expected<ServerToClient, Error>;
using KindReader = Decoded (*)(ValueRef object, ReadContext& ctx, std::string_view frame);

// The message is built in the result with its own kind from the start: the
// payload variant is large, and making and dropping another kind first
// costs more than reading a small frame. A large payload is
// default-initialised and moved in: made in place it would be
// value-initialised, which zeroes all of it (an absent player record of
// 2.5 KB included) before its member initialisers run. Every member of a
// payload has its own initialiser, so nothing is left unset.
constexpr std::size_t ZEROING_COSTS_MORE = 256;

template <std::size_t I>
ServerPayload empty_payload() {
    using Payload = std::variant_alternative_t<I, ServerPayload>;
    if constexpr (sizeof(Payload) > ZEROING_COSTS_MORE) {
        Payload fresh;
        return ServerPayload(std::in_place_index<I>, std::move(fresh));
    } else {
        return ServerPayload(std::in_place_index<I>);
    }
}

// The result is initialised from this conversion, so the message is made in
// the result itself rather than made beside it and moved in.
template <std::size_t I>
struct EmptyMessage {
    operator ServerToClient() const { return ServerToClient{empty_payload<I>()}; }
};

template <std::size_t I>
Decoded read_kind(ValueRef object, ReadContext& ctx, std::string_view frame) {
    using Payload = std::variant_alternative_t<I, ServerPayload>;
    Decoded out(std::in_place, EmptyMessage<I>{});
    // "type" names no field of any payload, so the record reader skips it.
    if (!Codec<Payload>::read(std::get<I>(out->payload), object, ctx)) return std::unexpected(ctx.error(frame));
    return out;
}

template <std::size_t... I>
constexpr std::array<KindReader, sizeof...(I)> make_readers(std::index_sequence<I...>) {
    return {&read_kind<I>...};
}

constexpr auto READERS = make_readers(std::make_index_sequence<SERVER_KIND_COUNT>{});

// --- Text order for frames that are not valid JSON ------------------------
// The parser reads the whole text before the envelope looks at it, but a bad
// tag (or a value that is no object) standing before the syntax error is the
// first problem of the frame and is the one reported.

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_ws(std::string_view t, std::size_t p) {
    while (p < t.size() && is_ws(t[p])) ++p;
    return p;
}

constexpr std::size_t NONE = std::string_view::npos;

// Index past the closing quote of the string at `p`, or NONE.
std::size_t string_end(std::string_view t, std::size_t p) {
    for (std::size_t i = p + 1; i < t.size();) {
        if (t[i] == '\\') {
            i += 2;
        } else if (t[i] == '"') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return NONE;
}

// Index past the value at `p` when it ends at or before `limit`, or NONE.
std::size_t value_end(std::string_view t, std::size_t p, std::size_t limit) {
    std::size_t end = NONE;
    if (t[p] == '"') {
        end = string_end(t, p);
    } else if (t[p] == '{' || t[p] == '[') {
        std::size_t depth = 0;
        for (std::size_t i = p; i < t.size() && i < limit;) {
            const char c = t[i];
            if (c == '"') {
                i = string_end(t, i);
                if (i == NONE) return NONE;
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if ((c == '}' || c == ']') && --depth == 0) {
                end = i + 1;
                break;
            }
            ++i;
        }
    } else {
        std::size_t i = p;
        while (i < t.size() && !is_ws(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
        end = i;
    }
    return end != NONE && end <= limit ? end : NONE;
}

std::size_t offset_of(std::string_view t, const Position& at) {
    std::size_t offset = 0;
    for (std::uint32_t line = 1; line < at.line && offset < t.size(); ++offset) {
        if (t[offset] == '\n') ++line;
    }
    if (at.column > 0) offset += at.column - 1;
    return std::min(offset, t.size());
}

// Checks one value standing alone in the frame at [begin, end): `check`
// reports its problem through a context, placed at `anchor` in the frame.
template <class Check>
std::optional<Error> problem_of(std::string_view t, std::size_t begin, std::size_t end, Check check) {
    auto doc = Document::parse(t.substr(begin, end - begin));
    if (!doc) return std::nullopt;
    ReadContext ctx(false);
    const ValueRef v = doc->root();
    if (check(v, ctx)) return std::nullopt;
    const bool container = v.is_array() || v.is_object();
    const std::size_t anchor = container ? (begin > 0 ? begin - 1 : 0) : end - 1;
    const Error e = ctx.error(std::nullopt);
    return Error(e.kind(), e.text(), Document::position_of(t, anchor));
}

std::optional<Error> problem_before(std::string_view t, std::size_t limit) {
    std::size_t p = skip_ws(t, 0);
    if (p >= limit) return std::nullopt;
    if (t[p] != '{') {
        const auto end = value_end(t, p, limit);
        if (end == NONE) return std::nullopt;
        return problem_of(t, p, end, [](ValueRef v, ReadContext& ctx) { return ctx.invalid_type(v, ENVELOPE); });
    }
    bool seen = false;
    for (++p;;) {
        p = skip_ws(t, p);
        if (p >= limit || t[p] == '}') return std::nullopt;
        if (t[p] == ',') {
            ++p;
            continue;
        }
        if (t[p] != '"') return std::nullopt;
        const auto key_end = string_end(t, p);
        if (key_end == NONE || key_end > limit) return std::nullopt;
        const auto key = Document::parse(t.substr(p, key_end - p));
        const bool is_tag = key && key->root().as_string() == TAG_KEY;
        p = skip_ws(t, key_end);
        if (p >= limit || t[p] != ':') return std::nullopt;
        p = skip_ws(t, p + 1);
        if (p >= limit) return std::nullopt;
        const auto end = value_end(t, p, limit);
        if (end == NONE) return std::nullopt;
        if (is_tag) {
            if (seen) {
                return Error(ErrorKind::DuplicateField, "duplicate field `type`", Document::position_of(t, key_end - 1));
            }
            seen = true;
            auto problem = problem_of(t, p, end, [](ValueRef v, ReadContext& ctx) {
                if (v.kind() != Kind::String) return ctx.invalid_type(v, "variant identifier");
                std::size_t index = 0;
                return read_enum(tag_desc(), v, ctx, index);
            });
            if (problem) return problem;
        }
        p = end;
    }
}

}  // namespace

std::string_view tag_of(ServerKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    return i < SERVER_TAGS.size() ? SERVER_TAGS[i] : std::string_view{};
}

namespace {

// The frame read through a document: the reader whose errors are reported.
Decoded decode_document(std::string_view frame) {
    // A number too large for a double fails only where a field reads it. The
    // payload copies what it keeps, so the document may borrow the frame.
    engine::json::detail::ScratchDocument doc;
    if (auto parsed = doc->reparse(frame, engine::json::Numbers::KeepOutOfRange, engine::json::Strings::Borrow);
        !parsed) {
        const auto& e = parsed.error();
        if (e.position() && frame.size() < std::numeric_limits<std::uint32_t>::max()) {
            // A frame cut short fails past its last byte.
            const bool cut_short = e.text().starts_with("EOF while parsing");
            const auto limit = cut_short ? frame.size() : offset_of(frame, *e.position());
            if (auto earlier = problem_before(frame, limit)) {
                return std::unexpected(std::move(*earlier));
            }
        }
        return std::unexpected(std::move(parsed.error()));
    }
    ReadContext ctx(false);
    const ValueRef root = doc->root();
    if (!root.is_object()) {
        ctx.invalid_type(root, ENVELOPE);
        return std::unexpected(ctx.error(frame));
    }
    std::size_t index = 0;
    if (!detail::read_internal_tag(root, TAG_KEY, tag_desc(), ctx, index)) return std::unexpected(ctx.error(frame));
    return READERS[index](root, ctx, frame);
}

// One pass for a frame whose tag is its first member (as servers write
// them): the payload's fields are read straight from the text after it. On
// anything else the frame is read again through a document. Every path
// returns `out`, so the message is made in the caller's result, not moved.
template <std::size_t I>
Decoded stream_kind(engine::json::detail::Cursor& in, std::string_view frame, bool& one_pass) {
    using Payload = std::variant_alternative_t<I, ServerPayload>;
    Decoded out(std::in_place, EmptyMessage<I>{});
    if constexpr (Record<Payload>) {
        const auto& desc = json_record_desc(static_cast<const Payload*>(nullptr));
        one_pass = engine::json::detail::stream_members(desc, &std::get<I>(out->payload), in, TAG_KEY) && in.finish();
    }
    if (!one_pass) out = decode_document(frame);
    return out;
}

using StreamReader = Decoded (*)(engine::json::detail::Cursor& in, std::string_view frame, bool& one_pass);

template <std::size_t... I>
constexpr std::array<StreamReader, sizeof...(I)> make_stream_readers(std::index_sequence<I...>) {
    return {&stream_kind<I>...};
}

constexpr auto STREAM_READERS = make_stream_readers(std::make_index_sequence<SERVER_KIND_COUNT>{});

}  // namespace

std::expected<ServerToClient, Error> decode_server_message(std::string_view frame) {
    bool one_pass = false;
    return decode_server_message(frame, one_pass);
}

std::expected<ServerToClient, Error> decode_server_message_through_document(std::string_view frame) {
    return decode_document(frame);
}

std::expected<ServerToClient, Error> decode_server_message(std::string_view frame, bool& one_pass) {
    one_pass = false;
    engine::json::detail::Cursor in(frame, false);
    std::string_view tag;
    if (!in.usable() || !in.open('{') || !(in.literal_key(TAG_KEY) || (in.key(tag) && tag == TAG_KEY)) ||
        !in.string(tag)) {
        return decode_document(frame);
    }
    const std::size_t index = engine::json::detail::find_variant(tag_desc(), tag);
    if (index >= SERVER_KIND_COUNT) return decode_document(frame);
    return STREAM_READERS[index](in, frame, one_pass);
}

std::string debug_text(const ServerToClient& message) {
    std::string out(message.tag());
    out += ": ";
    out += std::visit([](const auto& payload) { return yeln_protocol::debug_text(payload); }, message.payload);
    return out;
}

}  // namespace yeln_protocol::server_to_client
