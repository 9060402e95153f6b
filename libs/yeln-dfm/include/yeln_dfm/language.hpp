#pragma once
// The nine interface languages and where their language files live.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yeln_dfm {
inline namespace language {

class DfmLanguageCode {
public:
    enum Code : std::uint8_t { eng = 0, fra, deu, esp, pol, rus, tha, twn, chn };
    static constexpr std::size_t COUNT = 9;

    constexpr DfmLanguageCode() = default;
    constexpr DfmLanguageCode(Code code) : code_(code) {}

    constexpr Code code() const { return code_; }

    // Saved text to code; anything unrecognised is eng.
    static DfmLanguageCode normalize(std::string_view text);

    // The code itself, then eng, twn and chn, each once.
    std::vector<DfmLanguageCode> fallback_order() const;
    // The update file, then the main file.
    std::array<std::string, 2> path_candidates() const;

    std::string_view as_str() const;        // "eng"
    std::string_view archive_code() const;  // "ENG"
    // File name of the bundle built into the program for this language, if any.
    std::optional<std::string_view> embedded_bundle_name() const;

    friend constexpr bool operator==(DfmLanguageCode a, DfmLanguageCode b) { return a.code_ == b.code_; }

private:
    Code code_ = eng;
};

}  // namespace language
}  // namespace yeln_dfm
