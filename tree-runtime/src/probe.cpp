/*
 * Turns environment variables into optional numbers for developer probes, treating an unset and an
 * empty variable alike.
 */
#include "probe.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace durizirir::probe {

namespace {
const char* value_of(const char* pName) {
    const char* p = std::getenv(pName);
    return (p == nullptr || *p == '\0') ? nullptr : p;
}

std::optional<long> number(const char* p) {
    long n = 0;
    const char* pEnd = p + std::strlen(p);
    // Stops at the first character that is not a digit, so "12abc" reads as 12; leading blanks or
    // a plus sign fail.
    const auto r = std::from_chars(p, pEnd, n);
    if (r.ec != std::errc()) return std::nullopt;
    return n;
}
}  // namespace

std::optional<int> Limit(const char* pName, int nDefault) {
    const char* p = value_of(pName);
    if (p == nullptr || *p == '0') return std::nullopt;
    const std::optional<long> n = number(p);
    if (!n || *n < 1) return nDefault;
    // long may be wider than int, so larger limits are capped before the cast.
    return *n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(*n);
}

std::optional<long> Select(const char* pName) {
    const char* p = value_of(pName);
    if (p == nullptr) return std::nullopt;
    const std::optional<long> n = number(p);
    if (!n || *n < 0) return std::nullopt;
    return n;
}

}  // namespace durizirir::probe
