/*
 * Converts between JSON and C++ records or enumerations, driven by descriptor tables rather than
 * code per type. Reading has two paths: read_record walks a parsed document and leaves a worded
 * error in a ReadContext, while stream_record and stream_members pull fields straight from a
 * Cursor and answer only true or false. Both paths share find_field and keep a 64-bit mask of the
 * fields seen in an object, so their rules on duplicate, unknown and missing fields have to change
 * together. Enumerations go through find_variant, and writing appends to a string in table order.
 */
#include "engine/json/record.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace engine::json {

// Records the failure and returns false, so a reader can write "return ctx.fail(...)" in one step.
// Only the index of the value and an anchor are kept; error() turns them into a position later,
// which spares the readers any tracking of text offsets.
bool ReadContext::fail(ErrorKind kind, std::string text, ValueRef at, Anchor anchor) {
    kind_ = kind;
    text_ = std::move(text);
    located_ = true;
    index_ = at.index();
    anchor_ = anchor;
    return false;
}

// For failures with no place in a text. Clearing located_ matters because index_ and anchor_ may
// still hold values from an earlier failure, and error() would otherwise use them.
bool ReadContext::fail(ErrorKind kind, std::string text) {
    kind_ = kind;
    text_ = std::move(text);
    located_ = false;
    return false;
}

namespace {
// The byte a reader stands on when it finds a value of the wrong kind: past a
// scalar, but still before an array or object it did not enter.
Anchor type_anchor(ValueRef v) { return v.is_array() || v.is_object() ? Anchor::BeforeBegin : Anchor::End; }

std::string backquoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('`');
    out += s;
    out.push_back('`');
    return out;
}

}  // namespace

std::string quoted_text(std::string_view s) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : s) {
        // Without this cast, bytes from 0x80 up would be negative where char is signed, pass the
        // "below 0x20" test and index HEX out of bounds.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u{";
                    // The high digit is left out when it is zero.
                    if (c >> 4) out.push_back(HEX[c >> 4]);
                    out.push_back(HEX[c & 0xF]);
                    out.push_back('}');
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
    return out;
}

namespace {

// Numbers in error texts: plain for decimal exponents -5 to 15, else "1e20".
std::string shortest_double(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    std::string out;
    detail::append_float(out, d, -5, 15, false);
    return out;
}
}  // namespace

std::string describe(ValueRef v) {
    switch (v.kind()) {
        case Kind::Null: return "null";
        case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
        case Kind::Int: return "integer " + backquoted(std::to_string(v.as_int()));
        case Kind::UInt: return "integer " + backquoted(std::to_string(v.as_uint()));
        case Kind::Double: return "floating point " + backquoted(shortest_double(v.as_double()));
        case Kind::String:
        case Kind::Key: return "string " + quoted_text(v.as_string());
        case Kind::Array: return "sequence";
        case Kind::Object: return "map";
    }
    return "null";
}

bool ReadContext::number_out_of_range(ValueRef number) {
    return fail(ErrorKind::Syntax, "number out of range", number, Anchor::Begin);
}

// A number out of range is reported as such whatever type was expected, so callers may pass one
// here without testing for it first.
bool ReadContext::invalid_type(ValueRef found, std::string_view expected) {
    if (found.is_out_of_range()) return number_out_of_range(found);
    std::string text = "invalid type: " + describe(found) + ", expected ";
    text += expected;
    return fail(ErrorKind::InvalidType, std::move(text), found, type_anchor(found));
}

// The position is worked out only here, from the stored index, so the text passed in has to be the
// one the document was parsed from. Without a text, or after a failure that had no place, the
// error carries only its kind and message.
Error ReadContext::error(std::optional<std::string_view> text) const {
    if (text && located_) return Error(kind_, text_, Document::locate(*text, index_, anchor_));
    return Error(kind_, text_);
}

bool Codec<bool>::read(bool& out, ValueRef v, ReadContext& ctx) {
    if (v.kind() != Kind::Bool) return ctx.invalid_type(v, "a boolean");
    out = v.as_bool();
    return true;
}

// Only Kind::String is accepted; a value of Kind::Key is refused here, although describe() words
// both as strings.
bool Codec<std::string>::read(std::string& out, ValueRef v, ReadContext& ctx) {
    if (v.kind() != Kind::String) return ctx.invalid_type(v, "a string");
    out.assign(v.as_string());
    return true;
}

bool Codec<float>::read(float& out, ValueRef v, ReadContext& ctx) {
    switch (v.kind()) {
        // Integers are converted straight to float and so rounded once; going through double could
        // round a large value twice. Precision may still be lost: 16777217 becomes 16777216.
        case Kind::Int: out = static_cast<float>(v.as_int()); return true;
        case Kind::UInt: out = static_cast<float>(v.as_uint()); return true;
        case Kind::Double:
            if (v.is_out_of_range()) return ctx.number_out_of_range(v);
            out = detail::to_f32(v.as_double());
            return true;
        default: return ctx.invalid_type(v, "f32");
    }
}

bool Codec<double>::read(double& out, ValueRef v, ReadContext& ctx) {
    // An out-of-range number takes this branch as well, and invalid_type then gives it the range
    // error instead of "invalid type".
    if (!v.is_number() || v.is_out_of_range()) return ctx.invalid_type(v, "f64");
    out = v.number();
    return true;
}

namespace detail {

namespace {
bool out_of_range(ValueRef v, ReadContext& ctx, std::string number, std::string_view word) {
    std::string text = "invalid value: integer " + backquoted(number) + ", expected ";
    text += word;
    return ctx.fail(ErrorKind::InvalidValue, std::move(text), v, Anchor::End);
}
}  // namespace

// Reads an integer into a range given by the caller; out is written only on success. With min -128
// and max 127, 200 gives "invalid value", while 1.0 is a Kind::Double and gives "invalid type".
bool read_signed(ValueRef v, ReadContext& ctx, std::int64_t min, std::int64_t max, std::string_view word,
                 std::int64_t& out) {
    if (v.kind() == Kind::Int) {
        const auto x = v.as_int();
        if (x < min || x > max) return out_of_range(v, ctx, std::to_string(x), word);
        out = x;
        return true;
    }
    // Every UInt is refused without looking at max, so this depends on integers that fit a signed
    // 64-bit value arriving as Kind::Int.
    if (v.kind() == Kind::UInt) return out_of_range(v, ctx, std::to_string(v.as_uint()), word);
    return ctx.invalid_type(v, word);
}

bool read_unsigned(ValueRef v, ReadContext& ctx, std::uint64_t max, std::string_view word, std::uint64_t& out) {
    if (v.kind() == Kind::Int) {
        const auto x = v.as_int();
        // The sign test has to come first: cast to unsigned, -1 becomes 18446744073709551615,
        // which would pass when max is the full 64-bit range.
        if (x < 0 || static_cast<std::uint64_t>(x) > max) return out_of_range(v, ctx, std::to_string(x), word);
        out = static_cast<std::uint64_t>(x);
        return true;
    }
    if (v.kind() == Kind::UInt) {
        const auto x = v.as_uint();
        if (x > max) return out_of_range(v, ctx, std::to_string(x), word);
        out = x;
        return true;
    }
    return ctx.invalid_type(v, word);
}

}  // namespace detail

namespace {

std::string elements_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " element" : " elements"); }

// "expected one of `a`, `b`", "expected `a` or `b`", "expected `a`".
template <class Words>
std::string listing(const Words& words) {
    const auto n = words.size();
    if (n == 1) return backquoted(words[0]);
    if (n == 2) return backquoted(words[0]) + " or " + backquoted(words[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ", ";
        out += backquoted(words[i]);
    }
    return out;
}

std::string expected_fields(const RecordDesc& d) {
    std::vector<std::string_view> keys;
    keys.reserve(d.fields.size());
    for (const auto& f : d.fields) keys.push_back(f.key);
    return "expected " + listing(keys);
}

// Returns the index of the field, or the table size when no field has this key. The hint only
// saves time: a wrong one, even past the end, falls through to the slot table.
std::size_t find_field(const RecordDesc& d, std::string_view key, std::size_t hint) {
    const auto n = d.fields.size();
    // Keys mostly arrive in table order: try the next field first.
    if (hint < n && detail::same_text(d.fields[hint].key, key)) return hint;
    // A slot holds 0 for no field, SHARED_SLOT when several fields fall into it, and otherwise the
    // field index plus one, so 3 means field 2.
    const std::uint8_t slot = d.slots[detail::key_slot(key)];
    if (slot == 0) return n;
    if (slot != detail::SHARED_SLOT) {
        const std::size_t i = slot - 1u;
        // The slot only proposes a candidate. An unknown key can land in the same slot, so the
        // text still has to be compared.
        return detail::same_text(d.fields[i].key, key) ? i : n;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (detail::same_text(d.fields[i].key, key)) return i;
    }
    return n;
}

}  // namespace

// Accepts a record as an object or as an array of its fields in table order. Fields are stored
// into out as they are met, so after a failure out may be partly filled, and a field that is
// absent without error keeps whatever out held before.
bool read_record(const RecordDesc& d, void* out, ValueRef v, ReadContext& ctx) {
    const auto n = d.fields.size();
    if (v.is_object()) {
        std::uint64_t seen = 0;
        std::size_t hint = 0;
        for (auto m : v.members()) {
            const auto key = m.key.as_string();
            const auto i = find_field(d, key, hint);
            if (i == n) {
                if (!d.deny_unknown_fields) continue;
                return ctx.fail(ErrorKind::UnknownField, "unknown field " + backquoted(key) + ", " + expected_fields(d),
                                m.key, Anchor::End);
            }
            hint = i + 1;
            // One bit stands for each field, so field indices have to stay below 64; a larger
            // shift is undefined.
            const std::uint64_t bit = std::uint64_t{1} << i;
            // Tested before the value is read, so a repeated key never overwrites the first value.
            if (seen & bit) {
                return ctx.fail(ErrorKind::DuplicateField, "duplicate field " + backquoted(key), m.key, Anchor::End);
            }
            seen |= bit;
            if (!d.fields[i].read(out, m.value, ctx)) return false;
        }
        // With required 0b101 and seen 0b011, the masked result is 0b001, so the loop below runs
        // and names field 2. When several are missing, the first in table order is reported.
        if ((seen & d.required) == d.required) return true;
        for (std::size_t i = 0; i < n; ++i) {
            if (!(seen & (std::uint64_t{1} << i)) && d.fields[i].presence == Presence::Required) {
                return ctx.fail(ErrorKind::MissingField, "missing field " + backquoted(d.fields[i].key), v,
                                Anchor::End);
            }
        }
        return true;
    }
    if (v.is_array()) {
        std::size_t i = 0;
        for (auto e : v.elements()) {
            if (i == n) {
                // Surplus elements are worded by source: text input points at the first extra
                // element, while other input states the whole length and has no position.
                if (ctx.from_text()) {
                    return ctx.fail(ErrorKind::TrailingCharacters, "trailing characters", e, Anchor::Begin);
                }
                return ctx.fail(ErrorKind::InvalidLength, "invalid length " + std::to_string(v.size()) +
                                                              ", expected " + elements_text(n) + " in sequence");
            }
            if (!d.fields[i].read(out, e, ctx)) return false;
            ++i;
        }
        // A short array may leave out only trailing fields that are neither Required nor Optional.
        // This is stricter than the object form, which checks the required mask alone. For two
        // elements and three fields, the third being Optional, the message begins "invalid length
        // 2" and ends "with 3 elements".
        for (; i < n; ++i) {
            const auto p = d.fields[i].presence;
            if (p == Presence::Required || p == Presence::Optional) {
                std::string text = "invalid length " + std::to_string(i) + ", expected struct ";
                text += d.name;
                text += " with " + elements_text(n);
                return ctx.fail(ErrorKind::InvalidLength, std::move(text), v, Anchor::End);
            }
        }
        return true;
    }
    std::string expected = "struct ";
    expected += d.name;
    return ctx.invalid_type(v, expected);
}

namespace detail {

// Steps over one value to find its extent, parses just that slice into a scratch document and runs
// the document reader on it. The ReadContext is local, so the wording of an error is lost and the
// caller learns only that reading failed.
bool read_through_document(Cursor& in, FieldReadFn read, void* out) {
    const std::size_t begin = in.pos();
    if (!in.skip()) return false;
    ScratchDocument doc;
    if (!doc->reparse(in.text().substr(begin, in.pos() - begin), Numbers::KeepOutOfRange, Strings::Borrow)) {
        return false;
    }
    ReadContext ctx(in.from_text());
    return read(out, doc->root(), ctx);
}

namespace {

// The members after the object's '{' (and after any member the caller took),
// as read_record reads them; false on anything it would fail.
bool members(const RecordDesc& d, void* out, Cursor& in, std::string_view taken, bool first) {
    const auto n = d.fields.size();
    std::uint64_t seen = 0;
    std::size_t hint = 0;
    // The two entry states differ: right after '{' a key or '}' may follow, but after a member the
    // separator or '}' has to be consumed first. An object that ends here is accepted only if
    // nothing is required.
    if (first) {
        if (in.close('}')) return d.required == 0;
    } else {
        const int more = in.next('}');
        if (more < 0) return false;
        if (more == 0) return d.required == 0;
    }
    for (;;) {
        std::size_t i = hint;
        // Keys mostly arrive in table order, written compactly; an absent
        // optional or defaulted field or two between them is stepped over by
        // the same compare (keys are unique in a table, so a match is the field).
        const auto literal = [&](std::size_t at) {
            // The calls are tried in turn, so they rely on literal_key leaving the cursor in place
            // on a mismatch and moving it to the value on a match. The bound keeps hint + 1 and
            // hint + 2 inside the table.
            return at < n && in.literal_key(d.fields[at].key, d.fields[at].head);
        };
        if (!literal(hint)) {
            if (literal(hint + 1)) {
                i = hint + 1;
            } else if (literal(hint + 2)) {
                i = hint + 2;
            } else {
                std::string_view key;
                if (!in.key(key)) return false;
                i = find_field(d, key, hint);
                if (i == n) {
                    // A second occurrence of the member the caller already took counts as a
                    // duplicate. It has to be caught here because that name is not in the table
                    // and leaves no bit in seen.
                    if (d.deny_unknown_fields || (!taken.empty() && same_text(key, taken))) return false;
                    // An ignored member's value still has to be consumed, or the next() below
                    // would meet the value instead of a separator. The hint stays put, so the next
                    // known field is still tried first.
                    if (!in.skip()) return false;
                }
            }
        }
        if (i != n) {
            hint = i + 1;
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (seen & bit) return false;
            seen |= bit;
            if (!d.fields[i].stream(out, in)) return false;
        }
        const int more = in.next('}');
        if (more < 0) return false;
        if (more == 0) return (seen & d.required) == d.required;
    }
}
}  // namespace

bool stream_record(const RecordDesc& d, void* out, Cursor& in) {
    if (!d.streams) {
        // A field without a one-pass reader: the whole record through a document.
        struct Target {
            const RecordDesc* desc;
            void* out;
        } target{&d, out};
        return read_through_document(
            in,
            [](void* t, ValueRef v, ReadContext& ctx) {
                const auto* to = static_cast<Target*>(t);
                return read_record(*to->desc, to->out, v, ctx);
            },
            &target);
    }
    const char c = in.peek();
    if (c == '{') {
        if (!in.open('{')) return false;
        return members(d, out, in, {}, true);
    }
    if (c != '[' || !in.open('[')) return false;
    // The positional form: elements are the fields in table order.
    const auto n = d.fields.size();
    std::size_t i = 0;
    if (!in.close(']')) {
        for (;;) {
            // The test against n comes first so that a surplus element fails before it can index
            // past the table.
            if (i == n || !d.fields[i].stream(out, in)) return false;
            ++i;
            const int more = in.next(']');
            if (more < 0) return false;
            if (more == 0) break;
        }
    }
    // The same rule for trailing fields as in read_record's array branch.
    for (; i < n; ++i) {
        const auto p = d.fields[i].presence;
        if (p == Presence::Required || p == Presence::Optional) return false;
    }
    return true;
}

// Finishes an object whose first member, named taken, the caller has already read. These refusals
// come before the cursor is touched.
bool stream_members(const RecordDesc& d, void* out, Cursor& in, std::string_view taken) {
    // The caller's member is one read_record would see: a strict record
    // would refuse it, a field of that name would read it.
    if (!d.streams || d.deny_unknown_fields || find_field(d, taken, 0) != d.fields.size()) return false;
    return members(d, out, in, taken, false);
}

}  // namespace detail

// Every field is written, in table order, whatever its presence or value. That order is also what
// lets the hint in the readers succeed at once when the output is read back.
void write_record(const RecordDesc& d, const void* in, std::string& out) {
    out.push_back('{');
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
        if (i) out.push_back(',');
        append_string(out, d.fields[i].key);
        out.push_back(':');
        d.fields[i].write(in, out);
    }
    out.push_back('}');
}

// Completes an object the caller has begun: '{' and at least one member have to be in out already,
// since each field here starts with a comma. For example, {"t":1 followed by a field a gives
// {"t":1,"a":2}.
void write_members(const RecordDesc& d, const void* in, std::string& out) {
    for (const auto& f : d.fields) {
        out.push_back(',');
        append_string(out, f.key);
        out.push_back(':');
        f.write(in, out);
    }
    out.push_back('}');
}

namespace detail {
std::size_t find_variant(const EnumDesc& d, std::string_view s) {
    if (!d.index.empty()) {
        // The index is an open-addressed hash table with linear probing, and its size has to be a
        // power of two for the mask to work. With 8 entries the mask is 7, so a probe at 7 goes on
        // to 0.
        const std::size_t mask = d.index.size() - 1;
        std::size_t h = name_hash(s) & mask;
        for (std::size_t probes = 0; probes < d.index.size(); ++probes, h = (h + 1) & mask) {
            const std::size_t slot = d.index[h];
            // Entries hold the variant position plus one, and 0 marks an empty entry, which ends
            // the search. The limit on probes stops the loop when the table is full.
            if (slot == 0 || slot > d.wire.size()) break;
            if (same_text(d.wire[slot - 1], s)) return slot - 1;
        }
        return d.wire.size();
    }
    for (std::size_t i = 0; i < d.wire.size(); ++i) {
        if (same_text(d.wire[i], s)) return i;
    }
    return d.wire.size();
}
}  // namespace detail

namespace {
std::string expected_variants(const EnumDesc& d) { return listing(d.wire); }

// On failure index is set too, to the number of variants, so callers have to test the result
// before using it.
bool match_variant(const EnumDesc& d, ValueRef name, ReadContext& ctx, std::size_t& index) {
    const auto s = name.as_string();
    index = detail::find_variant(d, s);
    if (index < d.wire.size()) return true;
    return ctx.fail(ErrorKind::UnknownVariant,
                    "unknown variant " + backquoted(s) + ", expected " + expected_variants(d), name, Anchor::End);
}
}  // namespace

bool read_enum(const EnumDesc& d, ValueRef v, ReadContext& ctx, std::size_t& index) {
    // A key names a variant too (maps keyed by an enumeration).
    if (v.is_string()) return match_variant(d, v, ctx, index);
    if (v.is_object()) {
        // A single-key object whose value is null names the variant by its key.
        if (ctx.from_text()) {
            // In text the checks follow reading order, which decides the error reported: the
            // variant name first, then its value, then any second member. {"A":null,"B":null}
            // therefore fails just after the first null, and only if A is a known variant.
            if (v.size() == 0) return ctx.fail(ErrorKind::Syntax, "expected value", v, Anchor::End);
            const auto m = *v.members().begin();
            if (!match_variant(d, m.key, ctx, index)) return false;
            if (!m.value.is_null()) return ctx.invalid_type(m.value, "unit");
            if (v.size() > 1) return ctx.fail(ErrorKind::Syntax, "expected value", m.value, Anchor::End);
            return true;
        }
        // Away from text the size is checked before the name, and this error has no position.
        if (v.size() != 1) return ctx.fail(ErrorKind::InvalidValue, "invalid value: map, expected map with a single key");
        const auto m = *v.members().begin();
        if (!match_variant(d, m.key, ctx, index)) return false;
        // An empty object also counts as "no content" here, whereas the text branch above accepts
        // only null.
        const bool empty_object = m.value.is_object() && m.value.size() == 0;
        if (!m.value.is_null() && !empty_object) return ctx.invalid_type(m.value, "unit");
        return true;
    }
    // Has to precede the text check, which would otherwise report such a number as "expected
    // value".
    if (v.is_out_of_range()) return ctx.number_out_of_range(v);
    if (ctx.from_text()) return ctx.fail(ErrorKind::Syntax, "expected value", v, Anchor::Begin);
    return ctx.invalid_type(v, "string or map");
}

}  // namespace engine::json
