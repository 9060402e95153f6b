/*
 * Runs a tree file through the C decoder and turns the raw arrays into an owned SdkTreeMesh or an
 * error string. decode_spt hands the linked decoder to decode_spt_with, which checks the length,
 * takes the process-wide lock, decodes and passes the record to convert. Counts and indices are
 * checked as each part is copied, and the first bad value rejects the whole tree. What is returned
 * holds copies, so it outlives the decoder's record.
 */
#include "yeln_durizirir/ffi.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>

#include <fmt/format.h>
#include <engine/core/env.hpp>
#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <engine/unicode/unicode.hpp>

#include "yeln_durizirir/procedural_cache.hpp"

namespace yeln_durizirir::ffi {

namespace {

// Inclusive limit: 10,000,000 passes, 10,000,001 is refused. At four floats per vertex, the widest
// stream copied stays within 40 million floats.
constexpr std::int64_t kMaxVertices = 10'000'000;
constexpr std::int64_t kMaxIndices = 30'000'000;
// 2147483648 is one past the largest int32, so every length below it survives the cast to the
// decoder's signed len.
constexpr std::size_t kMaxPayload = std::size_t{1} << 31;
constexpr std::string_view kLogTarget = "yeln_durizirir::ffi";

// Read again on each call. Unset means false, and the match is exact after trimming: "on" and "ON"
// count, "On" does not.
bool skip_procedural_cache() {
    const std::optional<std::string> value = engine::env::var("YELN_DURIZIRIR_SKIP_PROCEDURAL_CACHE");
    if (!value) return false;
    const std::string_view v = engine::text::trim(*value);
    for (std::string_view on : {"1", "on", "ON", "yes", "YES", "true", "TRUE"})
        if (v == on) return true;
    return false;
}

// Must run before a count is cast to size_t, where -1 would become an enormous length. Zero passes
// for both counts.
std::optional<std::string> check_counts(std::string_view asset, std::string_view part, std::int32_t vertices,
                                        std::int32_t indices) {
    const auto check = [&](std::int32_t n, std::int64_t limit,
                           std::string_view what) -> std::optional<std::string> {
        if (n < 0) return fmt::format("{}: SDK returned negative {} for {}", asset, what, part);
        if (n > limit) return fmt::format("{}: SDK returned implausible {} {} for {}", asset, what, n, part);
        return std::nullopt;
    };
    if (auto e = check(vertices, kMaxVertices, "vertex count")) return e;
    return check(indices, kMaxIndices, "index count");
}

template <class T>
std::vector<T> copy_stream(const T* p, std::size_t n) {
    // A null stream gives an empty vector whatever n is, not n zeros. Readers of a part therefore
    // can't assume that each stream matches the vertex count; leaf_tangents, for one, is never
    // filled by the decoder.
    if (p == nullptr) return {};
    return std::vector<T>(p, p + n);
}

// Indices as unsigned, each inside the part's vertices: a decoder that hands
// out anything else is not trusted with the rest of the tree.
std::expected<std::vector<std::uint32_t>, std::string> copy_indices(std::string_view asset,
                                                                    std::string_view part,
                                                                    const std::int32_t* p, std::int32_t count,
                                                                    std::int32_t vertices) {
    std::vector<std::uint32_t> out;
    // Null means no indices, even with a positive count.
    if (p == nullptr) return out;
    out.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // With 4 vertices, 0 to 3 pass while 4 and -1 fail. The test is made on the signed value;
        // after the cast -1 would read as 4294967295.
        if (p[i] < 0 || p[i] >= vertices)
            return std::unexpected(fmt::format("{}: SDK returned index {} outside {} vertices for {}", asset,
                                               p[i], vertices, part));
        out.push_back(static_cast<std::uint32_t>(p[i]));
    }
    return out;
}

// Returns an owned string, because the decoder's text is freed with its record.
std::string error_text(const char* text) {
    if (text == nullptr) return "unknown error";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    return engine::unicode::decode_lossy(std::span(bytes, std::strlen(text)),
                                         engine::unicode::Encoding::Utf8);
}

std::expected<SdkTreeMesh, std::string> convert(const SptDecodeResult& r, std::string_view asset_name) {
    SdkTreeMesh mesh;
    mesh.name = std::string(asset_name);
    // Pairs each destination with its source buffers and the part name used in error messages.
    const std::pair<SdkMeshPart*, std::pair<const CMeshBuffers*, std::string_view>> parts[] = {
        {&mesh.branches, {&r.branches, "branches"}},
        {&mesh.fronds, {&r.fronds, "fronds"}},
        {&mesh.leaves, {&r.leaves, "leaves"}}};
    for (const auto& [out, source] : parts) {
        auto part = mesh_buffers_to_sdk(asset_name, source.second, *source.first);
        if (!part) return std::unexpected(part.error());
        *out = std::move(*part);
    }
    if (auto e = check_counts(asset_name, "card leaves", r.card_vertex_count, r.card_index_count))
        return std::unexpected(*e);
    // Not negative after check_counts, so the cast keeps the value and the products below are
    // computed in size_t.
    const auto n = static_cast<std::size_t>(r.card_vertex_count);
    SdkCardLeafPart& cards = mesh.card_leaves;
    cards.card_centers = copy_stream(r.card_centers, 3 * n);
    cards.card_data = copy_stream(r.card_data, 3 * n);
    cards.card_uvs = copy_stream(r.card_uvs, 2 * n);
    cards.card_rotation = copy_stream(r.card_rotation, 4 * n);
    cards.card_pivot = copy_stream(r.card_pivot, 4 * n);
    auto card_indices =
        copy_indices(asset_name, "card leaves", r.card_indices, r.card_index_count, r.card_vertex_count);
    if (!card_indices) return std::unexpected(card_indices.error());
    cards.card_indices = std::move(*card_indices);
    std::copy(std::begin(r.bounds), std::end(r.bounds), mesh.bounds.begin());
    // The runtime_ functions of sdk_mesh flip v when this is false.
    mesh.images_flipped = false;
    return mesh;
}

}  // namespace

// Created on first call, which the language makes thread-safe. Every decoder passed to
// decode_spt_with shares this one mutex.
std::mutex& sdk_decode_lock() {
    static std::mutex lock;
    return lock;
}

// Static because SptDecodeGuard keeps a reference to the table, not a copy.
const SptShimApi& runtime_shim() {
    static const SptShimApi api{&spt_decode, &spt_decode_result_free};
    return api;
}

// Counts first, then copies, then the index check against vertex_count. An error discards the
// streams already copied.
std::expected<SdkMeshPart, std::string> mesh_buffers_to_sdk(std::string_view asset_name,
                                                            std::string_view part_name,
                                                            const CMeshBuffers& b) {
    if (auto e = check_counts(asset_name, part_name, b.vertex_count, b.index_count))
        return std::unexpected(*e);
    const auto n = static_cast<std::size_t>(b.vertex_count);
    SdkMeshPart part;
    part.positions = copy_stream(b.positions, 3 * n);
    part.normals = copy_stream(b.normals, 3 * n);
    part.uvs = copy_stream(b.uvs, 2 * n);
    part.anchors = copy_stream(b.anchors, 3 * n);
    auto indices = copy_indices(asset_name, part_name, b.indices, b.index_count, b.vertex_count);
    if (!indices) return std::unexpected(indices.error());
    part.indices = std::move(*indices);
    part.wind_weights = copy_stream(b.wind_weights, n);
    part.leaf_tangents = copy_stream(b.leaf_tangents, 3 * n);
    return part;
}

std::expected<SdkTreeMesh, std::string> decode_spt_with(const SptShimApi& api, const std::uint8_t* data,
                                                        std::size_t len, std::string_view asset_name) {
    // An oversized payload is classified as an empty span, since its length is refused only
    // afterwards.
    if (skip_procedural_cache()) {
        // Classified only; the decode is the same either way.
        (void)procedural_cache::needs_procedural_geometry(std::span(data, len >= kMaxPayload ? 0 : len));
    }
    if (len >= kMaxPayload)
        return std::unexpected(fmt::format("{}: SPT payload is too large for the SDK", asset_name));
    engine::log::info(kLogTarget, "Starting serialized DurizIrir SDK decode asset_name={} byte_len={}",
                      asset_name, len);
    try {
        // The lock is declared before the guard, so it is destroyed after it: the record is
        // released while the lock is still held. Swapping the two lines would let release run
        // beside another thread's decode.
        std::lock_guard hold(sdk_decode_lock());
        SptDecodeGuard guard(api, api.decode(data, static_cast<std::int32_t>(len)));
        const SptDecodeResult* r = guard.get();
        // The guard still calls release with null here, which spt_decode_result_free accepts;
        // another decoder's release has to accept it too.
        if (r == nullptr) return std::unexpected(std::string("spt_decode returned null"));
        if (r->ok == 0) return std::unexpected(error_text(r->error));
        // Copies everything out of the record, so mesh stays valid once the guard has released it.
        auto mesh = convert(*r, asset_name);
        if (!mesh) return mesh;
        const std::size_t b = mesh->branches.positions.size() / 3;
        const std::size_t f = mesh->fronds.positions.size() / 3;
        const std::size_t l = mesh->leaves.positions.size() / 3;
        const std::size_t c = mesh->card_leaves.card_centers.size() / 3;
        engine::log::eprintln(fmt::format(
            "[SPT] {}: SDK decode ({} branch, {} frond, {} leaf, {} card verts)", asset_name, b, f, l, c));
        engine::log::info(kLogTarget,
                          "Completed serialized DurizIrir SDK decode asset_name={} branch_vertices={} "
                          "frond_vertices={} leaf_vertices={} card_vertices={}",
                          asset_name, b, f, l, c);
        return mesh;
    } catch (const std::exception& e) {
        // Reached, for example, when a copy runs out of memory. Unwinding has already released the
        // record and then the lock.
        return std::unexpected(fmt::format("{}: {}", asset_name, e.what()));
    }
}

std::expected<SdkTreeMesh, std::string> decode_spt(std::span<const std::uint8_t> bytes,
                                                   std::string_view asset_name) {
    return decode_spt_with(runtime_shim(), bytes.data(), bytes.size(), asset_name);
}

}  // namespace yeln_durizirir::ffi
