#pragma once
// Dense ids and readable names for component, resource and set types.

#include <cstddef>
#include <string_view>

namespace engine {

namespace detail {
std::size_t next_type_id();

template <class T>
constexpr std::string_view pretty_type_name() {
    std::string_view s = __PRETTY_FUNCTION__;
    constexpr std::string_view key = "T = ";
    auto start = s.find(key);
    if (start == std::string_view::npos) return s;
    start += key.size();
    auto end = s.find_first_of(";]", start);
    return s.substr(start, end - start);
}
}  // namespace detail

// Ids are small and dense, so the world can index vectors by them.
template <class T>
std::size_t type_id() {
    static const std::size_t id = detail::next_type_id();
    return id;
}

template <class T>
constexpr std::string_view type_name() {
    return detail::pretty_type_name<T>();
}

}  // namespace engine
