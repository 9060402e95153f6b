#pragma once
// Exceptions and text helpers of the tree runtime. Both exceptions are the
// standard string class itself, so catching std::string catches either.

#include <exception>
#include <string>

namespace durizirir {

// Malformed file data.
class ZovFileError : public std::string {
public:
    // text + " [" + (bUseErrno ? the system's text for errno : "") + "]"
    explicit ZovFileError(const std::string& strText, bool bUseErrno = false);
};

// A limit exceeded while computing.
class ZovRuntimeError : public std::string {
public:
    explicit ZovRuntimeError(const std::string& strText, bool bUseErrno = false);
};

// printf-style formatting; a result longer than the 1024-byte work buffer
// is kept whole.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string ZovFormatString(const char* pFormat, ...);

// Decimal reader of the curve text form: optional sign, digits, optional
// fraction, optional exponent; text without a number gives 0.
template <class T>
T ZovAtof(const char* pText);
template <>
float ZovAtof<float>(const char* pText);

// The runtime's one error text, read by the tree object's GetCurrentError.
extern std::string g_strError;

// Runs a public operation of the tree object: any runtime exception becomes
// "%s - failed [%s]", a standard exception the same with its description,
// anything else "%s - threw an unknown system exception", stored in
// g_strError; the operation then returns its failure value.
template <class R, class F>
R ZovGuard(const char* pLabel, R failValue, F&& fBody) {
    try {
        return fBody();
    } catch (const std::string& e) {
        g_strError = ZovFormatString("%s - failed [%s]", pLabel, e.c_str());
    } catch (const std::exception& e) {
        g_strError = ZovFormatString("%s - failed [%s]", pLabel, e.what());
    } catch (...) {
        g_strError = ZovFormatString("%s - threw an unknown system exception", pLabel);
    }
    return failValue;
}

}  // namespace durizirir
