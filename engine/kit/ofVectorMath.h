#pragma once
// Small vector and matrix types for the kit's drawing. Column vectors, column-major storage, so a
// matrix uploads to GL as is (transpose = false) and a * b applies b first.
#include <cmath>

struct ofVec2f {
    float x = 0, y = 0;
    constexpr ofVec2f() = default;
    constexpr ofVec2f(float x, float y) : x(x), y(y) {}
    constexpr ofVec2f operator+(const ofVec2f& o) const { return {x + o.x, y + o.y}; }
    constexpr ofVec2f operator-(const ofVec2f& o) const { return {x - o.x, y - o.y}; }
    constexpr ofVec2f operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const ofVec2f&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct ofVec3f {
    float x = 0, y = 0, z = 0;
    constexpr ofVec3f() = default;
    constexpr ofVec3f(float x, float y, float z = 0) : x(x), y(y), z(z) {}
    constexpr ofVec3f operator+(const ofVec3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr ofVec3f operator-(const ofVec3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr ofVec3f operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const ofVec3f&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

struct ofVec4f {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr ofVec4f() = default;
    constexpr ofVec4f(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    constexpr bool operator==(const ofVec4f&) const = default;
};

class ofMatrix4x4 {
public:
    // Identity.
    ofMatrix4x4();

    static ofMatrix4x4 newTranslationMatrix(float x, float y, float z = 0);
    static ofMatrix4x4 newScaleMatrix(float x, float y, float z = 1);
    // Right-handed rotation about the axis (normalised here; a zero axis gives identity). In the
    // kit's y-down canvas a positive angle about z turns clockwise on screen.
    static ofMatrix4x4 newRotationMatrix(float degrees, float axisX, float axisY, float axisZ);
    // Maps x in [left, right] to [-1, 1], y in [bottom, top] to [-1, 1], z in [-near, -far] to [-1, 1].
    static ofMatrix4x4 newOrthoMatrix(float left, float right, float bottom, float top, float nearZ, float farZ);

    float operator()(int row, int column) const { return m[column * 4 + row]; }
    float& operator()(int row, int column) { return m[column * 4 + row]; }
    const float* getPtr() const { return m; }

    ofVec4f transform(const ofVec4f& v) const;
    // A point (w = 1), divided by the resulting w when that is not 1.
    ofVec3f transformPoint(const ofVec3f& p) const;

    friend ofMatrix4x4 operator*(const ofMatrix4x4& a, const ofMatrix4x4& b);
    bool operator==(const ofMatrix4x4& o) const;

private:
    float m[16];
};
