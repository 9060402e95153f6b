/*
 * Supplies starting inputs for fuzzing the login preferences parser: a full and a default written
 * form, an array, an object with a repeated key, and one with an unknown nested key and a trailing
 * space.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "yeln_dfm_client/controller/login.hpp"

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace yeln_dfm_client::controller::login;
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const std::string& s : {serialize_login_preferences({true, "a@b.c", "fra"}),
                                 serialize_login_preferences({}), std::string(R"([true,null,"chn"])"),
                                 std::string(R"({"remember_account":true,"remember_account":false})"),
                                 std::string(R"({"remember_account":false,"x":{"y":[1,2,{}]}} )")}) {
        seeds.emplace_back(s.begin(), s.end());
    }
    return seeds;
}
