#pragma once
// How strings and lists cross the flat interface.
#include <cstdlib>
#include <string>

// A malloc'd copy for a caller outside the engine; "" for NULL.
char* copyCString(const char* text);
inline char* copyCString(const std::string& text) { return copyCString(text.c_str()); }

// A zero-filled array of `count` records for a list result; NULL for an empty list.
template <class Record>
Record* allocateRecords(size_t count) {
    return count == 0 ? nullptr : static_cast<Record*>(std::calloc(count, sizeof(Record)));
}
