// System names on POSIX: the symbol of the function's address, demangled,
// without its parameter list. Executables link with -rdynamic so that
// functions with external linkage are in the dynamic table; on Linux every
// function, internal linkage too (anonymous namespaces, static), is looked up
// in the symbol table of the executable or shared library that holds it.

#include "engine/app/system.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <elf.h>
#include <fcntl.h>
#include <link.h>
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
// One loaded object's file, mapped read-only once and kept for the process.
struct MappedFile {
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    explicit MappedFile(const char* path) {
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                data = static_cast<const unsigned char*>(p);
                size = static_cast<std::size_t>(st.st_size);
            }
        }
        ::close(fd);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    template <class T>
    std::optional<T> read(std::uint64_t offset) const {
        if (offset > size || size - offset < sizeof(T)) return std::nullopt;
        T out;
        std::memcpy(&out, data + offset, sizeof(T));
        return out;
    }
    // A NUL-terminated string inside [begin, end) of the file.
    const char* string_at(std::uint64_t begin, std::uint64_t end, std::uint64_t offset) const {
        if (end > size || begin > end || offset >= end - begin) return nullptr;
        const char* s = reinterpret_cast<const char*>(data + begin + offset);
        return std::memchr(s, 0, end - begin - offset) ? s : nullptr;
    }
};

// The loaded object (the executable or a shared library) whose segments hold
// an address: its load bias and the file to read its symbol table from.
struct LoadedObject {
    std::uintptr_t bias = 0;
    std::string path;
};

std::optional<LoadedObject> object_holding(const void* address) {
    struct Query {
        std::uintptr_t at;
        bool first = true;
        std::optional<LoadedObject> found;
    } query{reinterpret_cast<std::uintptr_t>(address)};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) -> int {
            auto& q = *static_cast<Query*>(data);
            // The first object listed is the program itself, whose name is empty.
            const bool program = std::exchange(q.first, false);
            for (std::size_t i = 0; i < info->dlpi_phnum; ++i) {
                const auto& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) continue;
                const std::uintptr_t lo = info->dlpi_addr + segment.p_vaddr;
                if (q.at < lo || q.at - lo >= segment.p_memsz) continue;
                q.found = LoadedObject{info->dlpi_addr, program ? std::string("/proc/self/exe")
                                                                : std::string(info->dlpi_name ? info->dlpi_name : "")};
                return 1;
            }
            return 0;
        },
        &query);
    return query.found;
}

// One object's function symbols by address, read once. An application names
// hundreds of systems at start-up, and dladdr scans every symbol on each call;
// this answers from one pass, and also knows the functions with internal
// linkage (anonymous namespaces, static), which only the symbol table has.
class FunctionIndex {
  public:
    FunctionIndex(const LoadedObject& object) : file_(object.path.c_str()), bias_(object.bias) {
        if (!file_.data) return;
        auto header = file_.read<Elf64_Ehdr>(0);
        if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
            return;
        for (std::uint32_t i = 0; i < header->e_phnum; ++i) {
            auto segment = file_.read<Elf64_Phdr>(header->e_phoff + std::uint64_t{i} * sizeof(Elf64_Phdr));
            if (!segment) return;
            if (segment->p_type != PT_LOAD || !(segment->p_flags & PF_X)) continue;
            code_.push_back({segment->p_vaddr, segment->p_vaddr + segment->p_memsz});
        }
        for (std::uint32_t i = 0; i < header->e_shnum; ++i) {
            auto section = file_.read<Elf64_Shdr>(header->e_shoff + std::uint64_t{i} * sizeof(Elf64_Shdr));
            if (!section) return;
            if (section->sh_type != SHT_SYMTAB || section->sh_entsize != sizeof(Elf64_Sym)) continue;
            if (section->sh_link >= header->e_shnum) return;
            auto strings =
                file_.read<Elf64_Shdr>(header->e_shoff + std::uint64_t{section->sh_link} * sizeof(Elf64_Shdr));
            if (!strings) return;
            const std::uint64_t count = section->sh_size / sizeof(Elf64_Sym);
            symbols_.reserve(symbols_.size() + static_cast<std::size_t>(std::min<std::uint64_t>(count / 2, 1u << 22)));
            for (std::uint64_t k = 0; k < count; ++k) {
                auto sym = file_.read<Elf64_Sym>(section->sh_offset + k * sizeof(Elf64_Sym));
                if (!sym) break;
                if (ELF64_ST_TYPE(sym->st_info) != STT_FUNC || sym->st_value == 0) continue;
                const char* name =
                    file_.string_at(strings->sh_offset, strings->sh_offset + strings->sh_size, sym->st_name);
                if (!name) continue;
                auto [it, fresh] = symbols_.try_emplace(sym->st_value, Symbol{name, false});
                if (!fresh) it->second.shared = true;
            }
        }
    }

    struct Found {
        const char* name;
        bool shared;  // another symbol names the same address
    };
    std::optional<Found> find(const void* address) const {
        const std::uint64_t at = reinterpret_cast<std::uintptr_t>(address);
        if (at < bias_) return std::nullopt;
        const std::uint64_t wanted = at - bias_;
        const bool in_code = std::any_of(code_.begin(), code_.end(),
                                         [&](const auto& r) { return wanted >= r.first && wanted < r.second; });
        if (!in_code) return std::nullopt;
        const auto it = symbols_.find(wanted);
        if (it == symbols_.end()) return std::nullopt;
        return Found{it->second.name, it->second.shared};
    }

  private:
    struct Symbol {
        const char* name;
        bool shared;
    };
    MappedFile file_;
    std::uint64_t bias_ = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> code_;
    std::unordered_map<std::uint64_t, Symbol> symbols_;
};

// The index of the object holding `address`, built on first use.
std::optional<FunctionIndex::Found> indexed_function(const void* address) {
    const auto object = object_holding(address);
    if (!object) return std::nullopt;
    static std::mutex mutex;
    static std::unordered_map<std::uintptr_t, std::unique_ptr<FunctionIndex>> indexes;
    const std::lock_guard lock(mutex);
    auto& index = indexes[object->bias];
    if (!index) index = std::make_unique<FunctionIndex>(*object);
    return index->find(address);
}
#endif

}  // namespace

std::string function_name(const void* address) {
    if (!address) return fmt::format("system@{}", address);
#if defined(__linux__)
    const auto indexed = indexed_function(address);
    if (indexed && !indexed->shared) return demangle(indexed->name);
#endif
    // Two symbols at one address (aliases): the exported one, as the
    // dynamic linker names it, else the first in the symbol table.
    Dl_info info{};
    if (dladdr(address, &info) != 0 && info.dli_sname && info.dli_saddr == address) return demangle(info.dli_sname);
#if defined(__linux__)
    if (indexed) return demangle(indexed->name);
#endif
    return fmt::format("system@{}", address);
}

}  // namespace engine::detail
