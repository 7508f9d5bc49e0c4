#pragma once
// Colours: ofColor holds 0-255 channels like the toolkit's API takes them; ofFloatColor holds the
// 0-1 values that reach GL.
#include <algorithm>
#include <cstdint>

struct ofColor {
    uint8_t r = 255, g = 255, b = 255, a = 255;

    constexpr ofColor() = default;
    constexpr explicit ofColor(int gray, int alpha = 255)
        : r(clamp(gray)), g(clamp(gray)), b(clamp(gray)), a(clamp(alpha)) {}
    constexpr ofColor(int r, int g, int b, int a = 255) : r(clamp(r)), g(clamp(g)), b(clamp(b)), a(clamp(a)) {}
    constexpr bool operator==(const ofColor&) const = default;

    static constexpr uint8_t clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
};

struct ofFloatColor {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr ofFloatColor() = default;
    constexpr explicit ofFloatColor(float gray, float alpha = 1) : r(gray), g(gray), b(gray), a(alpha) {}
    constexpr ofFloatColor(float r, float g, float b, float a = 1) : r(r), g(g), b(b), a(a) {}
    constexpr ofFloatColor(const ofColor& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
    constexpr bool operator==(const ofFloatColor&) const = default;
};
