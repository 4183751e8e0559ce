/*
 * Exercises the 2D physics components against a running loop: contact and trigger callbacks,
 * overlap queries, kinematic moves, component lifetime, and loading from templates. The fixture
 * attaches a Physics2D to the harness's loop, so advancing the harness by one fixed delta advances
 * the simulation by one step. Recorder components write what they are told into one log shared by
 * the objects of a test, which lets a test check the order of callbacks between objects as well as
 * their content. Queries are asked directly of the Physics2D and must reflect component changes
 * without a step in between.
 */
#include "engine/physics2d/physics2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/registry.h"
#include "engine/testing/harness.h"

using namespace tavrin;
using namespace tavrin::physics2d;

namespace {

// Writes "<own object> <event> <other object>" into a shared log, with where it was called.
class Recorder : public Component, public ContactReceiver2D {
public:
    // Must point at a live vector before the first callback, because record() writes through it
    // unchecked. The fixture's record() sets it right after adding the component.
    std::vector<std::string>* log = nullptr;
    // Gains one entry per logged event of this recorder, whereas normals grows on collision enter
    // alone, so the two do not share indexes once an exit or a trigger has been recorded.
    std::vector<bool> inFixedStep;
    std::vector<Vector2> normals;
    bool destroyOtherOnEnter = false;

    void onCollisionEnter2D(const Contact2D& c) override {
        record("enter", c);
        normals.push_back(c.normal);
        // Runs after the event is logged, because the log line needs the other object's name. The
        // collider is checked first since a contact can carry none.
        if (destroyOtherOnEnter && c.otherCollider) c.otherCollider->gameObject().destroy();
    }
    void onCollisionExit2D(const Contact2D& c) override { record("exit", c); }
    void onTriggerEnter2D(const Contact2D& c) override { record("trigger-enter", c); }
    void onTriggerExit2D(const Contact2D& c) override { record("trigger-exit", c); }

private:
    void record(const char* what, const Contact2D& c) {
        // The exit that follows the destruction of the other side arrives without a collider and
        // is logged as "none".
        const std::string other = c.otherCollider ? c.otherCollider->gameObject().name() : "none";
        log->push_back(gameObject().name() + " " + what + " " + other);
        inFixedStep.push_back(world().time().inFixedStep);
    }
};

class Physics2DTest : public ::testing::Test {
protected:
    // Declared before physics, which is built from its loop: members are constructed in this order
    // and destroyed in reverse, so the loop outlives the simulation attached to it.
    test::Harness h;
    Physics2D physics{h.loop()};
    std::vector<std::string> log;

    // The layer is set here, before box() or ball() adds a collider, so the collider starts out on
    // its final layer.
    GameObject& object(const std::string& name, Vector2 at, int layer = 0) {
        GameObject& o = h.world().createObject(name);
        o.transform().setPosition({at.x, at.y, 0});
        o.setLayer(layer);
        return o;
    }
    // Adds a collider without a Rigidbody2D. It stays where it is put, and the simulation gives it
    // a body of its own, which counts in bodyCount().
    BoxCollider2D& box(const std::string& name, Vector2 at, Vector2 size, int layer = 0) {
        auto& c = object(name, at, layer).addComponent<BoxCollider2D>();
        c.size = size;
        return c;
    }
    Recorder& record(GameObject& o) {
        auto& r = o.addComponent<Recorder>();
        r.log = &log;
        return r;
    }
    // The collider comes first and the body second, so callers also rely on a body taking over a
    // collider that is already on its object.
    Rigidbody2D& ball(const std::string& name, Vector2 at, int layer = 0) {
        GameObject& o = object(name, at, layer);
        o.addComponent<CircleCollider2D>().radius = 0.5f;
        return o.addComponent<Rigidbody2D>();
    }
    // Steps of exactly one fixed step each, until `done` or the limit.
    template <class F>
    int stepUntil(F done, int limit = 500) {
        // The condition is tested after a step, so at least one step always runs. The result
        // counts from 1 and is -1 at the limit, which is why callers assert that it is above 0; a
        // condition that is never true simply runs `limit` steps.
        for (int i = 1; i <= limit; ++i) {
            h.step(1, Loop::kFixedDelta);
            if (done()) return i;
        }
        return -1;
    }
    // Takes the total a query returned, which may exceed the buffer, so it is cut to the buffer's
    // size before reading. Sorting makes the comparison independent of the order in which
    // colliders were found.
    static std::vector<std::string> names(std::span<Collider2D*> found, int count) {
        std::vector<std::string> out;
        for (int i = 0; i < std::min<int>(count, found.size()); ++i)
            out.push_back(found[i]->gameObject().name());
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST_F(Physics2DTest, ContactsBeginAndEndAfterTheStepThatMadeThem) {
    auto& ground = box("Ground", {0, 0}, {20, 1});
    Recorder& groundLog = record(ground.gameObject());
    // Low rests at height 1, the ground's half height of 0.5 plus the ball's radius of 0.5, so it
    // has 0.5 to fall. High has 3 to fall, which keeps its events well after Low's.
    Rigidbody2D& low = ball("Low", {-3, 1.5f});
    Rigidbody2D& high = ball("High", {3, 4});
    record(low.gameObject());
    record(high.gameObject());

    // The low ball lands first; each side hears of it once, with the normal towards itself.
    ASSERT_GT(stepUntil([&] { return !log.empty(); }), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"Ground enter Low", "Low enter Ground"}));
    EXPECT_NEAR(low.position().y, 1.0f, 0.05f);  // the transform already shows the landing
    EXPECT_NEAR(low.transform().position().y, low.position().y, 1e-6f);
    // The ground lies below the ball, so the normal towards the ground points down.
    EXPECT_NEAR(groundLog.normals[0].y, -1.0f, 1e-4f);
    ASSERT_GT(stepUntil([&] { return log.size() == 4; }), 0);
    EXPECT_EQ(log[2], "Ground enter High");
    EXPECT_EQ(log[3], "High enter Ground");

    // Resting contacts do not repeat. Box2D finds contacts as a step begins, so parting
    // bodies end their contact in the step after the one that moved them apart.
    stepUntil([] { return false; }, 50);
    EXPECT_EQ(log.size(), 4u);
    low.setVelocity({0, 10});
    h.step(1, Loop::kFixedDelta);
    EXPECT_EQ(log.size(), 4u);
    h.step(1, Loop::kFixedDelta);
    EXPECT_EQ(std::vector<std::string>(log.begin() + 4, log.end()),
              (std::vector<std::string>{"Ground exit Low", "Low exit Ground"}));
    // Covers enters and exits alike: this recorder received its callbacks while the loop was
    // inside a fixed step.
    EXPECT_TRUE(std::all_of(groundLog.inFixedStep.begin(), groundLog.inFixedStep.end(),
                            [](bool b) { return b; }));
}

TEST_F(Physics2DTest, TriggersLetBodiesThroughAndTheLayerMatrixSilencesPairs) {
    // Without gravity the balls keep the straight horizontal paths their velocities give them.
    physics.setGravity({0, 0});
    auto& zone = box("Zone", {0, 0}, {2, 2}, 8);
    zone.isTrigger = true;
    record(zone.gameObject());
    Rigidbody2D& seen = ball("Seen", {-4, 0}, 0);
    Rigidbody2D& ignored = ball("Ignored", {-4, 3}, 9);
    auto& wall = box("Wall", {0, 3}, {0.5f, 2}, 8);
    // The wall spans x -0.25 to 0.25 and y 2 to 4, right across this ball's path at y 3, so it
    // gets through only because its layer pair is ignored. It also clears the zone, whose top is
    // at 1 while the ball's lowest point is at 2.5, so it should add nothing to the log.
    record(ignored.gameObject());
    physics.ignoreLayerCollision(8, 9);
    // Set as (8, 9) and read as (9, 8): the order of the two layers does not matter.
    EXPECT_TRUE(physics.getIgnoreLayerCollision(9, 8));
    seen.setVelocity({5, 0});
    ignored.setVelocity({5, 0});

    // Past x 4 the ball's left edge is beyond 3.5, well clear of the zone's right edge at 1, so
    // the exit has been delivered too. The ignored ball started at the same x with the same speed
    // and is about as far along.
    stepUntil([&] { return seen.position().x > 4; });
    EXPECT_EQ(log, (std::vector<std::string>{"Zone trigger-enter Seen", "Zone trigger-exit Seen"}));
    // The wall on layer 8 does not stop the ball on layer 9 either.
    EXPECT_GT(ignored.position().x, 3.0f);
    (void)wall;
}

TEST_F(Physics2DTest, ReceiversMayDestroyWhatTheyTouch) {
    auto& ground = box("Ground", {0, 0}, {20, 1});
    Recorder& r = record(ground.gameObject());
    r.destroyOtherOnEnter = true;
    Rigidbody2D& falling = ball("Falling", {0, 2});
    // The handle turns false once the body is destroyed, so the condition below never touches the
    // dead component through a reference.
    Handle<Rigidbody2D> handle(&falling);

    ASSERT_GT(stepUntil([&] { return !handle; }), 0);
    h.step(1, Loop::kFixedDelta);  // the exit of a destroyed collider comes after the next step
    EXPECT_EQ(log, (std::vector<std::string>{"Ground enter Falling", "Ground exit none"}));
    // Just the ground's own body is left.
    EXPECT_EQ(physics.bodyCount(), 1);
    EXPECT_TRUE(h.messagesOf(log::Kind::Exception).empty());
}

TEST_F(Physics2DTest, OverlapQueriesFilterByLayerAndCountPastTheBuffer) {
    // Three boxes on layer 8 and two on layer 0 around the origin, one trigger on 8,
    // and one box on layer 8 far away.
    box("A8", {0, 0}, {1, 1}, 8);
    box("B8", {0.2f, 0}, {1, 1}, 8);
    box("C8", {0, 0.2f}, {1, 1}, 8);
    box("D0", {-0.2f, 0}, {1, 1}, 0);
    box("E0", {0, -0.2f}, {1, 1}, 0);
    box("T8", {0.1f, 0.1f}, {1, 1}, 8).isTrigger = true;
    box("Far8", {10, 0}, {1, 1}, 8);
    // The probe also covers the query point (0.05, 0.05). Together with the six other boxes around
    // the origin it makes the 7 expected for all layers.
    auto& probe = box("Probe", {0, 0}, {0.5f, 0.5f}, 3);

    // A concave outline with its inner corner at (0.1, 0.1). The horizontal arm runs to x 12 and
    // so crosses Far8, which spans 9.5 to 10.5; the vertical arm rises to y 3 and meets no further
    // box.
    const std::vector<Vector2> lShape{{-0.1f, -0.1f}, {12, -0.1f}, {12, 0.1f},
                                      {0.1f, 0.1f},   {0.1f, 3},   {-0.1f, 3}};
    enum Kind { Point, Box, Circle, Polygon, OfCollider };
    struct Case {
        const char* name;
        Kind kind;
        std::uint32_t mask;
        bool triggers;
        std::size_t buffer;
        // The full number of matches, which does not depend on the buffer: 4 hits with 2 slots, or
        // with none, still report 4.
        int total;
        std::vector<std::string> listed;  // when the buffer holds them all
    };
    // Masks hold one bit per layer number, so layer 8 is 1 << 8 and the plain 1u used below is
    // layer 0.
    const std::uint32_t layer8 = 1u << 8;
    const Case cases[] = {
        {"point, layer 8", Point, layer8, true, 8, 4, {"A8", "B8", "C8", "T8"}},
        {"point, no triggers", Point, layer8, false, 8, 3, {"A8", "B8", "C8"}},
        {"point, all layers", Point, kAllLayers, true, 8, 7, {}},
        {"point, more than the buffer", Point, layer8, true, 2, 4, {}},
        {"point, empty buffer", Point, layer8, true, 0, 4, {}},
        {"box reaching the far one", Box, layer8, false, 8, 4, {"A8", "B8", "C8", "Far8"}},
        {"circle, layer 0", Circle, 1u, true, 8, 2, {"D0", "E0"}},
        {"L-shaped polygon", Polygon, layer8, false, 8, 4, {"A8", "B8", "C8", "Far8"}},
        {"collider, itself left out",
         OfCollider,
         kAllLayers,
         false,
         8,
         5,
         {"A8", "B8", "C8", "D0", "E0"}},
        {"collider, one slot", OfCollider, kAllLayers, false, 1, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One slot more than the query is given. It stays null unless a query writes past its
        // span, and it keeps the vector non-empty when the buffer size is 0.
        std::vector<Collider2D*> found(c.buffer + 1, nullptr);
        std::span<Collider2D*> buffer(found.data(), c.buffer);
        const QueryFilter filter{c.mask, c.triggers};
        int total = 0;
        switch (c.kind) {
            case Point:
                total = physics.overlapPoint({0.05f, 0.05f}, buffer, filter);
                break;
            case Box:
                // Centred on x 5 and 10 wide, so it runs from 0 to 10: it starts inside the boxes
                // at the origin and ends inside Far8, which begins at 9.5.
                total = physics.overlapBox({5, 0}, {10, 0.2f}, 0, buffer, filter);
                break;
            case Circle:
                total = physics.overlapCircle({0, 0}, 0.3f, buffer, filter);
                break;
            case Polygon:
                total = physics.overlapPolygon(lShape, buffer, filter);
                break;
            case OfCollider:
                // The probe is not reported as overlapping itself, and the trigger T8 is filtered
                // out, which leaves five of the six other boxes around the origin.
                total = physics.overlapCollider(probe, buffer, filter);
                break;
        }
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(found[c.buffer], nullptr);  // nothing written past the buffer
        // The number of slots that must be filled: 2 for 4 hits in a buffer of 2, and 0 for the
        // empty buffer, where the loop does not run.
        const int listed = std::min<int>(total, c.buffer);
        for (int i = 0; i < listed; ++i) {
            ASSERT_NE(found[i], nullptr);
            // A collider has to appear once, even if a concave query is answered in several parts
            // that touch the same box.
            EXPECT_EQ(std::count(found.begin(), found.begin() + listed, found[i]), 1);
        }
        // An empty list skips the names check. With a short buffer it is left open which of the
        // matches are written.
        if (!c.listed.empty()) EXPECT_EQ(names(buffer, total), c.listed);
    }
}

TEST_F(Physics2DTest, QueriesFollowTransformsMovedSinceTheLastStep) {
    auto& c = box("Box", {0, 0}, {2, 1});
    Collider2D* found[2];
    EXPECT_EQ(physics.overlapPoint({0.9f, 0}, found), 1);

    // Scaled and rotated a quarter turn, without a step in between: 0.5 wide, 2 high.
    c.transform().setLocalScale({1, 0.5f, 1});
    c.transform().setEulerAngles({0, 0, 90});
    EXPECT_EQ(physics.overlapPoint({0.9f, 0}, found), 0);
    EXPECT_EQ(physics.overlapPoint({0, 0.9f}, found), 1);
    // Extents are half sizes: 2 by 1 scaled to 2 by 0.5 and then turned a quarter gives 0.25
    // across and 1 up.
    const Bounds b = c.bounds();
    EXPECT_NEAR(b.extents.x, 0.25f, 1e-4f);
    EXPECT_NEAR(b.extents.y, 1.0f, 1e-4f);

    c.transform().setPosition({5, 5, 0});
    // The box now reaches from y 4 to 6 around its new centre, so 5.9 is inside and its old place
    // is empty.
    EXPECT_TRUE(c.overlapPoint({5, 5.9f}));
    EXPECT_FALSE(c.overlapPoint({0, 0.9f}));

    // Edited points and offsets count at once too.
    auto& outline = object("Outline", {0, -5}).addComponent<PolygonCollider2D>();
    // A new polygon collider starts with an outline that already covers its own origin.
    EXPECT_TRUE(outline.overlapPoint({0, -5}));
    // Points are relative to the object at (0, -5), so the triangle has its base on y -5 from x 1
    // to 3 and its tip at (2, -3). The offset of -2 set later shifts it to x -1 to 1, over the
    // object's own x.
    outline.points = {{1, 0}, {3, 0}, {2, 2}};
    EXPECT_FALSE(outline.overlapPoint({0, -5}));
    EXPECT_TRUE(outline.overlapPoint({2, -4.5f}));
    outline.offset = {-2, 0};
    EXPECT_TRUE(outline.overlapPoint({0, -4.5f}));

    // A rotated query box finds it only when its turn brings it there.
    EXPECT_EQ(physics.overlapBox({3, 3}, {6, 0.2f}, 45, found), 1);
    // The turned box spans x 4.75 to 5.25 and y 4 to 6. At 45 degrees the query strip ends near
    // (5.1, 5.1), inside it; at -45 it ends near (5.1, 0.9), far below.
    EXPECT_EQ(physics.overlapBox({3, 3}, {6, 0.2f}, -45, found), 0);
}

TEST_F(Physics2DTest, KinematicMovesBetweenStepsAddUpAndTheLastTargetWins) {
    struct Case {
        const char* name;
        std::vector<std::pair<bool, Vector2>> moves;  // true: moveBy, false: movePosition
        Vector2 expected;
    };
    // movePosition replaces the pending target and moveBy adds to it: a target of (3, 0) followed
    // by (1, 1) ends at (4, 1). With no target pending, moveBy counts from the current position,
    // so (1, 0) and (0.5, 2) end at (1.5, 2).
    const Case cases[] = {
        {"two relative moves", {{true, {1, 0}}, {true, {0.5f, 2}}}, {1.5f, 2}},
        {"two targets", {{false, {3, 3}}, {false, {-1, 4}}}, {-1, 4}},
        {"target then relative", {{false, {3, 0}}, {true, {1, 1}}}, {4, 1}},
        {"farther than one step of Box2D may travel", {{false, {40, -25}}}, {40, -25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& o = object(c.name, {0, 0});
        o.addComponent<BoxCollider2D>();
        auto& body = o.addComponent<Rigidbody2D>();
        body.bodyType = BodyType::Kinematic;
        // One step runs with the body already kinematic, before any move is queued.
        h.step(1, Loop::kFixedDelta);
        for (const auto& [relative, v] : c.moves) relative ? body.moveBy(v) : body.movePosition(v);
        EXPECT_EQ(body.position(), (Vector2{0, 0}));  // nothing moves before the step
        h.step(1, Loop::kFixedDelta);
        EXPECT_EQ(body.position(), c.expected);
        EXPECT_EQ(Vector2(o.transform().position()), c.expected);
        EXPECT_EQ(body.velocity(), (Vector2{0, 0}));  // the move leaves no speed behind
        // A further step without new moves shows that a target is used up once it is reached.
        h.step(1, Loop::kFixedDelta);
        EXPECT_EQ(body.position(), c.expected);
        // The cases share a starting point, so each body is removed before the next one is made
        // there.
        o.destroy();
    }
}

TEST_F(Physics2DTest, AKinematicMoveSweepsDynamicBodiesAside) {
    physics.setGravity({0, 0});
    GameObject& pusher = object("Pusher", {-2, 0});
    pusher.addComponent<BoxCollider2D>();
    auto& body = pusher.addComponent<Rigidbody2D>();
    body.bodyType = BodyType::Kinematic;
    Rigidbody2D& pushed = ball("Pushed", {0, 0});
    record(pushed.gameObject());
    // Twenty moves of 0.1 bring the pusher from x -2 to 0, the ball's starting point. The ball
    // must be carried ahead by contact on the way instead of being overlapped.
    for (int i = 0; i < 20; ++i) {
        body.moveBy({0.1f, 0});
        h.step(1, Loop::kFixedDelta);
    }
    EXPECT_NEAR(body.position().x, 0.0f, 1e-4f);
    EXPECT_GT(pushed.position().x, 0.9f);
    ASSERT_FALSE(log.empty());
    // The recorder sits on the ball alone, so the pusher writes no line of its own.
    EXPECT_EQ(log[0], "Pushed enter Pusher");
}

TEST_F(Physics2DTest, CollidersComeAndGoWithTheirComponents) {
    auto& ground = box("Ground", {0, 0}, {4, 1});
    record(ground.gameObject());
    // The ball's lowest point is at 0.7 and the ground's top at 0.5, so contact comes after a
    // short fall.
    Rigidbody2D& body = ball("Ball", {0, 1.2f});
    GameObject& child = h.world().createObject("Child");
    child.transform().setParent(&body.transform(), false);
    child.transform().setLocalPosition({2, 0, 0});
    // The child has no Rigidbody2D, so its collider joins the body of its parent, at an offset of
    // 2 to the right.
    auto& childBox = child.addComponent<BoxCollider2D>();
    stepUntil([&] { return !log.empty(); });
    EXPECT_EQ(physics.bodyCount(), 2);  // the ground's own, and the ball's with both colliders
    EXPECT_EQ(childBox.attachedRigidbody(), &body);

    Collider2D* found[4];
    struct Step {
        const char* name;
        std::function<void()> change;
        int atChild;  // colliders found at the child's place afterwards
        int bodies;
    };
    // The steps build on one another and must stay in this order. Removing the body raises the
    // count from 2 to 3, because the ground, the ball's circle and the child's box then have a
    // body each; destroying the child brings it back to 2.
    const Step steps[] = {
        {"child collider disabled", [&] { childBox.setEnabled(false); }, 0, 2},
        {"enabled again", [&] { childBox.setEnabled(true); }, 1, 2},
        {"body removed: the collider stands alone", [&] { body.destroy(); }, 1, 3},
        {"child object destroyed", [&] { child.destroy(); }, 0, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The place is read before the change, because the last change destroys the child whose
        // transform supplies it.
        const Vector2 at(child.destroyed() ? Vector2{2, 1.2f}
                                           : Vector2(child.transform().position()));
        s.change();
        // No step runs between the change and these checks, so queries and the body count must
        // take it in at once.
        EXPECT_EQ(physics.overlapPoint(at, found), s.atChild);
        EXPECT_EQ(physics.bodyCount(), s.bodies);
    }
    h.step(1, Loop::kFixedDelta);
    // The ball's collider lost its body and became static: no dynamic body, no contact.
    EXPECT_EQ(log.back(), "Ground exit Ball");
}

TEST_F(Physics2DTest, ComponentsOutlivingTheSimulationAreHarmless) {
    // A second simulation on the fixture's loop, held by pointer so that it can be torn down while
    // the box and the ball are still alive.
    auto physicsFirst = std::make_unique<Physics2D>(h.loop());
    auto& c = box("Box", {0, 0}, {1, 1});
    Rigidbody2D& body = ball("Ball", {0, 3});
    h.step(5, Loop::kFixedDelta);
    physicsFirst.reset();
    // With their simulation gone, the components must accept calls and give empty answers: zero
    // bounds and no overlap. Stepping the loop and destroying the objects afterwards must work as
    // well.
    body.movePosition({1, 1});
    EXPECT_EQ(c.bounds(), Bounds{});
    EXPECT_FALSE(c.overlapPoint({0, 0}));
    h.step(5, Loop::kFixedDelta);
    c.gameObject().destroy();
    body.gameObject().destroy();
    h.step(1, Loop::kFixedDelta);
}

TEST(Physics2DTypes, TemplatesAndClonesCarryTheFields) {
    // The harness receives a pointer to the registry, so the registry is declared first and
    // outlives it. The types are registered before the template below asks for them by name.
    ComponentRegistry registry;
    registerPhysics2DTypes(registry);
    test::Harness h(&registry);
    Physics2D physics(h.loop());
    // A kinematic body with a concave trigger outline: a square with a notch cut from the top.
    GameObject& crate = h.world().instantiate(nlohmann::json::parse(R"({
        "name": "Crate", "layer": 8, "transform": {"position": [1, 2, 0]},
        "components": [
            {"type": "Rigidbody2D", "fields": {"bodyType": 1, "gravityScale": 0}},
            {"type": "PolygonCollider2D", "fields": {
                "points": [[0, 0], [2, 0], [2, 2], [1, 1], [0, 2]], "isTrigger": true}}]})"));
    GameObject& copy = h.world().clone(crate);
    // Moved 10 to the right of the original. The outlines are 2 wide, so a query at either one
    // finds a single collider.
    copy.transform().setPosition({11, 2, 0});
    for (GameObject* o : {&crate, &copy}) {
        SCOPED_TRACE(o->name());
        const Vector2 origin(o->transform().position());
        auto* body = o->getComponent<Rigidbody2D>();
        auto* outline = o->getComponent<PolygonCollider2D>();
        ASSERT_TRUE(body && outline);
        EXPECT_TRUE(body->isKinematic());
        EXPECT_TRUE(outline->isTrigger);
        EXPECT_EQ(outline->attachedRigidbody(), body);
        EXPECT_TRUE(outline->overlapPoint(origin + Vector2{1, 0.5f}));
        EXPECT_FALSE(outline->overlapPoint(origin + Vector2{1, 1.5f}));  // in the notch
        Collider2D* found[2];
        // At height 1.5 the notch spans x 0.5 to 1.5, so this point lies right on the outline's
        // edge and counts as a hit. The same query with triggers switched off finds nothing, and
        // the mask shows that the layer was carried over.
        EXPECT_EQ(physics.overlapPoint(origin + Vector2{0.5f, 1.5f}, found, {1u << 8, true}), 1);
        EXPECT_EQ(physics.overlapPoint(origin + Vector2{0.5f, 1.5f}, found, {1u << 8, false}), 0);
    }
}
