#pragma once

// A parsed JSON text kept in document order: object members stay in the order
// they stand and repeated keys are kept, so record readers can tell a key
// given twice. Nodes live in one flat vector; ValueRef is a cheap handle.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/error.hpp"

namespace engine::json {

enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Double, String, Array, Object, Key };

// Arrays and objects nested this deep are accepted; one more level fails.
inline constexpr std::size_t MAX_DEPTH = 127;

namespace detail {
// No member initialisers: storage for nodes is had without writing it, and
// each node is written whole (value-initialised) when the parser makes it.
struct Node {
    Kind kind;
    // Bool: the value; Double: out of range; String and Key: the bytes stand
    // in the source text (`v.text`), not in the document (`v.offset`).
    bool boolean;
    std::uint32_t next;    // index just past this node's subtree
    std::uint32_t count;   // elements of an array, members of an object
    std::uint32_t length;  // bytes of a String or Key
    union {
        std::int64_t i;
        std::uint64_t u;
        double d;
        std::size_t offset;
        const char* text;
    } v;
};
}  // namespace detail

// Where in the source text an error is reported, relative to a value.
enum class Anchor : std::uint8_t {
    Begin,        // the value's first byte
    End,          // the value's last byte
    BeforeBegin,  // the byte before the value
};

class ValueRef {
public:
    ValueRef() = default;
    // Handles stay valid when the Document is moved, not after it is destroyed.
    ValueRef(const detail::Node* nodes, const char* strings, std::uint32_t index)
        : nodes_(nodes), strings_(strings), index_(index) {}

    Kind kind() const { return node().kind; }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_string() const { return kind() == Kind::String || kind() == Kind::Key; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }
    bool is_number() const { return kind() == Kind::Int || kind() == Kind::UInt || kind() == Kind::Double; }
    // A number too large for a double, kept (as an infinity) only by a
    // document parsed with Numbers::KeepOutOfRange.
    bool is_out_of_range() const { return kind() == Kind::Double && node().boolean; }

    // Accessors of the wrong kind give false, 0 or the empty text.
    bool as_bool() const { return kind() == Kind::Bool && node().boolean; }
    std::int64_t as_int() const { return kind() == Kind::Int ? node().v.i : 0; }
    std::uint64_t as_uint() const { return kind() == Kind::UInt ? node().v.u : 0; }
    double as_double() const { return kind() == Kind::Double ? node().v.d : 0.0; }
    // Any number as a double (integers converted).
    double number() const;
    std::string_view as_string() const;  // String or Key
    // Elements of an array, members of an object.
    std::uint32_t size() const { return node().count; }

    // Array elements: first() (of a non-empty array or object) then after()
    // until end_index(); elements() and members() do this safely.
    ValueRef first() const { return at(index() + 1); }
    ValueRef after() const { return at(node().next); }
    ValueRef at(std::uint32_t index) const { return {nodes_, strings_, index}; }
    std::uint32_t end_index() const { return node().next; }

    // The first member with this key (object only).
    std::optional<ValueRef> find(std::string_view key) const;

    std::uint32_t index() const { return static_cast<std::uint32_t>(index_); }

    class ElementIterator;
    struct Member;
    class MemberIterator;
    struct Elements;
    struct Members;
    Elements elements() const;
    Members members() const;

private:
    const detail::Node& node() const { return nodes_[index_]; }
    const detail::Node* nodes_ = nullptr;
    const char* strings_ = nullptr;
    // Held in 64 bits though it never exceeds 32: a handle passed by value
    // is then copied in whole words, and a copy that read a half-written
    // word would stall on the store before it.
    std::uint64_t index_ = 0;
};

class ValueRef::ElementIterator {
public:
    ElementIterator(ValueRef at) : at_(at) {}
    ValueRef operator*() const { return at_; }
    ElementIterator& operator++() {
        at_ = at_.after();
        return *this;
    }
    bool operator!=(const ElementIterator& o) const { return at_.index() != o.at_.index(); }

private:
    ValueRef at_;
};

struct ValueRef::Member {
    ValueRef key;  // Kind::Key
    ValueRef value;
};

class ValueRef::MemberIterator {
public:
    MemberIterator(ValueRef key) : key_(key) {}
    // A key is a leaf, so its value is the next node: no load of the key's
    // `next` on the way, which walking the members would wait on.
    Member operator*() const { return {key_, key_.at(key_.index() + 1)}; }
    MemberIterator& operator++() {
        key_ = key_.at(key_.index() + 1).after();
        return *this;
    }
    bool operator!=(const MemberIterator& o) const { return key_.index() != o.key_.index(); }

private:
    ValueRef key_;
};

struct ValueRef::Elements {
    ValueRef container;
    ElementIterator begin() const { return {container.first()}; }
    ElementIterator end() const { return {container.at(container.end_index())}; }
};

struct ValueRef::Members {
    ValueRef container;
    MemberIterator begin() const { return {container.first()}; }
    MemberIterator end() const { return {container.at(container.end_index())}; }
};

inline ValueRef::Elements ValueRef::elements() const { return {*this}; }
inline ValueRef::Members ValueRef::members() const { return {*this}; }

enum class Numbers : std::uint8_t {
    Strict,          // a number too large for a double fails the parse
    KeepOutOfRange,  // it is kept and flagged; whoever reads it fails
};

enum class Strings : std::uint8_t {
    Copy,    // every string is copied into the document
    Borrow,  // a string without escapes is read where it stands in the text
};

class Document {
public:
    // Parses exactly one JSON value with optional white space around it.
    static std::expected<Document, Error> parse(std::string_view text, Numbers numbers = Numbers::Strict);

    // Parses `text` into this document as parse() would, reusing the storage
    // of the text parsed before (handles into that one become invalid). With
    // Strings::Borrow the document reads `text` as long as it is used, so the
    // text must outlive it unchanged. After a failure it holds no value.
    std::expected<void, Error> reparse(std::string_view text, Numbers numbers = Numbers::Strict,
                                       Strings strings = Strings::Copy);

    ValueRef root() const { return {nodes_.get(), strings_.data(), 0}; }

    // Line and column, in `text` (the text this document was parsed from), of
    // the byte that `anchor` names for the value at `index`.
    static Position locate(std::string_view text, std::uint32_t index, Anchor anchor);
    // Line and column of a byte offset (both from 1).
    static Position position_of(std::string_view text, std::size_t offset);

    // Bytes of storage kept for the next parse.
    std::size_t capacity_bytes() const {
        return node_room_ * sizeof(detail::Node) + strings_.capacity() + open_.capacity() * sizeof(open_[0]);
    }

private:
    friend struct DocumentBuilder;
    // Room for at least `room` nodes, the used ones kept.
    void grow_nodes(std::size_t room);
    // Nodes [0, used_) are this parse's, in room for node_room_ that is kept
    // between parses: making a node is a store, not a call to grow a vector,
    // and room is added without writing it first.
    std::unique_ptr<detail::Node[]> nodes_;
    std::size_t node_room_ = 0;
    std::uint32_t used_ = 0;
    // Unescaped string bytes; a vector so its buffer survives a move.
    std::vector<char> strings_;
    std::vector<std::uint32_t> open_;  // arrays and objects being parsed
};

namespace detail {

// A document for one parse and read on this thread. Its storage is kept for
// the next lease on the thread (up to a bound), so steady parsing allocates
// nothing; a lease taken while another is held gets a document of its own.
class ScratchDocument {
public:
    ScratchDocument();
    ~ScratchDocument();
    ScratchDocument(const ScratchDocument&) = delete;
    ScratchDocument& operator=(const ScratchDocument&) = delete;

    Document& operator*() const { return *doc_; }
    Document* operator->() const { return doc_; }

private:
    Document* doc_;
    bool shared_;
};

}  // namespace detail

inline std::string_view ValueRef::as_string() const {
    const auto& n = node();
    if ((n.kind != Kind::String && n.kind != Kind::Key) || n.length == 0) return {};
    return std::string_view(n.boolean ? n.v.text : strings_ + n.v.offset, n.length);
}

}  // namespace engine::json
