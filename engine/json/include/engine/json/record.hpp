#pragma once

// Table-driven records. A record type declares, once, a table of field
// descriptors (wire key, member, presence); the same table drives the reader
// (object form and positional array form) and the compact writer:
//
//   const engine::json::RecordDesc& json_record_desc(const WorldPosition*) {
//       using namespace engine::json;
//       static constexpr FieldDesc fields[] = {
//           required<&WorldPosition::x>("x"),
//           required<&WorldPosition::y>("y"),
//           required<&WorldPosition::z>("z"),
//       };
//       static constexpr RecordDesc desc = record("WorldPosition", fields);
//       return desc;
//   }
//
// The function is found by argument-dependent lookup, so it is declared in
// the record's own namespace. Defaults are the members' initialisers: a
// defaulted field keeps its initial value when the key is absent. Optional
// fields are std::optional members. Enumerations declare json_enum_desc the
// same way, their values numbered 0.. in table order. Keys a record does not
// list are skipped, unless the record is declared with strict_record. Every
// member of a record has its own initialiser: list elements are made
// default-initialised, not zeroed first.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/json/document.hpp"
#include "engine/json/error.hpp"
#include "engine/json/writer.hpp"

namespace engine::json {

// Collects the first failure of a read. Readers return false once it is set.
class ReadContext {
public:
    explicit ReadContext(bool from_text) : from_text_(from_text) {}

    // Reading straight from a JSON text (some texts and rules differ).
    bool from_text() const { return from_text_; }

    bool fail(ErrorKind kind, std::string text, ValueRef at, Anchor anchor);
    bool fail(ErrorKind kind, std::string text);
    // "invalid type: <what was found>, expected <expected>"; "number out of
    // range" when what was found is a number too large for a double.
    bool invalid_type(ValueRef found, std::string_view expected);
    // "number out of range" at the number.
    bool number_out_of_range(ValueRef number);

    // The error, with its line and column when `text` (the source) is given.
    Error error(std::optional<std::string_view> text) const;

private:
    bool from_text_;
    ErrorKind kind_ = ErrorKind::InvalidType;
    std::string text_;
    bool located_ = false;
    std::uint32_t index_ = 0;
    Anchor anchor_ = Anchor::End;
};

namespace detail {

// A reader that walks a JSON text once and fills typed values straight from
// it, with no document between. It accepts only what the document reader
// accepts and reads it to the same values; anything else (a syntax or type
// error, a limit, a rare form such as a surrogate escape) makes it give up,
// and the caller reads the text again through a document, whose errors and
// positions are then the ones reported.
class Cursor {
public:
    // Containers nested this deep make it give up, before the document
    // reader's own limit, which then reports the error.
    static constexpr std::size_t MAX_DEPTH = 100;

    // `from_text` as the ReadContext of the document path would have it.
    Cursor(std::string_view text, bool from_text);

    // The text is one this reader may take (not too large for positions).
    bool usable() const { return usable_; }
    std::string_view text() const { return text_; }
    std::size_t pos() const { return pos_; }
    bool from_text() const { return ctx_.from_text(); }
    ReadContext& ctx() { return ctx_; }

    // Skips white space; the next byte, or 0 at the end.
    char peek() {
        while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    // Takes `c` when it is the next byte after white space.
    bool take(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    // Takes an opening '{' or '[' and counts the depth.
    bool open(char c) {
        if (depth_ >= MAX_DEPTH || !take(c)) return false;
        ++depth_;
        return true;
    }
    // After a member or element: 1 on ',', 0 on `close` (taken, depth counted), -1 else.
    int next(char close) {
        const char c = peek();
        if (c == ',') {
            ++pos_;
            return 1;
        }
        if (c != close) return -1;
        ++pos_;
        --depth_;
        return 0;
    }
    // A key and its ':'. Unescaped keys stay valid only until the next string.
    bool key(std::string_view& out) { return string(out) && take(':'); }
    // Takes `"k":` when it comes next byte for byte, as compact writers put a
    // key: the expected key is then known without scanning or looking it up.
    // `k` holds no byte that a string must escape.
    bool literal_key(std::string_view k);
    // As literal_key, with `head` the key's key_head (a vector compare).
    bool literal_key(std::string_view k, const std::array<char, 16>& head);
    // A string, number or literal as a document would hold it; strings point
    // into the text or, unescaped, into this reader until the next string.
    bool scalar(Node& out);
    // Takes `c` closing a container (the depth counted).
    bool close(char c) {
        if (!take(c)) return false;
        --depth_;
        return true;
    }
    // A string value (unescaped as scalar() does).
    bool string(std::string_view& out) {
#if defined(__SSE2__)
        // Most strings on the wire are short and plain: their closing quote
        // among the next 64 bytes, nothing to check or unescape before it.
        // Those are taken here, sixteen bytes at a time, without a call.
        if (peek() == '"') {
            const char* at = text_.data() + pos_ + 1;
            const std::size_t room = text_.size() - pos_ - 1;
            const __m128i quote = _mm_set1_epi8('"');
            const __m128i backslash = _mm_set1_epi8('\\');
            const __m128i space = _mm_set1_epi8(0x20);
            for (std::size_t k = 0; k < 64 && k + 16 <= room; k += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
                // Taken as signed, a byte below 0x20 is a control character or a multi-byte lead.
                const __m128i stop =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                 _mm_cmplt_epi8(v, space));
                const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
                if (mask == 0) continue;
                const std::size_t length = k + static_cast<std::size_t>(__builtin_ctz(mask));
                if (at[length] != '"') break;
                out = {at, length};
                pos_ += length + 2;
                return true;
            }
        }
#endif
        return string_at_large(out);
    }
    // A number, as scalar() reads one.
    bool number(Node& out);
    // Takes an integer of at most eighteen digits with no leading zero,
    // fraction or exponent (zero itself included), the commonest number on
    // the wire; false with nothing taken for anything else.
    bool short_integer(std::int64_t& out) {
        const char first = peek();
        std::size_t k = pos_ + (first == '-' ? 1 : 0);
        const std::size_t n = text_.size();
        if (k >= n || text_[k] < '0' || text_[k] > '9') return false;
        std::int64_t v = text_[k++] - '0';
        if (v == 0) {
            // A lone zero; minus zero is the document reader's.
            if (first == '-' || (k < n && is_number_byte(text_[k]))) return false;
        } else {
            const std::size_t stop = k + 17 < n ? k + 17 : n;
            while (k < stop && text_[k] >= '0' && text_[k] <= '9') v = v * 10 + (text_[k++] - '0');
            if (k < n && is_number_byte(text_[k])) return false;
        }
        pos_ = k;
        out = first == '-' ? -v : v;
        return true;
    }
    // Takes a number of at most fifteen digits in all, with or without a
    // fraction, no exponent, no leading zero and not minus zero, as the
    // nearest double (exact operands, one rounding, as number() reads it);
    // false with nothing taken for anything else.
    bool short_decimal(double& out) {
        static constexpr double POW10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char first = peek();
        const std::size_t n = text_.size();
        const std::size_t digits_begin = pos_ + (first == '-' ? 1 : 0);
        std::size_t k = digits_begin;
        if (k >= n || text_[k] < '0' || text_[k] > '9') return false;
        std::int64_t v = 0;
        if (text_[k] == '0') {
            ++k;
        } else {
            const std::size_t stop = k + 15 < n ? k + 15 : n;
            while (k < stop && text_[k] >= '0' && text_[k] <= '9') v = v * 10 + (text_[k++] - '0');
        }
        std::size_t fraction = 0;
        if (k < n && text_[k] == '.') {
            const std::size_t f_begin = k + 1;
            const std::size_t room = 15 - (k - digits_begin);
            const std::size_t stop = f_begin + room < n ? f_begin + room : n;
            std::size_t f = f_begin;
            while (f < stop && text_[f] >= '0' && text_[f] <= '9') v = v * 10 + (text_[f++] - '0');
            if (f == f_begin) return false;
            fraction = f - f_begin;
            k = f;
        }
        if ((k < n && is_number_byte(text_[k])) || (first == '-' && v == 0)) return false;
        const double d = static_cast<double>(v) / POW10[fraction];
        out = first == '-' ? -d : d;
        pos_ = k;
        return true;
    }
    // Takes the literal null when it comes next.
    bool null();
    // Takes the literal true or false when one comes next.
    bool boolean(bool& out);
    // Any value, checked as the document reader checks it.
    bool skip();
    // A place to come back to, for a reader that tries a form and gives way.
    struct Mark {
        std::size_t pos;
        std::size_t depth;
    };
    Mark mark() const { return {pos_, depth_}; }
    void rewind(Mark m) {
        pos_ = m.pos;
        depth_ = m.depth;
    }
    // Only white space is left.
    bool finish() {
        peek();
        return pos_ == text_.size();
    }

private:
    static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // Any string, as string() takes it.
    bool string_at_large(std::string_view& out);
    // A byte that would carry a number on past its integer digits.
    static bool is_number_byte(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E'; }
    bool skip_container(char open, char close);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    bool usable_;
    ReadContext ctx_;
    std::string unescaped_;
};

}  // namespace detail

// The description of a value found, as error texts give it: "null",
// "boolean `true`", "integer `5`", "floating point `1.5`", "map", "sequence",
// "string \"abc\"".
std::string describe(ValueRef value);
// A text as error texts quote it: in double quotes, with '"' and '\\' escaped
// and control characters as \\n, \\r, \\t, \\0 or \\u{hex}.
std::string quoted_text(std::string_view text);

enum class Presence : std::uint8_t {
    Required,      // absent fails; null fails
    Optional,      // absent or null is no value; the array form may not end before it
    OptionalTail,  // as Optional, and the array form may end before it
    Default,       // absent keeps the initial value; null fails
};

using FieldReadFn = bool (*)(void* record, ValueRef value, ReadContext& ctx);
using FieldWriteFn = void (*)(const void* record, std::string& out);
using FieldStreamFn = bool (*)(void* record, detail::Cursor& in);

namespace detail {
// The first sixteen bytes of a key as a compact writer puts it, `"key":`
// (zero past its end): matched against the text in one vector compare.
using KeyHead = std::array<char, 16>;

constexpr KeyHead key_head(std::string_view key) {
    KeyHead out{};
    const std::size_t total = key.size() + 3;
    for (std::size_t i = 0; i < total && i < out.size(); ++i) {
        out[i] = i == 0 ? '"' : i <= key.size() ? key[i - 1] : i == key.size() + 1 ? '"' : ':';
    }
    return out;
}
}  // namespace detail

struct FieldDesc {
    std::string_view key;
    Presence presence;
    FieldReadFn read;
    FieldWriteFn write;
    FieldStreamFn stream = nullptr;  // the one-pass reader; without it the record is read through a document
    // Whether `stream` is set: comparing a function's address with null is no
    // constant expression under the undefined-behaviour sanitizer.
    bool streams = false;
    detail::KeyHead head = detail::key_head(key);
};

namespace detail {
// Names are found through small tables of slots chosen by a hash of the
// length, both ends and the middle byte, so a key that names no field (the
// envelope's tag, most of all), a key out of table order and a tag late in a
// long list cost about one comparison instead of a walk of the list.
constexpr std::size_t name_hash(std::string_view key) {
    if (key.empty()) return 0;
    const auto at = [key](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(key[i])); };
    return key.size() * 31 + at(0) * 7 + at(key.size() / 2) + at(key.size() - 1) * 3;
}

// Equality of short names, compared here rather than by a library call:
// most keys are a few bytes, and the call costs more than the comparison.
// The tail is one load that overlaps what was compared, not a byte loop.
inline bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    std::size_t n = a.size();
    // The U-sized words at x + at and y + at; `at` may step back over bytes
    // already compared.
    const auto same = [&]<class U>(std::ptrdiff_t at) {
        U u;
        U v;
        std::memcpy(&u, x + at, sizeof(U));
        std::memcpy(&v, y + at, sizeof(U));
        return u == v;
    };
    const auto tail = [&](std::size_t size) { return static_cast<std::ptrdiff_t>(n) - static_cast<std::ptrdiff_t>(size); };
    if (n >= 8) {
        for (; n > 8; n -= 8, x += 8, y += 8) {
            if (!same.template operator()<std::uint64_t>(0)) return false;
        }
        return same.template operator()<std::uint64_t>(tail(8));
    }
    if (n >= 4) return same.template operator()<std::uint32_t>(0) && same.template operator()<std::uint32_t>(tail(4));
    if (n >= 2) return same.template operator()<std::uint16_t>(0) && same.template operator()<std::uint16_t>(tail(2));
    return n == 0 || *x == *y;
}

inline bool Cursor::literal_key(std::string_view k) {
    const std::size_t len = k.size();
    if (text_.size() - pos_ < len + 3) return false;
    const char* at = text_.data() + pos_;
    if (at[0] != '"' || at[len + 1] != '"' || at[len + 2] != ':' || !same_text({at + 1, len}, k)) return false;
    pos_ += len + 3;
    return true;
}

inline bool Cursor::literal_key(std::string_view k, const KeyHead& head) {
#if defined(__SSE2__)
    const std::size_t len = k.size();
    const std::size_t total = len + 3;
    if (text_.size() - pos_ < std::max<std::size_t>(total, 16)) return literal_key(k);
    const char* at = text_.data() + pos_;
    const __m128i found = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i want = _mm_loadu_si128(reinterpret_cast<const __m128i*>(head.data()));
    const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(found, want)));
    const unsigned needed = total >= 16 ? 0xFFFFu : (1u << total) - 1u;
    if ((same & needed) != needed) return false;
    if (total > 16) {
        // The rest of a long key, then its closing quote and colon.
        if (at[len + 1] != '"' || at[len + 2] != ':') return false;
        if (len > 15 && !same_text({at + 16, len - 15}, k.substr(15))) return false;
    }
    pos_ += total;
    return true;
#else
    (void)head;
    return literal_key(k);
#endif
}

inline bool Cursor::null() {
    if (peek() != 'n' || !same_text(text_.substr(pos_, 4), "null")) return false;
    pos_ += 4;
    return true;
}

inline bool Cursor::boolean(bool& out) {
    const char c = peek();
    const std::string_view word = c == 't' ? "true" : "false";
    if ((c != 't' && c != 'f') || !same_text(text_.substr(pos_, word.size()), word)) return false;
    pos_ += word.size();
    out = c == 't';
    return true;
}

inline constexpr std::size_t KEY_SLOTS = 64;
inline constexpr std::uint8_t SHARED_SLOT = 0xFF;  // several keys: walk the table

constexpr std::size_t key_slot(std::string_view key) { return name_hash(key) % KEY_SLOTS; }

// An open-addressed index over a list of names: a slot holds the name's
// index + 1, or 0 when free. It has more slots than names, so a probe for a
// name that is not there ends at a free slot.
template <std::size_t Slots>
struct NameIndex {
    std::array<std::uint16_t, Slots> slots{};
};

template <std::size_t Slots, std::size_t N>
consteval NameIndex<Slots> name_index(const std::array<std::string_view, N>& names) {
    static_assert(N < Slots && (Slots & (Slots - 1)) == 0 && N < 0xFFFF);
    NameIndex<Slots> out;
    for (std::size_t i = 0; i < N; ++i) {
        std::size_t h = name_hash(names[i]) & (Slots - 1);
        while (out.slots[h] != 0) h = (h + 1) & (Slots - 1);
        out.slots[h] = static_cast<std::uint16_t>(i + 1);
    }
    return out;
}
}  // namespace detail

struct RecordDesc {
    std::string_view name;
    std::span<const FieldDesc> fields;
    bool deny_unknown_fields = false;  // an unlisted key fails the read
    // Per slot: 0 no key, i + 1 the one field there, or SHARED_SLOT.
    std::array<std::uint8_t, detail::KEY_SLOTS> slots{};
    std::uint64_t required = 0;  // a bit per Presence::Required field
    bool streams = false;        // every field has a one-pass reader
};

struct EnumDesc {
    std::string_view name;
    std::span<const std::string_view> wire;  // in declaration order
    // For a long list: the slots of a detail::name_index over `wire`.
    std::span<const std::uint16_t> index{};
};

// One seen mark per field is kept in 64 bits.
inline constexpr std::size_t MAX_RECORD_FIELDS = 64;

namespace detail {
consteval RecordDesc make_record(std::string_view name, std::span<const FieldDesc> fields, bool deny_unknown) {
    RecordDesc d{name, fields, deny_unknown};
    d.streams = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (const char c : fields[i].key) {
            // Keys are matched against the text's raw bytes.
            if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) throw "record: a key needs an escape";
        }
        if (!fields[i].streams) d.streams = false;
        for (std::size_t j = 0; j < i; ++j) {
            // The one-pass reader takes the first field a key's bytes match.
            if (fields[j].key == fields[i].key) throw "record: a key is listed twice";
        }
        auto& slot = d.slots[key_slot(fields[i].key)];
        slot = slot == 0 ? static_cast<std::uint8_t>(i + 1) : SHARED_SLOT;
        if (fields[i].presence == Presence::Required) d.required |= std::uint64_t{1} << i;
    }
    return d;
}
}  // namespace detail

template <std::size_t N>
consteval RecordDesc record(std::string_view name, const FieldDesc (&fields)[N]) {
    static_assert(N >= 1 && N <= MAX_RECORD_FIELDS);
    return detail::make_record(name, fields, false);
}

// As record(), but a key that is not in the table is an error.
template <std::size_t N>
consteval RecordDesc strict_record(std::string_view name, const FieldDesc (&fields)[N]) {
    static_assert(N >= 1 && N <= MAX_RECORD_FIELDS);
    return detail::make_record(name, fields, true);
}

template <std::size_t N>
consteval EnumDesc enumeration(std::string_view name, const std::string_view (&wire)[N]) {
    static_assert(N >= 1);
    return EnumDesc{name, wire};
}

// Generic readers and writers behind the tables.
bool read_record(const RecordDesc& desc, void* out, ValueRef value, ReadContext& ctx);
void write_record(const RecordDesc& desc, const void* in, std::string& out);
// The fields as ",key:value" pairs, then "}": for a record written into an
// object another writer has opened (a tagged message).
void write_members(const RecordDesc& desc, const void* in, std::string& out);
namespace detail {
// One-pass record readers: false gives up (see Cursor). The members of an
// object already opened, after a first member the caller took; a key equal
// to `taken` gives up (the caller's member given twice).
bool stream_record(const RecordDesc& desc, void* out, Cursor& in);
// The next value checked in one pass, then parsed as a document of its own
// and given to `read`: for a reader that has no one-pass form.
bool read_through_document(Cursor& in, FieldReadFn read, void* out);
bool stream_members(const RecordDesc& desc, void* out, Cursor& in, std::string_view taken);
}  // namespace detail
// Gives the index of the wire string, or fails.
bool read_enum(const EnumDesc& desc, ValueRef value, ReadContext& ctx, std::size_t& index);
namespace detail {
// The index of `word` among the wire strings, or wire.size().
std::size_t find_variant(const EnumDesc& desc, std::string_view word);
}  // namespace detail

template <class T>
concept Record = requires(const T* p) {
    { json_record_desc(p) } -> std::same_as<const RecordDesc&>;
};

template <class T>
concept Enumeration = std::is_enum_v<T> && requires(const T* p) {
    { json_enum_desc(p) } -> std::same_as<const EnumDesc&>;
};

template <class T>
struct Codec;

namespace detail {
// Reads a value in one pass: through Codec<X>::stream where it has one, else
// a scalar as a one-node document, a container through a document of its own.
template <class X>
bool stream_value(X& out, Cursor& in);
}  // namespace detail

template <>
struct Codec<bool> {
    static bool read(bool& out, ValueRef v, ReadContext& ctx);
    // Scalar readers are inlined into each field's reader: a call per
    // scalar costs about as much as reading it.
    [[gnu::always_inline]] static bool stream(bool& out, detail::Cursor& in) { return in.boolean(out); }
    static void write(const bool& in, std::string& out) { append_bool(out, in); }
};

namespace detail {
bool read_signed(ValueRef v, ReadContext& ctx, std::int64_t min, std::int64_t max, std::string_view word,
                 std::int64_t& out);
bool read_unsigned(ValueRef v, ReadContext& ctx, std::uint64_t max, std::string_view word, std::uint64_t& out);

template <class I>
constexpr std::string_view integer_word() {
    constexpr bool s = std::is_signed_v<I>;
    switch (sizeof(I)) {
        case 1: return s ? "i8" : "u8";
        case 2: return s ? "i16" : "u16";
        case 4: return s ? "i32" : "u32";
        default: return s ? "i64" : "u64";
    }
}
}  // namespace detail

template <std::integral I>
    requires(!std::same_as<I, bool>)
struct Codec<I> {
    // What read() takes, without its errors: an Int in range, or (unsigned
    // only) a UInt in range.
    [[gnu::always_inline]] static bool stream(I& out, detail::Cursor& in) {
        std::int64_t i = 0;
        if (!in.short_integer(i)) {
            detail::Node v;
            if (!in.number(v)) return false;
            if constexpr (std::is_unsigned_v<I>) {
                if (v.kind == Kind::UInt && v.v.u <= std::numeric_limits<I>::max()) {
                    out = static_cast<I>(v.v.u);
                    return true;
                }
            }
            if (v.kind != Kind::Int) return false;
            i = v.v.i;
        }
        if constexpr (std::is_signed_v<I>) {
            if (i < std::numeric_limits<I>::min() || i > std::numeric_limits<I>::max()) return false;
        } else {
            if (i < 0 || static_cast<std::uint64_t>(i) > std::numeric_limits<I>::max()) return false;
        }
        out = static_cast<I>(i);
        return true;
    }
    static bool read(I& out, ValueRef v, ReadContext& ctx) {
        if constexpr (std::is_signed_v<I>) {
            std::int64_t x = 0;
            if (!detail::read_signed(v, ctx, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(),
                                     detail::integer_word<I>(), x))
                return false;
            out = static_cast<I>(x);
        } else {
            std::uint64_t x = 0;
            if (!detail::read_unsigned(v, ctx, std::numeric_limits<I>::max(), detail::integer_word<I>(), x))
                return false;
            out = static_cast<I>(x);
        }
        return true;
    }
    static void write(const I& in, std::string& out) {
        if constexpr (std::is_signed_v<I>) append_i64(out, in);
        else append_u64(out, in);
    }
};

namespace detail {
// A double rounded to the nearest float, as records read f32.
inline float to_f32(double d) {
    // Rounds to nearest; only values past the largest float's rounding
    // boundary become infinite (a plain cast there is undefined).
    constexpr double MAX = std::numeric_limits<float>::max();
    constexpr double LIMIT = MAX + 0x1p103;  // halfway to 2^128
    if (d >= -MAX && d <= MAX) return static_cast<float>(d);
    if (d != d) return static_cast<float>(d);
    if (d > -LIMIT && d < LIMIT) return d < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    return d < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}
}  // namespace detail

template <>
struct Codec<float> {
    static bool read(float& out, ValueRef v, ReadContext& ctx);
    [[gnu::always_inline]] static bool stream(float& out, detail::Cursor& in) {
        if (double d = 0; in.short_decimal(d)) {
            out = static_cast<float>(d);  // under 1e15: in range
            return true;
        }
        detail::Node v;
        if (!in.number(v)) return false;
        switch (v.kind) {
            case Kind::Int: out = static_cast<float>(v.v.i); return true;
            case Kind::UInt: out = static_cast<float>(v.v.u); return true;
            default: out = detail::to_f32(v.v.d); return true;
        }
    }
    static void write(const float& in, std::string& out) { append_f32(out, in); }
};

template <>
struct Codec<double> {
    static bool read(double& out, ValueRef v, ReadContext& ctx);
    [[gnu::always_inline]] static bool stream(double& out, detail::Cursor& in) {
        if (in.short_decimal(out)) return true;
        detail::Node v;
        if (!in.number(v)) return false;
        switch (v.kind) {
            case Kind::Int: out = static_cast<double>(v.v.i); return true;
            case Kind::UInt: out = static_cast<double>(v.v.u); return true;
            default: out = v.v.d; return true;
        }
    }
    static void write(const double& in, std::string& out) { append_f64(out, in); }
};

template <>
struct Codec<std::string> {
    static bool read(std::string& out, ValueRef v, ReadContext& ctx);
    [[gnu::always_inline]] static bool stream(std::string& out, detail::Cursor& in) {
        std::string_view s;
        if (!in.string(s)) return false;
        out.assign(s);
        return true;
    }
    static void write(const std::string& in, std::string& out) { append_string(out, in); }
};

template <class X>
struct Codec<std::optional<X>> {
    static bool read(std::optional<X>& out, ValueRef v, ReadContext& ctx) {
        if (v.is_null()) {
            out.reset();
            return true;
        }
        return Codec<X>::read(out.emplace(), v, ctx);
    }
    static bool stream(std::optional<X>& out, detail::Cursor& in) {
        if (in.null()) {
            out.reset();
            return true;
        }
        return detail::stream_value(out.emplace(), in);
    }
    static void write(const std::optional<X>& in, std::string& out) {
        if (in) Codec<X>::write(*in, out);
        else out += "null";
    }
};

namespace detail {
// The room for a list read in one pass that is full after `size` elements
// took `read` bytes, with `left` bytes of the text to come: the elements the
// bytes left hold at the rate so far, and an eighth more, so a long list
// grows once or twice instead of doubling a dozen times and moving every
// element each time. At least half as many again (an odd list still grows
// geometrically), never more than the bytes left can spell (a comma and a
// byte each), nor more than 16 bytes of room per byte left beyond doubling.
constexpr std::size_t list_capacity(std::size_t size, std::size_t read, std::size_t left, std::size_t element_size) {
    const std::uint64_t n = size == 0 ? 1 : size;
    const std::uint64_t r = read < n ? n : read;
    const std::uint64_t estimate = n + n * left / r + n / 8 + 1;
    const std::uint64_t at_least = n + n / 2 + 1;
    const std::uint64_t most = n + left / 2 + 1;
    const std::uint64_t room = std::max<std::uint64_t>(2 * n, n + 16 * std::uint64_t{left} / (element_size ? element_size : 1));
    return static_cast<std::size_t>(std::min({std::max(estimate, at_least), most, room}));
}
}  // namespace detail

namespace detail {
// A record made default-initialised where it is needed: made as X() it is
// value-initialised, which zeroes all of it (a player record of 2.5 KB)
// before the members' own initialisers run. The element is made from this
// conversion in place, not moved.
template <class X>
struct DefaultMade {
    operator X() const {
        X x;
        return x;
    }
};
}  // namespace detail

template <class X>
struct Codec<std::vector<X>> {
    static bool read(std::vector<X>& out, ValueRef v, ReadContext& ctx) {
        if (!v.is_array()) return ctx.invalid_type(v, "a sequence");
        out.clear();
        out.reserve(v.size());  // bounded by the parsed elements
        for (auto e : v.elements()) {
            if (!Codec<X>::read(out.emplace_back(), e, ctx)) return false;
        }
        return true;
    }
    static bool stream(std::vector<X>& out, detail::Cursor& in) {
        if (!in.open('[')) return false;
        out.clear();
        if (in.close(']')) return true;
        // Lists on the wire mostly hold a few elements: skip the first growths.
        out.reserve(4);
        const std::size_t begin = in.pos();
        for (;;) {
            if (out.size() == out.capacity()) {
                out.reserve(detail::list_capacity(out.size(), in.pos() - begin, in.text().size() - in.pos(),
                                                  sizeof(X)));
            }
            bool read = false;
            if constexpr (Record<X>) {
                read = detail::stream_value(out.emplace_back(detail::DefaultMade<X>{}), in);
            } else {
                read = detail::stream_value(out.emplace_back(), in);
            }
            if (!read) return false;
            const int more = in.next(']');
            if (more <= 0) return more == 0;
        }
    }
    static void write(const std::vector<X>& in, std::string& out) {
        out.push_back('[');
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (i) out.push_back(',');
            Codec<X>::write(in[i], out);
        }
        out.push_back(']');
    }
};

// A fixed-length array: any other length fails.
template <class X, std::size_t N>
struct Codec<std::array<X, N>> {
    static bool read(std::array<X, N>& out, ValueRef v, ReadContext& ctx) {
        if (!v.is_array()) return ctx.invalid_type(v, "an array of length " + std::to_string(N));
        if (v.size() != N) {
            return ctx.fail(ErrorKind::InvalidLength,
                            "invalid length " + std::to_string(v.size()) + ", expected an array of length " +
                                std::to_string(N),
                            v, Anchor::End);
        }
        std::size_t i = 0;
        for (auto e : v.elements()) {
            if (!Codec<X>::read(out[i++], e, ctx)) return false;
        }
        return true;
    }
    static bool stream(std::array<X, N>& out, detail::Cursor& in) {
        if (!in.open('[')) return false;
        if constexpr (N == 0) {
            return in.close(']');
        } else {
            for (std::size_t i = 0; i < N; ++i) {
                if (!detail::stream_value(out[i], in)) return false;
                if (in.next(']') != (i + 1 < N ? 1 : 0)) return false;
            }
            return true;
        }
    }
    static void write(const std::array<X, N>& in, std::string& out) {
        out.push_back('[');
        for (std::size_t i = 0; i < N; ++i) {
            if (i) out.push_back(',');
            Codec<X>::write(in[i], out);
        }
        out.push_back(']');
    }
};

// Free keys; a key given twice keeps its last value.
template <class X>
struct Codec<std::map<std::string, X>> {
    static bool read(std::map<std::string, X>& out, ValueRef v, ReadContext& ctx) {
        if (!v.is_object()) return ctx.invalid_type(v, "a map");
        out.clear();
        for (auto m : v.members()) {
            X x{};
            if (!Codec<X>::read(x, m.value, ctx)) return false;
            out.insert_or_assign(std::string(m.key.as_string()), std::move(x));
        }
        return true;
    }
    static bool stream(std::map<std::string, X>& out, detail::Cursor& in) {
        if (!in.open('{')) return false;
        out.clear();
        if (in.close('}')) return true;
        for (;;) {
            std::string_view key;
            if (!in.key(key)) return false;
            std::string name(key);  // before the value: it may reuse the key's room
            X x{};
            if (!detail::stream_value(x, in)) return false;
            out.insert_or_assign(std::move(name), std::move(x));
            const int more = in.next('}');
            if (more <= 0) return more == 0;
        }
    }
    static void write(const std::map<std::string, X>& in, std::string& out) {
        out.push_back('{');
        bool first = true;
        for (const auto& [k, x] : in) {
            if (!first) out.push_back(',');
            first = false;
            append_string(out, k);
            out.push_back(':');
            Codec<X>::write(x, out);
        }
        out.push_back('}');
    }
};

// Keys that are enumeration words, ordered by the enumeration; an unknown
// word fails; a key given twice keeps its last value.
template <Enumeration E, class X>
struct Codec<std::map<E, X>> {
    static bool read(std::map<E, X>& out, ValueRef v, ReadContext& ctx) {
        if (!v.is_object()) return ctx.invalid_type(v, "a map");
        out.clear();
        const auto& desc = json_enum_desc(static_cast<const E*>(nullptr));
        for (auto m : v.members()) {
            std::size_t index = 0;
            if (!read_enum(desc, m.key, ctx, index)) return false;
            X x{};
            if (!Codec<X>::read(x, m.value, ctx)) return false;
            out.insert_or_assign(static_cast<E>(index), std::move(x));
        }
        return true;
    }
    static bool stream(std::map<E, X>& out, detail::Cursor& in) {
        if (!in.open('{')) return false;
        out.clear();
        if (in.close('}')) return true;
        const auto& desc = json_enum_desc(static_cast<const E*>(nullptr));
        for (;;) {
            std::string_view key;
            if (!in.key(key)) return false;
            detail::Node name{};
            name.kind = Kind::Key;
            name.boolean = true;
            name.v.text = key.data();
            name.length = static_cast<std::uint32_t>(key.size());
            std::size_t index = 0;
            if (!read_enum(desc, ValueRef(&name, nullptr, 0), in.ctx(), index)) return false;
            X x{};
            if (!detail::stream_value(x, in)) return false;
            out.insert_or_assign(static_cast<E>(index), std::move(x));
            const int more = in.next('}');
            if (more <= 0) return more == 0;
        }
    }
    static void write(const std::map<E, X>& in, std::string& out);
};

template <Enumeration E>
struct Codec<E> {
    static bool read(E& out, ValueRef v, ReadContext& ctx) {
        std::size_t index = 0;
        if (!read_enum(json_enum_desc(static_cast<const E*>(nullptr)), v, ctx, index)) return false;
        out = static_cast<E>(index);
        return true;
    }
    static bool stream(E& out, detail::Cursor& in) {
        if (in.peek() == '{') {
            // The single-key object form is rare: read as a document would.
            return detail::read_through_document(
                in, [](void* x, ValueRef v, ReadContext& ctx) { return read(*static_cast<E*>(x), v, ctx); }, &out);
        }
        std::string_view word;
        if (!in.string(word)) return false;
        const auto& d = json_enum_desc(static_cast<const E*>(nullptr));
        const std::size_t index = detail::find_variant(d, word);
        if (index == d.wire.size()) return false;
        out = static_cast<E>(index);
        return true;
    }
    static void write(const E& in, std::string& out) {
        const auto& d = json_enum_desc(static_cast<const E*>(nullptr));
        const auto i = static_cast<std::size_t>(in);
        append_string(out, i < d.wire.size() ? d.wire[i] : std::string_view{});
    }
};

template <Record R>
struct Codec<R> {
    static bool read(R& out, ValueRef v, ReadContext& ctx) {
        return read_record(json_record_desc(static_cast<const R*>(nullptr)), &out, v, ctx);
    }
    static bool stream(R& out, detail::Cursor& in) {
        return detail::stream_record(json_record_desc(static_cast<const R*>(nullptr)), &out, in);
    }
    static void write(const R& in, std::string& out) {
        write_record(json_record_desc(static_cast<const R*>(nullptr)), &in, out);
    }
};

namespace detail {
template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};
template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <auto M>
bool read_field(void* rec, ValueRef v, ReadContext& ctx) {
    using Tr = MemberOf<decltype(M)>;
    return Codec<typename Tr::Type>::read(static_cast<typename Tr::Class*>(rec)->*M, v, ctx);
}
template <auto M>
void write_field(const void* rec, std::string& out) {
    using Tr = MemberOf<decltype(M)>;
    Codec<typename Tr::Type>::write(static_cast<const typename Tr::Class*>(rec)->*M, out);
}
template <auto M>
bool stream_field(void* rec, Cursor& in) {
    using Tr = MemberOf<decltype(M)>;
    return stream_value(static_cast<typename Tr::Class*>(rec)->*M, in);
}
template <auto M>
using member_type = typename MemberOf<decltype(M)>::Type;
}  // namespace detail

template <auto M>
constexpr FieldDesc required(std::string_view key) {
    static_assert(!detail::is_optional<detail::member_type<M>>, "a required field is not a std::optional");
    return {key, Presence::Required, &detail::read_field<M>, &detail::write_field<M>,
            &detail::stream_field<M>, true};
}
template <auto M>
constexpr FieldDesc optional(std::string_view key) {
    static_assert(detail::is_optional<detail::member_type<M>>, "an optional field is a std::optional");
    return {key, Presence::Optional, &detail::read_field<M>, &detail::write_field<M>,
            &detail::stream_field<M>, true};
}
template <auto M>
constexpr FieldDesc optional_tail(std::string_view key) {
    static_assert(detail::is_optional<detail::member_type<M>>, "an optional field is a std::optional");
    return {key, Presence::OptionalTail, &detail::read_field<M>, &detail::write_field<M>,
            &detail::stream_field<M>, true};
}
template <auto M>
constexpr FieldDesc defaulted(std::string_view key) {
    static_assert(!detail::is_optional<detail::member_type<M>>, "a defaulted field is not a std::optional");
    return {key, Presence::Default, &detail::read_field<M>, &detail::write_field<M>,
            &detail::stream_field<M>, true};
}

// Flattening: a record member whose fields stand at the host's own level on
// the wire, as if the host listed them itself. The member's type describes
// its fields once, with a constexpr json_record_desc in its header (the
// host's table is built from it at compile time). A host's table is then
// assembled with field_table:
//
//   static constexpr auto fields = field_table(
//       required<&Npc::id>("id"),
//       flatten<&Npc::looks>(),                    // all, in the member's order
//       flatten<&Npc::gear>({"weapon", "shield"}), // these, in this order
//       optional<&Npc::note>("note"));
//   static constexpr RecordDesc desc = record("Npc", fields);
//
// Choosing keys serves a host whose wire order, or key set, differs from the
// embedded record's; a key the record does not have stops the build.
namespace detail {
template <auto M>
constexpr const RecordDesc& part_desc() {
    return json_record_desc(static_cast<const member_type<M>*>(nullptr));
}
template <auto M, std::size_t I>
bool read_part_field(void* rec, ValueRef v, ReadContext& ctx) {
    using Tr = MemberOf<decltype(M)>;
    constexpr FieldReadFn read = part_desc<M>().fields[I].read;
    return read(&(static_cast<typename Tr::Class*>(rec)->*M), v, ctx);
}
template <auto M, std::size_t I>
void write_part_field(const void* rec, std::string& out) {
    using Tr = MemberOf<decltype(M)>;
    constexpr FieldWriteFn write = part_desc<M>().fields[I].write;
    write(&(static_cast<const typename Tr::Class*>(rec)->*M), out);
}
template <auto M, std::size_t I>
bool stream_part_field(void* rec, Cursor& in) {
    using Tr = MemberOf<decltype(M)>;
    constexpr FieldStreamFn stream = part_desc<M>().fields[I].stream;
    return stream(&(static_cast<typename Tr::Class*>(rec)->*M), in);
}
template <auto M, std::size_t... I>
consteval std::array<FieldDesc, sizeof...(I)> part_fields(std::index_sequence<I...>) {
    constexpr const RecordDesc& d = part_desc<M>();
    return {FieldDesc{d.fields[I].key, d.fields[I].presence, &read_part_field<M, I>, &write_part_field<M, I>,
                      d.fields[I].streams ? &stream_part_field<M, I> : nullptr, d.fields[I].streams,
                      d.fields[I].head}...};
}

template <class T>
inline constexpr std::size_t table_size = 1;
template <std::size_t N>
inline constexpr std::size_t table_size<std::array<FieldDesc, N>> = N;
}  // namespace detail

template <auto M>
consteval auto flatten() {
    return detail::part_fields<M>(std::make_index_sequence<detail::part_desc<M>().fields.size()>{});
}

template <auto M, std::size_t K>
consteval std::array<FieldDesc, K> flatten(const std::string_view (&keys)[K]) {
    const auto all = flatten<M>();
    std::array<FieldDesc, K> out{};
    for (std::size_t k = 0; k < K; ++k) {
        for (std::size_t j = 0; j < k; ++j) {
            if (keys[j] == keys[k]) throw "flatten: a key is chosen twice";
        }
        std::size_t found = all.size();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].key == keys[k]) found = i;
        }
        if (found == all.size()) throw "flatten: the embedded record has no such key";
        out[k] = all[found];
    }
    return out;
}

// Joins fields and flattened parts into one table, in the order given.
template <class... Parts>
consteval auto field_table(const Parts&... parts) {
    std::array<FieldDesc, (detail::table_size<Parts> + ...)> out{};
    std::size_t i = 0;
    const auto put = [&](const auto& part) {
        if constexpr (std::is_same_v<std::decay_t<decltype(part)>, FieldDesc>) {
            out[i++] = part;
        } else {
            for (const auto& f : part) out[i++] = f;
        }
    };
    (put(parts), ...);
    return out;
}

template <std::size_t N>
consteval RecordDesc record(std::string_view name, const std::array<FieldDesc, N>& fields) {
    static_assert(N >= 1 && N <= MAX_RECORD_FIELDS);
    return detail::make_record(name, fields, false);
}

// Reads a T from a value already parsed as part of a larger message.
template <class T>
std::expected<T, Error> from_value(ValueRef value) {
    ReadContext ctx(false);
    T out{};
    if (!Codec<T>::read(out, value, ctx)) return std::unexpected(ctx.error(std::nullopt));
    return out;
}

namespace detail {
template <class X>
concept OnePass = requires(X& x, Cursor& in) {
    { Codec<X>::stream(x, in) } -> std::same_as<bool>;
};

template <class X>
bool stream_value(X& out, Cursor& in) {
    if constexpr (OnePass<X>) {
        return Codec<X>::stream(out, in);
    } else {
        const char c = in.peek();
        if (c == '{' || c == '[') {
            return read_through_document(
                in, [](void* x, ValueRef v, ReadContext& ctx) { return Codec<X>::read(*static_cast<X*>(x), v, ctx); },
                &out);
        }
        Node node;
        if (!in.scalar(node)) return false;
        return Codec<X>::read(out, ValueRef(&node, nullptr, 0), in.ctx());
    }
}

// from_text through a parsed document: the reader whose errors are reported.
template <class T>
std::expected<T, Error> from_document(std::string_view text) {
    // The values are copied out before `text` goes: the document may borrow it.
    ScratchDocument doc;
    if (auto parsed = doc->reparse(text, Numbers::KeepOutOfRange, Strings::Borrow); !parsed) {
        return std::unexpected(std::move(parsed.error()));
    }
    ReadContext ctx(true);
    T out{};
    if (!Codec<T>::read(out, doc->root(), ctx)) return std::unexpected(ctx.error(text));
    return out;
}
}  // namespace detail

// Reads a T from a JSON text that holds exactly one value.
// A number too large for a double fails only where a field reads it: under
// an unknown key it is skipped like any other value.
template <class T>
std::expected<T, Error> from_text(std::string_view text) {
    // One pass over the text; when that gives up (on any error among other
    // things) the document reader reads it again and names the error. Every
    // path returns `out`, so the value is read in the caller's result and
    // not moved there.
    std::expected<T, Error> out(std::in_place);
    bool taken = false;
    {
        detail::Cursor in(text, true);
        taken = in.usable() && detail::stream_value(*out, in) && in.finish();
    }
    if (!taken) out = detail::from_document<T>(text);
    return out;
}

template <class T>
void write(std::string& out, const T& value) {
    Codec<T>::write(value, out);
}

template <class T>
std::string to_text(const T& value) {
    std::string out;
    Codec<T>::write(value, out);
    return out;
}

template <Enumeration E, class X>
void Codec<std::map<E, X>>::write(const std::map<E, X>& in, std::string& out) {
    out.push_back('{');
    bool first = true;
    for (const auto& [k, x] : in) {
        if (!first) out.push_back(',');
        first = false;
        Codec<E>::write(k, out);
        out.push_back(':');
        Codec<X>::write(x, out);
    }
    out.push_back('}');
}

template <Record R>
void write_members(std::string& out, const R& value) {
    write_members(json_record_desc(static_cast<const R*>(nullptr)), &value, out);
}

template <Enumeration E>
std::string_view wire_name(E value) {
    const auto& d = json_enum_desc(static_cast<const E*>(nullptr));
    const auto i = static_cast<std::size_t>(value);
    return i < d.wire.size() ? d.wire[i] : std::string_view{};
}

}  // namespace engine::json
