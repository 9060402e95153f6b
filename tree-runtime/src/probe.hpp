#pragma once
// Developer probes of growth: environment switches that print lines to
// standard output and change no tree.

#include <optional>

namespace durizirir::probe {

// The line limit of a limited probe, or nothing when it is off. Off when
// unset, empty or starting with "0"; a value that is not a positive number
// gives the default limit.
std::optional<int> Limit(const char* pName, int nDefault);
// The ordinal a selecting probe asks for, or nothing when it is off.
std::optional<long> Select(const char* pName);

}  // namespace durizirir::probe
