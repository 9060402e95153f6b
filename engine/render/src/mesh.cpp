/*
 * Holds vertex data on the CPU side, builds basic shapes and checks meshes before use. Each
 * attribute is a separate block of raw bytes found by its id, and the position block sets the
 * vertex count that validate holds the others to. The shape builders fill positions, normals, UVs
 * and indices and pass them to lit_mesh, with triangles winding counter-clockwise seen from the
 * side their normal points to. A few plain Image constructors and the rule for an image's byte
 * size are here as well.
 */
#include "engine/render/mesh.hpp"

#include "engine/render/image.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

namespace {
// A name the shaders can take as a preprocessor symbol.
bool is_identifier(std::string_view s) {
    if (s.empty() || s.size() > 64 || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}
}  // namespace

void Mesh::insert_attribute(MeshVertexAttribute attribute, std::span<const std::byte> data) {
    // Removing first keeps ids unique, which attribute() relies on. The old bytes are gone before
    // the new ones are copied, so data must not point into the attribute it replaces.
    remove_attribute(attribute.id);
    std::string name(attribute.name);
    // The text is owned by the string beside it; the stored attribute must not go on referring to
    // the caller's.
    attribute.name = {};
    attributes_.push_back({attribute, std::vector<std::byte>(data.begin(), data.end()), std::move(name)});
}

bool Mesh::remove_attribute(std::uint32_t id) {
    return std::erase_if(attributes_, [&](const Attribute& a) { return a.attribute.id == id; }) > 0;
}

// The pointer goes stale as soon as an attribute is inserted or removed.
const Mesh::Attribute* Mesh::attribute(std::uint32_t id) const {
    for (const auto& a : attributes_)
        if (a.attribute.id == id) return &a;
    return nullptr;
}

std::size_t Mesh::vertex_count() const {
    const auto* p = attribute(mesh_attribute::POSITION.id);
    if (!p) return 0;
    return p->data.size() / gpu::vertex_format_size(p->attribute.format);
}

std::optional<Aabb> Mesh::compute_aabb() const {
    const auto* p = attribute(mesh_attribute::POSITION.id);
    if (!p || p->attribute.format != gpu::VertexFormat::Float32x3 || p->data.size() < sizeof(glm::vec3))
        return std::nullopt;
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (std::size_t at = 0; at + sizeof(glm::vec3) <= p->data.size(); at += sizeof(glm::vec3)) {
        glm::vec3 v;
        // Copied out because the bytes are not typed as vectors; a tail shorter than 12 bytes is
        // ignored by the loop condition.
        std::memcpy(&v, p->data.data() + at, sizeof v);
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) continue;
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    // The bounds start inside out, so they are still reversed when no vertex was finite.
    if (lo.x > hi.x) return std::nullopt;
    return Aabb::from_min_max(lo, hi);
}

// Returns an empty string for a sound mesh, otherwise the first problem found.
std::string Mesh::validate() const {
    const auto* p = attribute(mesh_attribute::POSITION.id);
    if (!p) return "no positions";
    if (p->attribute.format != gpu::VertexFormat::Float32x3) return "positions are not f32x3";
    std::size_t count = vertex_count();
    for (const auto& a : attributes_) {
        // Names matter only for attributes outside the engine's own: pipeline_for hands them to
        // the shaders as definitions, so they must be valid and distinct.
        if (!mesh_attribute::is_engine(a.attribute.id)) {
            if (!is_identifier(a.name))
                return fmt::format("program attribute {} needs an identifier for a name, not \"{}\"", a.attribute.id,
                                   a.name.substr(0, 64));
            for (const auto& b : attributes_)
                if (&b != &a && b.name == a.name)
                    return fmt::format("attributes {} and {} share the name {}", a.attribute.id, b.attribute.id, a.name);
        }
        auto size = gpu::vertex_format_size(a.attribute.format);
        // The zero test must come first, as it guards the division. With 48 bytes of positions
        // there are 4 vertices, so an attribute of 8 bytes each needs exactly 32.
        if (size == 0 || a.data.size() % size != 0 || a.data.size() / size != count)
            return fmt::format("attribute {} has {} bytes for {} vertices", a.attribute.id, a.data.size(), count);
    }
    if (indices_)
        for (auto i : *indices_)
            if (i >= count) return fmt::format("index {} is past {} vertices", i, count);
    return {};
}

std::uint64_t Mesh::triangle_count() const {
    std::uint64_t n = indices_ ? indices_->size() : vertex_count();
    if (topology_ == MeshTopology::TriangleList) return n / 3;
    // In a strip each entry after the second adds a triangle: 5 give 3. The test keeps the
    // unsigned subtraction from wrapping below 2.
    return n >= 3 ? n - 2 : 0;
}

namespace {
Mesh lit_mesh(const std::vector<glm::vec3>& pos, const std::vector<glm::vec3>& nrm, const std::vector<glm::vec2>& uv,
              std::vector<std::uint32_t> idx) {
    Mesh m;
    m.insert_positions(pos);
    m.insert_normals(nrm);
    m.insert_uvs(uv);
    m.set_indices(std::move(idx));
    return m;
}
}  // namespace

Mesh Mesh::cuboid(glm::vec3 h) {
    struct Face {
        glm::vec3 normal, u, v;
    };
    // For each face the cross product of u and v is the normal. That makes the shared index order
    // wind counter-clockwise from outside; flipping one axis would turn the face inward.
    const Face faces[] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    std::vector<glm::vec3> pos, nrm;
    std::vector<glm::vec2> uv;
    std::vector<std::uint32_t> idx;
    for (const auto& f : faces) {
        auto base = static_cast<std::uint32_t>(pos.size());
        const glm::vec2 corners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto c : corners) {
            // h holds half extents. The first face's corner (-1, -1) gives (1, -1, 1) * h with UV
            // (0, 1), as v runs downward. Corners are not shared between faces, since each face
            // needs its own normal.
            pos.push_back((f.normal + f.u * c.x + f.v * c.y) * h);
            nrm.push_back(f.normal);
            uv.push_back({(c.x + 1) * 0.5f, 1.0f - (c.y + 1) * 0.5f});
        }
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + i);
    }
    return lit_mesh(pos, nrm, uv, std::move(idx));
}

Mesh Mesh::sphere(float radius, std::uint32_t sectors, std::uint32_t stacks) {
    // The upper limits keep the vertex count at 1025 * 1025 at most, well within 32-bit indices.
    sectors = std::clamp(sectors, 3u, 1024u);
    stacks = std::clamp(stacks, 2u, 1024u);
    std::vector<glm::vec3> pos, nrm;
    std::vector<glm::vec2> uv;
    std::vector<std::uint32_t> idx;
    const float pi = 3.14159265358979f;
    for (std::uint32_t i = 0; i <= stacks; ++i) {
        float phi = pi * static_cast<float>(i) / static_cast<float>(stacks);  // from +Y down
        // One vertex more than there are sectors: the last repeats the first position with u = 1,
        // so the texture does not run backwards across the seam.
        for (std::uint32_t j = 0; j <= sectors; ++j) {
            float theta = 2.0f * pi * static_cast<float>(j) / static_cast<float>(sectors);
            glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta));
            pos.push_back(n * radius);
            nrm.push_back(n);
            uv.push_back({static_cast<float>(j) / sectors, static_cast<float>(i) / stacks});
        }
    }
    for (std::uint32_t i = 0; i < stacks; ++i)
        for (std::uint32_t j = 0; j < sectors; ++j) {
            // b lies one row below a. With 4 sectors a row has 5 vertices, so i = 1, j = 2 gives a
            // = 7 and b = 12.
            std::uint32_t a = i * (sectors + 1) + j, b = a + sectors + 1;
            // Counter-clockwise seen from outside.
            if (i != 0) idx.insert(idx.end(), {a, b, a + 1});
            // All vertices of a pole row share one point, so one triangle of each quad there has
            // no area: the first in the top row, this one in the bottom row. Both are left out.
            if (i + 1 != stacks) idx.insert(idx.end(), {a + 1, b, b + 1});
        }
    return lit_mesh(pos, nrm, uv, std::move(idx));
}

Mesh Mesh::plane(float size) {
    float s = size * 0.5f;
    return lit_mesh({{-s, 0, s}, {s, 0, s}, {s, 0, -s}, {-s, 0, -s}}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}},
                    {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {0, 1, 2, 0, 2, 3});
}

Mesh Mesh::rectangle(float width, float height) {
    float x = width * 0.5f, y = height * 0.5f;
    return lit_mesh({{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                    {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {0, 1, 2, 0, 2, 3});
}

Image Image::from_rgba8(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels, bool srgb) {
    Image img;
    img.width = width;
    img.height = height;
    img.format = srgb ? gpu::TextureFormat::Rgba8UnormSrgb : gpu::TextureFormat::Rgba8Unorm;
    img.data = std::move(pixels);
    return img;
}

Image Image::solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return from_rgba8(1, 1, {r, g, b, a});
}

Image Image::new_target(std::uint32_t width, std::uint32_t height) {
    Image img;
    img.width = width;
    img.height = height;
    img.render_target = true;
    return img;
}

// Zero means the size or mip count is out of range. Otherwise the levels are summed, each side
// halving but never below 1: 4x2 at 4 bytes a texel with 3 levels is 32 + 8 + 4 = 44.
std::uint64_t Image::expected_size() const {
    std::uint64_t total = 0;
    std::uint64_t w = width, h = height;
    std::uint64_t texel = gpu::bytes_per_texel(format);
    if (w == 0 || h == 0 || w > 65536 || h > 65536 || mip_level_count == 0 || mip_level_count > 32) return 0;
    for (std::uint32_t level = 0; level < mip_level_count; ++level) {
        total += w * h * texel;
        w = std::max<std::uint64_t>(w / 2, 1);
        h = std::max<std::uint64_t>(h / 2, 1);
    }
    return total;
}

}  // namespace engine
