#pragma once
// GPU back ends: the set a run may try, its printable form, the parsing of a
// back-end list setting, and the fallback to what this build implements.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::gpu {

enum class Backend : std::uint8_t { Vulkan, Metal, Dx12, Gl, BrowserWebGpu };

inline constexpr Backend ALL_BACKENDS[] = {Backend::Vulkan, Backend::Metal, Backend::Dx12, Backend::Gl,
                                           Backend::BrowserWebGpu};

std::string_view backend_name(Backend backend);

// A set: order and repetition carry no meaning.
class Backends {
public:
    constexpr Backends() = default;
    constexpr Backends(std::initializer_list<Backend> list) {
        for (Backend b : list) insert(b);
    }
    static constexpr Backends all() {
        Backends set;
        for (Backend b : ALL_BACKENDS) set.insert(b);
        return set;
    }
    constexpr void insert(Backend b) { bits_ |= bit(b); }
    constexpr void insert(Backends other) { bits_ |= other.bits_; }
    constexpr bool contains(Backend b) const { return (bits_ & bit(b)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr bool operator==(const Backends&) const = default;
    std::vector<Backend> members() const;
    // "Vulkan | Dx12"; "none" for the empty set.
    std::string to_string() const;

private:
    static constexpr std::uint8_t bit(Backend b) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(b)); }
    std::uint8_t bits_ = 0;
};

// Back ends this build can drive.
Backends implemented_backends();

struct BackendListParse {
    Backends backends;
    // Unknown pieces, trimmed and with ASCII letters lower-cased, in input order.
    std::vector<std::string> unknown_tokens;
};

// Splits at spaces, commas, semicolons and vertical bars, trims Unicode white
// space off each piece, folds ASCII case and maps the known tokens
// ("vulkan", "vk", "dx12", "d3d12", "directx12", "opengl", "gl", "gles",
// "metal", "webgpu", "browser_webgpu", "all"). Empty pieces are skipped.
BackendListParse parse_backend_list(std::string_view value);

struct BackendChoice {
    Backend backend = Backend::Gl;
    // Why the choice is not the first member of the request; empty when it is.
    std::string fallback_reason;
};

// Tries to start a back end on this machine: the reason it cannot, or none.
using BackendProbe = std::function<std::optional<std::string>(Backend)>;

// The back end a device is created with: the first member of the request (in
// the fixed order of ALL_BACKENDS) that `built` holds and that `probe` starts.
// When that is not the first member requested, or nothing requested starts,
// logs one warning with the reason and, failing all, falls back to Gl.
BackendChoice select_backend(Backends requested, Backends built, const BackendProbe& probe);
// The same with this build's back ends, probed on this machine.
BackendChoice select_backend(Backends requested);

// Whether `backend` can start on this machine (Gl always passes here: its
// context is made with the device, which reports its own failure).
std::optional<std::string> probe_backend(Backend backend);

}  // namespace engine::gpu
