/*
 * Turns JSON text into a flat array of nodes, held in the order the values start in the text, with
 * each container's next pointing past everything inside it. reparse() runs Boost.JSON's
 * basic_parser, which calls DocumentBuilder for each key and value. Positions are not stored: when
 * an error needs one, Scanner reads the text again and numbers its tokens as the builder numbered
 * its nodes, so the two must agree on what makes a node. ScratchDocument lends out one reusable
 * Document per thread.
 */
#include "engine/json/document.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/force_inline.hpp"
#include "engine/core/text.hpp"

namespace engine::json {

Error::Error(ErrorKind kind, std::string text, std::optional<Position> position)
    : kind_(kind), text_(std::move(text)), position_(position), message_(text_) {
    if (position_) {
        message_ += " at line " + std::to_string(position_->line) + " column " + std::to_string(position_->column);
    }
}

// Gives 0.0 for anything that is not a number, so check kind() where that must be told from a real
// zero. Integers beyond 2^53 may be rounded.
double ValueRef::number() const {
    switch (kind()) {
        case Kind::Int: return static_cast<double>(as_int());
        case Kind::UInt: return static_cast<double>(as_uint());
        case Kind::Double: return as_double();
        default: return 0.0;
    }
}

// Looks through the members in order, so the first of several equal keys wins and the cost grows
// with the object's size. A value that is not an object gives nullopt.
std::optional<ValueRef> ValueRef::find(std::string_view key) const {
    if (!is_object()) return std::nullopt;
    for (auto m : members()) {
        if (m.key.as_string() == key) return m.value;
    }
    return std::nullopt;
}

namespace {

using boost::json::error_code;
using boost::json::string_view;

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A lexer over text that is valid up to `limit`: it walks the tokens in the
// order the parser made nodes, so node indices can be mapped back to bytes
// only when an error needs a position.
class Scanner {
public:
    enum class State : std::uint8_t {
        Value,           // a value is expected (top level, after ':' or ',' in an array)
        ArrayFirst,      // after '['
        ArrayNext,       // after an element
        ObjectFirst,     // after '{'
        ObjectKey,       // after ',' in an object
        ObjectColon,     // after a key
        ObjectNext,      // after a member value
        Done,            // the top-level value is complete
    };
    // Other is a byte that starts no JSON token; consuming it moves past it without making a node
    // or changing the state.
    enum class TokenKind : std::uint8_t { Open, Close, String, Number, Literal, Comma, Colon, Other, End };

    explicit Scanner(std::string_view text) : text_(text) {}

    std::size_t pos() const { return pos_; }
    State state() const { return state_; }
    std::uint32_t nodes() const { return nodes_; }
    bool in_object() const { return !stack_.empty() && stack_.back().object; }

    // Skips white space and lexes the token at the current position without
    // consuming it. Returns its kind; its end is token_end().
    TokenKind peek() {
        while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
        // token_end_ keeps its old value at the end of the text, so callers test for End before
        // relying on it.
        if (pos_ >= text_.size()) return TokenKind::End;
        const char c = text_[pos_];
        std::size_t e = pos_ + 1;
        TokenKind k = TokenKind::Other;
        if (c == '[' || c == '{') {
            k = TokenKind::Open;
        } else if (c == ']' || c == '}') {
            k = TokenKind::Close;
        } else if (c == ',') {
            k = TokenKind::Comma;
        } else if (c == ':') {
            k = TokenKind::Colon;
        } else if (c == '"') {
            k = TokenKind::String;
            while (e < text_.size() && text_[e] != '"') {
                // Steps over the escaped byte, so the quote in \" does not end the token.
                if (text_[e] == '\\') ++e;
                ++e;
            }
            // An unterminated string ends one past the text, so it reaches whatever failure offset
            // classify() was given: for the three bytes "ab the end is 4, and the failure is at 3
            // at most. consume() clamps it back to the size.
            e = e < text_.size() ? e + 1 : text_.size() + 1;  // past the end: unterminated
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            k = TokenKind::Number;
            while (e < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[e])) || text_[e] == '.' ||
                                        text_[e] == 'e' || text_[e] == 'E' || text_[e] == '+' || text_[e] == '-'))
                ++e;
        } else if (c >= 'a' && c <= 'z') {
            k = TokenKind::Literal;
            while (e < text_.size() && text_[e] >= 'a' && text_[e] <= 'z') ++e;
        }
        token_end_ = e;
        return k;
    }
    std::size_t token_end() const { return token_end_; }

    // Consumes the token peek() found; returns the node index it made, or -1.
    std::int64_t consume(TokenKind k) {
        // token_end_ belongs to the last peek(), so consume() must follow one directly.
        const std::size_t begin = pos_;
        pos_ = std::min(token_end_, text_.size());
        switch (k) {
            case TokenKind::Open: {
                const bool object = text_[begin] == '{';
                stack_.push_back({object, nodes_});
                state_ = object ? State::ObjectFirst : State::ArrayFirst;
                return nodes_++;
            }
            case TokenKind::Close: {
                if (!stack_.empty()) {
                    last_closed_ = stack_.back().node;
                    stack_.pop_back();
                }
                after_value();
                return -1;
            }
            case TokenKind::Comma:
                state_ = in_object() ? State::ObjectKey : State::Value;
                return -1;
            case TokenKind::Colon:
                state_ = State::Value;
                return -1;
            case TokenKind::String:
                // A string in key position makes a node of its own, as in the builder: in
                // {"a":[1]} the object is 0, the key 1, the array 2 and the number 3.
                if (state_ == State::ObjectFirst || state_ == State::ObjectKey) {
                    state_ = State::ObjectColon;
                    return nodes_++;
                }
                after_value();
                return nodes_++;
            case TokenKind::Number:
            case TokenKind::Literal:
                after_value();
                return nodes_++;
            default:
                return -1;
        }
    }
    std::uint32_t last_closed() const { return last_closed_; }
    std::size_t depth() const { return stack_.size(); }

private:
    void after_value() {
        if (stack_.empty()) state_ = State::Done;
        else state_ = stack_.back().object ? State::ObjectNext : State::ArrayNext;
    }
    struct Frame {
        bool object;
        std::uint32_t node;
    };
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t token_end_ = 0;
    State state_ = State::Value;
    std::uint32_t nodes_ = 0;
    std::uint32_t last_closed_ = 0;
    std::vector<Frame> stack_;
};

struct Located {
    std::size_t begin = 0;
    std::size_t last = 0;  // offset of the last byte
};

// Replays the tokens until one makes the node with this index. In {"a":[1]}, index 2 gives begin 5
// and last 7. If the scan stops first, both ends are set to the last byte, or 0 for an empty text.
Located locate_offsets(std::string_view text, std::uint32_t index) {
    Scanner sc(text);
    Located out;
    for (;;) {
        const auto k = sc.peek();
        if (k == Scanner::TokenKind::End || k == Scanner::TokenKind::Other) break;
        const std::size_t begin = sc.pos();
        const std::size_t depth_before = sc.depth();
        const auto made = sc.consume(k);
        // Punctuation gives -1, which cannot equal an index taken from 32 unsigned bits.
        if (made == static_cast<std::int64_t>(index)) {
            out.begin = begin;
            if (k != Scanner::TokenKind::Open) {
                out.last = sc.pos() > 0 ? sc.pos() - 1 : 0;
                return out;
            }
            // Walk to the matching close.
            for (;;) {
                const auto k2 = sc.peek();
                if (k2 == Scanner::TokenKind::End || k2 == Scanner::TokenKind::Other) break;
                sc.consume(k2);
                // Nested containers close at a greater depth; only the matching close brings it
                // back to what it was before the opening.
                if (k2 == Scanner::TokenKind::Close && sc.depth() == depth_before) {
                    out.last = sc.pos() - 1;
                    return out;
                }
            }
            out.last = text.empty() ? 0 : text.size() - 1;
            return out;
        }
    }
    out.begin = out.last = text.empty() ? 0 : text.size() - 1;
    return out;
}

}  // namespace

Position Document::position_of(std::string_view text, std::size_t offset) {
    // The reader's place just after it has taken the byte at `offset`: a
    // newline moves it to the start of the next line, which is column 1 as
    // lines and columns both count from 1.
    Position p{1, 1};
    if (text.empty()) return p;
    const std::size_t end = std::min(offset + 1, text.size());
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++p.line;
            line_start = i + 1;
        }
    }
    p.column = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(end - line_start));
    return p;
}

// Needs the same text that was parsed, as the index is found by scanning it again from the start.
Position Document::locate(std::string_view text, std::uint32_t index, Anchor anchor) {
    const auto at = locate_offsets(text, index);
    switch (anchor) {
        case Anchor::Begin: return position_of(text, at.begin);
        case Anchor::End: return position_of(text, at.last);
        case Anchor::BeforeBegin:
            if (at.begin == 0) return Position{1, 1};
            return position_of(text, at.begin - 1);
    }
    return position_of(text, at.last);
}

namespace {
// These two bound only what is reserved up front, 1,048,576 nodes and 16 MiB of string bytes;
// storage can still grow beyond them.
constexpr std::size_t MAX_RESERVED_NODES = std::size_t{1} << 20;
constexpr std::size_t MAX_RESERVED_STRING_BYTES = std::size_t{16} << 20;

// Whether the parser's own value for this (valid) number is the correctly
// rounded one: it scales the digits, read as an integer, by one power of
// ten, which rounds once and exactly when the integer is below 2^53 and the
// power is within 10^22 (both exact doubles). Most numbers on the wire are
// like that and need no second reading.
bool parser_rounds_exactly(std::string_view text) {
    std::size_t i = text.starts_with('-') ? 1 : 0;
    int significant = 0;  // digits after leading zeros
    int scale = 0;        // minus the digits after the point
    bool fraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            fraction = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        // Zeros before the first other digit are free, later ones count: 0.0025 has two
        // significant digits and scale -4.
        if (significant > 0 || c != '0') ++significant;
        if (fraction) --scale;
    }
    if (significant > 15) return false;
    if (i < text.size()) {
        // An exponent: e, an optional sign, then digits.
        if (text[i] != 'e' && text[i] != 'E') return false;
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        int exponent = 0;
        for (; i < text.size(); ++i) {
            // Gives up well before the int could overflow. A false result costs only a second
            // reading of the number.
            if (text[i] < '0' || text[i] > '9' || exponent > 1000) return false;
            exponent = exponent * 10 + (text[i] - '0');
        }
        scale += negative ? -exponent : exponent;
    }
    return scale >= -22 && scale <= 22;
}
}  // namespace

// Handler for the parser, which calls the on_ methods in text order. Each value and each key adds
// one node at the end of the document's array, so a container's contents lie directly after it.
struct DocumentBuilder {
    static constexpr std::size_t max_array_size = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t max_object_size = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t max_string_size = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t max_key_size = std::numeric_limits<std::uint32_t>::max();

    DocumentBuilder(Document& target, std::string_view text, bool borrow)
        : doc(target), open(target.open_), input(text), borrow_strings(borrow) {}

    Document& doc;
    // Indices of the containers not yet closed, innermost last. They are indices and not pointers
    // because growing the array moves the nodes.
    std::vector<std::uint32_t>& open;
    std::string_view input;
    bool borrow_strings;
    // npos while no string is being gathered; otherwise where its bytes start in strings_.
    std::size_t string_start = std::string::npos;
    // Holds the earlier pieces of a number that the parser delivers in parts. Each callback that
    // ends a number clears it, or the pieces would run into the next one.
    std::string number_text;
    bool out_of_range = false;
    // The index the refused number would have had. No node is pushed for it, but Scanner still
    // counts it and so can find its bytes.
    std::uint32_t out_of_range_node = 0;
    bool keep_out_of_range = false;

    // Called for every value and key: kept to a store into the node room.
    ENGINE_FORCE_INLINE detail::Node& push(Kind k) {
        // The added 16 lets this work from an empty array too. Growth moves the nodes, so the
        // returned reference is good only until the next push.
        if (doc.used_ == doc.node_room_) [[unlikely]] doc.grow_nodes(doc.node_room_ * 2 + 16);
        detail::Node& n = doc.nodes_[doc.used_++];
        n = detail::Node{};
        n.kind = k;
        // Right for a scalar or key, which is followed by the next node; containers have it
        // rewritten when they close.
        n.next = doc.used_;
        return n;
    }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_array_begin(error_code&) {
        open.push_back(doc.used_);
        push(Kind::Array);
        return true;
    }
    bool on_array_end(std::size_t n, error_code&) {
        // Completes the innermost open container. For [1,2] the array at 0 gets count 2 and next
        // 3, so a reader can step over it in one move. An object counts its members: {"a":1} has
        // count 1, though its key and value take a node each.
        auto& node = doc.nodes_[open.back()];
        open.pop_back();
        node.count = static_cast<std::uint32_t>(n);
        node.next = doc.used_;
        return true;
    }
    bool on_object_begin(error_code&) {
        open.push_back(doc.used_);
        push(Kind::Object);
        return true;
    }
    bool on_object_end(std::size_t n, error_code& ec) { return on_array_end(n, ec); }

    // Appends to the string being gathered, starting one if there is none. This happens for an
    // empty final piece too, so string_start is set before finish_string() uses it.
    void part(string_view s) {
        if (string_start == std::string::npos) {
            string_start = doc.strings_.size();
            // Unescaped bytes never outnumber the text's: one reservation serves.
            const std::size_t want = std::min(input.size(), MAX_RESERVED_STRING_BYTES);
            if (doc.strings_.capacity() < want) doc.strings_.reserve(want);
        }
        doc.strings_.insert(doc.strings_.end(), s.data(), s.data() + s.size());
    }
    // Whether `s` is a run of the input itself (not the parser's buffer of
    // unescaped bytes).
    bool in_input(string_view s) const {
        // std::less orders pointers into unrelated buffers, where a plain < gives no guaranteed
        // result.
        const std::less<const char*> before;
        return !before(s.data(), input.data()) && !before(input.data() + input.size(), s.data() + s.size());
    }
    // Ends a string or key. It is borrowed only when it came in one piece and lies in the input,
    // so that there was nothing to unescape; the node then points at the caller's text, which must
    // outlive it.
    bool finish_string(Kind k, string_view s) {
        if (borrow_strings && string_start == std::string::npos && in_input(s)) {
            auto& n = push(k);
            n.boolean = true;
            n.v.text = s.data();
            n.length = static_cast<std::uint32_t>(s.size());
            return true;
        }
        part(s);
        auto& n = push(k);
        // An offset and not a pointer, since strings_ may move its bytes when it grows. The length
        // below covers the parts gathered earlier as well as this last one.
        n.v.offset = string_start;
        n.length = static_cast<std::uint32_t>(doc.strings_.size() - string_start);
        string_start = std::string::npos;
        return true;
    }
    bool on_string_part(string_view s, std::size_t, error_code&) {
        part(s);
        return true;
    }
    bool on_string(string_view s, std::size_t, error_code&) { return finish_string(Kind::String, s); }
    bool on_key_part(string_view s, std::size_t, error_code&) {
        part(s);
        return true;
    }
    bool on_key(string_view s, std::size_t, error_code&) { return finish_string(Kind::Key, s); }
    bool on_number_part(string_view s, error_code&) {
        number_text.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, string_view, error_code&) {
        number_text.clear();
        push(Kind::Int).v.i = i;
        return true;
    }
    bool on_uint64(std::uint64_t u, string_view, error_code&) {
        number_text.clear();
        push(Kind::UInt).v.u = u;
        return true;
    }
    bool on_double(double d, string_view s, error_code& ec) {
        std::string_view digits(s.data(), s.size());
        if (!number_text.empty()) {
            number_text.append(s.data(), s.size());
            digits = number_text;
        }
        double exact = d;
        if (!parser_rounds_exactly(digits)) {
            // Read the digits again with the correctly rounded standard reader.
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), exact);
            // from_chars reports overflow and underflow alike and leaves its output as it was, so
            // the parser's own value tells them apart: 1e400 stays infinite, and -1e-400 becomes
            // -0.0.
            if (r.ec == std::errc::result_out_of_range) {
                exact = std::isinf(d) ? d : (digits.starts_with('-') ? -0.0 : 0.0);
            } else if (r.ec != std::errc{}) {
                exact = d;
            }
        }
        number_text.clear();
        if (std::isinf(exact) && keep_out_of_range) {
            // Kept, flagged, for the record reader: only a value that is read fails.
            auto& n = push(Kind::Double);
            n.v.d = exact;
            n.boolean = true;
            return true;
        }
        if (std::isinf(exact)) {
            out_of_range = true;
            out_of_range_node = doc.used_;
            ec = boost::json::error::exponent_overflow;
            return false;
        }
        push(Kind::Double).v.d = exact;
        return true;
    }
    bool on_bool(bool b, error_code&) {
        push(Kind::Bool).boolean = b;
        return true;
    }
    bool on_null(error_code&) {
        push(Kind::Null);
        return true;
    }
    bool on_comment_part(string_view, error_code&) { return true; }
    bool on_comment(string_view, error_code&) { return true; }
};

namespace {

Error syntax(std::string_view text, std::size_t offset, std::string msg,
             ErrorKind kind = ErrorKind::Syntax) {
    return Error(kind, std::move(msg), Document::position_of(text, offset));
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Names the failure inside a string token that starts at `begin`.
Error string_error(std::string_view text, std::size_t begin) {
    std::size_t i = begin + 1;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"') break;
        if (c < 0x20) return syntax(text, i, "control character (\\u0000-\\u001F) found while parsing a string");
        if (c == '\\') {
            if (i + 1 >= text.size()) break;
            const char e = text[i + 1];
            if (e == 'u') {
                std::uint32_t cp = 0;
                for (std::size_t k = 0; k < 4; ++k) {
                    if (i + 2 + k >= text.size()) return syntax(text, text.size(), "EOF while parsing a string");
                    const char h = text[i + 2 + k];
                    if (!is_hex(h)) return syntax(text, i + 2 + k, "invalid escape");
                    // Setting bit 0x20 turns A-F into a-f, so B and b both give 11; this holds
                    // only for a byte that has passed is_hex().
                    cp = cp * 16 + static_cast<std::uint32_t>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                }
                if (cp >= 0xDC00 && cp <= 0xDFFF) return syntax(text, i + 5, "lone trailing surrogate in hex escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    const std::size_t j = i + 6;
                    if (j + 1 >= text.size()) return syntax(text, text.size(), "EOF while parsing a string");
                    if (text[j] != '\\' || text[j + 1] != 'u') {
                        return syntax(text, j, "unexpected end of hex escape");
                    }
                    std::uint32_t lo = 0;
                    for (std::size_t k = 0; k < 4; ++k) {
                        if (j + 2 + k >= text.size()) return syntax(text, text.size(), "EOF while parsing a string");
                        const char h = text[j + 2 + k];
                        if (!is_hex(h)) return syntax(text, j + 2 + k, "invalid escape");
                        lo = lo * 16 + static_cast<std::uint32_t>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                    }
                    if (lo < 0xDC00 || lo > 0xDFFF) {
                        return syntax(text, j + 5, "lone leading surrogate in hex escape");
                    }
                    i = j + 6;
                    continue;
                }
                i += 6;
                continue;
            }
            if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') {
                return syntax(text, i + 1, "invalid escape");
            }
            i += 2;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t at = i;
            // On success decode_utf8 moves i past the sequence, so the start is kept in a separate
            // variable for the error.
            if (!engine::text::decode_utf8(text, i)) return syntax(text, at, "invalid unicode code point");
            continue;
        }
        ++i;
    }
    return syntax(text, text.size(), "EOF while parsing a string");
}


// Turns a parser failure at byte `failed_at` into the reader's error text by
// walking the (valid) text before it.
Error classify(std::string_view text, std::size_t failed_at) {
    // Each round looks at one token: if it lies wholly before the failure it is consumed,
    // otherwise it is blamed and the scanner's state picks the message.
    Scanner sc(text);
    using S = Scanner::State;
    using T = Scanner::TokenKind;
    for (;;) {
        const S state = sc.state();
        const T k = sc.peek();
        const std::size_t begin = sc.pos();
        // A number cut short ("1.", "1e") fails at the byte after it.
        const bool cut_number = k == T::Number && sc.token_end() == failed_at &&
                                !std::isdigit(static_cast<unsigned char>(text[failed_at - 1]));
        const bool token_reaches_failure =
            k == T::End || sc.token_end() > failed_at || begin >= failed_at || cut_number;
        // The state tells what was left open: [1 ends inside a list, {"a" inside an object, and
        // [1, still waits for a value.
        if (k == T::End) {
            const std::size_t last = text.empty() ? 0 : text.size() - 1;
            switch (state) {
                case S::ArrayFirst:
                case S::ArrayNext: return syntax(text, last, "EOF while parsing a list");
                case S::ObjectFirst:
                case S::ObjectKey:
                case S::ObjectColon:
                case S::ObjectNext: return syntax(text, last, "EOF while parsing an object");
                default: return syntax(text, last, "EOF while parsing a value");
            }
        }
        if (token_reaches_failure) {
            const bool wants_value = state == S::Value || state == S::ArrayFirst;
            const bool wants_key = state == S::ObjectFirst || state == S::ObjectKey;
            if (state == S::Done) return syntax(text, begin, "trailing characters", ErrorKind::TrailingCharacters);
            if (wants_key) {
                if (k == T::String) return string_error(text, begin);
                if (k == T::Close && state == S::ObjectKey) return syntax(text, begin, "trailing comma");
                return syntax(text, begin, "key must be a string");
            }
            if (state == S::ObjectColon) return syntax(text, begin, "expected `:`");
            if (state == S::ObjectNext) return syntax(text, begin, "expected `,` or `}`");
            if (state == S::ArrayNext) return syntax(text, begin, "expected `,` or `]`");
            if (wants_value) {
                // Value is also the state at the top level and after a colon, so only being inside
                // an array shows that a comma came before: [1,] has a trailing comma, {"a":} does
                // not.
                const bool after_comma = state == S::Value && sc.depth() > 0 && !sc.in_object();
                if (k == T::Close && after_comma) return syntax(text, begin, "trailing comma");
                if (k == T::String) return string_error(text, begin);
                if (k == T::Number) {
                    // A number that runs to the end of the text, such as a lone minus, is reported
                    // as cut off and not as wrong.
                    if (sc.token_end() >= text.size() && failed_at >= text.size()) {
                        return syntax(text, text.size() - 1, "EOF while parsing a value");
                    }
                    return syntax(text, std::min(failed_at, text.size() - 1), "invalid number");
                }
                if (k == T::Literal) {
                    if (failed_at >= text.size()) return syntax(text, text.size() - 1, "EOF while parsing a value");
                    return syntax(text, std::min(failed_at, text.size() - 1), "expected ident");
                }
                if (k == T::Open && sc.depth() >= MAX_DEPTH) {
                    return syntax(text, begin, "recursion limit exceeded", ErrorKind::RecursionLimit);
                }
                return syntax(text, begin, "expected value");
            }
            return syntax(text, begin, "expected value");
        }
        // A token is at least one byte long, so the scan moves on each round and must end.
        sc.consume(k);
    }
}

}  // namespace

std::expected<Document, Error> Document::parse(std::string_view text, Numbers numbers) {
    Document doc;
    if (auto parsed = doc.reparse(text, numbers); !parsed) return std::unexpected(std::move(parsed.error()));
    return doc;
}

void Document::grow_nodes(std::size_t room) {
    if (room <= node_room_) return;
    // The new room is left uninitialised and only the used nodes are copied over; memcpy relies on
    // Node being trivially copyable.
    auto grown = std::make_unique_for_overwrite<detail::Node[]>(room);
    if (used_ > 0) std::memcpy(grown.get(), nodes_.get(), used_ * sizeof(detail::Node));
    nodes_ = std::move(grown);
    node_room_ = room;
}

// Parses into this document again, keeping its storage. Earlier nodes and strings are gone even if
// it fails, and a failure leaves the document empty. With Strings::Borrow the text must stay in
// place for as long as the document's strings are read.
std::expected<void, Error> Document::reparse(std::string_view text, Numbers numbers, Strings strings) {
    used_ = 0;
    strings_.clear();
    open_.clear();
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(Error(ErrorKind::Syntax, "input too large", Position{1, 1}));
    }
    // About one node per eight bytes of protocol text: most texts then fill
    // the nodes without growing them more than once. Huge texts grow past
    // the bounded sizes as they go.
    grow_nodes(std::min(text.size() / 8 + 16, MAX_RESERVED_NODES));
    if (strings == Strings::Copy) strings_.reserve(std::min(text.size(), MAX_RESERVED_STRING_BYTES));
    boost::json::parse_options options;
    options.max_depth = MAX_DEPTH;
    boost::json::basic_parser<DocumentBuilder> parser(options, *this, text, strings == Strings::Borrow);
    parser.handler().keep_out_of_range = numbers == Numbers::KeepOutOfRange;
    error_code ec;
    // The false says that no more text will follow, so an unfinished value is an error now. Text
    // after a complete value is looked for separately below.
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    auto& builder = parser.handler();
    const auto failed = [&](Error error) {
        used_ = 0;
        strings_.clear();
        return std::unexpected(std::move(error));
    };
    if (ec) {
        // Tested first, as this error was raised by the builder and not by the grammar; classify()
        // looks only for syntax faults.
        if (builder.out_of_range) {
            const auto at = locate_offsets(text, builder.out_of_range_node);
            return failed(syntax(text, at.begin, "number out of range"));
        }
        if (ec == boost::json::error::too_deep) {
            return failed(syntax(text, used, "recursion limit exceeded", ErrorKind::RecursionLimit));
        }
        return failed(classify(text, used));
    }
    std::size_t rest = used;
    while (rest < text.size() && is_ws(text[rest])) ++rest;
    if (rest < text.size()) {
        return failed(syntax(text, rest, "trailing characters", ErrorKind::TrailingCharacters));
    }
    return {};
}

namespace detail {

namespace {

// Storage kept past this is given back: one huge text does not hold its
// memory for the rest of the thread's life.
constexpr std::size_t SCRATCH_KEPT_BYTES = std::size_t{8} << 20;

struct ThreadScratch {
    Document doc;
    bool leased = false;
};

// Made on a thread's first use and kept until that thread ends.
ThreadScratch& thread_scratch() {
    thread_local ThreadScratch scratch;
    return scratch;
}

}  // namespace

// The first lease on a thread gets its shared document, with whatever storage that has kept; one
// made while it is leased, as when parsing nests, gets its own from the heap.
ScratchDocument::ScratchDocument() {
    ThreadScratch& scratch = thread_scratch();
    shared_ = !scratch.leased;
    if (shared_) {
        scratch.leased = true;
        doc_ = &scratch.doc;
    } else {
        doc_ = new Document();
    }
}

// Has to run on the thread that made it, since it ends the lease of the current thread's document.
ScratchDocument::~ScratchDocument() {
    if (!shared_) {
        delete doc_;
        return;
    }
    // Done before the lease ends, and only when more than 8 MiB is held; smaller storage stays for
    // the next lease.
    if (doc_->capacity_bytes() > SCRATCH_KEPT_BYTES) *doc_ = Document();
    thread_scratch().leased = false;
}

}  // namespace detail

}  // namespace engine::json
