// The description of the walkable ground read from JSON and baked with Recast into
// tile-cache layers.
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/base/polygon.h"
#include "engine/nav/internal/format.h"
#include "engine/nav/nav.h"

namespace tavrin::nav {
namespace {

using internal::BakedSettings;
using nlohmann::json;

// Outside data: sizes beyond these are refused rather than built.
constexpr std::size_t kMaxDescriptionBytes = 8u << 20;
constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxShapes = 20000;
constexpr std::size_t kMaxPointsPerShape = 1024;
constexpr std::size_t kMaxPoints = 200000;
// At this size a float still resolves about 0.008, finer than the smallest cellSize of 0.01.
constexpr float kMaxCoordinate = 100000;
constexpr int kMaxCells = 8192;     // along each side
constexpr float kBlockerDepth = 1;  // below and above the agent, blockers reach this far

// An outline on the ground: its y becomes Recast's z. area stays 0 for blockers, whose JSON may
// not name one.
struct Shape {
    std::vector<Vector2> outline;
    unsigned char area = 0;
};

struct Description {
    BakedSettings settings;
    std::vector<Shape> floors, blockers;
};

[[noreturn]] void fail(const std::string& what) {
    throw NavMeshError("navigation mesh description: " + what);
}

// Checked as a double before the cast, so a value that is not finite or lies outside the range
// never becomes a float. Both bounds are allowed.
float number(const json& j, const std::string& where, float lo, float hi) {
    if (!j.is_number()) fail(where + " must be a number");
    const double v = j.get<double>();
    if (!std::isfinite(v) || v < lo || v > hi)
        fail(where + " must lie between " + std::to_string(lo) + " and " + std::to_string(hi));
    return static_cast<float>(v);
}

Vector2 point(const json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 2) fail(where + " must be [x, y]");
    return {number(j[0], where, -kMaxCoordinate, kMaxCoordinate),
            number(j[1], where, -kMaxCoordinate, kMaxCoordinate)};
}

// Refuses a misspelt key, which would otherwise leave a default in force without notice.
void onlyKeys(const json& j, std::initializer_list<const char*> keys, const std::string& where) {
    for (const auto& [key, value] : j.items())
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }))
            fail(where + " has an unknown key \"" + key + "\"");
}

// Reads either a list of points or a box turned about its centre, and gives both as an outline.
// points runs on across calls, so the count covers floors and blockers together.
Shape shape(const json& j, const std::string& where, bool floor, std::size_t& points) {
    if (!j.is_object()) fail(where + " must be an object");
    if (floor)
        onlyKeys(j, {"points", "center", "size", "angle", "area"}, where);
    else
        onlyKeys(j, {"points", "center", "size", "angle"}, where);
    Shape s;
    if (j.contains("points")) {
        if (j.contains("center") || j.contains("size") || j.contains("angle"))
            fail(where + " has both points and a box");
        const json& list = j["points"];
        if (!list.is_array() || list.size() < 3 || list.size() > kMaxPointsPerShape)
            fail(where + ".points must hold 3 to " + std::to_string(kMaxPointsPerShape) +
                 " points");
        points += list.size();
        if (points > kMaxPoints) fail("more than " + std::to_string(kMaxPoints) + " points");
        for (std::size_t i = 0; i < list.size(); ++i)
            s.outline.push_back(point(list[i], where + ".points[" + std::to_string(i) + "]"));
        if (polygon::triangulate(s.outline).empty()) fail(where + " encloses no area");
    } else {
        if (!j.contains("center") || !j.contains("size"))
            fail(where + " needs \"points\" or \"center\" and \"size\"");
        const Vector2 c = point(j["center"], where + ".center");
        const Vector2 size = point(j["size"], where + ".size");
        // point() lets zero and negative numbers through, right for a centre but not for a size.
        if (!(size.x > 0) || !(size.y > 0)) fail(where + ".size must be positive");
        const float angle =
            j.contains("angle") ? number(j["angle"], where + ".angle", -3600, 3600) : 0;
        const float cs = std::cos(angle * kDeg2Rad), sn = std::sin(angle * kDeg2Rad);
        const Vector2 h = size * 0.5f;
        // Turned counter-clockwise about c: with centre (5, 0), size (4, 2) and angle 90, the
        // corner (2, -1) becomes (5 + 1, 0 + 2) = (6, 2).
        for (Vector2 corner :
             {Vector2{-h.x, -h.y}, Vector2{h.x, -h.y}, Vector2{h.x, h.y}, Vector2{-h.x, h.y}})
            s.outline.push_back(
                {c.x + cs * corner.x - sn * corner.y, c.y + sn * corner.x + cs * corner.y});
        points += 4;
    }
    if (floor && j.contains("area")) {
        if (!j["area"].is_number_integer()) fail(where + ".area must be a whole number");
        s.area = static_cast<unsigned char>(number(j["area"], where + ".area", 0, kAreaCount - 1));
    }
    return s;
}

Description parse(std::string_view text) {
    if (text.size() > kMaxDescriptionBytes)
        fail("larger than " + std::to_string(kMaxDescriptionBytes) + " bytes");
    json root;
    try {
        // The callback runs while the text is read, so deep nesting stops the parse before the
        // whole tree is built.
        root = json::parse(text, [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxDepth) fail("nested deeper than " + std::to_string(kMaxDepth));
            return true;
        });
    } catch (const json::exception& e) {
        fail(std::string("not valid JSON: ") + e.what());
    }
    if (!root.is_object()) fail("must be an object");
    onlyKeys(root, {"agent", "cellSize", "tileSize", "floors", "blockers"}, "the description");

    Description d;
    // Keys left out keep the defaults of BakedSettings, such as a radius of 0.5 and cells of 0.1.
    BakedSettings& s = d.settings;
    if (root.contains("agent")) {
        const json& agent = root["agent"];
        if (!agent.is_object()) fail("agent must be an object");
        onlyKeys(agent, {"radius", "height", "climb"}, "agent");
        if (agent.contains("radius"))
            s.agentRadius = number(agent["radius"], "agent.radius", 0.01f, 10);
        if (agent.contains("height"))
            s.agentHeight = number(agent["height"], "agent.height", 0.1f, 20);
        if (agent.contains("climb")) s.agentClimb = number(agent["climb"], "agent.climb", 0, 20);
    }
    if (root.contains("cellSize")) s.cellSize = number(root["cellSize"], "cellSize", 0.01f, 10);
    if (root.contains("tileSize")) {
        if (!root["tileSize"].is_number_integer()) fail("tileSize must be a whole number");
        s.tileSize = static_cast<int>(number(root["tileSize"], "tileSize", 16, 128));
    }
    // The border around a tile grows with the radius in cells. At 48 cells and the largest tile
    // the grid is 128 + 2 * (48 + 3) = 230 cells wide.
    if (std::ceil(s.agentRadius / s.cellSize) > 48)
        fail("agent.radius is more than 48 cells; use a larger cellSize");

    std::size_t points = 0;
    auto list = [&](const char* key, bool floor, std::vector<Shape>& out) {
        if (!root.contains(key)) return;
        const json& items = root[key];
        if (!items.is_array()) fail(std::string(key) + " must be an array");
        if (items.size() > kMaxShapes)
            fail(std::string(key) + " holds more than " + std::to_string(kMaxShapes) + " shapes");
        for (std::size_t i = 0; i < items.size(); ++i)
            out.push_back(
                shape(items[i], std::string(key) + "[" + std::to_string(i) + "]", floor, points));
    };
    list("floors", true, d.floors);
    list("blockers", false, d.blockers);
    // Without a floor the bounds in bakeNavMesh would stay infinite.
    if (d.floors.empty()) fail("has no floors");
    return d;
}

// Convex pieces of an outline, each as (x, 0, y) points for Recast.
std::vector<std::vector<float>> convexPieces(const std::vector<Vector2>& outline) {
    std::vector<std::vector<float>> pieces;
    auto piece = [&](std::initializer_list<Vector2> pts) {
        std::vector<float>& p = pieces.emplace_back();
        for (Vector2 v : pts) p.insert(p.end(), {v.x, 0, v.y});
    };
    // rcMarkConvexPolyArea needs convex polygons. A convex outline stays whole, and any other is
    // cut into triangles: an L of six points gives four.
    if (polygon::isConvex(outline)) {
        std::vector<float>& p = pieces.emplace_back();
        for (Vector2 v : outline) p.insert(p.end(), {v.x, 0, v.y});
        return pieces;
    }
    for (const auto& t : polygon::triangulate(outline))
        piece({outline[t[0]], outline[t[1]], outline[t[2]]});
    return pieces;
}

// Frees a Recast object at the end of its scope, so that a throw in the middle of a tile releases
// the earlier allocations too.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p;
    ~Owned() { Free(p); }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
};

}  // namespace

// Bakes tile by tile: floors and blockers are prepared once, then each tile rasterises the floors
// within its own box, removes blocked cells, erodes by the agent's radius, paints areas and stores
// the resulting layers compressed. Unusable input and Recast failures alike end in NavMeshError,
// so a caller never gets a mesh with tiles left out by an error.
std::string bakeNavMesh(std::string_view descriptionJson) {
    const Description d = parse(descriptionJson);
    internal::Baked baked;
    // A reference into baked, so the tile counts and origin set below are written out with the
    // rest.
    BakedSettings& s = baked.settings = d.settings;

    float minX = INFINITY, minZ = INFINITY, maxX = -INFINITY, maxZ = -INFINITY;
    for (const Shape& f : d.floors)
        for (Vector2 p : f.outline) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.y), maxZ = std::max(maxZ, p.y);
        }
    // The extra cell keeps the far edge inside the grid. A span of 50 with cells of 0.5 gives 100
    // + 1 = 101 cells, and tiles of 64 then make (101 + 63) / 64 = 2.
    const int cellsX = static_cast<int>(std::ceil((maxX - minX) / s.cellSize)) + 1;
    const int cellsZ = static_cast<int>(std::ceil((maxZ - minZ) / s.cellSize)) + 1;
    if (cellsX > kMaxCells || cellsZ > kMaxCells)
        fail("the floors span " + std::to_string(cellsX) + " x " + std::to_string(cellsZ) +
             " cells, more than " + std::to_string(kMaxCells) + " a side; use a larger cellSize");
    s.tilesX = (cellsX + s.tileSize - 1) / s.tileSize;
    s.tilesZ = (cellsZ + s.tileSize - 1) / s.tileSize;
    // An early refusal before any tile is built; a tile can give several layers, so they are
    // counted again below.
    if (s.tilesX * s.tilesZ > internal::kMaxTileLayers)
        fail("the floors need " + std::to_string(s.tilesX * s.tilesZ) + " tiles, more than " +
             std::to_string(internal::kMaxTileLayers) + "; use a larger cellSize or tileSize");
    // The grid starts ten cells below the mesh.
    s.origin[0] = minX;
    s.origin[1] = -10 * internal::kCellHeight;
    s.origin[2] = minZ;

    // Every floor is rasterised as walkable; areas are painted afterwards, in order. Half a
    // cell down, so that the top of the cells it fills, where the mesh lies, is at 0.
    std::vector<float> vertices;
    std::vector<int> triangles;
    // Measured from the grid's base at -1, the height -0.05 is 9.5 cells up, so cell 9 is filled
    // and its top is 10 * 0.1 - 1 = 0.
    const float floorHeight = -0.5f * internal::kCellHeight;
    for (const Shape& f : d.floors) {
        // triangulate counts from 0 within each outline. After a first floor of four points, base
        // is 4 and the triangle 0, 1, 2 becomes 4, 5, 6.
        const int base = static_cast<int>(vertices.size() / 3);
        for (Vector2 p : f.outline) vertices.insert(vertices.end(), {p.x, floorHeight, p.y});
        for (const auto& t : polygon::triangulate(f.outline))
            triangles.insert(triangles.end(), {base + t[0], base + t[1], base + t[2]});
    }
    // The area of each triangle is given outright, so neither the slope angle nor the winding of
    // the outlines decides what is walkable.
    const std::vector<unsigned char> walkable(triangles.size() / 3, 1);
    std::vector<std::vector<float>> blockers;
    for (const Shape& b : d.blockers)
        for (auto& piece : convexPieces(b.outline)) blockers.push_back(std::move(piece));
    // If every floor has area 0, painting can be skipped: rasterising has already left the value
    // 1, which stands for area 0. Otherwise all floors are painted, so that a later floor of area
    // 0 can cover an earlier one.
    const bool painted =
        std::any_of(d.floors.begin(), d.floors.end(), [](const Shape& f) { return f.area != 0; });
    std::vector<std::pair<unsigned char, std::vector<float>>> areas;
    if (painted)
        for (const Shape& f : d.floors)
            for (auto& piece : convexPieces(f.outline))
                areas.emplace_back(f.area, std::move(piece));

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = internal::kCellHeight;
    cfg.walkableSlopeAngle = 45;
    // Height and radius round up and climb rounds down, so that rounding errs against the agent.
    // The defaults give 20, 4 and 5 cells.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.tileSize = s.tileSize;
    // The border must be wider than the erosion, or tile edges would be eroded as if the ground
    // ended there. A radius of 5 cells gives a border of 8 and a grid of 64 + 16 = 80.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + 2 * cfg.borderSize;
    cfg.height = cfg.tileSize + 2 * cfg.borderSize;
    const float low = s.origin[1], high = s.agentHeight + kBlockerDepth;

    rcContext context(false);
    internal::ZlibCompressor compressor;
    for (int tz = 0; tz < s.tilesZ; ++tz)
        for (int tx = 0; tx < s.tilesX; ++tx) {
            const float tile = s.tileSize * s.cellSize, border = cfg.borderSize * s.cellSize;
            // With cells of 0.1 and a border of 8, tile 1 starts 6.4 from the origin but its box
            // at 6.4 - 0.8 = 5.6, inside tile 0, so both tiles see the same ground near their
            // seam.
            cfg.bmin[0] = s.origin[0] + tx * tile - border;
            cfg.bmin[1] = low;
            cfg.bmin[2] = s.origin[2] + tz * tile - border;
            cfg.bmax[0] = s.origin[0] + (tx + 1) * tile + border;
            cfg.bmax[1] = high;
            cfg.bmax[2] = s.origin[2] + (tz + 1) * tile + border;

            Owned<rcHeightfield, rcFreeHeightField> solid{rcAllocHeightfield()};
            Owned<rcCompactHeightfield, rcFreeCompactHeightfield> compact{
                rcAllocCompactHeightfield()};
            Owned<rcHeightfieldLayerSet, rcFreeHeightfieldLayerSet> layers{
                rcAllocHeightfieldLayerSet()};
            if (!solid.p || !compact.p || !layers.p)
                throw NavMeshError("navigation mesh: out of memory");
            if (!rcCreateHeightfield(&context, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch) ||
                !rcRasterizeTriangles(&context, vertices.data(),
                                      static_cast<int>(vertices.size() / 3), triangles.data(),
                                      walkable.data(), static_cast<int>(walkable.size()), *solid,
                                      cfg.walkableClimb) ||
                !rcBuildCompactHeightfield(&context, cfg.walkableHeight, cfg.walkableClimb, *solid,
                                           *compact))
                throw NavMeshError("navigation mesh: Recast could not build a tile");
            // Blockers before the erosion, so that agents keep their radius from them too.
            for (const auto& b : blockers)
                rcMarkConvexPolyArea(&context, b.data(), static_cast<int>(b.size() / 3), low, high,
                                     RC_NULL_AREA, *compact);
            // Shrinks the ground by the radius, so that an agent whose centre is on the mesh keeps
            // its body clear of edges and blockers. The painting below does not bring cells back,
            // as rcMarkConvexPolyArea skips those already unwalkable.
            if (!rcErodeWalkableArea(&context, cfg.walkableRadius, *compact))
                throw NavMeshError("navigation mesh: Recast could not build a tile");
            // Recast areas are ours plus one: 0 is Recast's "not walkable".
            for (const auto& [area, piece] : areas)
                rcMarkConvexPolyArea(&context, piece.data(), static_cast<int>(piece.size() / 3),
                                     low, high, static_cast<unsigned char>(area + 1), *compact);
            // Cuts the border off again, leaving the tile's own cells. A tile with no walkable
            // cells gives no layers, and the loop below then stores nothing for it.
            if (!rcBuildHeightfieldLayers(&context, *compact, cfg.borderSize, cfg.walkableHeight,
                                          *layers))
                throw NavMeshError("navigation mesh: Recast could not build a tile");

            for (int i = 0; i < layers->nlayers; ++i) {
                const rcHeightfieldLayer& layer = layers->layers[i];
                dtTileCacheLayerHeader header{};
                header.magic = DT_TILECACHE_MAGIC;
                header.version = DT_TILECACHE_VERSION;
                header.tx = tx;
                // The tile cache's y counts tiles along z.
                header.ty = tz;
                header.tlayer = i;
                std::copy(layer.bmin, layer.bmin + 3, header.bmin);
                std::copy(layer.bmax, layer.bmax + 3, header.bmax);
                // These fit a byte because parse() holds tileSize to 128.
                header.width = static_cast<unsigned char>(layer.width);
                header.height = static_cast<unsigned char>(layer.height);
                header.minx = static_cast<unsigned char>(layer.minx);
                header.maxx = static_cast<unsigned char>(layer.maxx);
                header.miny = static_cast<unsigned char>(layer.miny);
                header.maxy = static_cast<unsigned char>(layer.maxy);
                header.hmin = static_cast<unsigned short>(layer.hmin);
                header.hmax = static_cast<unsigned short>(layer.hmax);
                unsigned char* data = nullptr;
                int size = 0;
                if (dtStatusFailed(dtBuildTileCacheLayer(&compressor, &header, layer.heights,
                                                         layer.areas, layer.cons, &data, &size)))
                    throw NavMeshError("navigation mesh: could not store a tile");
                // Copied into a string, because data comes from Detour's allocator and must go
                // back through dtFree.
                baked.layers.emplace_back(reinterpret_cast<const char*>(data), size);
                dtFree(data);
                if (baked.layers.size() > std::size_t(internal::kMaxTileLayers))
                    fail("more than " + std::to_string(internal::kMaxTileLayers) + " tile layers");
            }
        }
    // Erosion can take everything: a floor 0.6 wide has no point that is 0.5 from both edges.
    if (baked.layers.empty()) fail("leaves no walkable ground for an agent of that radius");
    return internal::writeBaked(baked);
}

}  // namespace tavrin::nav
