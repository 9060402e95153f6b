// Fuzz target over whole tree files: load; when the load succeeds, save and
// load the image again, which must succeed too, then grow the tree and read
// it at several levels of detail, camera angles and billboard settings.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "durizirir/tree_object.hpp"

using durizirir::CRurizIzavER;

namespace {

// Every lent pointer of a billboard record stays inside the tree's table.
void check_billboard(const CRurizIzavER& tree, const CRurizIzavER::SGeometry& g) {
    // An entry is eight floats long, so the whole span from p to p + 8 has to fit. With two
    // billboards the table holds 16 floats, which makes offset 8 the last start that passes.
    const CRurizIzavER::STexCoordTable* t = tree.m_pTexCoordTable;
    for (const float* p : g.m_s360Billboard.m_pTexCoords) {
        if (p == nullptr) continue;
        if (t == nullptr || t->m_pBillboardTexCoords == nullptr || p < t->m_pBillboardTexCoords ||
            p + 8 > t->m_pBillboardTexCoords + 8 * static_cast<std::ptrdiff_t>(t->m_nNumBillboards))
            std::abort();
        // Touches the last float of the entry. The volatile keeps the otherwise unused load in the
        // program, so a memory checker can notice a table that is shorter than its count says.
        volatile float f = p[7];
        (void)f;
    }
}

void read_at_levels(CRurizIzavER& tree) {
    static const float c_afCameras[][6] = {{0, 5, -20, 0, 0, 1}, {3, 40, 3, 0, -1, 0}, {-9, 2, 1, 0.6f, -0.2f, -0.77f}};
    // Values below 0, above 1 and not-a-number are passed on purpose: each call in the loop has to
    // cope with them.
    static const float c_afLevels[] = {-1.0f, 0.0f, 0.01f, 0.2f, 0.5f, 0.93f, 1.0f, 1.5f,
                                       std::numeric_limits<float>::quiet_NaN()};
    for (bool bDrop : {false, true}) {
        // The billboard and camera settings are static, so they must be in place before the tree
        // is asked for its level values and geometry.
        CRurizIzavER::SetDropToBillboard(bDrop);
        for (const float* c : c_afCameras) {
            CRurizIzavER::SetCamera(c, c + 3);
            for (float fLevel : c_afLevels) {
                tree.SetLodLevel(fLevel);
                CRurizIzavER::SLodValues v;
                tree.GetLodValues(v, -1.0f);
                (void)tree.GetDiscreteBranchLodLevel(fLevel);
                (void)tree.GetDiscreteFrondLodLevel(fLevel);
                (void)tree.GetDiscreteLeafLodLevel(fLevel);
                (void)tree.GetNumBranchTriangles(fLevel);
                (void)tree.GetNumFrondTriangles(fLevel);
                (void)tree.GetNumLeafTriangles(fLevel);
                CRurizIzavER::SGeometry g;
                // One geometry record goes through all three calls in this order; the check comes
                // last so it sees the billboard pointers that the final update leaves behind.
                tree.GetGeometry(g, 15);
                tree.UpdateLeafCards(g);
                tree.UpdateBillboardGeometry(g);
                check_billboard(tree, g);
            }
        }
    }
    tree.ComputeLodLevel();
    unsigned int uiCount = 0;
    (void)tree.GetLeafBillboardTable(uiCount);
    // This setting outlives the tree, so it is put back to false; otherwise the next input would
    // start with the value the last pass left.
    CRurizIzavER::SetDropToBillboard(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // LoadTree takes an unsigned int, and a larger size would be cut short by the cast below.
    if (size > 0xFFFFFFFFu) return 0;
    CRurizIzavER tree;
    if (!tree.LoadTree(data, static_cast<unsigned int>(size))) return 0;
    unsigned int uiSize = 0;
    unsigned char* pImage = tree.SaveTree(uiSize, true);
    if (pImage == nullptr) return 0;
    CRurizIzavER again;
    // The outcome is kept in a flag so the image is released whether or not the second load
    // worked.
    const bool bReloaded = again.LoadTree(pImage, uiSize);
    CRurizIzavER::ReleaseTreeImage(pImage);
    if (!bReloaded) std::abort();
    // A loaded tree may still be refused when it grows. That is an accepted result, and only a
    // tree that did grow is read.
    if (tree.Compute(nullptr, 1, true)) read_at_levels(tree);
    return 0;
}
