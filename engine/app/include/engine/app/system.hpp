#pragma once
// Systems: plain functions (or callables) whose parameters are fetched by type.
// A system returns void, engine::Result (an error is logged and the frame goes
// on) or, as a run condition, bool.

#include "engine/ecs/system_param.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace engine {

using Result = std::expected<void, std::string>;

namespace detail {
// "namespace::function" for a function's address, or a placeholder when the
// platform cannot tell.
std::string function_name(const void* address);

template <class F>
struct fn_traits : fn_traits<decltype(&std::remove_cvref_t<F>::operator())> {};
template <class R, class... A>
struct fn_traits<R (*)(A...)> {
    using ret = R;
    using args = std::tuple<A...>;
};
template <class R, class... A>
struct fn_traits<R (*)(A...) noexcept> : fn_traits<R (*)(A...)> {};
template <class R, class... A>
struct fn_traits<R(A...)> : fn_traits<R (*)(A...)> {};
template <class R, class C, class... A>
struct fn_traits<R (C::*)(A...) const> : fn_traits<R (*)(A...)> {};
template <class R, class C, class... A>
struct fn_traits<R (C::*)(A...)> : fn_traits<R (*)(A...)> {};
template <class R, class C, class... A>
struct fn_traits<R (C::*)(A...) const noexcept> : fn_traits<R (*)(A...)> {};

// The name of a function given as a template argument, from the compiler's
// own text of it: "ns::fn", with no symbol table involved.
template <auto F>
constexpr std::string_view function_name_of() {
#if defined(_MSC_VER) && !defined(__clang__)
    std::string_view s = __FUNCSIG__;
    constexpr std::string_view key = "function_name_of<";
#else
    std::string_view s = __PRETTY_FUNCTION__;
    constexpr std::string_view key = "F = ";
#endif
    auto start = s.find(key);
    if (start == std::string_view::npos) return s;
    start += key.size();
    if (s.compare(start, 1, "&") == 0) ++start;
#if defined(_MSC_VER) && !defined(__clang__)
    auto end = s.rfind(">(");
#else
    auto end = s.find_first_of(";]", start);
#endif
    return s.substr(start, end - start);
}
// "{anonymous}" as the symbol lookup spells it, so both agree.
std::string tidy_function_name(std::string_view name);

template <class F>
const void* function_key(const F& f) {
    if constexpr (std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>)
        return reinterpret_cast<const void*>(f);
    else
        return nullptr;
}
}  // namespace detail

class SystemBase {
  public:
    virtual ~SystemBase() = default;
    const std::string& name() const { return meta_.name; }
    SystemMeta& meta() { return meta_; }
    // The function's address, so ordering constraints can name it.
    const void* key() const { return key_; }

    virtual void initialize(World& world) = 0;
    // The first required resource that is missing, or empty.
    virtual std::string_view missing(World& world) = 0;
    // true/false for conditions, true for plain systems; an error as text.
    virtual std::expected<bool, std::string> call(World& world) = 0;

    bool initialized = false;
    bool warned_missing = false;

  protected:
    SystemMeta meta_;
    const void* key_ = nullptr;
};

template <class F, class R, class Args>
class FunctionSystem;

template <class F, class R, class... A>
class FunctionSystem<F, R, std::tuple<A...>> final : public SystemBase {
    static_assert(std::is_void_v<R> || std::is_same_v<R, Result> || std::is_same_v<R, bool>,
                  "a system returns void, engine::Result or (as a condition) bool");

  public:
    FunctionSystem(F f, std::string name, const void* key) : f_(std::move(f)) {
        meta_.name = std::move(name);
        key_ = key;
    }

    void initialize(World& world) override {
        states_.emplace(SystemParam<std::remove_cvref_t<A>>::init(world, meta_)...);
        initialized = true;
    }
    std::string_view missing(World& world) override {
        std::string_view out;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((out.empty()
                  ? (void)(out = SystemParam<std::remove_cvref_t<A>>::missing(std::get<I>(*states_), world))
                  : (void)0),
             ...);
        }
        (std::index_sequence_for<A...>{});
        return out;
    }
    std::expected<bool, std::string> call(World& world) override {
        return [&]<std::size_t... I>(std::index_sequence<I...>)->std::expected<bool, std::string> {
            if constexpr (std::is_void_v<R>) {
                f_(SystemParam<std::remove_cvref_t<A>>::fetch(std::get<I>(*states_), world, meta_)...);
                return true;
            } else if constexpr (std::is_same_v<R, bool>) {
                return f_(SystemParam<std::remove_cvref_t<A>>::fetch(std::get<I>(*states_), world, meta_)...);
            } else {
                Result r =
                    f_(SystemParam<std::remove_cvref_t<A>>::fetch(std::get<I>(*states_), world, meta_)...);
                if (!r) return std::unexpected(std::move(r.error()));
                return true;
            }
        }
        (std::index_sequence_for<A...>{});
    }

  private:
    F f_;
    std::optional<std::tuple<typename SystemParam<std::remove_cvref_t<A>>::State...>> states_;
};

// A system from a function or callable. The name defaults to the function's
// (looked up from its address: engine::system<f>() names it at compile time
// instead) or, for a callable, to its type's.
template <class F>
std::unique_ptr<SystemBase> make_system(F f, std::string name = {}) {
    using D = std::decay_t<F>;
    using Traits = detail::fn_traits<D>;
    const void* key = detail::function_key<D>(f);
    if (name.empty()) name = key ? detail::function_name(key) : std::string(type_name<D>());
    return std::make_unique<FunctionSystem<D, typename Traits::ret, typename Traits::args>>(
        std::move(f), std::move(name), key);
}

// Runs one system: skipped with one warning while a required resource is
// missing; a failure (error result or exception) is logged as a warning.
// Returns the system's answer (true for plain systems), or nullopt when it did
// not run or failed. Commands are applied before returning.
std::optional<bool> run_system(SystemBase& system, World& world);

}  // namespace engine
