#pragma once
// Runs this test binary again in a fresh process, for results that must not
// depend on what the current process has done before.

#include <optional>
#include <string>

namespace self_process {

// Runs the running executable with one environment assignment (NAME=value)
// and the given GoogleTest filter; returns its standard output, or nothing
// where the platform offers no way to do it.
std::optional<std::string> run_again(const std::string& strEnvironment, const std::string& strFilter);

}  // namespace self_process
