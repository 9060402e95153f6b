#pragma once
// The decoder behind the C interface, written over any tree type with the
// runtime's operations so tests can put a fake runtime behind it. Nothing
// thrown below leaves spt_decode_using: it becomes a failed record.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <durizirir/tree_object.hpp>

#include "yeln_durizirir/spt_shim.h"

namespace yeln_durizirir::shim {

using SGeometry = durizirir::CRurizIzavER::SGeometry;

struct MeshBuilder {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<float> anchors;
    std::vector<std::int32_t> indices;
    std::vector<float> wind_weights;
    std::vector<float> leaf_tangents;
};

struct CardLeafBuilder {
    std::vector<float> centers;
    std::vector<float> data;
    std::vector<float> uvs;
    std::vector<float> rotation;
    std::vector<float> pivot;
    std::vector<std::int32_t> indices;
};

// A zero-filled record; null when it cannot be allocated.
SptDecodeResult* new_record() noexcept;
// Releases every array, zeroes the record and sets ok = 0 with the text.
SptDecodeResult* fail(SptDecodeResult* record, std::string_view text) noexcept;
SptDecodeResult* fail_with_runtime_text(SptDecodeResult* record, const char* runtime_text,
                                        std::string_view fallback) noexcept;

// Level 0 of one strip structure (the level holding the longest strip) as a
// triangle list. A strip value outside the structure's vertices refuses the tree.
std::optional<std::string> extract_indexed_lod0(const SGeometry::SIndexed& indexed, MeshBuilder& out,
                                                std::string_view kind);
// Mesh leaves and card leaves of one leaf level. `card_count` is the length of
// the level's card array; a leaf naming a card past it refuses the tree.
std::optional<std::string> extract_leaves(const SGeometry::SLeaf& leaf, std::size_t card_count,
                                          MeshBuilder& meshes, CardLeafBuilder& cards);
// Copies the streams into the record; fails it when a count would not fit.
SptDecodeResult* finish(SptDecodeResult* record, const MeshBuilder& branches, const MeshBuilder& fronds,
                        const MeshBuilder& leaves, const CardLeafBuilder& cards) noexcept;

// Tree needs the runtime's operations of one decode plus
// `std::size_t leaf_card_count(const SGeometry::SLeaf&) const`.
template <class Tree>
SptDecodeResult* spt_decode_using(const std::uint8_t* data, std::int32_t len) noexcept {
    SptDecodeResult* record = new_record();
    if (record == nullptr) return nullptr;
    if (len < 0) return fail(record, "negative payload length");
    if (data == nullptr && len > 0) return fail(record, "null payload");
    try {
        Tree::SetNumWindMatrices(4);
        auto tree = std::make_unique<Tree>();
        if (!tree->LoadTree(data, static_cast<unsigned int>(len)))
            return fail_with_runtime_text(record, Tree::GetCurrentError(), "LoadTree failed");
        using Lighting = typename Tree::ELightingMethod;
        using Wind = typename Tree::EWindMethod;
        tree->SetBranchLightingMethod(Lighting{});
        tree->SetLeafLightingMethod(Lighting{});
        tree->SetFrondLightingMethod(Lighting{});
        tree->SetBranchWindMethod(Wind{});
        tree->SetLeafWindMethod(Wind{});
        tree->SetFrondWindMethod(Wind{});
        tree->SetLeafRockingState(true);
        Tree::SetDropToBillboard(true);
        if (!tree->Compute(nullptr, 1, true))
            return fail_with_runtime_text(record, Tree::GetCurrentError(), "Compute failed");
        tree->ComputeWindEffects(true, true, true);
        tree->SetLodLevel(0.0f);
        auto geometry = std::make_unique<SGeometry>();
        tree->GetGeometry(*geometry, 7);
        MeshBuilder branches;
        MeshBuilder fronds;
        MeshBuilder leaves;
        CardLeafBuilder cards;
        if (auto e = extract_indexed_lod0(geometry->m_sBranches, branches, "branch")) return fail(record, *e);
        if (auto e = extract_indexed_lod0(geometry->m_sFronds, fronds, "frond")) return fail(record, *e);
        if (geometry->m_nNumLeafLods >= 1 && geometry->m_pLeaves != nullptr) {
            const SGeometry::SLeaf& level = geometry->m_pLeaves[0];
            if (auto e = extract_leaves(level, tree->leaf_card_count(level), leaves, cards))
                return fail(record, *e);
        }
        tree->GetBoundingBox(record->bounds);
        return finish(record, branches, fronds, leaves, cards);
    } catch (const std::exception& e) {
        return fail(record, e.what());
    } catch (...) {
        return fail(record, "the tree runtime threw an unknown exception");
    }
}

}  // namespace yeln_durizirir::shim
