#pragma once
// Random text identifiers of shaders, sources, connections, strands and catalogue items.
#include <cstdint>
#include <string>

// `count` random bytes as 2 * count lower-case hexadecimal digits.
std::string randomHex(uint32_t count);
// 36 characters in 8-4-4-4-12 groups joined by "-"; every digit is random (no UUID version bits).
std::string generateId();
