#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/json/document.hpp"

namespace {
// Touches every node so a malformed tape would show under the sanitizers.
std::size_t walk(engine::json::ValueRef v, int depth) {
    std::size_t n = 1;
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto doc = engine::json::Document::parse(text);
    if (doc) {
        walk(doc->root(), 0);
        (void)engine::json::Document::locate(text, 0, engine::json::Anchor::End);
    } else {
        (void)doc.error().message();
    }
    return 0;
}
