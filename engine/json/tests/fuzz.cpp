/*
 * Feeds arbitrary bytes to the parser twice, once as a fresh copying parse and once into a
 * document kept between inputs that borrows its strings, and traps when the two differ. Both must
 * agree on success, then on the rendered tree or on the error message. A tree that parsed is also
 * walked, so that its nodes and strings are read.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/json/document.hpp"

namespace {
// Touches every node so a malformed tape would show under the sanitizers.
std::size_t walk(engine::json::ValueRef v, int depth) {
    std::size_t n = 1;
    // Bounds the recursion even if the tree were corrupt; the parser itself stops at 127 levels.
    if (depth > 200) return n;
    if (v.is_array()) {
        for (auto e : v.elements()) n += walk(e, depth + 1);
    } else if (v.is_object()) {
        for (auto m : v.members()) n += m.key.as_string().size() + walk(m.value, depth + 1);
    } else if (v.is_string()) {
        n += v.as_string().size();
    }
    return n;
}
// Kinds, numbers and string bytes in document order.
void render(engine::json::ValueRef v, int depth, std::string& out) {
    // The kind comes first, so two values of different kinds never render alike.
    out += static_cast<char>('0' + static_cast<int>(v.kind()));
    if (depth > 200) return;
    if (v.is_array()) {
        for (auto e : v.elements()) render(e, depth + 1, out);
    } else if (v.is_object()) {
        for (auto m : v.members()) {
            render(m.key, depth + 1, out);
            render(m.value, depth + 1, out);
        }
    } else if (v.is_string()) {
        // The length in front keeps string bytes that look like other output from being mistaken
        // for it.
        out += std::to_string(v.as_string().size()) + ":";
        out += v.as_string();
    } else if (v.is_number()) {
        out += std::to_string(v.number());
    } else {
        out += v.as_bool() ? 't' : 'f';
    }
    out += ';';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto doc = engine::json::Document::parse(text);
    // One document reparsed across inputs, borrowing strings, must read the
    // same as a fresh copying parse.
    static engine::json::Document reused;
    const auto again = reused.reparse(text, engine::json::Numbers::Strict, engine::json::Strings::Borrow);
    // A trap ends the process, which the fuzzer records as a crash together with the input.
    if (doc.has_value() != again.has_value()) __builtin_trap();
    if (doc) {
        std::string fresh_text;
        std::string reused_text;
        render(doc->root(), 0, fresh_text);
        render(reused.root(), 0, reused_text);
        if (fresh_text != reused_text) __builtin_trap();
    } else if (doc.error().message() != again.error().message()) {
        __builtin_trap();
    }
    if (doc) {
        walk(doc->root(), 0);
        (void)engine::json::Document::locate(text, 0, engine::json::Anchor::End);
    } else {
        (void)doc.error().message();
    }
    return 0;
}
