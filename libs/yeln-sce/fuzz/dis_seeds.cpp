// Seeds for the district reader: a complete file and one with wide sections.
#include <cstdint>
#include <vector>

#include <yeln_fixture/dis.hpp>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace yeln_fixture;
    std::vector<DisVertexRecord> vertices(1024);
    for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i] = {float(i % 17) * 80.0f, 5.0f, float(i / 64) * 80.0f, {}};
    return {dis_file(vertices, 0), dis_file(vertices, 3)};
}
