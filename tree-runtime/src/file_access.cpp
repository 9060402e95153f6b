/*
 * Holds a tree image in one byte vector that is read through a cursor and written by appending.
 * The fixed-size reads go through Take, which checks the bounds and advances m_nPosition, while
 * the save methods add to the end and leave the cursor alone. Numbers are stored low byte first
 * whatever the host's byte order. A finished image can be handed out as a raw block, which has to
 * come back through ReleaseMemoryArray.
 */
#include "durizirir/file_access.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "durizirir/errors.hpp"

namespace durizirir {

namespace {
[[noreturn]] void throw_past_end() { throw ZovFileError("read past the end of the tree data"); }
}  // namespace

CTreeFileAccess::CTreeFileAccess(const unsigned char* pData, std::size_t uiSize) {
    if (pData != nullptr && uiSize > 0) m_vData.assign(pData, pData + uiSize);
}

CTreeFileAccess::CTreeFileAccess(std::span<const std::uint8_t> bytes) : CTreeFileAccess(bytes.data(), bytes.size()) {}

// Throws before moving the cursor, so a failed read leaves the position unchanged. The pointer
// refers into m_vData and is good only until a save makes the vector grow.
const unsigned char* CTreeFileAccess::Take(std::size_t uiBytes) {
    if (uiBytes > Remaining()) throw_past_end();
    const unsigned char* p = m_vData.data() + m_nPosition;
    m_nPosition += uiBytes;
    return p;
}

// Token 6000 is 0x1770 and is stored as the bytes 70 17 00 00.
std::uint32_t CTreeFileAccess::Assemble(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

int CTreeFileAccess::ParseInt() { return static_cast<int>(Assemble(Take(4))); }

// Consumes eight bytes but uses the low four, matching SaveLong, which writes the value followed
// by four zero bytes.
unsigned int CTreeFileAccess::ParseUInt() { return Assemble(Take(8)); }

float CTreeFileAccess::ParseFloat() { return std::bit_cast<float>(Assemble(Take(4))); }

short CTreeFileAccess::ParseShort() {
    const unsigned char* p = Take(2);
    return static_cast<short>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

unsigned char CTreeFileAccess::ParseByte() { return *Take(1); }

void CTreeFileAccess::ParseString(std::string& strOut) {
    strOut.clear();
    const std::size_t uiStart = m_nPosition;
    const int nLength = ParseInt();
    if (nLength < 0 || static_cast<std::size_t>(nLength) > Remaining()) {
        // Puts the cursor back in front of the length, so a rejected string consumes nothing.
        // strOut has been cleared by then.
        m_nPosition = uiStart;
        throw ZovFileError("string length exceeds the tree data");
    }
    const auto* p = reinterpret_cast<const char*>(Take(static_cast<std::size_t>(nLength)));
    strOut.assign(p, static_cast<std::size_t>(nLength));
}

stVec CTreeFileAccess::ParseVector(int nSize) {
    if (nSize < 1 || nSize > 5) throw ZovFileError("vector size out of range");
    // Checking the whole vector first prevents a failure halfway, which would leave the cursor
    // between two components.
    if (static_cast<std::size_t>(nSize) * 4 > Remaining()) throw_past_end();
    stVec v(nSize);
    for (int i = 0; i < nSize; ++i) v[i] = ParseFloat();
    return v;
}

stVec3 CTreeFileAccess::ParseVector3() {
    if (Remaining() < 12) throw_past_end();
    stVec3 v;
    v.x = ParseFloat();
    v.y = ParseFloat();
    v.z = ParseFloat();
    return v;
}

// Reads the next integer without consuming it, so the following ParseInt returns the same value.
int CTreeFileAccess::PeekToken() const {
    if (Remaining() < 4) throw_past_end();
    return static_cast<int>(Assemble(m_vData.data() + m_nPosition));
}

void CTreeFileAccess::SaveInt(int nValue) {
    const auto u = static_cast<std::uint32_t>(nValue);
    for (int i = 0; i < 4; ++i) m_vData.push_back(static_cast<unsigned char>((u >> (8 * i)) & 0xFFu));
}

void CTreeFileAccess::SaveLong(std::uint32_t uiValue) {
    SaveInt(static_cast<int>(uiValue));
    SaveInt(0);
}

void CTreeFileAccess::SaveFloat(float fValue) { SaveInt(static_cast<int>(std::bit_cast<std::uint32_t>(fValue))); }

void CTreeFileAccess::SaveShort(short sValue) {
    const auto u = static_cast<std::uint16_t>(sValue);
    m_vData.push_back(static_cast<unsigned char>(u & 0xFFu));
    m_vData.push_back(static_cast<unsigned char>(u >> 8));
}

void CTreeFileAccess::SaveByte(unsigned char ucValue) { m_vData.push_back(ucValue); }

void CTreeFileAccess::SaveString(const std::string& strValue) {
    // The length field carries the low 32 bits of the size.
    SaveInt(static_cast<int>(static_cast<std::uint32_t>(strValue.size())));
    m_vData.insert(m_vData.end(), strValue.begin(), strValue.end());
}

// No count is stored, so the reader must know the size to pass to ParseVector. A size of 7 writes
// five floats, a negative one writes none.
void CTreeFileAccess::SaveVector(const stVec& cValue, int nSize) {
    for (int i = 0; i < std::clamp(nSize, 0, 5); ++i) SaveFloat(cValue[i]);
}

void CTreeFileAccess::SaveVector3(const stVec3& cValue) {
    SaveFloat(cValue.x);
    SaveFloat(cValue.y);
    SaveFloat(cValue.z);
}

// The block starts with an eight-byte data size, and the caller gets the address behind it. For
// 100 bytes of data, 108 are allocated and tallied while uiSize reports 100.
unsigned char* CTreeFileAccess::ConvertMemoryToArray(unsigned int& uiSize) const {
    const std::uint64_t uiData = m_vData.size();
    if (uiData > std::numeric_limits<unsigned int>::max()) throw ZovRuntimeError("tree image exceeds 4 GiB");
    auto* pBlock = static_cast<unsigned char*>(ZovAllocate(uiData + 8));
    ZovTally(static_cast<std::int64_t>(uiData + 8));
    std::memcpy(pBlock, &uiData, 8);
    if (uiData > 0) std::memcpy(pBlock + 8, m_vData.data(), uiData);
    uiSize = static_cast<unsigned int>(uiData);
    return pBlock + 8;
}

void CTreeFileAccess::ReleaseMemoryArray(unsigned char* pArray) {
    if (pArray == nullptr) return;
    // Steps back to the size header, so only the exact pointer from ConvertMemoryToArray may be
    // passed.
    unsigned char* pBlock = pArray - 8;
    std::uint64_t uiData = 0;
    // The size has to be read before the block is released, because the tally needs it afterwards.
    std::memcpy(&uiData, pBlock, 8);
    ZovRelease(pBlock);
    ZovTally(-static_cast<std::int64_t>(uiData + 8));
}

}  // namespace durizirir
