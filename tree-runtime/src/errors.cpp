/*
 * Builds the texts carried by the library's exceptions and supplies the printf-style formatting
 * and number parsing used with them. Both exception types are themselves strings, filled by
 * compose, so a handler can read the message straight from the object. The parsing helpers report
 * no errors: unusable text yields zero or the part read so far.
 */
#include "durizirir/errors.hpp"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace durizirir {

std::string g_strError;

namespace {
// The brackets are added even without an errno text, so "malformed branch data" becomes "malformed
// branch data []".
std::string compose(const std::string& strText, bool bUseErrno) {
    std::string s = strText;
    s += " [";
    if (bUseErrno) s += std::generic_category().message(errno);
    s += "]";
    return s;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The standard atoi reading, saturated instead of overflowing.
int saturating_atoi(const char* p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool bNegative = false;
    if (*p == '+' || *p == '-') bNegative = *p++ == '-';
    long long n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        // Capping at 2147483648, one above INT_MAX, keeps n small enough for the next
        // multiplication and still lets INT_MIN come out exactly. A positive value is lowered to
        // INT_MAX further down.
        if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
    }
    if (bNegative) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    return static_cast<int>(n);
}
}  // namespace

ZovFileError::ZovFileError(const std::string& strText, bool bUseErrno) : std::string(compose(strText, bUseErrno)) {}

ZovRuntimeError::ZovRuntimeError(const std::string& strText, bool bUseErrno)
    : std::string(compose(strText, bUseErrno)) {}

std::string ZovFormatString(const char* pFormat, ...) {
    char acBuffer[1024];
    va_list args;
    va_start(args, pFormat);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass over the arguments needs its own copy.
    va_copy(copy, args);
    const int nLength = std::vsnprintf(acBuffer, sizeof(acBuffer), pFormat, args);
    va_end(args);
    std::string strResult;
    if (nLength < 0) {
        // A formatting error gives an empty string instead of an exception.
        strResult.clear();
    } else if (static_cast<std::size_t>(nLength) < sizeof(acBuffer)) {
        strResult.assign(acBuffer, static_cast<std::size_t>(nLength));
    } else {
        // The extra byte is for the terminator: 1024 characters no longer fit acBuffer and need
        // 1025 here.
        std::vector<char> vLarge(static_cast<std::size_t>(nLength) + 1);
        std::vsnprintf(vLarge.data(), vLarge.size(), pFormat, copy);
        strResult.assign(vLarge.data(), static_cast<std::size_t>(nLength));
    }
    va_end(copy);
    return strResult;
}

// Reads sign, digits, fraction and exponent by hand, so the locale has no influence. "-1.5e2"
// gives 1 + 5 * 0.1 = 1.5, times 100, negated to -150. Text after the number is ignored, and text
// without digits gives zero.
template <>
float ZovAtof<float>(const char* pText) {
    if (pText == nullptr) return 0.0f;
    const std::size_t n = std::strlen(pText);
    if (n == 0) return 0.0f;
    std::size_t i = 0;
    while (i < n && is_blank(pText[i])) ++i;
    if (i == n) return 0.0f;
    if (static_cast<unsigned char>(pText[i]) <= 32) return 0.0f;
    bool bNegative = false;
    if (pText[i] == '-') {
        bNegative = true;
        ++i;
    } else if (pText[i] == '+') {
        ++i;
    }
    float fValue = 0.0f;
    while (i < n && pText[i] >= '0' && pText[i] <= '9') {
        fValue = fValue * 10.0f + static_cast<float>(pText[i] - '0');
        ++i;
    }
    if (i < n && pText[i] == '.') {
        ++i;
        float f = 0.1f;
        while (i < n && pText[i] >= '0' && pText[i] <= '9') {
            fValue += static_cast<float>(pText[i] - '0') * f;
            f *= 0.1f;
            ++i;
        }
    }
    if (i < n && (pText[i] == 'e' || pText[i] == 'E')) {
        // An exponent without digits reads as 0, so "2e" stays 2.
        const int nExponent = saturating_atoi(pText + i + 1);
        fValue *= static_cast<float>(std::pow(10.0, static_cast<double>(nExponent)));
    }
    return bNegative ? -fValue : fValue;
}

}  // namespace durizirir
