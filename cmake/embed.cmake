# Writes OUT: a C++ source defining `NAMESPACE::embedded_file(name)` over FILES.
# The bytes are pulled in by the assembler's .incbin, so even large fonts cost
# no compile time. HEADER names the header declaring the lookup.
set(body "// Generated at build time: do not edit.\n#include \"${HEADER}\"\n#include <cstdint>\n#include <string_view>\n\n")
set(table "")
set(i 0)
foreach(f IN LISTS FILES)
  get_filename_component(fname ${f} NAME)
  string(MAKE_C_IDENTIFIER "${NAMESPACE}_${i}" sym)
  string(APPEND body "__asm__(\".section .rodata\\n.balign 16\\n.global yeln_embed_${sym}\\nyeln_embed_${sym}:\\n.incbin \\\"${f}\\\"\\n.global yeln_embed_${sym}_end\\nyeln_embed_${sym}_end:\\n.byte 0\\n.previous\\n\");\n")
  # The content hash makes the source change with the file, since neither the
  # compiler's dependency list nor a compiler cache sees what .incbin reads.
  file(SHA256 ${f} content_hash)
  string(APPEND body "[[maybe_unused]] static constexpr char yeln_embed_${sym}_sha256[] = \"${content_hash}\";\n")
  string(APPEND body "extern \"C\" const std::uint8_t yeln_embed_${sym}[];\nextern \"C\" const std::uint8_t yeln_embed_${sym}_end[];\n")
  string(APPEND table "    {\"${fname}\", yeln_embed_${sym}, yeln_embed_${sym}_end},\n")
  math(EXPR i "${i} + 1")
endforeach()
string(APPEND body "\nnamespace ${NAMESPACE} {\nnamespace {\nstruct Entry { std::string_view name; const std::uint8_t* begin; const std::uint8_t* end; };\nconst Entry k_entries[] = {\n${table}    {\"\", nullptr, nullptr}};\n}  // namespace\n\n")
string(APPEND body "std::optional<std::span<const std::uint8_t>> embedded_file(std::string_view name) {\n    for (const auto& e : k_entries) {\n        if (e.begin != nullptr && e.name == name) return std::span<const std::uint8_t>(e.begin, static_cast<std::size_t>(e.end - e.begin));\n    }\n    return std::nullopt;\n}\n\n")
string(APPEND body "std::vector<std::string_view> embedded_file_names() {\n    std::vector<std::string_view> names;\n    for (const auto& e : k_entries) if (e.begin != nullptr) names.push_back(e.name);\n    return names;\n}\n}  // namespace ${NAMESPACE}\n")
file(WRITE ${OUT} "${body}")
