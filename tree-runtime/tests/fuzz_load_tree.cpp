// Fuzz target over whole tree files: load; when the load succeeds, save and
// load the image again, which must succeed too, then grow the tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "durizirir/tree_object.hpp"

using durizirir::CRurizIzavER;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    CRurizIzavER tree;
    if (!tree.LoadTree(data, static_cast<unsigned int>(size))) return 0;
    unsigned int uiSize = 0;
    unsigned char* pImage = tree.SaveTree(uiSize, true);
    if (pImage == nullptr) return 0;
    CRurizIzavER again;
    const bool bReloaded = again.LoadTree(pImage, uiSize);
    CRurizIzavER::ReleaseTreeImage(pImage);
    if (!bReloaded) std::abort();
    (void)tree.Compute(nullptr, 1, true);
    return 0;
}
