#pragma once
// Archive reads for form data: the file-source interface the game catalog plugs
// into, an in-memory source, and the loading of the form files.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_dfm/types.hpp"

namespace yeln_dfm {
inline namespace archive {

// The two catalog reads the form layer needs. Paths match without regard to
// the case of a-z, and '/' counts as '\'. A failed read is an absent file.
class DfmFileSource {
public:
    virtual ~DfmFileSource() = default;
    virtual std::optional<std::vector<std::uint8_t>> read_file_by_path(std::string_view game_path) const = 0;
    virtual bool has_file_by_path(std::string_view game_path) const = 0;
};

// A catalog held in memory, for tools and tests.
class InMemoryDfmFileSource final : public DfmFileSource {
public:
    void add(std::string_view game_path, std::vector<std::uint8_t> bytes);
    void add(std::string_view game_path, std::string_view text);
    std::optional<std::vector<std::uint8_t>> read_file_by_path(std::string_view game_path) const override;
    bool has_file_by_path(std::string_view game_path) const override;

private:
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> files_;
};

// The form files in the order the start-up loader walks them.
extern const std::array<std::string_view, 65> DFM_FORM_PATHS;

std::optional<DfmDocument> load_dfm_document(const DfmFileSource& source, std::string_view path);
// Forms of the fixed list that the source holds, sorted by path.
std::vector<DfmDocument> load_all_dfm_documents(const DfmFileSource& source);
std::vector<std::string> list_available_dfm_paths(const DfmFileSource& source);

// The archive path a form's texture name refers to, if any candidate exists.
std::optional<std::string> resolve_texture_path(std::string_view texture_name, const DfmFileSource& source);

}  // namespace archive
}  // namespace yeln_dfm
