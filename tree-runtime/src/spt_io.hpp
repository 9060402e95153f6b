#pragma once
// Writers of (token, value) pairs and the file-name rule shared by the block
// readers and writers of tree files.

#include <string>

#include "durizirir/file_access.hpp"

namespace durizirir::spt {

// Flags are one byte, true when not 0.
inline bool ReadFlag(CTreeFileAccess& s) { return s.ParseByte() != 0; }

inline void SaveInt(CTreeFileAccess& s, int nToken, int nValue) {
    s.SaveInt(nToken);
    s.SaveInt(nValue);
}
inline void SaveFloat(CTreeFileAccess& s, int nToken, float fValue) {
    s.SaveInt(nToken);
    s.SaveFloat(fValue);
}
inline void SaveFlag(CTreeFileAccess& s, int nToken, bool bValue) {
    s.SaveInt(nToken);
    s.SaveByte(bValue ? 1 : 0);
}
inline void SaveByte(CTreeFileAccess& s, int nToken, unsigned char ucValue) {
    s.SaveInt(nToken);
    s.SaveByte(ucValue);
}
inline void SaveString(CTreeFileAccess& s, int nToken, const std::string& strValue) {
    s.SaveInt(nToken);
    s.SaveString(strValue);
}
inline void SaveVector3(CTreeFileAccess& s, int nToken, const stVec3& cValue) {
    s.SaveInt(nToken);
    s.SaveVector3(cValue);
}

// The part of a texture name after its last '/' or '\'.
inline std::string StripDirectory(const std::string& strName) {
    const std::size_t uiSlash = strName.find_last_of("/\\");
    return uiSlash == std::string::npos ? strName : strName.substr(uiSlash + 1);
}

}  // namespace durizirir::spt
