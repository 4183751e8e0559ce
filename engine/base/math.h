/*
 * Small float value types for the engine, most of them comparable with an exact,
 * component-by-component ==, so values that differ by one rounding step are unequal. Default
 * construction gives a usable neutral value: zero vectors, opaque black, the identity rotation and
 * the identity matrix. A Vector2 turns into a Vector3 by itself with z = 0, while the way back has
 * to be written out because it drops z. Nothing here checks its input, so lengths, divisors and
 * corner order are the caller's to keep valid.
 */
#pragma once
// Float vector maths of the engine: vectors, quaternion, colour, rect, 4x4 matrix.
#include <cmath>

namespace tavrin {

// Multiply degrees by this before calling std::sin and its kin, which take radians: 180 * kDeg2Rad
// is pi.
constexpr float kDeg2Rad = 3.14159265358979323846f / 180.0f;
constexpr float kRad2Deg = 180.0f / 3.14159265358979323846f;

struct Vector2 {
    float x = 0, y = 0;
    friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
    friend Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
    // A divisor of 0 gives infinities or NaN, not an error, so test a length that may be 0 before
    // normalising with it.
    friend Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
    // polygon::triangulate relies on this exact match to spot repeated points.
    friend bool operator==(Vector2 a, Vector2 b) = default;
    // The squares are summed in float, so a component beyond about 1.8e19 overflows to infinity.
    float magnitude() const { return std::sqrt(x * x + y * y); }
    static Vector2 scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
    constexpr explicit operator Vector2() const { return {x, y}; }
    friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    friend bool operator==(Vector3 a, Vector3 b) = default;
    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    static Vector3 scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Perpendicular to both inputs: (1,0,0) and (0,1,0) give (0,0,1). Swapping the arguments flips
    // the sign, and parallel inputs give zero.
    static Vector3 cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 one() { return {1, 1, 1}; }
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(Vector4 a, Vector4 b) = default;
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(Color a, Color b) = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
};

// Rotation as a unit quaternion; Euler angles in degrees, applied Z, then X, then Y
// (the usual order of game engines with a left-handed, Y-up frame).
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    friend bool operator==(Quaternion a, Quaternion b) = default;

    static Quaternion identity() { return {}; }
    static Quaternion euler(Vector3 degrees);
    static Quaternion angleAxis(float degrees, Vector3 axis);
    // Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const;
    // The conjugate, which equals the inverse only at unit length: for a quaternion of length 2,
    // multiplying it by this result would give w = 4, not 1.
    Quaternion inverse() const { return {-x, -y, -z, w}; }
    friend Quaternion operator*(Quaternion a, Quaternion b);
    friend Vector3 operator*(Quaternion q, Vector3 v);
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(Rect a, Rect b) = default;
    Vector2 position() const { return {x, y}; }
    Vector2 size() const { return {width, height}; }
};

// An axis-aligned box by its centre and half-size.
struct Bounds {
    Vector3 center{}, extents{};
    friend bool operator==(Bounds a, Bounds b) = default;
    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    // Corners (0,0,0) and (4,2,0) give centre (2,1,0) and extents (2,1,0). With min above max the
    // extents turn negative, and min() and max() return the corners still swapped.
    static Bounds fromMinMax(Vector3 min, Vector3 max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }
};

// Column-major affine 4x4 matrix (m[column][row]).
struct Matrix4x4 {
    // Starts as the identity. Each inner brace is a column, so m[3][0] is column 3, row 0.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static Matrix4x4 trs(Vector3 t, Quaternion r, Vector3 s);
    Vector3 multiplyPoint(Vector3 p) const;
    Vector3 multiplyVector(Vector3 v) const;
    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
    Matrix4x4 inverseAffine() const;
};

}  // namespace tavrin
