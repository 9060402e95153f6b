/*
 * Lists environment values, ordinary and malformed, for each of the four groups the fuzz target
 * can select.
 */
#include <cstdint>
#include <vector>

#include <yeln_fixture/fuzz_seed.hpp>

using yeln_fixture::selector_seed;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    // For URLs the low two bits select the group and the rest the variable: 2 | (3 << 2) is 14,
    // where 14 % 4 = 2 and 14 >> 2 = 3.
    return {
        selector_seed(0, "warn,yeln_client::net=debug,engine=trace"),
        selector_seed(0, ",=,::=info,yeln_client::=nope,\xff\xfe=error,"),
        selector_seed(1, " 144 "),
        selector_seed(1, "1e-30"),
        selector_seed(1, "nan"),
        selector_seed(2 | (0 << 2), "https://game.example:8443/api/"),
        selector_seed(2 | (1 << 2), "wss://[::1]:9000/world?x=1"),
        selector_seed(2 | (2 << 2), "http://user@host:99999999/"),
        selector_seed(2 | (3 << 2), "ws:/missing-slash"),
        selector_seed(3, " yes\t"),
        selector_seed(3, "\xe2\x80\x83on\xe2\x80\x83"),
        selector_seed(3, "OFF"),
    };
}
