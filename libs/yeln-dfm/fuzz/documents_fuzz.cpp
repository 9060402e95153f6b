// The composed form loaders over a catalog whose form files hold hostile
// bytes: every form of the fixed list, the skin sets and the language bundle
// must load (or be skipped) without fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "yeln_dfm/archive.hpp"
#include "yeln_dfm/resource.hpp"
#include "yeln_dfm/skin_config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    yeln_dfm::InMemoryDfmFileSource source;
    source.add(yeln_dfm::DFM_FORM_PATHS[0], bytes);
    source.add(yeln_dfm::DFM_FORM_PATHS[1], bytes);
    for (const auto& doc : yeln_dfm::load_all_dfm_documents(source)) (void)doc;
    (void)yeln_dfm::list_available_dfm_paths(source);
    (void)yeln_dfm::load_skin_config(source);
    (void)yeln_dfm::DfmResourceBundle::load(source, yeln_dfm::DfmLanguageCode());
    return 0;
}
