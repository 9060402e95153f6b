#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void put_float(std::vector<std::uint8_t>& out, float f) {
    std::uint8_t b[4];
    std::memcpy(b, &f, 4);
    out.insert(out.end(), b, b + 4);
}

}  // namespace

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    // A dialog frame: borders of 26 and 30 around a 2 × 4 centre on a small sheet.
    std::vector<std::uint8_t> frame;
    for (const float f : {0.0f, 0.0f, 26.0f, 26.0f, 30.0f, 30.0f, 2.0f, 4.0f}) put_float(frame, f);
    frame.insert(frame.end(), {40, 20, 4, 4, 0});
    frame.insert(frame.end(), 64, 200);
    const std::string caption = "hello world\r\nsecond\tline \xE4\xBD\xA0\xE5\xA5\xBD";
    frame.insert(frame.end(), caption.begin(), caption.end());
    seeds.push_back(frame);
    // Nine source rectangles, one of them the whole sheet, and negative measures.
    std::vector<std::uint8_t> rects;
    for (const float f : {-3.0f, 1e30f, -1.0f, 5.5f, 0.5f, 2.0f, 1.0f, 1.0f}) put_float(rects, f);
    rects.insert(rects.end(), {0, 7, 3, 3, 1});
    for (int k = 0; k < 9; ++k) rects.insert(rects.end(), {std::uint8_t(k), 0, 0, 0, 1, 0, 0, 0, 3, 3});
    rects.insert(rects.end(), 36, 128);
    seeds.push_back(rects);
    return seeds;
}
