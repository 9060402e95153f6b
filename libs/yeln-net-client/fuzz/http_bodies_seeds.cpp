/*
 * Supplies starting inputs for the response body fuzz target, pairing selector numbers with small
 * JSON bodies or a cookie value.
 */
#include <cstdint>
#include <string_view>
#include <vector>

#include <yeln_fixture/fuzz_seed.hpp>

using yeln_fixture::selector_seed;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    // Plain selectors 0 to 8 follow the case labels in LLVMFuzzerTestOneInput, so renumbering a
    // case there means renumbering its seed here. Some bodies probe limits: 1e400 is beyond the
    // range of a double.
    return {
        selector_seed(0, R"({"latestVersion":" 0.2.0 ","minimumVersion":"0.1.0","downloadUrl":"https://d","message":null})"),
        selector_seed(1, R"({"accountId":"0a1b2c3d-0000-4000-8000-00000000000a","displayName":"Hero"})"),
        selector_seed(2 | 0x80, R"({"token":"t-1"})"),
        selector_seed(2, R"({"error":"rate_limited"})"),
        selector_seed(3, R"({"message":"game_login_ticket_expired"})"),
        selector_seed(4, R"([{"id":"x","name":"n","level":1e400}])"),
        selector_seed(5, R"({"id":"0a1b2c3d-0000-4000-8000-00000000000a","name":"Hero","level":3})"),
        selector_seed(6, R"({"friendDetails":[{"id":"a","name":"b"}],"blacklistDetails":[]})"),
        selector_seed(7, R"([{"id":"a","name":"b","level":3,"experience":-1,"classId":2,"levelReachedAt":"2026-01-01"}])"),
        selector_seed(8, "sid=abc; Path=/; HttpOnly"),
    };
}
