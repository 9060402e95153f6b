#pragma once
// The client side of the tree decoder: one decode at a time in the process,
// every count the decoder returns checked, the arrays copied into owned parts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_durizirir/spt_shim.h"

namespace yeln_durizirir::ffi {

struct SdkMeshPart {
    std::vector<float> positions;  // 3 per vertex
    std::vector<float> normals;    // 3
    std::vector<float> uvs;        // 2
    std::vector<float> anchors;    // 3
    std::vector<std::uint32_t> indices;
    std::vector<float> wind_weights;   // 1
    std::vector<float> leaf_tangents;  // 3
};

struct SdkCardLeafPart {
    std::vector<float> card_centers;   // 3 per vertex
    std::vector<float> card_data;      // 3
    std::vector<float> card_uvs;       // 2
    std::vector<float> card_rotation;  // 4
    std::vector<float> card_pivot;     // 4
    std::vector<std::uint32_t> card_indices;
};

struct SdkTreeMesh {
    std::string name;
    SdkMeshPart branches;
    SdkMeshPart fronds;
    SdkMeshPart leaves;
    SdkCardLeafPart card_leaves;
    std::array<float, 6> bounds{};
    bool images_flipped = false;
};

// The decoder's two entry points; tests put a fake decoder here.
struct SptShimApi {
    SptDecodeResult* (*decode)(const std::uint8_t* data, std::int32_t len);
    void (*release)(SptDecodeResult* result);
};

// The shim over the linked tree runtime.
const SptShimApi& runtime_shim();

// Holding it is the permission to call the decoder; it guards no data.
std::mutex& sdk_decode_lock();

// Releases the record on every path out of a decode.
class SptDecodeGuard {
  public:
    SptDecodeGuard(const SptShimApi& api, SptDecodeResult* result) : api_(api), result_(result) {}
    ~SptDecodeGuard() { api_.release(result_); }
    SptDecodeGuard(const SptDecodeGuard&) = delete;
    SptDecodeGuard& operator=(const SptDecodeGuard&) = delete;
    [[nodiscard]] const SptDecodeResult* get() const { return result_; }

  private:
    const SptShimApi& api_;
    SptDecodeResult* result_;
};

// Any thread. Payloads of 2^31 bytes or more are refused before the lock.
std::expected<SdkTreeMesh, std::string> decode_spt(std::span<const std::uint8_t> bytes,
                                                   std::string_view asset_name);
// The same through another decoder; `len` is taken as given so the size
// check can be exercised without such a payload.
std::expected<SdkTreeMesh, std::string> decode_spt_with(const SptShimApi& api, const std::uint8_t* data,
                                                        std::size_t len, std::string_view asset_name);

// Validation and copy of one part ("branches", "fronds", "leaves").
std::expected<SdkMeshPart, std::string> mesh_buffers_to_sdk(std::string_view asset_name,
                                                            std::string_view part_name,
                                                            const CMeshBuffers& buffers);

}  // namespace yeln_durizirir::ffi
