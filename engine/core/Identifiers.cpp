#include "engine/core/Identifiers.h"

#include <random>

std::string randomHex(uint32_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size_t{count} * 2);
    for (uint32_t i = 0; i < count; ++i) {
        // A fresh device and generator per byte: nothing carries over between bytes or calls.
        std::random_device device;
        std::mt19937 generator(device());
        uint32_t byte = generator() >> 24;
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xf]);
    }
    return text;
}

std::string generateId() {
    return randomHex(4) + "-" + randomHex(2) + "-" + randomHex(2) + "-" + randomHex(2) + "-" + randomHex(6);
}
