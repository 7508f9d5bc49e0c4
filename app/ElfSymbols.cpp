#include "app/ElfSymbols.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

struct Function {
    uintptr_t start = 0;  // relative to the address at which the file's first byte is mapped
    uintptr_t size = 0;
    std::string name;
};

// The functions of one module file, sorted by start; empty when the file cannot be read.
std::vector<Function> readFunctions(const char* path) {
    std::vector<Function> functions;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return functions;
    struct stat info = {};
    void* map = ::fstat(fd, &info) == 0 && info.st_size > 0
                    ? ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                    : MAP_FAILED;
    ::close(fd);
    if (map == MAP_FAILED) return functions;
    const auto* bytes = static_cast<const unsigned char*>(map);
    const size_t fileSize = size_t(info.st_size);
    const auto inside = [fileSize](uint64_t offset, uint64_t length) {
        return offset <= fileSize && length <= fileSize - offset;
    };

    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(bytes);
    const bool valid = fileSize >= sizeof(ElfW(Ehdr)) && std::equal(ELFMAG, ELFMAG + SELFMAG, header->e_ident) &&
                       header->e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
                       header->e_shentsize == sizeof(ElfW(Shdr)) && header->e_phentsize == sizeof(ElfW(Phdr)) &&
                       inside(header->e_shoff, uint64_t(header->e_shnum) * sizeof(ElfW(Shdr))) &&
                       inside(header->e_phoff, uint64_t(header->e_phnum) * sizeof(ElfW(Phdr)));
    if (valid) {
        // Symbol values are virtual addresses; the loader maps file offset 0 at the module's base.
        uintptr_t fileStartAddress = 0;
        const auto* programs = reinterpret_cast<const ElfW(Phdr)*>(bytes + header->e_phoff);
        for (int i = 0; i < header->e_phnum; ++i)
            if (programs[i].p_type == PT_LOAD) {
                fileStartAddress = programs[i].p_vaddr - programs[i].p_offset;
                break;
            }
        const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(bytes + header->e_shoff);
        for (int i = 0; i < header->e_shnum; ++i) {
            const ElfW(Shdr)& symbols = sections[i];
            if (symbols.sh_type != SHT_SYMTAB || symbols.sh_link >= header->e_shnum) continue;
            const ElfW(Shdr)& strings = sections[symbols.sh_link];
            if (!inside(symbols.sh_offset, symbols.sh_size) || !inside(strings.sh_offset, strings.sh_size)) continue;
            const auto* symbol = reinterpret_cast<const ElfW(Sym)*>(bytes + symbols.sh_offset);
            const size_t count = symbols.sh_size / sizeof(ElfW(Sym));
            const char* names = reinterpret_cast<const char*>(bytes + strings.sh_offset);
            for (size_t s = 0; s < count; ++s, ++symbol) {
                if ((symbol->st_info & 0xf) != STT_FUNC || symbol->st_value == 0 ||
                    symbol->st_name >= strings.sh_size)
                    continue;
                const char* name = names + symbol->st_name;
                functions.push_back({uintptr_t(symbol->st_value) - fileStartAddress, uintptr_t(symbol->st_size),
                                     std::string(name, ::strnlen(name, strings.sh_size - symbol->st_name))});
            }
        }
    }
    ::munmap(map, fileSize);
    std::sort(functions.begin(), functions.end(),
              [](const Function& a, const Function& b) { return a.start < b.start; });
    return functions;
}

// The tables read so far, by module path, and the lock over them. Never destroyed: the watchdog thread
// may be writing a report while the process exits.
struct Tables {
    std::mutex mutex;
    std::map<std::string, std::vector<Function>, std::less<>> byPath;
};
Tables& tables() {
    static Tables& kept = *new Tables;
    return kept;
}

// The table of one module file, read on first use; the caller holds the lock.
const std::vector<Function>& functionsOf(std::string_view modulePath) {
    auto module = tables().byPath.find(modulePath);
    if (module == tables().byPath.end()) {
        std::string path(modulePath);
        std::vector<Function> functions = readFunctions(path.c_str());
        module = tables().byPath.emplace(std::move(path), std::move(functions)).first;
    }
    return module->second;
}

}  // namespace

void loadElfSymbols() {
    // One address inside each loaded module, then its path as dladdr names it (the program's own file
    // under the name it was started by), which is the key the lookups use.
    std::vector<const void*> modules;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                    static_cast<std::vector<const void*>*>(found)->push_back(
                        reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
                    break;
                }
            return 0;
        },
        &modules);
    for (const void* address : modules) {
        Dl_info info = {};
        if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) continue;
        const std::lock_guard<std::mutex> lock(tables().mutex);
        functionsOf(info.dli_fname);
    }
}

void holdElfSymbolTables() { tables().mutex.lock(); }

bool elfFunctionAt(const char* modulePath, const void* loadBase, const void* address, std::string& name,
                   uintptr_t& displacement) {
    if (!modulePath || !*modulePath) return false;
    const std::lock_guard<std::mutex> lock(tables().mutex);
    const std::vector<Function>& functions = functionsOf(modulePath);

    const uintptr_t offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(loadBase);
    auto after = std::upper_bound(functions.begin(), functions.end(), offset,
                                  [](uintptr_t value, const Function& f) { return value < f.start; });
    // The nearest functions starting at or before the offset; the first whose range holds it.
    while (after != functions.begin()) {
        --after;
        if (offset - after->start < std::max<uintptr_t>(after->size, 1)) {
            name = after->name;
            displacement = offset - after->start;
            return true;
        }
        if (offset - after->start > (uintptr_t(1) << 20)) break;  // nothing this far back is that large
    }
    return false;
}
