// Typed record reads against a bare boost::json::parse of the same text, and
// against simdjson's On-Demand walk of it ("typed/ondemand").
//   BM_Snapshot*: one world snapshot with 200 entities (players, monsters, NPCs).
//   BM_Small*:    small records (a chat line), one per text and 100,000 in one
//                 array; items per second.

#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>

#include <string>
#include <vector>

#include "ondemand_walk.hpp"
#include "typed_over_bare.hpp"
#include "yeln_protocol/chat.hpp"
#include "yeln_protocol/mob.hpp"
#include "yeln_protocol/npc.hpp"
#include "yeln_protocol/world.hpp"

namespace bench {

// The entity lists of a world snapshot.
struct Snapshot {
    std::vector<yeln_protocol::world::WorldPlayerDto> players;
    std::vector<yeln_protocol::mob::WorldMobDto> mobs;
    std::vector<yeln_protocol::npc::WorldNpcDto> npcs;
};

// The unnamed pointer is never read; it only lets overload resolution pick the descriptor by type.
// Both tables are static, so the returned reference outlives the call. The strings are JSON keys
// and must match those snapshot_json writes, since a required field has to be found under its key.
const engine::json::RecordDesc& json_record_desc(const Snapshot*) {
    using namespace engine::json;
    static constexpr FieldDesc fields[] = {
        required<&Snapshot::players>("players"),
        required<&Snapshot::mobs>("mobs"),
        required<&Snapshot::npcs>("npcs"),
    };
    static constexpr RecordDesc desc = record("Snapshot", fields);
    return desc;
}

// Takes no index: every player carries the same stats object, so what differs between players
// comes from player_json alone.
std::string stats_json() {
    return R"({"activityPoints":1,"adventureScore":2,"atk":3,"battlePower":4,"blockRatePercent":5.5,"con":6,"conBase":7,)"
           R"("criticalRatePercent":8.25,"currentHp":900,"currentMp":100,"def":11,"dex":12,"dexBase":13,"evasionRatePercent":14,)"
           R"("godPowerValuesByTag":{"sun":1,"moon":2},"grace":15,"sinValue":16,"hitRatePercent":17,"int":18,"intBase":19,"kar":20,)"
           R"("karBase":21,"matk":22,"maxHp":1000,"maxMp":200,"mdef":25,"merit":26,"remainingAttributePoints":27,"skillPoints":28,)"
           R"("sta":29,"staBase":30,"str":31,"strBase":32})";
}

// Expects i from 0 to 99: the id's last group is ten fixed digits plus i padded to two, so 7 ends
// it in ef0123456707. That keeps the twelve digits of a UUID's last group, where 100 would make
// thirteen.
std::string player_json(int i) {
    const std::string n = std::to_string(i);
    // In a raw string MAP\\100.SCE keeps both backslashes, which JSON reads as one, so a decode
    // has an escape to undo.
    return R"({"character":{"id":"0123abcd-45ef-6789-abcd-ef01234567)" + std::string(i < 10 ? "0" : "") + n +
           R"(","equippedItems":[],"classIndex":1,"classId":2,"experience":123456,"experienceForLevel":100000,)"
           R"("experienceForNextLevel":200000,"genderIndex":0,"hairColorIndex":3,"hairIndex":4,"isGameMaster":false,)"
           R"("skillLevels":[{"skillId":1203,"level":3},{"skillId":1204,"level":1}],"hotkeyAssignments":[null,1203,null,5],)"
           R"("hasSeenPrologue":true,"lastZone":"town","level":42,"name":"Player)" + n +
           R"(","rank":0,"regionIndex":1,"regionResId":7,"pvpEnabled":false,"pvpMode":"peace","sceneId":100,)"
           R"("scenePath":"MAP\\100.SCE","spawn":{"x":10.5,"y":0,"z":-3.25,"yawDegrees":90},"stats":)" +
           stats_json() +
           R"(,"style2Index":5,"styleIndex":6},"position":{"x":)" + n +
           R"(.5,"y":12.0,"z":-40.125},"sceneId":100,"scenePath":"MAP\\100.SCE","yawDegrees":180,)"
           R"("organization":{"title":"Sir","guildName":"Wolves"}})";
}

// The index goes into the serial, name, id and x position, so 3 gives "mob-3" at x 3.25. Both
// summon fields are explicit nulls, which the typed read has to accept.
std::string mob_json(int i) {
    const std::string n = std::to_string(i);
    return R"({"actionSerial":)" + n + R"(,"aggro":"passive","currentHp":500,"currentMp":0,"displayName":"Wolf )" + n +
           R"(","id":"mob-)" + n +
           R"(","level":12,"maxHp":500,"maxMp":0,"mobBodyStem":"MOB_WOLF01","mobBodyTexture":"MOB_WOLF01_T",)"
           R"("position":{"x":)" + n + R"(.25,"y":3.5,"z":-7},"sceneId":100,"scenePath":"MAP\\100.SCE","state":"walk",)"
           R"("summonOwnerCharacterId":null,"summonMode":null,"yawDegrees":45.5})";
}

// Only the display name and the id depend on i.
std::string npc_json(int i) {
    const std::string n = std::to_string(i);
    return R"({"bodyMode":"player_body","displayName":"Guard )" + n +
           R"(","hiddenMeshNames":["CAPE"],"iconId":3,"id":"npc-)" + n +
           R"(","kind":"npc","mapX":256,"mapY":128,"playerBodyStem":"M_BODY10000","playerBodyTexture":"M_BODY10000",)"
           R"("playerHeadStem":"M_HEAD10001","playerHairStem":"M_HAIR10002","playerWeaponStem":"W_SWORD01",)"
           R"("position":{"x":1,"y":2,"z":3},"sceneId":100,"scenePath":"MAP\\100.SCE","showWeapon":true,"yawDegrees":270})";
}

// 50 players, 100 mobs and 50 NPCs make up the 200 entities. The comma goes before an element
// unless i is 0, so no list ends in a trailing comma, which strict JSON rejects.
std::string snapshot_json() {
    std::string out = R"({"players":[)";
    for (int i = 0; i < 50; ++i) out += (i ? "," : "") + player_json(i);
    out += R"(],"mobs":[)";
    for (int i = 0; i < 100; ++i) out += (i ? "," : "") + mob_json(i);
    out += R"(],"npcs":[)";
    for (int i = 0; i < 50; ++i) out += (i ? "," : "") + npc_json(i);
    return out + "]}";
}

const std::string SMALL =
    R"({"channelKey":"world","characterId":"0123abcd-45ef-6789-abcd-ef0123456789","createdAt":"2026-12-18T19:00:00Z",)"
    R"("from":"Ayla","isGameMaster":false,"sceneId":100,"text":"hello there, anyone selling potions?"})";

// The text is built before the timed loop. The parsed tree is a temporary destroyed at the end of
// its statement, so each iteration pays for building and freeing it, unlike the "typed/bare"
// ratio, which leaves the freeing out.
void BM_SnapshotBareBoostParse(benchmark::State& state) {
    const auto text = snapshot_json();
    for (auto _ : state) benchmark::DoNotOptimize(boost::json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SnapshotBareBoostParse);

void BM_SnapshotDocumentParse(benchmark::State& state) {
    const auto text = snapshot_json();
    for (auto _ : state) benchmark::DoNotOptimize(engine::json::Document::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SnapshotDocumentParse);

void BM_SnapshotTypedRead(benchmark::State& state) {
    const auto text = snapshot_json();
    // Decodes once, untimed, so a text that does not fit the records ends the run with an error.
    // Without this the loop would time the failure path; after SkipWithError its body does not
    // run.
    if (!engine::json::from_text<Snapshot>(text)) state.SkipWithError("snapshot does not decode");
    for (auto _ : state) benchmark::DoNotOptimize(engine::json::from_text<Snapshot>(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SnapshotTypedRead);

void BM_SmallBareBoostParse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(boost::json::parse(SMALL));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallBareBoostParse);

void BM_SmallTypedRead(benchmark::State& state) {
    using yeln_protocol::chat::WorldChatMessageDto;
    if (!engine::json::from_text<WorldChatMessageDto>(SMALL)) state.SkipWithError("chat line does not decode");
    for (auto _ : state) benchmark::DoNotOptimize(engine::json::from_text<WorldChatMessageDto>(SMALL));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallTypedRead);

std::string small_batch() {
    std::string out = "[";
    // SMALL is repeated unchanged, so the records of a batch are identical. The same 100,000 is
    // written into the SetItemsProcessed calls of the batch benchmarks; changing one alone would
    // skew items per second.
    for (int i = 0; i < 100000; ++i) out += (i ? "," : "") + SMALL;
    return out + "]";
}

// 100,000 chat lines in one array: items per second over the whole batch.
void BM_SmallBatchBareBoostParse(benchmark::State& state) {
    const auto text = small_batch();
    for (auto _ : state) benchmark::DoNotOptimize(boost::json::parse(text));
    // Each pass reads the whole array, so 10 iterations count as 1,000,000 items.
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_SmallBatchBareBoostParse)->Unit(benchmark::kMillisecond);

void BM_SmallBatchTypedRead(benchmark::State& state) {
    using yeln_protocol::chat::WorldChatMessageDto;
    const auto text = small_batch();
    for (auto _ : state) benchmark::DoNotOptimize(engine::json::from_text<std::vector<WorldChatMessageDto>>(text));
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_SmallBatchTypedRead)->Unit(benchmark::kMillisecond);

void BM_SnapshotTypedOverBare(benchmark::State& state) {
    const auto text = snapshot_json();
    // The batch of 1 gives each side one snapshot read between clock readings. The lambdas hold
    // text by reference, which works because they are called before typed_over_bare returns.
    bench_support::typed_over_bare(
        state, 1, [&] { return engine::json::from_text<Snapshot>(text); }, [&] { return boost::json::parse(text); });
}
BENCHMARK(BM_SnapshotTypedOverBare);

void BM_SmallTypedOverBare(benchmark::State& state) {
    using yeln_protocol::chat::WorldChatMessageDto;
    bench_support::typed_over_bare(
        state, 64, [] { return engine::json::from_text<WorldChatMessageDto>(SMALL); },
        [] { return boost::json::parse(SMALL); });
}
BENCHMARK(BM_SmallTypedOverBare);

void BM_SmallBatchTypedOverBare(benchmark::State& state) {
    using yeln_protocol::chat::WorldChatMessageDto;
    const auto text = small_batch();
    bench_support::typed_over_bare(
        state, 1, [&] { return engine::json::from_text<std::vector<WorldChatMessageDto>>(text); },
        [&] { return boost::json::parse(text); });
}
BENCHMARK(BM_SmallBatchTypedOverBare)->Unit(benchmark::kMillisecond);

void BM_SnapshotTypedOverOnDemand(benchmark::State& state) {
    const auto text = snapshot_json();
    // Built outside the measured turns, so the copy into the padded buffer is not charged to the
    // walk.
    bench_support::OnDemandWalk walk(text);
    bench_support::typed_over(
        state, "typed/ondemand", 1, [&] { return engine::json::from_text<Snapshot>(text); }, [&] { return walk(); });
}
BENCHMARK(BM_SnapshotTypedOverOnDemand);

void BM_SmallTypedOverOnDemand(benchmark::State& state) {
    using yeln_protocol::chat::WorldChatMessageDto;
    bench_support::OnDemandWalk walk(SMALL);
    // The walk is captured by reference because it cannot be copied, while typed_over takes its
    // callables by value. All 64 reads of a batch reuse its one parser and buffer.
    bench_support::typed_over(
        state, "typed/ondemand", 64, [] { return engine::json::from_text<WorldChatMessageDto>(SMALL); }, [&] { return walk(); });
}
BENCHMARK(BM_SmallTypedOverOnDemand);

void BM_SmallBatchTypedOverOnDemand(benchmark::State& state) {
    using yeln_protocol::chat::WorldChatMessageDto;
    const auto text = small_batch();
    bench_support::OnDemandWalk walk(text);
    // The typed side's 100,000 records stay alive until both sides have been timed, while the
    // walk's held result is a single number. Freeing the records shows only in the "+drop"
    // counter.
    bench_support::typed_over(
        state, "typed/ondemand", 1,
        [&] { return engine::json::from_text<std::vector<WorldChatMessageDto>>(text); }, [&] { return walk(); });
}
BENCHMARK(BM_SmallBatchTypedOverOnDemand)->Unit(benchmark::kMillisecond);

}  // namespace bench
