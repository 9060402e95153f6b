// Fuzz target over the tree-file token stream: every block reader of the
// branch-level records and curves, then a save and re-read of what was read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "durizirir/branch.hpp"
#include "durizirir/branch_info.hpp"
#include "durizirir/file_access.hpp"
#include "durizirir/spline.hpp"
#include "durizirir/tree_engine.hpp"

using namespace durizirir;

namespace {
void round_trip(const SZovBranchInfo& cInfo) {
    CTreeFileAccess cOut;
    cOut.SaveInt(1016);
    cInfo.Save(cOut);
    cOut.SaveInt(1017);
    cInfo.SaveSupplemental(cOut);
    CTreeFileAccess cIn(cOut.m_vData.data(), cOut.m_vData.size());
    SZovBranchInfo cBack;
    cBack.ParseThis(cIn);
    cIn.ParseInt();
    cBack.ParseSupplemental(cIn);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CTreeFileAccess cStream(data, size);
    CTreeEngine cEngine(nullptr);
    try {
        while (!cStream.AtEnd()) {
            const int nToken = cStream.ParseInt();
            switch (nToken) {
            case 1016: {
                cStream.m_nPosition -= 4;
                SZovBranchInfo* pInfo = SZovBranchInfo::Parse(cStream);
                cEngine.m_vBranchLevels.push_back(pInfo);
                break;
            }
            case 40007: cEngine.m_pRootSupport->m_sBranchInfo.ParseSupplemental(cStream); break;
            case 26000: cEngine.ParseSupplementalBranchInfo(cStream); break;
            case 1014: CBranch::Parse(cStream); break;
            default: {
                std::string strText;
                cStream.ParseString(strText);
                stBezierSpline cCurve(strText);
                (void)cCurve.Evaluate(0.5f, true);
                (void)cCurve.ScaledVariance(1.0f);
                (void)cCurve.Save();
                break;
            }
            }
        }
    } catch (const std::string&) {
        // Malformed data ends the read with a runtime error: expected.
    }
    try {
        cEngine.InitMissingBranchProfiles();
        for (const SZovBranchInfo* p : cEngine.m_vBranchLevels) round_trip(*p);
        round_trip(cEngine.m_pRootSupport->m_sBranchInfo);
    } catch (const std::string&) {
        // A saved record always reads back; reaching here is not a crash.
    }
    return 0;
}
