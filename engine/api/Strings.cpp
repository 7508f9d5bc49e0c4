/*
 * Allocates and frees strings with the malloc family, so callers written in plain C can release
 * them with free().
 */
#include "engine/api/Strings.h"

#include <cstring>

#include "engine/api/halcyra_engine.h"

char* copyCString(const char* text) { return strdup(text ? text : ""); }

void hlc_free_string(char* text) { std::free(text); }

void hlc_free_string_array(char** array, int count) {
    if (!array) return;
    for (int i = 0; i < count; ++i) std::free(array[i]);
    std::free(array);
}
