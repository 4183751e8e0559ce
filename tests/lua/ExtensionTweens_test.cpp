// The canned animations, started from Lua and checked frame by frame against their timelines:
// each step's duration, end value, ease and ease parameter, the callbacks' frames and the
// endless loops.
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/ease.h"
#include "engine/tween/tween.h"
#include "tests/lua/ExtensionFixture.h"

namespace extensiontest {
namespace {

// 1/32 s: frame times are exact, and no step of the animations ends within a millionth of one.
constexpr double kFrame = 1.0 / 32;

// One step of a timeline: `seconds` long, from where the step before ended to `to`.
struct Step {
    double seconds;
    // NaN marks a pause: the value stays where the step before left it.
    float to;
    Ease ease = Ease::Linear;
    // Handed to the ease function as its parameter; rows that leave it out use the library's
    // default overshoot.
    float parameter = kDefaultOvershoot;
};
// Keeps its place in the timeline, so the steps after it and the callbacks still fall at the right
// time.
Step hold(double seconds) {
    return {seconds, NAN};
}

// The expected value at `t` seconds (NaN targets hold the value): a model of "one step after
// another", each eased from where the last one ended.
float valueAt(float start, const std::vector<Step>& steps, double t, bool loops) {
    double total = 0;
    for (const Step& s : steps) total += s.seconds;
    if (loops) {
        // Each cycle ends on its own end value before the next one starts.
        const double into = std::fmod(t, total);
        // A time on a cycle's boundary belongs to the cycle that ends there. With a total of 3, t
        // = 3 stays 3 and gives the end value, while t = 3.03125 becomes 0.03125 in the next
        // cycle. t = 0 is left alone, as no cycle has ended yet.
        t = into == 0 && t > 0 ? total : into;
    }
    float from = start;
    for (const Step& s : steps) {
        // The end of a step still belongs to it, so its exact target is expected there. The last
        // step also takes all later times, which with k capped at 1 keeps the end value after the
        // animation is over.
        if (t <= s.seconds || &s == &steps.back()) {
            if (std::isnan(s.to)) return from;
            const double k = std::min(1.0, t / s.seconds);
            return from + (s.to - from) * evaluate(s.ease, static_cast<float>(k), {s.parameter});
        }
        // Makes t relative to the next step, which starts from this one's target, or from the
        // older value if this one was a pause.
        t -= s.seconds;
        if (!std::isnan(s.to)) from = s.to;
    }
    return from;
}

// The first frame whose time reaches `seconds`.
int frameAt(double seconds) {
    // 0.3 s is 9.6 frames and so frame 10; 0.25 s is exactly 8. The small subtraction stops a
    // quotient that rounding left just above a whole number from going up by a frame.
    return static_cast<int>(std::ceil(seconds / kFrame - 1e-9));
}

struct Animation {
    const char* name;
    const char* call;  // Lua, on fresh `t` (a transform), `r` (a UI rectangle), `img` (an image);
                       // `done` counts completions by frame
    const char* read;  // Lua expression of the animated value
    // Compared right after the call, before a frame has run, so it includes what the call itself
    // sets: Popup puts a visible object at scale 0 at once.
    float start;       // the value before the first frame
    std::vector<Step> steps;
    // Repeats the whole list of steps from `start`, not from the value the last cycle ended on.
    bool loops = false;
    // Left empty, it demands that `done` is not called during the time played.
    std::vector<double> callbacks = {};  // seconds at which `done` is called
};

class ExtensionTweensTest : public ExtensionTest {
protected:
    // Starts the animation and compares the value after each frame with the model in valueAt, then
    // compares the frames in which `done` ran. Each row gets new objects, so no tween carries over
    // from the row before.
    void play(const Animation& a, double seconds) {
        SCOPED_TRACE(a.name);
        // These start values are what the rows' `start` numbers refer to: position (2, 3), scale 1
        // and an angle of 100 for `t`, (40, 50) for `r`, and alpha 0.4 for the image.
        Transform& t = object("t", {2, 3, 0});
        t.setLocalScale({1, 1, 1});
        t.setLocalEulerAngles({0, 0, 100});
        RectTransform& r = ui("r", {40, 50});
        auto& image = ui("imageObject").gameObject().addComponent<Image>();
        image.color = {1, 1, 1, 0.4f};
        publish("img", image);
        // `done` records the current frame number, so the list shows when it was called as well as
        // how often.
        run(R"(frame = 0; fired = {}
               function done() fired[#fired + 1] = frame end)");
        run(a.call);
        EXPECT_NEAR(run<float>(std::string("return ") + a.read), a.start, 1e-4f) << "at once";
        std::vector<int> expectedFrames;
        for (double c : a.callbacks) expectedFrames.push_back(frameAt(c));
        const int frames = frameAt(seconds);
        for (int k = 1; k <= frames; ++k) {
            // Set before the step, so that a callback run during the step records this frame and
            // not the one before.
            run("frame = " + std::to_string(k));
            // One step of 1/32 s keeps the game's time equal to k * kFrame, the time given to the
            // model.
            h.step(1, static_cast<float>(kFrame));
            const float expected = valueAt(a.start, a.steps, k * kFrame, a.loops);
            const float actual = run<float>(std::string("return ") + a.read);
            if (std::abs(actual - expected) > 2e-4f) {
                ADD_FAILURE() << "frame " << k << ", " << k * kFrame << " s: " << actual
                              << " instead of " << expected;
                // One wrong frame usually means that those after it are wrong too, so only the
                // first is reported.
                break;
            }
        }
        // Runs after the loop even when a value was wrong; frames not reached then show up as
        // missing callbacks.
        EXPECT_EQ(run<std::vector<int>>("return fired"), expectedFrames);
        // Ends the endless animations as well, and frees the object names for the next row.
        t.gameObject().destroy();
        r.gameObject().destroy();
        image.gameObject().destroy();
    }
};

TEST_F(ExtensionTweensTest, SingleTweensPlayTheirDurationEaseAndEnd) {
    // An explicit parameter of 1, unlike rows such as AutoMergeAni that rely on the library's
    // default overshoot.
    const float outBack = 1, inBack = 1;
    const std::vector<Animation> cases = {
        {"Popup starts from 0 even when visible",
         "t:Popup(done)",
         "t.localScale.x",
         0,
         {{0.3, 1, Ease::OutBack, outBack}},
         false,
         {0.3}},
        {"Popup scales every axis",
         "tavrin.Extension.Popup(t, done)",
         "t.localScale.z",
         0,
         {{0.3, 1, Ease::OutBack, outBack}},
         false,
         {0.3}},
        {"ClosePopup starts where the scale is",
         "t:LuaScale(0.5, 0.5, 0.5); t:ClosePopup(done)",
         "t.localScale.y",
         0.5f,
         {{0.3, 0, Ease::InBack, inBack}},
         false,
         {0.3}},
        {"ShowFood",
         "t:ShowFood(done)",
         "t.localScale.x",
         0,
         {{0.2, 1, Ease::OutBack, 1}},
         false,
         {0.2}},
        {"Flow rises from (0, 0) whatever height is passed",
         "r:Flow(999, done)",
         "r.anchoredPosition.y",
         0,
         {{0.3, 300, Ease::InExpo, 1}},
         false,
         {0.3}},
        {"Flow puts x at 0",
         "r:Flow(5, done)",
         "r.anchoredPosition.x",
         0,
         {hold(0.3)},
         false,
         {0.3}},
        {"FlowToY",
         "r:FlowToY(-20, done)",
         "r.anchoredPosition.y",
         50,
         {{0.25, -20, Ease::InExpo, 1}},
         false,
         {0.25}},
        {"SlideUpEffect",
         "r:SlideUpEffect(200, done)",
         "r.anchoredPosition.y",
         50,
         {{0.5, 200, Ease::OutBack, 1}},
         false,
         {0.5}},
        {"SlideDownEffect",
         "tavrin.Extension.SlideDownEffect(r, -100, done)",
         "r.anchoredPosition.y",
         50,
         {{0.5, -100, Ease::InBack, 1}},
         false,
         {0.5}},
        {"NodeFlyEffect type 2 is Linear",
         "r:NodeFlyEffect(0.4, 2, 140, 90, done)",
         "r.anchoredPosition.x",
         40,
         {{0.4, 140, Ease::Linear}},
         false,
         {0.4}},
        {"NodeFlyEffect type 3 is OutElastic (1)",
         "r:NodeFlyEffect(0.4, 3, 140, 90, done)",
         "r.anchoredPosition.y",
         50,
         {{0.4, 90, Ease::OutElastic, 1}},
         false,
         {0.4}},
        {"NodeFlyEffect type 4 is OutCubic",
         "r:NodeFlyEffect(0.4, 4, 140, 90, done)",
         "r.anchoredPosition.x",
         40,
         {{0.4, 140, Ease::OutCubic}},
         false,
         {0.4}},
        {"NodeFlyEffect type 0 is InSine",
         "r:NodeFlyEffect(0.4, 0, 140, 90, done)",
         "r.anchoredPosition.x",
         40,
         {{0.4, 140, Ease::InSine}},
         false,
         {0.4}},
        {"NodeFlyEffect type 1 is InSine",
         "r:NodeFlyEffect(0.4, 1, 140, 90, done)",
         "r.anchoredPosition.y",
         50,
         {{0.4, 90, Ease::InSine}},
         false,
         {0.4}},
        {"NodeFlyEffect type 5 is InSine",
         "r:NodeFlyEffect(0.4, 5, 140, 90, done)",
         "r.anchoredPosition.x",
         40,
         {{0.4, 140, Ease::InSine}},
         false,
         {0.4}},
        {"LuaMove to a world point, the default ease",
         "t:LuaMove(-2, 7, 0.5, done)",
         "t.position.y",
         3,
         {{0.5, 7, tween::kDefaultEase}},
         false,
         {0.5}},
        {"LuaMove puts z at 0",
         "t:LuaPos(2, 3, 8); t:LuaMove(-2, 7, 0.5, done)",
         "t.position.z",
         8,
         {{0.5, 0, tween::kDefaultEase}},
         false,
         {0.5}},
        {"LuaMove looping restarts each cycle and never completes",
         "t:LuaMove(-2, 7, 0.5, done, nil, true)",
         "t.position.x",
         2,
         {{0.5, -2, tween::kDefaultEase}},
         true},
        {"LuaLocalMove",
         "t:LuaLocalMove(4, 1, 0.25, done)",
         "t.localPosition.x",
         2,
         {{0.25, 4, tween::kDefaultEase}},
         false,
         {0.25}},
    };
    // 1.5 s is 48 frames, three times the longest tween here. The finished ones must hold their
    // end value for the rest, and the looping LuaMove goes through three cycles of 0.5 s.
    for (const Animation& a : cases) play(a, 1.5);
}

TEST_F(ExtensionTweensTest, SequencesPlayTheirStepsPausesAndCallbacksInOrder) {
    // Callback times are the sums of the steps before them. MergeGuide's is 0.12 + 0.26 + 0.34 +
    // 0.4 + 2.5 = 3.62 s, frame 116, so the closing pause counts. SpringbackAni's is 0.665 s,
    // frame 22. Where several rows share a call they read different axes or properties of it, with
    // pauses standing for the time in which that property rests.
    const std::vector<Animation> cases = {
        {"ListMoveAni",
         "r:ListMoveAni(-60, done)",
         "r.anchoredPosition.x",
         40,
         {{0.2, -60, tween::kDefaultEase}},
         false,
         {0.2}},
        {"BreathEffect breathes every 3 s, forever",
         "t:BreathEffect()",
         "t.localScale.z",
         1,
         {{1, 0.8f, Ease::OutQuart, 1}, {1, 1, Ease::OutQuart, 1}, hold(1)},
         true},
        {"MergeGuide",
         "t:MergeGuide(done)",
         "t.localScale.x",
         1,
         {{0.12, 1.1265793f}, {0.26, 0.8676739f}, {0.34, 1.111625f}, {0.4, 1}, hold(2.5)},
         false,
         {3.62}},
        {"MergeGuide leaves z at 1",
         "t:MergeGuide(done)",
         "t.localScale.z",
         1,
         {hold(3.62)},
         false,
         {3.62}},
        {"SpringbackAni about the original scale",
         "t:LuaScale(2, 2, 2); t:SpringbackAni(2, done)",
         "t.localScale.y",
         2,
         {{0.02, 1.135f * 2},
          {0.1, (1 - 0.08676739f) * 2},
          {0.17, 1.11162497f * 2},
          {0.25, 0.93f * 2},
          {0.125, 2}},
         false,
         {0.665}},
        {"SpringbackAni ends on every axis",
         "t:LuaScale(2, 2, 2); t:SpringbackAni(2, done)",
         "t.localScale.z",
         2,
         {{0.02, 1}, {0.1, 1}, {0.17, 1}, {0.25, 1}, {0.125, 2}},
         false,
         {0.665}},
        {"SpringbackEffect drops one unit",
         "t:SpringbackEffect(done)",
         "t.position.y",
         4,
         {{0.18, 3}, hold(0.34)},
         false,
         {0.52}},
        {"SpringbackEffect then squashes and springs",
         "t:SpringbackEffect(done)",
         "t.localScale.y",
         1,
         {hold(0.18), {0.18, 0.66f}, {0.16, 1, Ease::OutBack, 1}},
         false,
         {0.52}},
        {"MergeLightAni glows every 3 s, forever",
         "img:MergeLightAni()",
         "img.color.a",
         0,
         {{0.1, 0}, {0.9, 0.8f}, {0.1, 0.8f}, {0.9, 0}, hold(1)},
         true},
        {"AutoMergeAni with the library's overshoot",
         "t:AutoMergeAni(done)",
         "t.localScale.x",
         1,
         {{0.1, 0, Ease::InBack}},
         false,
         {0.1}},
        {"ClickFlowerbedAni",
         "t:ClickFlowerbedAni(done)",
         "t.localScale.y",
         1,
         {{0.1, 1.1f, Ease::InBack}, {0.1, 1, Ease::InBack}},
         false,
         {0.2}},
        {"LuaSlidewayScale calls back after each half",
         "t:LuaSlidewayScale(0.25, done, done)",
         "t.localScale.y",
         1,
         {{0.25, 0, Ease::OutQuint, 1}, {0.25, 1, Ease::OutQuint, 1}},
         false,
         {0.25, 0.5}},
        {"LuaSlidewayMove rises 4 and comes back",
         "t:LuaSlidewayMove(0.25, done, done)",
         "t.position.y",
         3,
         {{0.25, 7, Ease::OutCirc, 1}, {0.25, 3, Ease::OutCirc, 1}},
         false,
         {0.25, 0.5}},
        {"LuaSlidewayMove turns a quarter alongside the rise",
         "t:LuaSlidewayMove(0.25, done, done)",
         "t.localEulerAngles.z",
         100,
         {{0.25, 10, tween::kDefaultEase}, hold(0.25)},
         false,
         {0.25, 0.5}},
        {"LuaFillAmount",
         "img:LuaFillAmount(0.25, 0.5, done)",
         "img.fillAmount",
         1,
         {{0.5, 0.25f, tween::kDefaultEase}},
         false,
         {0.5}},
        {"MergeLightAni makes the image white",
         "img:MergeLightAni()",
         "img.color.r",
         1,
         {hold(3)},
         true},
    };
    // 7 s covers two full cycles of the 3 s loops and a part of the third, so both the repeat and
    // the return to the start value are seen.
    for (const Animation& a : cases) play(a, 7);
}

// Stops one endless and one finite animation on the same element, through both call styles.
TEST_F(ExtensionTweensTest, KilledTweensStopWhereTheyAreAndNeverCallBack) {
    RectTransform& r = ui("r", {0, 0});
    run(R"(fired = 0
           seq = r:BreathEffect()
           fly = r:NodeFlyEffect(1, 2, 100, 0, function() fired = fired + 1 end))");
    // 8 frames are 0.25 s of a linear 1 s flight to x = 100, hence the 25 expected below.
    h.step(8, static_cast<float>(kFrame));  // a quarter of the way
    run("tavrin.Extension.LuaClearSequence(nil, fly); r:LuaClearSequence(seq)");
    const Vector2 at = r.anchoredPosition();
    const Vector3 scale = r.localScale();
    EXPECT_NEAR(at.x, 25, 1e-3f);
    // Two more seconds, well beyond the flight's own end, so a tween that was still alive would
    // have moved the element and called back.
    h.step(64, static_cast<float>(kFrame));
    EXPECT_EQ(r.anchoredPosition(), at);
    EXPECT_EQ(r.localScale(), scale);
    EXPECT_EQ(run<int>("return fired"), 0);
    // `fly` was already killed above, so this clears it a second time, along with nil.
    EXPECT_EQ(errorOf("tavrin.Extension.LuaClearSequence(nil, nil); r:LuaClearSequence(fly)"), "")
        << "clearing nothing, or a dead tween, is harmless";
}

// FlowToY must stop tweens of two kinds on the element, the slide of its anchored position and the
// move in world space, and drop their callbacks.
TEST_F(ExtensionTweensTest, FlowToYKillsTheRunningTweensWithoutCompletingThem) {
    RectTransform& r = ui("r", {0, 0});
    run(R"(slid = 0; flown = 0
           r:SlideUpEffect(500, function() slid = slid + 1 end)
           r:LuaMove(9, 9, 2, function() slid = slid + 1 end))");
    h.step(4, static_cast<float>(kFrame));
    // Taken 0.125 s in, while the 2 s world move is under way.
    const float x = r.position().x;
    run("r:FlowToY(-40, function() flown = flown + 1 end)");
    // By the end 1.125 s have passed since the start. The 0.5 s slide would have completed by then
    // and raised `slid`; the world move would not, so it is the unchanged x that shows it was
    // stopped.
    h.step(32, static_cast<float>(kFrame));
    EXPECT_EQ(r.anchoredPosition().y, -40);
    EXPECT_EQ(r.position().x, x) << "the world move was killed too";
    EXPECT_EQ(run<int>("return slid"), 0);
    EXPECT_EQ(run<int>("return flown"), 1);
}

// Neither animation would end by itself, since one is an endless sequence and the other a looping
// move. Destroying the target has to end both without a call to LuaClearSequence.
TEST_F(ExtensionTweensTest, AnimationsEndWithTheirTarget) {
    Transform& t = object("t");
    // The function is passed one place after the completion callback and runs once a frame, so
    // three frames make three calls.
    run(R"(moved = 0
           seq = t:BreathEffect()
           t:LuaMove(5, 5, 1, nil, function() moved = moved + 1 end, true))");
    h.step(3, static_cast<float>(kFrame));
    EXPECT_EQ(run<int>("return moved"), 3);
    t.gameObject().destroy();
    h.step(3, static_cast<float>(kFrame));
    // The count stands still after three more frames, so the per-frame callback ended along with
    // the object.
    EXPECT_EQ(run<int>("return moved"), 3);
    EXPECT_TRUE(run<bool>("return tavrin.isNull(seq)")) << "the endless sequence died with it";
}

}  // namespace
}  // namespace extensiontest
