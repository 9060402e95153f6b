// Seeds for the light file readers: a LIG and a LIO file, and a light block.
#include <cstdint>
#include <vector>

#include <yeln_fixture/lig.hpp>
#include <yeln_fixture/lio.hpp>
#include <yeln_fixture/sce.hpp>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace yeln_fixture;
    LigFields lig;
    lig.sun = lig_color_curve(3, {1, 2, 3, 0x7C});
    lig.ambient = lig_color_curve(2, {4, 3, 2, 1});
    lig.scalars = {{0.0f, 1.0f}, {120.0f, 0.5f}};
    auto block = SceWriter()
                     .lights(std::vector<SceLightDefinitionSpec>{{1, "lamp.lio", 12u}, {2, "b.lio"}},
                             std::vector<SceLightInstanceSpec>{{0, 1, 0, {1, 2, 3}, {2, 0, 0}}, {0, 2, 0, {}, {}}})
                     .take();
    return {lig_file(lig), lio_file(LioFields{}), block};
}
