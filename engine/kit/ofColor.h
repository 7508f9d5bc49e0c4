/*
 * Two value types carry colours: one with 8-bit channels that its constructors clamp, and one with
 * float channels stored as given. The 8-bit type converts implicitly to the float type by dividing
 * each channel by 255. Hue changes happen on the 8-bit type, where setHueAngle() derives
 * saturation and brightness from the current channels and hands them to setHsb(), which overwrites
 * the channels.
 */
#pragma once
// Colours: ofColor holds 0-255 channels like the toolkit's API takes them; ofFloatColor holds the
// 0-1 values that reach GL.
#include <algorithm>
#include <cmath>
#include <cstdint>

struct ofColor {
    uint8_t r = 255, g = 255, b = 255, a = 255;

    constexpr ofColor() = default;
    constexpr explicit ofColor(int gray, int alpha = 255)
        : r(clamp(gray)), g(clamp(gray)), b(clamp(gray)), a(clamp(alpha)) {}
    constexpr ofColor(int r, int g, int b, int a = 255) : r(clamp(r)), g(clamp(g)), b(clamp(b)), a(clamp(a)) {}
    constexpr bool operator==(const ofColor&) const = default;

    static constexpr uint8_t clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

    // Hue, saturation and brightness on the toolkit's 0..255 scales; alpha as given.
    void setHsb(float hue, float saturation, float brightness, float alpha = 255.0f) {
        // A hue of 255 wraps to 0 (red again) and a negative hue counts as 0. With full saturation
        // and brightness, hue 85 gives h = 2, so sector 2 with f = 0 picks {p, v, t} = (0, 1, 0),
        // pure green.
        const float h = std::fmod(std::max(hue, 0.0f), 255.0f) / 255.0f * 6.0f;
        const float s = std::clamp(saturation / 255.0f, 0.0f, 1.0f);
        const float v = std::clamp(brightness / 255.0f, 0.0f, 1.0f);
        const int sector = static_cast<int>(h) % 6;
        const float f = h - std::floor(h);
        const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        const float rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
        r = clamp(static_cast<int>(rgb[sector][0] * 255.0f + 0.5f));
        g = clamp(static_cast<int>(rgb[sector][1] * 255.0f + 0.5f));
        b = clamp(static_cast<int>(rgb[sector][2] * 255.0f + 0.5f));
        a = clamp(static_cast<int>(alpha));
    }
    // Hue in degrees, 0..360 (0 for greys).
    float getHueAngle() const {
        const float mx = std::max({r, g, b}) / 255.0f, mn = std::min({r, g, b}) / 255.0f, d = mx - mn;
        if (d <= 0.0f) return 0.0f;
        float h;
        // Exact float comparison works here because mx came from the same division of the same
        // channel. On a tie red wins over green, and green over blue.
        if (mx == r / 255.0f)
            h = std::fmod((g - b) / 255.0f / d, 6.0f);
        else if (mx == g / 255.0f)
            h = (b - r) / 255.0f / d + 2.0f;
        else
            h = (r - g) / 255.0f / d + 4.0f;
        h *= 60.0f;
        // Only the red branch can go negative, when blue exceeds green: (255, 0, 128) gives about
        // -30 degrees, returned as about 330.
        return h < 0.0f ? h + 360.0f : h;
    }
    // Replaces the hue, keeping saturation, brightness and alpha.
    void setHueAngle(float degrees) {
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        const float saturation = mx > 0 ? (mx - mn) * 255.0f / mx : 0.0f;
        // The double fmod brings negative angles into range: -30 becomes 330, which is 233.75 on
        // the 255 scale.
        setHsb(std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f) / 360.0f * 255.0f, saturation,
               static_cast<float>(mx), a);
    }
};

struct ofFloatColor {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr ofFloatColor() = default;
    constexpr explicit ofFloatColor(float gray, float alpha = 1) : r(gray), g(gray), b(gray), a(alpha) {}
    constexpr ofFloatColor(float r, float g, float b, float a = 1) : r(r), g(g), b(b), a(a) {}
    constexpr ofFloatColor(const ofColor& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
    constexpr bool operator==(const ofFloatColor&) const = default;
};
