/*
 * Turns rectangles, sprites and fill settings into indexed triangles appended to a Mesh, and keeps
 * the list of enabled mesh renderers. Filled shapes are worked out as points of the unit square,
 * cut there when the fill is radial, and then mapped onto the target rectangle and the texture
 * rectangle alike, so a partly filled image is cropped and not squeezed. Room for vertices is
 * checked before a shape is appended. The JSON codec uses the same quad builder to read a mesh and
 * to check that one can be written without loss.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/render/internal/scene_renderers.h"
#include "engine/render/render.h"

namespace tavrin {

namespace {

// A point of the unit square (the quad's own proportions).
struct Point {
    float u, v;
};

// Gives the index the next vertex will get, so it has to run before the vertices are pushed. With
// 65532 vertices present, adding 4 passes, as the last index is then 65535; adding 5 throws and
// leaves the mesh unchanged.
std::uint16_t nextIndex(const Mesh& mesh, std::size_t adding) {
    if (mesh.vertices.size() + adding > 65536) throw RenderError("a mesh holds 65536 vertices");
    return static_cast<std::uint16_t>(mesh.vertices.size());
}

// The same fraction picks the place in both rectangles: p.u = 0.25 in a rect at x = 10 of width 40
// gives x = 20, a quarter of the way across the texture part too.
Vertex at(Rect rect, Rect uv, Color32 color, Point p) {
    return {{rect.x + p.u * rect.width, rect.y + p.v * rect.height, 0},
            {uv.x + p.u * uv.width, uv.y + p.v * uv.height},
            color};
}

// A convex polygon of the unit square as a triangle fan.
void addConvex(Mesh& mesh, Rect rect, Rect uv, Color32 color, const std::vector<Point>& polygon) {
    // Clipping can leave nothing of the square, which makes no triangle.
    if (polygon.size() < 3) return;
    const std::uint16_t first = nextIndex(mesh, polygon.size());
    for (const Point& p : polygon) mesh.vertices.push_back(at(rect, uv, color, p));
    // Each triangle starts at the first point, which covers the polygon only because it is convex:
    // five points give (0, 1, 2), (0, 2, 3) and (0, 3, 4), offset by `first`.
    for (std::uint16_t i = 2; i < polygon.size(); ++i)
        mesh.indices.insert(mesh.indices.end(), {first, static_cast<std::uint16_t>(first + i - 1),
                                                 static_cast<std::uint16_t>(first + i)});
}

// Keeps the part of a convex polygon on the left of the line through `c` along `d`.
std::vector<Point> clipLeftOf(const std::vector<Point>& polygon, Point c, Point d) {
    // The cross product of d and the vector from c to p: positive on the left of d, zero on the
    // line, negative on the right.
    auto side = [&](Point p) { return d.u * (p.v - c.v) - d.v * (p.u - c.u); };
    std::vector<Point> out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        const float sa = side(a), sb = side(b);
        if (sa >= 0) out.push_back(a);
        // Here one of sa and sb is negative and the other is not, so the divisor cannot be zero.
        // For sa = 1 and sb = -3, t is 0.25, a quarter of the way from a to b.
        if ((sa >= 0) != (sb >= 0)) {
            const float t = sa / (sa - sb);
            out.push_back({a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t});
        }
    }
    return out;
}

Point direction(float degrees) {
    return {std::cos(degrees * kDeg2Rad), std::sin(degrees * kDeg2Rad)};
}

// The unit square within the wedge about `centre` from angle `from` turning counter-clockwise
// by `sweep` degrees (at most 180).
std::vector<Point> wedge(Point centre, float from, float sweep) {
    std::vector<Point> square{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const Point start = direction(from), end = direction(from + sweep);
    square = clipLeftOf(square, centre, start);
    // Reversing the end direction turns its right side into the left one, so this cut keeps what
    // lies before the end. Two half-planes meet in the wanted wedge only up to 180 degrees, where
    // both cuts use the same line.
    return clipLeftOf(square, centre, {-end.u, -end.v});
}

void addRadial(Mesh& mesh, Rect rect, Rect uv, Color32 color, const Fill& fill) {
    // Clamped because it indexes the four-element tables below.
    const int origin = std::clamp(fill.origin, 0, 3);
    const float sweep = fill.amount * (fill.method == Fill::Method::Radial90    ? 90
                                       : fill.method == Fill::Method::Radial180 ? 180
                                                                                : 360);
    // The filled span runs counter-clockwise from `from`: a fill that turns clockwise ends
    // where a counter-clockwise one would start.
    Point centre{0.5f, 0.5f};
    float from = 0;
    if (fill.method == Fill::Method::Radial360) {
        // Degrees counter-clockwise from the right, in the order bottom, right, top, left. A
        // clockwise quarter from the bottom has a sweep of 90 and so covers 180 to 270, the lower
        // left.
        static constexpr float starts[4] = {270, 0, 90, 180};
        from = fill.clockwise ? starts[origin] - sweep : starts[origin];
    } else {
        // The corner or edge midpoint it turns about, and where its span begins.
        static constexpr Point corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        static constexpr Point edges[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        // Serves corners and edges alike, since both spans begin at the same angle: origin 3
        // starts at 90 and covers 90 degrees about the bottom-right corner or 180 about the right
        // edge.
        static constexpr float lows[4] = {0, 270, 180, 90};
        const bool quarter = fill.method == Fill::Method::Radial90;
        centre = quarter ? corners[origin] : edges[origin];
        const float range = quarter ? 90 : 180;
        // Half of a clockwise Radial90 about the bottom-left corner gives 0 + 90 - 45 = 45, so it
        // fills from 45 to 90 degrees, the part next to the left edge.
        from = fill.clockwise ? lows[origin] + range - sweep : lows[origin];
    }
    // A sweep of 270 becomes one wedge of 180 degrees and one of 90.
    for (float done = 0; done < sweep; done += 180)
        addConvex(mesh, rect, uv, color,
                  wedge(centre, from + done, std::min(180.0f, sweep - done)));
}

}  // namespace

// The corners go bottom-left, top-left, top-right, bottom-right, and the triangles share the
// diagonal from 0 to 2. The codec's write needs this order to find two opposite corners.
void Mesh::addQuad(Rect rect, Rect uv, Color32 color) {
    const std::uint16_t first = nextIndex(*this, 4);
    for (Point p : {Point{0, 0}, Point{0, 1}, Point{1, 1}, Point{1, 0}})
        vertices.push_back(at(rect, uv, color, p));
    for (int i : {0, 1, 2, 2, 3, 0}) indices.push_back(static_cast<std::uint16_t>(first + i));
}

std::shared_ptr<Mesh> FieldCodec<std::shared_ptr<Mesh>>::read(const nlohmann::json& j,
                                                              const ReferenceMap&) {
    if (j.is_null()) return nullptr;
    // An object with a second key is refused like a missing "quad", so nothing in the file is
    // dropped silently.
    const auto quad = j.is_object() && j.size() == 1 ? j.find("quad") : j.end();
    if (quad == j.end() || !quad->is_array() || quad->size() != 4 ||
        !std::all_of(quad->begin(), quad->end(), [](const auto& v) { return v.is_number(); }))
        throw SceneError("a mesh is {\"quad\": [x, y, width, height]}, got " + j.dump());
    auto mesh = std::make_shared<Mesh>();
    mesh->addQuad({(*quad)[0], (*quad)[1], (*quad)[2], (*quad)[3]}, {0, 0, 1, 1},
                  Color32::from(Color::white()));
    return mesh;
}

nlohmann::json FieldCodec<std::shared_ptr<Mesh>>::write(const std::shared_ptr<Mesh>& mesh,
                                                        const ReferenceMap& refs) {
    if (!mesh || mesh->vertices.size() != 4 || mesh->indices.size() != 6) return nullptr;
    const Vector3 low = mesh->vertices[0].position, high = mesh->vertices[2].position;
    const nlohmann::json quad = {{"quad", {low.x, low.y, high.x - low.x, high.y - low.y}}};
    // Only a mesh that reading it back gives again.
    const auto again = read(quad, refs);
    // The comparison covers positions, texture coordinates, colours and indices, so a tinted quad
    // or one showing part of a texture becomes null.
    if (again->vertices != mesh->vertices || again->indices != mesh->indices) return nullptr;
    return quad;
}

void addSlicedQuad(Mesh& mesh, const Sprite& sprite, Rect rect, Color32 color, float unitsPerPixel,
                   bool fillCenter) {
    const Rect uv = sprite.uvRect();
    const Vector4 px = sprite.border;
    // Border widths in rect units, shrunk in proportion when a pair does not fit.
    float left = px.x * unitsPerPixel, bottom = px.y * unitsPerPixel;
    float right = px.z * unitsPerPixel, top = px.w * unitsPerPixel;
    // Borders of 30 and 50 in a rect 40 wide get k = 0.5 and become 15 and 25, which leaves no
    // centre column. The test against zero keeps the division valid for a rect of negative width
    // without borders.
    if (left + right > rect.width && left + right > 0) {
        const float k = rect.width / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > rect.height && bottom + top > 0) {
        const float k = rect.height / (bottom + top);
        bottom *= k;
        top *= k;
    }
    // Keeps the divisions below defined for a sprite with an empty rect.
    const float w = sprite.rect.width > 0 ? sprite.rect.width : 1;
    const float h = sprite.rect.height > 0 ? sprite.rect.height : 1;
    const float xs[4] = {rect.x, rect.x + left, rect.x + rect.width - right, rect.x + rect.width};
    const float ys[4] = {rect.y, rect.y + bottom, rect.y + rect.height - top, rect.y + rect.height};
    // The texture cuts use the unshrunk pixel borders, so a shrunk corner still shows its whole
    // picture. A left border of 8 in a sprite 32 wide cuts at a quarter of the uv width.
    const float us[4] = {uv.x, uv.x + uv.width * px.x / w, uv.x + uv.width * (1 - px.z / w),
                         uv.x + uv.width};
    const float vs[4] = {uv.y, uv.y + uv.height * px.y / h, uv.y + uv.height * (1 - px.w / h),
                         uv.y + uv.height};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1 && !fillCenter) continue;
            // A missing border or a used-up centre gives a cell without area, which would only add
            // vertices.
            if (xs[col + 1] <= xs[col] || ys[row + 1] <= ys[row]) continue;
            mesh.addQuad({xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]},
                         {us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]}, color);
        }
}

void addFilledQuad(Mesh& mesh, Rect rect, Rect uv, Color32 color, const Fill& fill) {
    const float amount = std::clamp(fill.amount, 0.0f, 1.0f);
    if (amount <= 0) return;
    Fill clamped = fill;
    clamped.amount = amount;
    switch (fill.method) {
        case Fill::Method::Horizontal:
        case Fill::Method::Vertical: {
            const bool horizontal = fill.method == Fill::Method::Horizontal;
            const bool fromFar = fill.origin == 1;
            // With amount 0.25, the far side gives 0.75 to 1 and the near side 0 to 0.25. An
            // origin other than 1 counts as the near side.
            const float lo = fromFar ? 1 - amount : 0, hi = fromFar ? 1 : amount;
            const std::vector<Point> part =
                horizontal ? std::vector<Point>{{lo, 0}, {lo, 1}, {hi, 1}, {hi, 0}}
                           : std::vector<Point>{{0, lo}, {0, hi}, {1, hi}, {1, lo}};
            addConvex(mesh, rect, uv, color, part);
            return;
        }
        default:
            // A full radial fill is the plain quad, with four vertices in place of several clipped
            // pieces.
            if (amount >= 1) {
                mesh.addQuad(rect, uv, color);
                return;
            }
            addRadial(mesh, rect, uv, color, clamped);
    }
}

// Covers a renderer destroyed while enabled, whose pointer would otherwise stay in the list and
// dangle.
MeshRenderer::~MeshRenderer() {
    internal::enabledMeshRenderers().remove(this);
}

void MeshRenderer::onEnable() {
    internal::enabledMeshRenderers().add(this);
}

void MeshRenderer::onDisable() {
    internal::enabledMeshRenderers().remove(this);
}

namespace internal {

EnabledList<MeshRenderer>& enabledMeshRenderers() {
    // Built on the first call, so it exists whenever a renderer first needs it, whatever the order
    // of static initialisation.
    static EnabledList<MeshRenderer> list;
    return list;
}

}  // namespace internal

}  // namespace tavrin
