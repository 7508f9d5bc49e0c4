#pragma once
// Names of functions that the dynamic symbol table does not hold (hidden or internal ones), from the
// full symbol table (.symtab) of the module file on disk. Used by the stall and hang dumps, which run
// on an ordinary thread; never from a signal handler (it reads files and allocates).
#include <cstdint>
#include <string>

// The mangled name of the function of `modulePath` (loaded at `loadBase`, as dladdr reports it) that
// holds `address`, and the address's distance from its start; false when the file has no .symtab or
// no function holds the address. Each module file is read once and kept.
bool elfFunctionAt(const char* modulePath, const void* loadBase, const void* address, std::string& name,
                   uintptr_t& displacement);
