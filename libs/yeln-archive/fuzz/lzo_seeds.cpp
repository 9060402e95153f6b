#include <cstdint>
#include <vector>

#include <yeln_fixture/archive.hpp>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (std::size_t n : {std::size_t{0}, std::size_t{40}, std::size_t{400}}) {
        std::vector<std::uint8_t> data(n);
        for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>("abcabcabd"[i % 9]);
        const auto packed = yeln_fixture::lzo_compress(data);
        std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>((n / 4) & 0xFF), static_cast<std::uint8_t>((n / 4) >> 8)};
        seed.insert(seed.end(), packed.begin(), packed.end());
        seeds.push_back(std::move(seed));
    }
    return seeds;
}
