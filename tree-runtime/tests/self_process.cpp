/*
 * Runs the current executable a second time as a child process and collects what it prints. On
 * Linux it finds its own path, builds one shell command and reads the child's output through a
 * pipe until it ends. Elsewhere the function returns nothing.
 */
#include "self_process.hpp"

#if defined(__linux__)
#include <unistd.h>

#include <cstdio>
#endif

namespace self_process {

#if defined(__linux__)

std::optional<std::string> run_again(const std::string& strEnvironment, const std::string& strFilter) {
    char acPath[4096];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", acPath, sizeof(acPath) - 1);
    if (n <= 0) return std::nullopt;
    const std::string strPath(acPath, static_cast<std::size_t>(n));
    // Single-quoted for the shell; none of the three may hold a quote.
    for (const std::string* p : {&strPath, &strEnvironment, &strFilter})
        if (p->find('\'') != std::string::npos) return std::nullopt;
    const std::string strCommand = "env '" + strEnvironment + "' '" + strPath + "' '--gtest_filter=" + strFilter + "'";
    std::FILE* pPipe = popen(strCommand.c_str(), "r");
    if (pPipe == nullptr) return std::nullopt;
    std::string strOut;
    char acBuffer[4096];
    for (std::size_t uiRead; (uiRead = std::fread(acBuffer, 1, sizeof(acBuffer), pPipe)) > 0;)
        strOut.append(acBuffer, uiRead);
    // A child that exits with a non-zero status, such as one with failing tests, gives nothing
    // even if it printed output.
    if (pclose(pPipe) != 0) return std::nullopt;
    return strOut;
}

#else

std::optional<std::string> run_again(const std::string&, const std::string&) { return std::nullopt; }

#endif

}  // namespace self_process
