/*
 * Composes, applies and inverts rotations and affine transforms. Products apply their right
 * operand first, for quaternions and matrices alike. Matrices are indexed m[column][row] with the
 * translation in m[3], which trs, the multiply functions and the inverse all rely on. euler and
 * eulerAngles are a pair: a change of rotation order in one needs the same change in the other.
 */
#include "engine/base/math.h"

namespace tavrin {

Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Expands q * v * conjugate(q) into two cross products. This holds for unit quaternions only;
// nothing here normalises q, and another length would distort the vector.
Vector3 operator*(Quaternion q, Vector3 v) {
    const Vector3 u{q.x, q.y, q.z};
    const Vector3 t = Vector3::cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::cross(u, t);
}

Quaternion Quaternion::angleAxis(float degrees, Vector3 axis) {
    const float len = axis.magnitude();
    if (len == 0) return identity();
    const float half = degrees * kDeg2Rad * 0.5f;
    // Dividing by the length normalises the axis on the way: 90 degrees about (0, 2, 0) gives y =
    // 0.7071 / 2 * 2 = 0.7071. A zero axis has returned above, before it could divide by 0.
    const float s = std::sin(half) / len;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quaternion Quaternion::euler(Vector3 d) {
    // Z first, then X, then Y: q = qy * qx * qz.
    return angleAxis(d.y, {0, 1, 0}) * angleAxis(d.x, {1, 0, 0}) * angleAxis(d.z, {0, 0, 1});
}

namespace {
float wrapDegrees(float deg) {
    // fmod keeps the sign, so -90 stays -90 and becomes 270 in the next step.
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative such as -1e-9 plus 360 rounds to exactly 360 in float, which would break the
    // range [0, 360).
    if (r >= 360.0f) r -= 360.0f;
    // Values a hair below 360 come from rounding of 0.
    if (360.0f - r < 1e-4f) r = 0;
    return r;
}
}  // namespace

Vector3 Quaternion::eulerAngles() const {
    // Inverse of euler(): rotation matrix R = Ry * Rx * Rz.
    const float sx = 2 * (w * x - y * z);
    float ex, ey, ez;
    // Sine of the X angle, taken as locked within about 0.26 degrees of ±90. There Y and Z turn
    // about the same axis and cannot be told apart. The test also keeps asin below from seeing a
    // value that rounding pushed past 1.
    if (std::fabs(sx) >= 0.99999f) {
        // Gimbal lock: put the whole remaining rotation into Y.
        ex = std::copysign(90.0f, sx);
        ey = std::atan2(2 * (w * y - x * z), 1 - 2 * (y * y + z * z)) * kRad2Deg;
        ez = 0;
    } else {
        ex = std::asin(sx) * kRad2Deg;
        ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y)) * kRad2Deg;
        ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z)) * kRad2Deg;
    }
    return {wrapDegrees(ex), wrapDegrees(ey), wrapDegrees(ez)};
}

Matrix4x4 Matrix4x4::trs(Vector3 t, Quaternion r, Vector3 s) {
    Matrix4x4 out;
    // The scaled axes, rotated, are the columns of the linear part, so a point is scaled first,
    // then rotated, then moved.
    const Vector3 cx = r * Vector3{s.x, 0, 0};
    const Vector3 cy = r * Vector3{0, s.y, 0};
    const Vector3 cz = r * Vector3{0, 0, s.z};
    out.m[0][0] = cx.x, out.m[0][1] = cx.y, out.m[0][2] = cx.z, out.m[0][3] = 0;
    out.m[1][0] = cy.x, out.m[1][1] = cy.y, out.m[1][2] = cy.z, out.m[1][3] = 0;
    out.m[2][0] = cz.x, out.m[2][1] = cz.y, out.m[2][2] = cz.z, out.m[2][3] = 0;
    out.m[3][0] = t.x, out.m[3][1] = t.y, out.m[3][2] = t.z, out.m[3][3] = 1;
    return out;
}

// Assumes an affine matrix: the fourth row is not read and there is no division by w.
Vector3 Matrix4x4::multiplyPoint(Vector3 p) const {
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

// Leaves out m[3], so directions and offsets are turned and scaled but not moved.
Vector3 Matrix4x4::multiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
            m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            // Row r of a times column c of b; the first index is the column.
            for (int k = 0; k < 4; ++k) sum += a.m[k][r] * b.m[c][k];
            out.m[c][r] = sum;
        }
    return out;
}

Matrix4x4 Matrix4x4::inverseAffine() const {
    // Invert the 3x3 linear part by cofactors, then the translation.
    const float a = m[0][0], b = m[1][0], c = m[2][0];
    const float d = m[0][1], e = m[1][1], f = m[2][1];
    const float g = m[0][2], h = m[1][2], i = m[2][2];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    Matrix4x4 out;
    // A scale of 0 on one axis is enough to get here. The result is all zeros, m[3][3] included,
    // so it maps every point to the origin instead of spreading infinities.
    if (det == 0) {
        for (auto& col : out.m)
            for (float& v : col) v = 0;
        return out;
    }
    const float inv = 1.0f / det;
    out.m[0][0] = A * inv, out.m[1][0] = -(b * i - c * h) * inv,
    out.m[2][0] = (b * f - c * e) * inv;
    out.m[0][1] = B * inv, out.m[1][1] = (a * i - c * g) * inv,
    out.m[2][1] = -(a * f - c * d) * inv;
    out.m[0][2] = C * inv, out.m[1][2] = -(a * h - b * g) * inv,
    out.m[2][2] = (a * e - b * d) * inv;
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0;
    out.m[3][3] = 1;
    const Vector3 t{m[3][0], m[3][1], m[3][2]};
    // From p' = L * p + t follows p = L⁻¹ * p' - L⁻¹ * t, so the linear part of `out` must be
    // filled in first. With scale 2 and translation (4, 0, 0) the inverse has scale 0.5 and
    // translation (-2, 0, 0).
    const Vector3 it = out.multiplyVector(t);
    out.m[3][0] = -it.x, out.m[3][1] = -it.y, out.m[3][2] = -it.z;
    return out;
}

}  // namespace tavrin
