/*
 * Copies tree geometry from the runtime library into a record that crosses a C interface. The
 * extract functions validate indices and append vertices to growable builders; finish then copies
 * the builders into malloc'd arrays and sets the counts. Errors are passed as optional text, where
 * an empty optional means success, and fail turns the same record into an error record. A record
 * is zeroed from the start, so its arrays can be released at any stage.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/format.h>
#include <durizirir/leaf_geometry.hpp>

#include "spt_shim_core.hpp"

namespace yeln_durizirir::shim {

namespace {

constexpr float kPi = 3.1415927f;
// Counts and indices leave here as signed 32-bit values, so nothing above 2147483647 may pass.
constexpr std::size_t kMaxCount = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

void release_buffers(CMeshBuffers& b) noexcept {
    std::free(b.positions);
    std::free(b.normals);
    std::free(b.uvs);
    std::free(b.anchors);
    std::free(b.indices);
    std::free(b.wind_weights);
    std::free(b.leaf_tangents);
}

// Null pointers need no check, as free ignores them. The pointers are not reset, so the caller
// must clear or free the record right after.
void release_arrays(SptDecodeResult& r) noexcept {
    std::free(r.error);
    release_buffers(r.branches);
    release_buffers(r.fronds);
    release_buffers(r.leaves);
    std::free(r.card_centers);
    std::free(r.card_data);
    std::free(r.card_uvs);
    std::free(r.card_rotation);
    std::free(r.card_pivot);
    std::free(r.card_indices);
}

// Null for an empty stream; false when the heap refuses.
template <class T>
bool copy_out(const std::vector<T>& v, T*& out) noexcept {
    out = nullptr;
    if (v.empty()) return true;
    out = static_cast<T*>(std::malloc(v.size() * sizeof(T)));
    if (out == nullptr) return false;
    std::memcpy(out, v.data(), v.size() * sizeof(T));
    return true;
}

// Counts are checked before they are narrowed to 32 bits. A failure midway leaves the arrays
// copied so far in the record, for fail to release.
bool copy_mesh_to_c(const MeshBuilder& m, CMeshBuffers& out) noexcept {
    if (m.positions.size() / 3 > kMaxCount || m.indices.size() > kMaxCount) return false;
    out.vertex_count = static_cast<std::int32_t>(m.positions.size() / 3);
    out.index_count = static_cast<std::int32_t>(m.indices.size());
    return copy_out(m.positions, out.positions) && copy_out(m.normals, out.normals) &&
           copy_out(m.uvs, out.uvs) && copy_out(m.anchors, out.anchors) && copy_out(m.indices, out.indices) &&
           copy_out(m.wind_weights, out.wind_weights) && copy_out(m.leaf_tangents, out.leaf_tangents);
}

void push3(std::vector<float>& v, float x, float y, float z) {
    v.push_back(x);
    v.push_back(y);
    v.push_back(z);
}

struct V3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

V3 normalised_or_up(V3 v) {
    const float sq = v.x * v.x + v.y * v.y + v.z * v.z;
    // Compares the squared length, so vectors shorter than 0.001 become up. The negated test sends
    // NaN the same way.
    if (!(sq > 1e-6f)) return {0.0f, 1.0f, 0.0f};
    const float inv = 1.0f / std::sqrt(sq);
    return {v.x * inv, v.y * inv, v.z * inv};
}

V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The chosen level: the one holding the longest strip, the earlier on ties.
int longest_strip_level(const SGeometry::SIndexed& s) {
    int best_level = 0;
    int best_length = 0;
    for (int l = 0; l < s.m_nNumLods; ++l) {
        const int strips = s.m_pNumStrips[l];
        const int* lengths = s.m_pStripLengths[l];
        if (lengths == nullptr) continue;
        for (int j = 0; j < strips; ++j) {
            if (lengths[j] > best_length) {
                best_length = lengths[j];
                best_level = l;
            }
        }
    }
    return best_level;
}

void add_card(const SGeometry::SLeaf& leaf, std::size_t i, const SGeometry::SLeaf::SCard& card,
              const float* c, CardLeafBuilder& out) {
    const auto first = static_cast<std::int32_t>(out.centers.size() / 3);
    const float wind = leaf.m_pWindWeights1 != nullptr ? leaf.m_pWindWeights1[i] : 0.0f;
    // Four vertices share the leaf centre; the corner number k in the data stream is what tells
    // them apart.
    for (int k = 0; k < 4; ++k) {
        push3(out.centers, c[0], c[1], c[2]);
        push3(out.data, card.m_fWidth, card.m_fHeight, static_cast<float>(k));
        out.uvs.push_back(card.m_pTexCoords[2 * k]);
        out.uvs.push_back(card.m_pTexCoords[2 * k + 1]);
        // Wind takes the first slot, where to_runtime_card_merged reads it; the angles go from
        // degrees to radians.
        out.rotation.insert(out.rotation.end(), {wind, card.m_afAngleOffsets[0] * kPi / 180.0f,
                                                 card.m_afAngleOffsets[1] * kPi / 180.0f, 0.0f});
        // Makes the pivot relative to 0.5: a stored 0.5 gives 0 and 1 gives 0.5.
        out.pivot.insert(out.pivot.end(),
                         {card.m_afPivotPoint[0] - 0.5f, card.m_afPivotPoint[1] - 0.5f, 0.0f, 0.0f});
    }
    // Two triangles over the quad's corners: with first = 8 they are 8, 9, 10 and 8, 10, 11.
    out.indices.insert(out.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

// Appends one leaf mesh, turned into the leaf's own axes and moved to its centre c. All checks
// come before the first append, so a refused leaf leaves out untouched.
std::optional<std::string> add_mesh_leaf(const SGeometry::SLeaf& leaf, std::size_t i,
                                         const SGeometry::SLeaf::SMesh& mesh, const float* c,
                                         MeshBuilder& out) {
    V3 a{1.0f, 0.0f, 0.0f};
    V3 b{0.0f, 1.0f, 0.0f};
    if (leaf.m_pNormals != nullptr && leaf.m_pBinormals != nullptr && leaf.m_pTangents != nullptr) {
        // Each leaf takes up twelve floats in these arrays and the first three are used; leaf 2
        // starts at 24.
        const std::size_t k = 12 * i;
        const float* v1 = leaf.m_pNormals;
        const float* v2 = leaf.m_pBinormals;
        const float* v3 = leaf.m_pTangents;
        // a gathers the first components of the three vectors and b the third ones, so these are
        // rows of the matrix whose columns are v3, v1 and v2.
        a = normalised_or_up({v3[k], v1[k], v2[k]});
        b = normalised_or_up({v3[k + 2], v1[k + 2], v2[k + 2]});
    }
    const V3 ab = cross(a, b);
    // The cross product is negated: the default axes give n = (0, 0, -1).
    V3 n = normalised_or_up({-ab.x, -ab.y, -ab.z});
    const float wind = leaf.m_pWindWeights1 != nullptr ? leaf.m_pWindWeights1[i] : 0.0f;
    const std::size_t base = out.positions.size() / 3;
    const auto count = static_cast<std::size_t>(mesh.m_nNumVertices);
    if (base + count > kMaxCount) return "mesh-leaf vertices do not fit 32-bit indices";
    // The same condition guards the append below. With two indices or fewer the vertices are still
    // added, but no triangles.
    if (mesh.m_pIndices != nullptr && mesh.m_nNumIndices > 2) {
        for (int j = 0; j < mesh.m_nNumIndices; ++j) {
            const int v = mesh.m_pIndices[j];
            if (v < 0 || v >= mesh.m_nNumVertices)
                return fmt::format("leaf {} mesh index {} is outside its {} vertices", i, v,
                                   mesh.m_nNumVertices);
        }
    }
    for (std::size_t v = 0; v < count; ++v) {
        const float* p = mesh.m_pCoords + 3 * v;
        // Mesh x runs along a, y along n and z along b. With the default axes (1, 2, 3) lands at c
        // + (1, 3, -2).
        const float px = p[0] * a.x + p[1] * n.x + p[2] * b.x + c[0];
        const float py = p[0] * a.y + p[1] * n.y + p[2] * b.y + c[1];
        const float pz = p[0] * a.z + p[1] * n.z + p[2] * b.z + c[2];
        push3(out.positions, px, py, pz);
        push3(out.anchors, px, py, pz);
        push3(out.normals, n.x, n.y, n.z);
        out.uvs.push_back(mesh.m_pTexCoords != nullptr ? mesh.m_pTexCoords[2 * v] : 0.0f);
        out.uvs.push_back(mesh.m_pTexCoords != nullptr ? mesh.m_pTexCoords[2 * v + 1] : 0.0f);
        out.wind_weights.push_back(wind);
    }
    if (mesh.m_pIndices != nullptr && mesh.m_nNumIndices > 2) {
        // Indices count from the start of this mesh, so base moves them into the shared buffer:
        // index 3 with 100 vertices before it becomes 103.
        for (int j = 0; j < mesh.m_nNumIndices; ++j)
            out.indices.push_back(
                static_cast<std::int32_t>(base + static_cast<std::size_t>(mesh.m_pIndices[j])));
    }
    return std::nullopt;
}

}  // namespace

// The zeroed memory gives null pointers and zero counts, which fail and finish rely on. Returns
// null if the heap refuses.
SptDecodeResult* new_record() noexcept {
    return static_cast<SptDecodeResult*>(std::calloc(1, sizeof(SptDecodeResult)));
}

// The arrays must go before the memset, which would otherwise lose their pointers. text must not
// point into the record's old error, since that is freed first. If the message cannot be
// allocated, error stays null.
SptDecodeResult* fail(SptDecodeResult* record, std::string_view text) noexcept {
    release_arrays(*record);
    std::memset(record, 0, sizeof(*record));
    record->ok = 0;
    record->error = static_cast<char*>(std::malloc(text.size() + 1));
    if (record->error != nullptr) {
        std::memcpy(record->error, text.data(), text.size());
        record->error[text.size()] = '\0';
    }
    return record;
}

SptDecodeResult* fail_with_runtime_text(SptDecodeResult* record, const char* runtime_text,
                                        std::string_view fallback) noexcept {
    return fail(record, runtime_text != nullptr ? std::string_view(runtime_text) : fallback);
}

// out must be empty on entry, because strip indices are stored without an offset. An empty result
// means success, including geometry with no level or no vertices.
std::optional<std::string> extract_indexed_lod0(const SGeometry::SIndexed& s, MeshBuilder& out,
                                                std::string_view kind) {
    if (s.m_nNumLods < 1 || s.m_nNumVertices < 1) return std::nullopt;
    const auto n = static_cast<std::size_t>(s.m_nNumVertices);
    out.positions.reserve(3 * n);
    out.anchors.reserve(3 * n);
    out.normals.reserve(3 * n);
    out.uvs.reserve(2 * n);
    out.wind_weights.reserve(n);
    const float* coords = s.m_pCoords;
    const float* uv = s.m_pTexCoords[durizirir::CRurizIzavER::TL_DIFFUSE];
    if (coords == nullptr) return fmt::format("{} geometry has {} vertices but no positions", kind, n);
    for (std::size_t i = 0; i < n; ++i) {
        push3(out.positions, coords[3 * i], coords[3 * i + 1], coords[3 * i + 2]);
        push3(out.anchors, coords[3 * i], coords[3 * i + 1], coords[3 * i + 2]);
        if (s.m_pNormals != nullptr)
            push3(out.normals, s.m_pNormals[3 * i], s.m_pNormals[3 * i + 1], s.m_pNormals[3 * i + 2]);
        else
            push3(out.normals, 0.0f, 1.0f, 0.0f);
        out.uvs.push_back(uv != nullptr ? uv[2 * i] : 0.0f);
        out.uvs.push_back(uv != nullptr ? uv[2 * i + 1] : 0.0f);
        out.wind_weights.push_back(s.m_pWindWeights1 != nullptr ? s.m_pWindWeights1[i] : 0.0f);
    }
    // Without strip data the vertices stay, with no indices; DurizIrirAssetMesh::has_geometry then
    // counts the part as empty.
    if (s.m_pNumStrips == nullptr || s.m_pStripLengths == nullptr || s.m_pStrips == nullptr)
        return std::nullopt;
    const int level = longest_strip_level(s);
    const int strips = s.m_pNumStrips[level];
    const int* lengths = s.m_pStripLengths[level];
    const int* const* strip_list = s.m_pStrips[level];
    if (lengths == nullptr || strip_list == nullptr) return std::nullopt;
    for (int j = 0; j < strips; ++j) {
        const int len = lengths[j];
        const int* strip = strip_list[j];
        if (len <= 2 || strip == nullptr) continue;
        for (int i = 0; i < len; ++i) {
            if (strip[i] < 0 || strip[i] >= s.m_nNumVertices)
                return fmt::format("{} strip {} holds index {} outside its {} vertices", kind, j, strip[i],
                                   s.m_nNumVertices);
        }
        // A strip of len indices makes len - 2 triangles: 5 indices make 3 triangles, or 9 list
        // indices.
        if (out.indices.size() + 3 * static_cast<std::size_t>(len - 2) > kMaxCount)
            return fmt::format("{} strips hold more indices than fit 32 bits", kind);
        for (int l = 0; l + 2 < len; ++l) {
            // Strips alternate their winding, so every odd triangle swaps its last two indices. 0,
            // 1, 2, 3 becomes 0, 1, 2 and 1, 3, 2.
            if (l % 2 == 0)
                out.indices.insert(out.indices.end(), {strip[l], strip[l + 1], strip[l + 2]});
            else
                out.indices.insert(out.indices.end(), {strip[l], strip[l + 2], strip[l + 1]});
        }
    }
    return std::nullopt;
}

// Sends each leaf either to meshes or to cards. A usable mesh wins over a card, and a leaf with
// neither is dropped without an error.
std::optional<std::string> extract_leaves(const SGeometry::SLeaf& leaf, std::size_t card_count,
                                          MeshBuilder& meshes, CardLeafBuilder& cards) {
    if (leaf.m_pCards == nullptr || leaf.m_pCenterCoords == nullptr || leaf.m_pLeafCardIndices == nullptr ||
        leaf.m_nNumLeaves < 1)
        return std::nullopt;
    const auto leaves = static_cast<std::size_t>(leaf.m_nNumLeaves);
    for (std::size_t i = 0; i < leaves; ++i) {
        const std::size_t card_index = leaf.m_pLeafCardIndices[i];
        // A card_count of 0, which leaf_card_count gives for an unknown level, makes the first
        // leaf fail here.
        if (card_index >= card_count)
            return fmt::format("leaf {} uses card {} of {}", i, card_index, card_count);
        const SGeometry::SLeaf::SCard& card = leaf.m_pCards[card_index];
        const float* c = leaf.m_pCenterCoords + 3 * i;
        const SGeometry::SLeaf::SMesh* mesh = card.m_pMesh;
        if (mesh != nullptr && mesh->m_pCoords != nullptr && mesh->m_nNumVertices >= 1) {
            if (auto e = add_mesh_leaf(leaf, i, *mesh, c, meshes)) return e;
        } else if (card.m_pTexCoords != nullptr) {
            if (cards.centers.size() / 3 + 4 > kMaxCount) return "card leaves do not fit 32-bit indices";
            add_card(leaf, i, card, c, cards);
        }
    }
    return std::nullopt;
}

SptDecodeResult* finish(SptDecodeResult* record, const MeshBuilder& branches, const MeshBuilder& fronds,
                        const MeshBuilder& leaves, const CardLeafBuilder& cards) noexcept {
    const bool cards_fit = cards.centers.size() / 3 <= kMaxCount && cards.indices.size() <= kMaxCount;
    const bool copied =
        cards_fit && copy_mesh_to_c(branches, record->branches) && copy_mesh_to_c(fronds, record->fronds) &&
        copy_mesh_to_c(leaves, record->leaves) && copy_out(cards.centers, record->card_centers) &&
        copy_out(cards.data, record->card_data) && copy_out(cards.uvs, record->card_uvs) &&
        copy_out(cards.rotation, record->card_rotation) && copy_out(cards.pivot, record->card_pivot) &&
        copy_out(cards.indices, record->card_indices);
    if (!copied) return fail(record, "the decoded tree does not fit the result record");
    record->card_vertex_count = static_cast<std::int32_t>(cards.centers.size() / 3);
    record->card_index_count = static_cast<std::int32_t>(cards.indices.size());
    record->ok = 1;
    record->error = nullptr;
    return record;
}

namespace {

// The runtime's tree object, plus the length of a leaf level's card array,
// which the geometry record does not carry.
class RuntimeTree : public durizirir::CRurizIzavER {
  public:
    using ELightingMethod = durizirir::ELightingMethod;

    [[nodiscard]] std::size_t leaf_card_count(const SGeometry::SLeaf& leaf) const {
        if (m_pLeafGeometry == nullptr) return 0;
        for (int l = 0; l < m_pLeafGeometry->GetNumLods(); ++l) {
            const auto* lod = m_pLeafGeometry->Lod(l);
            // A level is recognised by the address of its card array, not by number.
            if (lod != nullptr && lod->m_pCards == leaf.m_pCards) return lod->m_vCards.size();
        }
        return 0;
    }
};

}  // namespace

}  // namespace yeln_durizirir::shim

// The caller owns the result and must return it through spt_decode_result_free; a plain free would
// leak the arrays.
extern "C" SptDecodeResult* spt_decode(const uint8_t* data, int32_t len) {
    return yeln_durizirir::shim::spt_decode_using<yeln_durizirir::shim::RuntimeTree>(data, len);
}

// Accepts null. The arrays go first because the record holds the pointers to them; a record may be
// freed only once.
extern "C" void spt_decode_result_free(SptDecodeResult* result) {
    if (result == nullptr) return;
    yeln_durizirir::shim::release_arrays(*result);
    std::free(result);
}
