// The station's buildings from a guild snapshot: 40 buildings resolved
// against a 300-element catalogue are bounded at 1 ms on an optimised
// build. The catalogue is scanned once per set of archives; the scan is
// measured on its own.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "social/building_catalog.hpp"
#include "social/legion_rules.hpp"

namespace {

namespace legion = yeln_client::dfm_legion_blueprint_ui;

// Generates a catalogue of 300 buildings as text and a guild snapshot of 40, then times two steps
// separately. One benchmark scans the text once up front and repeatedly resolves the snapshot
// against it and applies the result to a station. The other repeats the scan alone.
std::string catalogue_text() {
    std::string text = "<?xml version=\"1.0\"?>\n<MBUILDING>\n";
    for (int i = 0; i < 300; ++i) {
        // The first 11 entries take types 0 to 10 and the remaining 289 share type 15.
        const int type = i < 11 ? i : 15;
        text += "<MBA" + std::to_string(i) + ">\n  <Type>" + std::to_string(type) + "</Type>\n  <Model>m_building_" +
                std::to_string(i) + "</Model>\n  <MeshClass>" + std::to_string(i % 4) + "</MeshClass>\n  <Width>" +
                std::to_string(2 + i % 14) + "</Width>\n  <Height>" + std::to_string(2 + i % 9) +
                "</Height>\n  <Note>stand-in building for the benchmark</Note>\n</MBA" + std::to_string(i) + ">\n";
    }
    return text + "</MBUILDING>\n";
}

yeln_protocol::guild::LegionDto station_of_40() {
    yeln_protocol::guild::LegionDto legion;
    for (int i = 0; i < 40; ++i) {
        char id[16];
        // Gives 1 to 11 for the first eleven buildings, then 37, 39 and so on up to 93. The
        // numbers don't repeat and stay below the 300 catalogue entries.
        const int index = i < 11 ? i + 1 : 15 + i * 2;
        // Index 1 becomes Fn001409, eight characters and a terminator, which fits the 16 bytes.
        std::snprintf(id, sizeof id, "Fn%03d409", index);
        // Ids count down from building-39 to building-0, so the snapshot arrives in reverse order
        // of id number.
        legion.buildings.push_back({"building-" + std::to_string(39 - i), id, static_cast<std::uint16_t>(20 + i * 5),
                                    static_cast<std::uint16_t>(30 + i * 4), static_cast<std::uint8_t>(i % 4)});
    }
    return legion;
}

void BM_StationBuildingsFromSnapshot(benchmark::State& state) {
    const legion::BuildingCatalog catalog{{legion::scan_building_catalog_text(catalogue_text())}};
    const std::optional<yeln_protocol::guild::LegionDto> legion = station_of_40();
    // Outlives the iterations, so only the first one applies to an empty station. Later ones apply
    // the same buildings over those already there.
    legion::LegionStationBuildingState station;
    for (auto _ : state) {
        auto buildings = legion::resolve_station_buildings(legion, catalog);
        benchmark::DoNotOptimize(legion::apply_station_buildings(station, std::move(buildings)));
    }
    // Checked after the loop to keep it out of the timing. It looks at what the last iteration
    // left behind.
    if (station.buildings.size() != 40) state.SkipWithError("a building did not resolve");
}
BENCHMARK(BM_StationBuildingsFromSnapshot)->Unit(benchmark::kMicrosecond);

void BM_CatalogueScan(benchmark::State& state) {
    const std::string text = catalogue_text();
    for (auto _ : state) benchmark::DoNotOptimize(legion::scan_building_catalog_text(text));
}
BENCHMARK(BM_CatalogueScan)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
