#pragma once
// Token stream of tree files: little-endian primitives at a moving position.
// It knows nothing of what the tokens mean.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "durizirir/math.hpp"
#include "durizirir/memory.hpp"

namespace durizirir {

class CTreeFileAccess {
public:
    // An empty stream to write into.
    CTreeFileAccess() = default;
    // A stream to read, holding a copy of the bytes.
    CTreeFileAccess(const unsigned char* pData, std::size_t uiSize);
    explicit CTreeFileAccess(std::span<const std::uint8_t> bytes);

    // Each read checks that its bytes lie inside the data and throws
    // ZovFileError instead of reading past the end.
    int ParseInt();
    // Low four bytes of an 8-byte unsigned field; advances by 8.
    unsigned int ParseUInt();
    float ParseFloat();
    short ParseShort();
    unsigned char ParseByte();
    void ParseString(std::string& strOut);
    // n floats into a vector of size n, 1 <= n <= 5.
    stVec ParseVector(int nSize);
    stVec3 ParseVector3();
    [[nodiscard]] int PeekToken() const;
    [[nodiscard]] bool AtEnd() const { return m_nPosition >= m_vData.size(); }
    [[nodiscard]] std::size_t Remaining() const { return AtEnd() ? 0 : m_vData.size() - m_nPosition; }

    void SaveInt(int nValue);
    // A 32-bit value, then four zero bytes.
    void SaveLong(std::uint32_t uiValue);
    void SaveFloat(float fValue);
    void SaveShort(short sValue);
    void SaveByte(unsigned char ucValue);
    void SaveString(const std::string& strValue);
    void SaveVector(const stVec& cValue, int nSize);
    void SaveVector3(const stVec3& cValue);

    // The written image as one block from the runtime allocator: an 8-byte
    // size, then the data. Returns the first data byte; the caller releases
    // it with ReleaseMemoryArray.
    unsigned char* ConvertMemoryToArray(unsigned int& uiSize) const;
    static void ReleaseMemoryArray(unsigned char* pArray);

    // 64-bit position and size: no overflow for images of 2 GiB or more.
    std::size_t m_nPosition = 0;
    st_vector<unsigned char> m_vData;

private:
    const unsigned char* Take(std::size_t uiBytes);
    static std::uint32_t Assemble(const unsigned char* p);
};

}  // namespace durizirir
