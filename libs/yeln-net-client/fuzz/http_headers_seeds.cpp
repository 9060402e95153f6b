/*
 * Supplies starting inputs for the header fuzz target: raw header text with no selector byte in
 * front.
 */
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// Copies char by char into unsigned bytes, so "\xff" becomes 255.
std::vector<std::uint8_t> lines(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    // The third seed ends in "\r" without "\n", which exercises the target's branch for an
    // unfinished last line.
    return {
        lines("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nSet-Cookie: sid=abc; Path=/; HttpOnly\r\n\r\n"),
        // A 100 Continue, then a redirect, then the final response: only its headers stay.
        lines("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 302 Found\r\nLocation: /next\r\nSet-Cookie: a=1\r\n\r\n"
              "HTTP/2 200\r\nset-cookie: b=2\r\nSET-COOKIE: c=3\r\n\r\n"),
        lines("X-Empty:\r\n:no-name\r\nno colon at all\r\nSet-Cookie: \t\x01\x7f\xff\r\n\r"),
        lines("Set-Cookie:\t  value with : colons\nFolded: first\r\n  continued\r\n"),
    };
}
