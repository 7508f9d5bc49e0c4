/*
 * Builds affine and orthographic matrices, multiplies them and applies them to vectors. The
 * factories start from an identity matrix and overwrite only the cells they need. Cells are
 * addressed as (row, column), which the accessor maps to column * 4 + row, so a translation lands
 * in m[12] to m[14].
 */
#include "engine/kit/ofVectorMath.h"

#include <algorithm>
#include <iterator>
#include <numbers>

ofMatrix4x4::ofMatrix4x4() {
    std::fill(std::begin(m), std::end(m), 0.0f);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

ofMatrix4x4 ofMatrix4x4::newTranslationMatrix(float x, float y, float z) {
    ofMatrix4x4 r;
    r(0, 3) = x;
    r(1, 3) = y;
    r(2, 3) = z;
    return r;
}

ofMatrix4x4 ofMatrix4x4::newScaleMatrix(float x, float y, float z) {
    ofMatrix4x4 r;
    r(0, 0) = x;
    r(1, 1) = y;
    r(2, 2) = z;
    return r;
}

ofMatrix4x4 ofMatrix4x4::newRotationMatrix(float degrees, float ax, float ay, float az) {
    ofMatrix4x4 r;
    const float len = std::sqrt(ax * ax + ay * ay + az * az);
    // Leaves before the divisions below, which a zero-length axis would turn into NaN.
    if (len <= 0.0f) return r;
    ax /= len;
    ay /= len;
    az /= len;
    const float rad = degrees * std::numbers::pi_v<float> / 180.0f;
    // For 90 degrees about z, c is about 0 and s and t about 1, so (1, 0, 0) turns into (0, 1, 0).
    const float c = std::cos(rad), s = std::sin(rad), t = 1.0f - c;
    r(0, 0) = t * ax * ax + c;
    r(0, 1) = t * ax * ay - s * az;
    r(0, 2) = t * ax * az + s * ay;
    r(1, 0) = t * ax * ay + s * az;
    r(1, 1) = t * ay * ay + c;
    r(1, 2) = t * ay * az - s * ax;
    r(2, 0) = t * ax * az - s * ay;
    r(2, 1) = t * ay * az + s * ax;
    r(2, 2) = t * az * az + c;
    return r;
}

// Opposite bounds must differ, since each difference is a divisor. With left 0 and right 800, x =
// 800 gives 2 - 1 = 1 and x = 0 gives -1.
ofMatrix4x4 ofMatrix4x4::newOrthoMatrix(float left, float right, float bottom, float top, float nearZ, float farZ) {
    ofMatrix4x4 r;
    r(0, 0) = 2.0f / (right - left);
    r(1, 1) = 2.0f / (top - bottom);
    r(2, 2) = -2.0f / (farZ - nearZ);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    return r;
}

ofVec4f ofMatrix4x4::transform(const ofVec4f& v) const {
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    for (int row = 0; row < 4; ++row) {
        out[row] = 0.0f;
        for (int k = 0; k < 4; ++k) out[row] += (*this)(row, k) * in[k];
    }
    return {out[0], out[1], out[2], out[3]};
}

ofVec3f ofMatrix4x4::transformPoint(const ofVec3f& p) const {
    const ofVec4f r = transform({p.x, p.y, p.z, 1.0f});
    // A w of 0 has no finite point, so x, y and z are then returned undivided.
    if (r.w != 0.0f && r.w != 1.0f) return {r.x / r.w, r.y / r.w, r.z / r.w};
    return {r.x, r.y, r.z};
}

ofMatrix4x4 operator*(const ofMatrix4x4& a, const ofMatrix4x4& b) {
    ofMatrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a(row, k) * b(k, col);
            r(row, col) = sum;
        }
    return r;
}

// Exact comparison without tolerance: matrices that differ only by rounding are unequal.
bool ofMatrix4x4::operator==(const ofMatrix4x4& o) const { return std::equal(std::begin(m), std::end(m), o.m); }
