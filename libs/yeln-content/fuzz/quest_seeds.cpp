#include <cstdint>
#include <string_view>
#include <vector>
