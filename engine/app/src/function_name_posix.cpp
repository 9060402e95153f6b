// System names on POSIX: the symbol of the function's address, demangled,
// without its parameter list. Executables link with -rdynamic so that
// functions with external linkage are in the dynamic table; functions with
// internal linkage (anonymous namespaces, static) are looked up in the
// executable's own symbol table on Linux.

#include "engine/app/system.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine::detail {

namespace {
std::string cut_parameters(std::string_view s);

// "ns::fn[abi:cxx11](int, float)" -> "ns::fn"; keeps "(anonymous namespace)"
// and template arguments.
std::string strip_parameters(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 5, "[abi:") == 0) {
            auto close = s.find(']', i);
            if (close == std::string_view::npos) break;
            i = close + 1;
            continue;
        }
        out += s[i++];
    }
    return cut_parameters(out);
}

std::string cut_parameters(std::string_view s) {
    constexpr std::string_view anon = "(anonymous namespace)";
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, anon.size(), anon) == 0) {
            i += anon.size() - 1;
            continue;
        }
        char c = s[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (c == '(' && depth <= 0)
            return std::string(s.substr(0, i));
    }
    return std::string(s);
}
std::string demangle(const char* symbol) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(symbol, nullptr, nullptr, &status),
                                                     std::free);
    if (status == 0 && demangled) return strip_parameters(demangled.get());
    return symbol;
}

#if defined(__linux__)
// The running executable, mapped read-only once and kept for the process.
struct MappedExe {
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    MappedExe() {
        int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                data = static_cast<const unsigned char*>(p);
                size = static_cast<std::size_t>(st.st_size);
            }
        }
        ::close(fd);
    }

    template <class T>
    std::optional<T> read(std::uint64_t offset) const {
        if (offset > size || size - offset < sizeof(T)) return std::nullopt;
        T out;
        std::memcpy(&out, data + offset, sizeof(T));
        return out;
    }
    // A NUL-terminated string inside [begin, end) of the file.
    const char* string_at(std::uint64_t begin, std::uint64_t end, std::uint64_t offset) const {
        if (end > size || offset >= end - begin) return nullptr;
        const char* s = reinterpret_cast<const char*>(data + begin + offset);
        return std::memchr(s, 0, end - begin - offset) ? s : nullptr;
    }
};

// The name of the function symbol at `address` in .symtab, or empty.
std::string symtab_name(const void* address, const Dl_info& info) {
    static const MappedExe exe;
    if (!exe.data) return {};
    auto header = exe.read<Elf64_Ehdr>(0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    const std::uint64_t bias =
        header->e_type == ET_DYN ? reinterpret_cast<std::uintptr_t>(info.dli_fbase) : 0;
    const std::uint64_t wanted = reinterpret_cast<std::uintptr_t>(address) - bias;
    for (std::uint32_t i = 0; i < header->e_shnum; ++i) {
        auto section = exe.read<Elf64_Shdr>(header->e_shoff + std::uint64_t{i} * sizeof(Elf64_Shdr));
        if (!section) return {};
        if (section->sh_type != SHT_SYMTAB || section->sh_entsize != sizeof(Elf64_Sym)) continue;
        auto strings =
            exe.read<Elf64_Shdr>(header->e_shoff + std::uint64_t{section->sh_link} * sizeof(Elf64_Shdr));
        if (!strings || section->sh_link >= header->e_shnum) return {};
        const std::uint64_t count = section->sh_size / sizeof(Elf64_Sym);
        for (std::uint64_t k = 0; k < count; ++k) {
            auto sym = exe.read<Elf64_Sym>(section->sh_offset + k * sizeof(Elf64_Sym));
            if (!sym) break;
            if (ELF64_ST_TYPE(sym->st_info) != STT_FUNC || sym->st_value != wanted) continue;
            if (const char* name =
                    exe.string_at(strings->sh_offset, strings->sh_offset + strings->sh_size, sym->st_name))
                return demangle(name);
        }
    }
    return {};
}

bool in_main_executable(const Dl_info& info) {
    Dl_info main_info{};
    static int anchor = 0;
    return dladdr(&anchor, &main_info) != 0 && main_info.dli_fbase == info.dli_fbase;
}

// The executable's function symbols by address, read once. An application
// names hundreds of systems at start-up, and dladdr and the symbol table
// walk above each scan every symbol; this answers from one pass. Only an
// address with exactly one function symbol is answered here: anything else
// takes the lookups above, so the names stay the same.
class FunctionIndex {
  public:
    FunctionIndex() {
        static int anchor = 0;
        Dl_info main_info{};
        if (dladdr(&anchor, &main_info) == 0 || !exe_.data) return;
        auto header = exe_.read<Elf64_Ehdr>(0);
        if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
            return;
        bias_ = header->e_type == ET_DYN ? reinterpret_cast<std::uintptr_t>(main_info.dli_fbase) : 0;
        for (std::uint32_t i = 0; i < header->e_phnum; ++i) {
            auto segment = exe_.read<Elf64_Phdr>(header->e_phoff + std::uint64_t{i} * sizeof(Elf64_Phdr));
            if (!segment) return;
            if (segment->p_type != PT_LOAD || !(segment->p_flags & PF_X)) continue;
            code_.push_back({segment->p_vaddr, segment->p_vaddr + segment->p_memsz});
        }
        for (std::uint32_t i = 0; i < header->e_shnum; ++i) {
            auto section = exe_.read<Elf64_Shdr>(header->e_shoff + std::uint64_t{i} * sizeof(Elf64_Shdr));
            if (!section) return;
            if (section->sh_type != SHT_SYMTAB || section->sh_entsize != sizeof(Elf64_Sym)) continue;
            if (section->sh_link >= header->e_shnum) return;
            auto strings =
                exe_.read<Elf64_Shdr>(header->e_shoff + std::uint64_t{section->sh_link} * sizeof(Elf64_Shdr));
            if (!strings) return;
            const std::uint64_t count = section->sh_size / sizeof(Elf64_Sym);
            symbols_.reserve(symbols_.size() + count / 2);
            for (std::uint64_t k = 0; k < count; ++k) {
                auto sym = exe_.read<Elf64_Sym>(section->sh_offset + k * sizeof(Elf64_Sym));
                if (!sym) break;
                if (ELF64_ST_TYPE(sym->st_info) != STT_FUNC || sym->st_value == 0) continue;
                const char* name =
                    exe_.string_at(strings->sh_offset, strings->sh_offset + strings->sh_size, sym->st_name);
                auto [it, fresh] = symbols_.try_emplace(sym->st_value, name);
                if (!fresh) it->second = nullptr;  // shared by two symbols: not answered here
            }
        }
    }

    // The demangled name of the one function symbol at `address` in the
    // executable's code, else nothing.
    std::optional<std::string> name(const void* address) const {
        const std::uint64_t at = reinterpret_cast<std::uintptr_t>(address);
        if (at < bias_) return std::nullopt;
        const std::uint64_t wanted = at - bias_;
        const bool in_code = std::any_of(code_.begin(), code_.end(),
                                         [&](const auto& r) { return wanted >= r.first && wanted < r.second; });
        if (!in_code) return std::nullopt;
        const auto it = symbols_.find(wanted);
        if (it == symbols_.end() || !it->second) return std::nullopt;
        return demangle(it->second);
    }

  private:
    MappedExe exe_;
    std::uint64_t bias_ = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> code_;
    std::unordered_map<std::uint64_t, const char*> symbols_;
};

const FunctionIndex& function_index() {
    static const FunctionIndex index;
    return index;
}
#endif

}  // namespace

std::string function_name(const void* address) {
#if defined(__linux__)
    if (address)
        if (auto name = function_index().name(address)) return *std::move(name);
#endif
    Dl_info info{};
    if (address && dladdr(address, &info) != 0) {
        if (info.dli_sname && info.dli_saddr == address) return demangle(info.dli_sname);
#if defined(__linux__)
        if (in_main_executable(info))
            if (auto name = symtab_name(address, info); !name.empty()) return name;
#endif
    }
    return fmt::format("system@{}", address);
}

}  // namespace engine::detail
