/*
 * Turns text and requests for graphics back ends into one concrete choice. parse_backend_list
 * reads a separated list into a `Backends` set plus the words it did not recognise. select_backend
 * then walks the requested set, skips what is not built or fails its probe, and returns the first
 * back end that starts, together with the reasons for the ones it skipped. When none starts it
 * still answers Gl, so the caller gets a choice rather than an error.
 */
#include "engine/gpu/backend.hpp"

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "vulkan/probe.hpp"

#include <fmt/format.h>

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

Backends implemented_backends() { return Backends{Backend::Vulkan, Backend::Gl}; }

// An empty optional means the back end may be tried; a string is the reason it cannot. Gl has no
// test here and passes at once, so a missing GL context shows up later, in device creation.
std::optional<std::string> probe_backend(Backend backend) {
    switch (backend) {
        case Backend::Gl: return std::nullopt;
        case Backend::Vulkan: return vulkan::probe();
        default: break;
    }
    return fmt::format("{} is not in this build", backend_name(backend));
}

BackendListParse parse_backend_list(std::string_view value) {
    BackendListParse result;
    std::size_t pos = 0;
    // Each turn moves `pos` past one separator; at the end of the text `end + 1` exceeds the size
    // and stops the loop. For "vk, gl" the pieces are "vk", an empty one that is dropped, and
    // "gl".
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

BackendChoice select_backend(Backends requested, Backends built, const BackendProbe& probe) {
    std::string reason;
    const auto note = [&reason](std::string text) {
        if (!reason.empty()) reason += "; ";
        reason += std::move(text);
    };
    for (Backend b : requested.members()) {
        if (!built.contains(b)) {
            note(fmt::format("{} is not in this build", backend_name(b)));
            continue;
        }
        if (auto failed = probe(b)) {
            note(fmt::format("{} failed to start: {}", backend_name(b), *failed));
            continue;
        }
        // The reason is non-empty only when an earlier candidate was skipped, so a first candidate
        // that starts logs no warning and returns an empty reason.
        if (!reason.empty()) log::warn(LOG_TARGET, "[GPU] {}; using {}", reason, backend_name(b));
        return BackendChoice{b, std::move(reason)};
    }
    if (reason.empty()) reason = "nothing was requested";
    log::warn(LOG_TARGET, "[GPU] none of the requested back ends ({}) starts: {}; using Gl", requested.to_string(),
              reason);
    return BackendChoice{Backend::Gl, std::move(reason)};
}

BackendChoice select_backend(Backends requested) {
    return select_backend(requested, implemented_backends(), probe_backend);
}

}  // namespace engine::gpu
