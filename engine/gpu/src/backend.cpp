#include "engine/gpu/backend.hpp"

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"

#include <utility>

namespace engine::gpu {

namespace {
constexpr std::string_view LOG_TARGET = "engine::gpu::backend";

struct Token {
    std::string_view text;
    Backends adds;
};

const Token TOKENS[] = {
    {"vulkan", {Backend::Vulkan}},       {"vk", {Backend::Vulkan}},
    {"dx12", {Backend::Dx12}},           {"d3d12", {Backend::Dx12}},
    {"directx12", {Backend::Dx12}},      {"opengl", {Backend::Gl}},
    {"gl", {Backend::Gl}},               {"gles", {Backend::Gl}},
    {"metal", {Backend::Metal}},         {"webgpu", {Backend::BrowserWebGpu}},
    {"browser_webgpu", {Backend::BrowserWebGpu}},
};

bool is_separator(char c) { return c == ' ' || c == ',' || c == ';' || c == '|'; }
}  // namespace

std::string_view backend_name(Backend backend) {
    switch (backend) {
        case Backend::Vulkan: return "Vulkan";
        case Backend::Metal: return "Metal";
        case Backend::Dx12: return "Dx12";
        case Backend::Gl: return "Gl";
        case Backend::BrowserWebGpu: return "BrowserWebGpu";
    }
    return "?";
}

std::vector<Backend> Backends::members() const {
    std::vector<Backend> out;
    for (Backend b : ALL_BACKENDS)
        if (contains(b)) out.push_back(b);
    return out;
}

std::string Backends::to_string() const {
    if (empty()) return "none";
    std::string out;
    for (Backend b : members()) {
        if (!out.empty()) out += " | ";
        out += backend_name(b);
    }
    return out;
}

Backends implemented_backends() { return Backends{Backend::Gl}; }

BackendListParse parse_backend_list(std::string_view value) {
    BackendListParse result;
    std::size_t pos = 0;
    while (pos <= value.size()) {
        std::size_t end = pos;
        while (end < value.size() && !is_separator(value[end])) ++end;
        std::string_view piece = text::trim(value.substr(pos, end - pos));
        if (!piece.empty()) {
            std::string folded = text::ascii_lower(piece);
            if (folded == "all") {
                result.backends.insert(Backends::all());
            } else {
                bool known = false;
                for (const Token& t : TOKENS) {
                    if (t.text == folded) {
                        result.backends.insert(t.adds);
                        known = true;
                        break;
                    }
                }
                if (!known) result.unknown_tokens.push_back(std::move(folded));
            }
        }
        pos = end + 1;
    }
    return result;
}

Backend select_backend(Backends requested) {
    const Backends implemented = implemented_backends();
    for (Backend b : ALL_BACKENDS)
        if (requested.contains(b) && implemented.contains(b)) return b;
    log::warn(LOG_TARGET, "[GPU] none of the requested back ends ({}) is available in this build; using Gl",
              requested.to_string());
    return Backend::Gl;
}

}  // namespace engine::gpu
