#pragma once
// Names of functions that the dynamic symbol table does not hold (hidden or internal ones), from the
// full symbol table (.symtab) of the module file on disk. Used by the stall and hang dumps, and by the
// crash report under its alarm: a lookup reads a module file the first time it meets it, allocates
// and takes a lock, so the crash path names frames only as far as its time allows.
#include <cstdint>
#include <string>

// The mangled name of the function of `modulePath` (loaded at `loadBase`, as dladdr reports it) that
// holds `address`, and the address's distance from its start; false when the file has no .symtab or
// no function holds the address. Each module file is read once and kept.
bool elfFunctionAt(const char* modulePath, const void* loadBase, const void* address, std::string& name,
                   uintptr_t& displacement);

// Reads and keeps the tables of every module loaded now, so that later lookups in them (above all
// the crash report's) find them ready. Slow: runs on a thread of its own at start-up.
void loadElfSymbols();

// Takes the tables' lock for good, so that every later lookup waits: the crash test fault uses it to
// make naming run out of time.
void holdElfSymbolTables();
