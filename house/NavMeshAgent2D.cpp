/*
 * Pairs a 2D character with a hidden 3D navigation agent on an object of its own; the scene's y
 * lies along the mesh's z. Each frame update copies the tuning fields to the agent and pulls it
 * back when it has strayed too far, while fixedUpdate moves a Dynamic rigidbody to the agent
 * object's place. canReach plans into cachePath, which useCache hands to the agent and
 * SampleScreenPosition searches for the point where the route enters the screen, so canReach comes
 * first. Methods with a patch slot run the patch in place of their own body.
 */
#include "house/NavMeshAgent2D.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "house/NavMeshUtils2D.h"

using tavrin::Vector2;
using tavrin::Vector3;
namespace nav = tavrin::nav;
namespace physics2d = tavrin::physics2d;

namespace {

constexpr int kSampleTries = 20;
// The first try is at the point itself and the last 2.85 below it, 19 steps of 0.15.
constexpr float kSampleStep = 0.15f;
constexpr float kSampleRadius = 0.01f;
constexpr int kSampleAreaMask = 1;  // the first area only
constexpr float kNotFoundX = 10001;

struct BelowSearch {
    std::optional<Vector3> hit;
    float lastY;  // the scene y the search came down to
};

// The tries of the search below a scene point. They are taken on the mesh plane itself: the
// agent's body depth is not a height of the ground, and a radius of 0.01 only finds ground
// that close to the plane.
BelowSearch searchBelow(Vector2 point) {
    BelowSearch search{std::nullopt, point.y};
    const nav::NavMesh* mesh = nav::NavMesh::currentOrNull();
    for (int i = 0; i < kSampleTries; ++i) {
        // Without a loaded mesh the loop still counts down, so a miss ends at the same height
        // either way: from y 5 at about y 2.
        if (mesh && mesh->loaded())
            if (auto hit = mesh->samplePosition({point.x, 0, search.lastY}, kSampleRadius,
                                                kSampleAreaMask)) {
                search.hit = hit->position;
                return search;
            }
        search.lastY -= kSampleStep;
    }
    return search;
}

bool insideUnit(float v) {
    return v >= 0 && v <= 1;
}

// The share of the way to the border: 0 where there is no way to go (0 / 0), the whole way
// where the border cannot be reached along the segment (as the clamp would make of x / 0).
float ratio(float numerator, float denominator) {
    if (denominator == 0) return numerator == 0 ? 0 : 1;
    return numerator / denominator;
}

}  // namespace

std::optional<Vector3> walkablePointBelow(Vector2 point) {
    return searchBelow(point).hit;
}

// The result is in mesh space, with the scene's y in z. A miss is told by x being 10001; its z is
// the height the search came down to, so a caller has to test x before using the point as ground.
Vector3 sampleNavMeshBelow(float x, float y) {
    const BelowSearch search = searchBelow({x, y});
    if (search.hit) return *search.hit;
    return {kNotFoundX, NavMeshAgent2D::kAgentDepth, search.lastY};
}

NavMeshAgent2D::NavMeshAgent2D() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

void NavMeshAgent2D::awake() {
    if (auto* p = kAwake.patch()) [[unlikely]]
        return p->call(this);
    const Vector2 at = ownPosition();
    // The body is a separate object, placed on the mesh plane before the agent is added and moved
    // to kAgentDepth only afterwards; keep that order, as that depth is not a height of the
    // ground.
    tavrin::GameObject& body = world().createObject("Cylinder");
    body.transform().setPosition(NavMeshUtils2D::ProjectTo3D(at));
    auto& hidden = body.addComponent<nav::NavMeshAgent>();
    hidden.updatePosition = false;
    hidden.updateRotation = false;
    agent = &hidden;
    body.transform().setPosition({at.x, kAgentDepth, at.y});
    rigidbody2D = gameObject().getComponent<physics2d::Rigidbody2D>();
    collider2D = gameObject().getComponent<physics2d::Collider2D>();
    cachePath = {};
}

void NavMeshAgent2D::onEnable() {
    if (auto* p = kOnEnable.patch()) [[unlikely]]
        return p->call(this);
    if (auto* a = agent.get()) a->setEnabled(true);
    // The naming task belongs to this component: it ends with it, and starts again when
    // the component comes back before the agent was named.
    if (!named_) tavrin::startTask(*this, change());
}

void NavMeshAgent2D::onDisable() {
    if (auto* p = kOnDisable.patch()) [[unlikely]]
        return p->call(this);
    if (auto* a = agent.get()) a->setEnabled(false);
}

void NavMeshAgent2D::onDestroy() {
    if (auto* p = kOnDestroy.patch()) [[unlikely]]
        return p->call(this);
    // The agent's body is its own object, created in awake, so it has to be destroyed here or it
    // would outlive the character.
    if (auto* a = agent.get()) a->gameObject().destroy();
}

tavrin::Task NavMeshAgent2D::change() {
    if (auto* p = kChange.patch()) [[unlikely]]
        return p->call<tavrin::Task>(this);
    // The coroutine takes the component as a parameter because parameters are kept in the
    // coroutine frame; a capture would die with the temporary lambda before the wait ends. change
    // itself stays a plain function, so a patch can return its own task.
    return [](NavMeshAgent2D& self) -> tavrin::Task {
        co_await tavrin::seconds(1);
        if (auto* a = self.agent.get())
            a->gameObject().setName(self.gameObject().name() + "-agent");
        // Set even when the agent is gone, so later enables do not start the wait again.
        self.named_ = true;
    }(*this);
}

void NavMeshAgent2D::update() {
    if (auto* p = kUpdate.patch()) [[unlikely]]
        return p->call(this);
    nav::NavMeshAgent* a = agent.get();
    if (!a) return;
    // Copied every frame: the fields of this component are the ones to change, as a value set
    // directly on the hidden agent is overwritten here.
    a->speed = speed;
    a->angularSpeed = angularSpeed;
    a->acceleration = acceleration;
    a->stoppingDistance = stoppingDistance;
    a->autoBraking = autoBraking;
    a->radius = radius;
    a->quality = quality;
    a->priority = priority;
    a->autoRepath = autoRepath;
    a->updateRotation = false;
    a->updatePosition = false;
    if (!IsStuck()) return;
    // Back under the character: the simulation too, where the mesh is, so that the next plan
    // starts from there.
    a->resetPath();
    const Vector3 under = NavMeshUtils2D::ProjectTo3D(ownPosition());
    a->warp(under);
    // With updatePosition off, the transform is placed by hand. IsStuck measures to it, so this
    // brings the distance back under the threshold before the next check.
    a->transform().setPosition(under);
    tavrin::log::message(tavrin::log::Kind::Log, kStuckMessage);
}

void NavMeshAgent2D::fixedUpdate() {
    if (auto* p = kFixedUpdate.patch()) [[unlikely]]
        return p->call(this);
    physics2d::Rigidbody2D* body = rigidbody2D.get();
    nav::NavMeshAgent* a = agent.get();
    if (!body || !a || body->bodyType != physics2d::BodyType::Dynamic) return;
    body->movePosition(NavMeshUtils2D::ProjectTo2D(a->transform().position()));
}

float NavMeshAgent2D::stuckThreshold() const {
    // A collider without bounds (disabled, or in no simulation) sizes nothing.
    const physics2d::Collider2D* c = collider2D.get();
    const tavrin::Vector3 extents = c ? c->bounds().extents : tavrin::Vector3{};
    // Extents are half sizes, so doubling gives the longer side: a collider of 0.6 by 1.0 has
    // extents 0.3 and 0.5 and a threshold of 1.0.
    const float larger = std::max(extents.x, extents.y);
    return larger > 0 ? 2 * larger : kDefaultStuckThreshold;
}

bool NavMeshAgent2D::IsStuck() {
    if (auto* p = kIsStuck.patch()) [[unlikely]]
        return p->call<bool>(this);
    const nav::NavMeshAgent* a = agent.get();
    if (!a) return false;
    const Vector2 own = ownPosition();
    const Vector2 hidden = NavMeshUtils2D::ProjectTo2D(a->transform().position());
    return (own - hidden).magnitude() > stuckThreshold();
}

// The gate for calls that need the mesh: a null return has been logged with the object's name and
// the operation, and callers then do nothing more. Plain getters skip it and answer a default
// silently.
nav::NavMeshAgent* NavMeshAgent2D::onMesh(const char* operation) {
    nav::NavMeshAgent* a = agent.get();
    if (a && a->isOnNavMesh()) return a;
    tavrin::log::message(tavrin::log::Kind::Warning,
                         fmt::format("{}: {} needs its agent on the navigation mesh",
                                     gameObject().name(), operation));
    return nullptr;
}

Vector2 NavMeshAgent2D::ownPosition() const {
    const Vector3 p = transform().position();
    return {p.x, p.y};
}

// ---- destinations, warps, velocity ----

Vector2 NavMeshAgent2D::destination() {
    if (auto* p = kGetDestination.patch()) [[unlikely]]
        return p->call<Vector2>(this);
    const nav::NavMeshAgent* a = agent.get();
    return a ? NavMeshUtils2D::ProjectTo2D(a->destination()) : Vector2{};
}

void NavMeshAgent2D::setDestination(Vector2 value) {
    if (auto* p = kSetDestinationProperty.patch()) [[unlikely]]
        return p->call(this, value);
    if (nav::NavMeshAgent* a = onMesh("destination"))
        a->setDestination(NavMeshUtils2D::ProjectTo3D(value));
}

void NavMeshAgent2D::SetDestination(Vector2 value) {
    if (auto* p = kSetDestination.patch()) [[unlikely]]
        return p->call(this, value);
    setDestination(value);
}

void NavMeshAgent2D::setDest(float x, float y) {
    if (auto* p = kSetDest.patch()) [[unlikely]]
        return p->call(this, x, y);
    // The call goes on through SetDestination and setDestination, so patches on those slots also
    // see it.
    dest = {x, y};
    SetDestination(dest);
}

void NavMeshAgent2D::Warp(Vector2 position) {
    if (auto* p = kWarp.patch()) [[unlikely]]
        return p->call(this, position);
    nav::NavMeshAgent* a = agent.get();
    // The character moves only if the agent did, which keeps the two together; its z is put back
    // to 0.
    if (a && a->warp(NavMeshUtils2D::ProjectTo3D(position)))
        transform().setPosition({position.x, position.y, 0});
}

void NavMeshAgent2D::LuaWarp(float x, float y) {
    if (auto* p = kLuaWarp.patch()) [[unlikely]]
        return p->call(this, x, y);
    dest = {x, y};
    Warp(dest);
}

Vector2 NavMeshAgent2D::velocity() {
    if (auto* p = kGetVelocity.patch()) [[unlikely]]
        return p->call<Vector2>(this);
    const nav::NavMeshAgent* a = agent.get();
    return a ? NavMeshUtils2D::ProjectTo2D(a->velocity()) : Vector2{};
}

void NavMeshAgent2D::setVelocity(Vector2 value) {
    if (auto* p = kSetVelocity.patch()) [[unlikely]]
        return p->call(this, value);
    if (nav::NavMeshAgent* a = onMesh("velocity"))
        a->setVelocity(NavMeshUtils2D::ProjectTo3D(value));
}

Vector2 NavMeshAgent2D::truePosition() {
    if (auto* p = kGetTruePosition.patch()) [[unlikely]]
        return p->call<Vector2>(this);
    const nav::NavMeshAgent* a = agent.get();
    return a ? NavMeshUtils2D::ProjectTo2D(a->transform().position()) : Vector2{};
}

// ---- paths ----

namespace {

NavMeshPath2D to2D(const nav::NavMeshPath& path) {
    NavMeshPath2D out;
    out.corners.reserve(path.corners.size());
    for (const Vector3& c : path.corners) out.corners.push_back(NavMeshUtils2D::ProjectTo2D(c));
    out.status = path.status;
    return out;
}

}  // namespace

NavMeshPath2D NavMeshAgent2D::path() {
    if (auto* p = kGetPath.patch()) [[unlikely]]
        return p->call<NavMeshPath2D>(this);
    const nav::NavMeshAgent* a = agent.get();
    return a ? to2D(a->path()) : NavMeshPath2D{};
}

bool NavMeshAgent2D::CalculatePath(Vector2 target, NavMeshPath2D& path) {
    if (auto* p = kCalculatePath.patch()) [[unlikely]]
        return p->call<bool>(this, target, path);
    const nav::NavMeshAgent* a = onMesh("CalculatePath");
    // Planned into a local, so the caller's path is untouched on failure.
    nav::NavMeshPath planned;
    if (!a || !a->calculatePath(NavMeshUtils2D::ProjectTo3D(target), planned)) return false;
    path = to2D(planned);
    return true;
}

bool NavMeshAgent2D::canReach(float x, float y, float tolerance) {
    if (auto* p = kCanReach.patch()) [[unlikely]]
        return p->call<bool>(this, x, y, tolerance);
    nav::NavMeshAgent* a = agent.get();
    if (!a) return false;
    // A character off the mesh reaches nothing: planning from where the agent stood before
    // would answer for another place.
    const bool placed = a->warp(NavMeshUtils2D::ProjectTo3D(ownPosition()));
    // dest and cachePath are overwritten even when the answer turns out to be no. Emptying the
    // corners first keeps an earlier route from surviving a failed warp.
    dest = {x, y};
    cachePath.corners.clear();
    if (!placed || !a->calculatePath({x, 0, y}, cachePath) || cachePath.corners.empty())
        return false;
    // A plan that stops short still counts when its last corner is close enough. The tolerance is
    // compared with the squared distance: 0.25 accepts ends less than 0.5 away.
    const Vector3 end = cachePath.corners.back();
    const float dx = end.x - x, dy = end.z - y;
    return dx * dx + dy * dy < tolerance;
}

void NavMeshAgent2D::useCache() {
    if (auto* p = kUseCache.patch()) [[unlikely]]
        return p->call(this);
    // Uses the route planned by the last canReach, which spares a second search.
    if (nav::NavMeshAgent* a = onMesh("useCache")) a->setPath(cachePath);
}

bool NavMeshAgent2D::hasReach() {
    if (auto* p = kHasReach.patch()) [[unlikely]]
        return p->call<bool>(this);
    const nav::NavMeshAgent* a = agent.get();
    if (!a || a->pathPending()) return false;
    return a->remainingDistance() < stoppingDistance;
}

Vector3 NavMeshAgent2D::sample() {
    if (auto* p = kSample.patch()) [[unlikely]]
        return p->call<Vector3>(this);
    const nav::NavMeshAgent* a = agent.get();
    const Vector3 at = a ? a->transform().position() : transform().position();
    // The mesh's z is the scene's y. With no ground within reach below, the starting position
    // comes back.
    return walkablePointBelow({at.x, at.z}).value_or(at);
}

// ---- the camera's view ----

bool NavMeshAgent2D::inSight(Vector3 viewport) {
    if (auto* p = kInSight.patch()) [[unlikely]]
        return p->call<bool>(this, viewport);
    return insideUnit(viewport.x) && insideUnit(viewport.y);
}

bool NavMeshAgent2D::worldInSight(Vector3 world) {
    if (auto* p = kWorldInSight.patch()) [[unlikely]]
        return p->call<bool>(this, world);
    const tavrin::Camera* camera = tavrin::Camera::main();
    return camera && inSight(camera->worldToViewportPoint(world));
}

bool NavMeshAgent2D::CurrentInView() {
    if (auto* p = kCurrentInView.patch()) [[unlikely]]
        return p->call<bool>(this);
    return worldInSight(transform().position());
}

// Finds where the segment enters the screen and leaves it in tempVec2, in viewport coordinates.
// From (-0.5, 0.5) to (0.5, 0.5) the left border is 0.5 of 1.0 away, so t is 0.5 and the crossing
// (0, 0.5). With no camera, or a start in view, tempVec2 keeps its old value.
void NavMeshAgent2D::onSegment(Vector3 from, Vector3 to) {
    if (auto* p = kOnSegment.patch()) [[unlikely]]
        return p->call(this, from, to);
    const tavrin::Camera* camera = tavrin::Camera::main();
    if (!camera) return;
    const Vector3 a = camera->worldToViewportPoint(from);
    const Vector3 b = camera->worldToViewportPoint(to);
    float t;
    if (a.x < 0 || (a.x == 0 && insideUnit(a.y)))
        t = ratio(std::fabs(a.x), b.x - a.x);  // the left border
    else if (a.x > 1 || (a.x == 1 && insideUnit(a.y)))
        t = ratio(std::fabs(1 - a.x), a.x - b.x);  // the right border
    else if (a.y >= 1)
        t = ratio(std::fabs(1 - a.y), a.y - b.y);  // the top border
    else if (a.y <= 0)
        t = ratio(std::fabs(a.y), std::fabs(a.y) + std::fabs(b.y));  // the bottom border
    else
        return;  // the start is in view: there is no crossing
    // A segment leading away from the border gives a negative share, and one that ends short of it
    // a share above 1: from x -0.5 to -0.25 it is 2, held at 1, the segment's end.
    t = std::clamp(t, 0.0f, 1.0f);
    tempVec2 = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Vector2 NavMeshAgent2D::SampleScreen(const std::vector<Vector3>& corners, int& index) {
    if (auto* p = kSampleScreen.patch()) [[unlikely]]
        return p->call<Vector2>(this, corners, index);
    const Vector2 own = ownPosition();
    Vector3 start = own;
    Vector3 target{};
    // The size stands for "no corner in view" and is replaced by the first visible corner's index.
    index = static_cast<int>(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vector3 corner{corners[i].x, corners[i].z, 0};
        if (worldInSight(corner)) {
            index = static_cast<int>(i);
            target = corner;
            break;
        }
        // Each hidden corner becomes the start, so the segment examined runs from the last hidden
        // point to the first visible corner: with only the third of three in view, from the second
        // to the third.
        start = corner;
    }
    const tavrin::Camera* camera = tavrin::Camera::main();
    // Only this object's own position can be a start in view: the path is on screen from
    // there. Without a camera there is no screen to enter.
    if (!camera || worldInSight(start)) return own;
    onSegment(start, target);
    const Vector3 world = camera->viewportToWorldPoint({tempVec2.x, tempVec2.y, 0});
    // tempVec2 changes meaning here, from onSegment's viewport point to the world point that is
    // returned.
    tempVec2 = {world.x, world.y};
    return tempVec2;
}

Vector2 NavMeshAgent2D::SampleScreenPosition(int& index) {
    if (auto* p = kSampleScreenPosition.patch()) [[unlikely]]
        return p->call<Vector2>(this, index);
    // Needs canReach to have filled cachePath; with no corners in it the index comes back as 0.
    return SampleScreen(cachePath.corners, index);
}

// ---- the hidden agent's state ----

bool NavMeshAgent2D::hasPath() {
    if (auto* p = kGetHasPath.patch()) [[unlikely]]
        return p->call<bool>(this);
    const nav::NavMeshAgent* a = agent.get();
    return a && a->hasPath();
}

bool NavMeshAgent2D::isOnNavMesh() {
    if (auto* p = kGetIsOnNavMesh.patch()) [[unlikely]]
        return p->call<bool>(this);
    const nav::NavMeshAgent* a = agent.get();
    return a && a->isOnNavMesh();
}

bool NavMeshAgent2D::isPathStale() {
    if (auto* p = kGetIsPathStale.patch()) [[unlikely]]
        return p->call<bool>(this);
    const nav::NavMeshAgent* a = agent.get();
    return a && a->isPathStale();
}

bool NavMeshAgent2D::pathPending() {
    if (auto* p = kGetPathPending.patch()) [[unlikely]]
        return p->call<bool>(this);
    const nav::NavMeshAgent* a = agent.get();
    return a && a->pathPending();
}

nav::PathStatus NavMeshAgent2D::pathStatus() {
    if (auto* p = kGetPathStatus.patch()) [[unlikely]]
        return p->call<nav::PathStatus>(this);
    const nav::NavMeshAgent* a = agent.get();
    return a ? a->pathStatus() : nav::PathStatus::Invalid;
}

float NavMeshAgent2D::remainingDistance() {
    if (auto* p = kGetRemainingDistance.patch()) [[unlikely]]
        return p->call<float>(this);
    const nav::NavMeshAgent* a = agent.get();
    // 0 also stands for a missing agent, so it does not prove arrival; hasReach tests the agent
    // first.
    return a ? a->remainingDistance() : 0;
}

bool NavMeshAgent2D::isStopped() {
    if (auto* p = kGetIsStopped.patch()) [[unlikely]]
        return p->call<bool>(this);
    const nav::NavMeshAgent* a = agent.get();
    return a && a->isStopped();
}

void NavMeshAgent2D::setIsStopped(bool stopped) {
    if (auto* p = kSetIsStopped.patch()) [[unlikely]]
        return p->call(this, stopped);
    // Off the mesh the request is dropped with a warning, not kept for later.
    if (nav::NavMeshAgent* a = onMesh("isStopped")) a->setStopped(stopped);
}

void NavMeshAgent2D::ResetPath() {
    if (auto* p = kResetPath.patch()) [[unlikely]]
        return p->call(this);
    // Only the agent's own path goes; cachePath stays, and useCache can set it again.
    if (nav::NavMeshAgent* a = onMesh("ResetPath")) a->resetPath();
}
