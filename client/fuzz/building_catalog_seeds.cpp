/*
 * Provides building catalog texts for the fuzzer, running from a regular two-entry file to one cut
 * off inside a tag.
 */
#include <cstdint>
#include <string_view>
#include <vector>

namespace {
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
}  // namespace

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    // The second seed puts numbers at the 32-bit and 16-bit limits and mismatches its tags. In the
    // third, the literal is split before 15 because a hex escape would otherwise take in the
    // digits.
    return {
        bytes("<MBUILDING><MBA0><Type>0</Type><Model>hall</Model><MeshClass>3</MeshClass><Width>8</Width>"
              "<Height>6</Height></MBA0><MBA1><Type>15</Type><Model> bench </Model><MeshClass>1</MeshClass>"
              "<Width>2</Width><Height>2</Height></MBA1></MBUILDING>"),
        bytes("<MBA><Type>+15</Type><Model></Model><MeshClass>4294967295</MeshClass><Width>65535</Width>"
              "<Height>0</Height></MBA><MBA7><Type>15</Type></MBA8><MBA<MBA>>"),
        bytes("<MBA\xff><Type>\xe2\x80\x83" "15\xe2\x80\x83</Type><Model>\xc3</Model><MeshClass>1</MeshClass>"
              "<Width>1 2</Width><Height>-1</Height></MBA\xff>"),
        bytes("<MBA1><Type>1"),
    };
}
