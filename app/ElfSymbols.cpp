#include "app/ElfSymbols.h"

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

}  // namespace

bool elfFunctionAt(const char* modulePath, const void* loadBase, const void* address, std::string& name,
                   uintptr_t& displacement) {
    if (!modulePath || !*modulePath) return false;
    // Never destroyed: the watchdog thread may be writing a report while the process exits.
    static std::mutex& mutex = *new std::mutex;
    static auto& modules = *new std::map<std::string, std::vector<Function>>;
    const std::lock_guard<std::mutex> lock(mutex);
    auto module = modules.find(modulePath);
    if (module == modules.end()) module = modules.emplace(modulePath, readFunctions(modulePath)).first;
    const std::vector<Function>& functions = module->second;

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
