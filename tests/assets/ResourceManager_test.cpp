/*
 * Exercises the resource manager on the small published project of the assets fixture: the
 * template queue, instance pools, atlases, clips and the clearing of each. Requests are made
 * directly, frames are stepped until the callbacks have arrived, and the outcome is read from the
 * manager's dictionaries, reference counts and log lines. The reference count of a template rises
 * with each instance handed out and falls when one is destroyed, but does not change when one is
 * released to the pool. Many expectations depend on that rule.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "assets/ResourceManager.h"
#include "engine/render/render.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/widgets.h"
#include "tests/assets/AssetsFixture.h"

using namespace tavrin;

namespace {

using assetstest::AssetsTest;

// What the callbacks of template requests saw, in call order.
struct Served {
    // Runs parallel to frames, as both callbacks add to each. The lists of instances and pooled
    // flags grow only on load, so their indexes differ from these.
    std::vector<std::string> calls;  // "finish A", "load A"
    std::vector<Transform*> instances;
    std::vector<bool> pooled;
    std::vector<std::int64_t> frames;

    // The returned callback refers to this object and to the world, so both must outlive the
    // request that holds it.
    FinishCallback finish(const std::string& who, World& world) {
        return [this, who, &world] {
            calls.push_back("finish " + who);
            frames.push_back(world.time().frameCount);
        };
    }
    InstanceCallback load(const std::string& who, World& world) {
        return [this, who, &world](Transform* instance, bool fromPool) {
            calls.push_back("load " + who);
            instances.push_back(instance);
            pooled.push_back(fromPool);
            frames.push_back(world.time().frameCount);
        };
    }
};

class ResourceManagerTest : public AssetsTest {
protected:
    // Steps frames until `done` holds (at most `limit` frames).
    bool stepUntil(const std::function<bool()>& done, int limit = 20) {
        // The condition is tested before each step, so nothing is stepped when it already holds.
        // It is called repeatedly and once more for the result, so it should have no side effects.
        for (int i = 0; i < limit && !done(); ++i) h.step();
        return done();
    }
    // Throws when the address has no entry, so tests that expect absence count the key in the
    // dictionary instead.
    AssetGameObject& entry(const std::string& res) { return *resources().gameObjectDic.at(res); }
};

// A's callback makes a further request while the queue is being served, which is the case where a
// queue could lose or delay work.
TEST_F(ResourceManagerTest, RequestsForOneNewAddressShareOneLoadAndAreServedInItsStep) {
    ResourceManager& rm = resources();
    Served served;
    const InstanceCallback loadA = served.load("A", h.world());
    rm.LoadGameObject(
        "Crate",
        [&](Transform* instance, bool pooled) {
            loadA(instance, pooled);
            rm.LoadGameObject("Crate", served.load("D, queued by A", h.world()));
        },
        served.finish("A", h.world()));
    for (const char* who : {"B", "C"})
        rm.LoadGameObject("Crate", served.load(who, h.world()), served.finish(who, h.world()));
    // Three requests with a finish and a load callback give 6 calls, and D with a load callback
    // alone makes 7.
    ASSERT_TRUE(stepUntil([&] { return served.calls.size() == 7; }));

    EXPECT_EQ(served.calls,
              (std::vector<std::string>{"finish A", "load A", "finish B", "load B", "finish C",
                                        "load C", "load D, queued by A"}));
    // The requests behind the first were served on the fast path in the step that finished
    // the one load, the one queued meanwhile too.
    EXPECT_EQ(std::count(served.frames.begin(), served.frames.end(), served.frames.front()), 7);
    EXPECT_NE(served.instances[0], served.instances[1]);
    EXPECT_NE(served.instances[1], served.instances[2]);
    EXPECT_EQ(served.instances[0]->gameObject().name(), "Crate");
    EXPECT_EQ(served.instances[0]->childCount(), 1);
    EXPECT_EQ(served.pooled, (std::vector<bool>{false, false, false, false}));
    // Four requests were served with four instances from one loaded template, so sharing the load
    // does not merge the counts.
    EXPECT_EQ(entry("Crate").reference, 4);
    EXPECT_EQ(entry("Crate").state, LoadingState::Loaded);
    EXPECT_TRUE(rm.loadTask.empty());
    EXPECT_EQ(logCount("Log : Crate"), 4);  // each request logged once as the queue's head
}

TEST_F(ResourceManagerTest, PreloadingALoadedTemplateFinishesWithoutAnInstance) {
    ResourceManager& rm = resources();
    ASSERT_NE(rm.GetGameObject("Crate"), nullptr);
    // Taken after the first instance exists, so a later increase could come only from the preload.
    const std::size_t objects = h.world().objectCount();
    bool finished = false;
    rm.PreloadGameObject("Crate", [&] { finished = true; });
    h.step();
    EXPECT_TRUE(finished);
    EXPECT_EQ(h.world().objectCount(), objects);
    EXPECT_EQ(entry("Crate").reference, 1);
}

// Follows one instance through release, a scene switch and reuse, checking its identity, parent,
// scene and count on the way.
TEST_F(ResourceManagerTest, AReleasedInstanceComesBackFromThePoolWithTheCountOneHigher) {
    ResourceManager& rm = resources();
    Served served;
    rm.LoadGameObject("Crate", served.load("first", h.world()));
    ASSERT_TRUE(stepUntil([&] { return served.instances.size() == 1; }));
    Transform* instance = served.instances[0];
    // A position other than the origin makes it visible if moving the object into the pool and out
    // again altered its placement.
    instance->setLocalPosition({3, 4, 0});

    rm.ReleaseGameObject("Crate", instance);
    EXPECT_EQ(consoleCount("releaseCrate"), 1);
    // Release leaves the count at 1, and handing the instance out again raises it to 2. A cycle of
    // release and reuse therefore adds one each time.
    EXPECT_EQ(entry("Crate").reference, 1);
    EXPECT_TRUE(rm.hasGameObjectOnPool("Crate"));
    EXPECT_EQ(instance->parent()->gameObject().name(), "Crate");
    EXPECT_EQ(instance->parent()->parent()->gameObject().name(), "pool");
    EXPECT_FALSE(instance->gameObject().activeInHierarchy());

    // The pool outlives a scene switch.
    h.world().beginSingleLoad("Next");
    EXPECT_TRUE(rm.hasGameObjectOnPool("Crate"));

    rm.LoadGameObject("Crate", served.load("again", h.world()));
    ASSERT_TRUE(stepUntil([&] { return served.instances.size() == 2; }));
    EXPECT_EQ(served.instances[1], instance);
    EXPECT_TRUE(served.pooled[1]);
    EXPECT_EQ(entry("Crate").reference, 2);
    EXPECT_FALSE(rm.hasGameObjectOnPool("Crate"));
    // Handed out as a root object of the active scene, where it was placed before.
    EXPECT_EQ(instance->parent(), nullptr);
    EXPECT_EQ(&instance->gameObject().scene(), &h.world().activeScene());
    EXPECT_TRUE(instance->gameObject().activeInHierarchy());
    EXPECT_EQ(instance->localPosition(), (Vector3{3, 4, 0}));
}

// The instances are released in the opposite order to their creation, so the result shows release
// order and not creation order.
TEST_F(ResourceManagerTest, PooledInstancesAreHandedOutEarliestReleasedFirst) {
    ResourceManager& rm = resources();
    Transform* a = rm.GetGameObject("Lamp");
    Transform* b = rm.GetGameObject("Lamp");
    rm.ReleaseGameObject("Lamp", b);
    rm.ReleaseGameObject("Lamp", a);
    EXPECT_EQ(rm.allocGameObject("Lamp"), &b->gameObject());
    EXPECT_EQ(rm.allocGameObject("Lamp"), &a->gameObject());
    EXPECT_EQ(rm.allocGameObject("Lamp"), nullptr);
    EXPECT_EQ(entry("Lamp").reference, 2);  // allocGameObject does not count
    // The address was requested twice but is listed once.
    EXPECT_EQ(ResourceManager::all, (std::vector<std::string>{"Lamp"}));
}

// In the first case two instances are taken and one is released, so the count is 2 and the
// template stays. In the second, two destroy calls bring the count from 2 to 0 and the template
// goes. The pool is emptied in both.
TEST_F(ResourceManagerTest, ClearAllKeepsTemplatesWithInstancesOutAndDestroysEveryPool) {
    struct Case {
        const char* res;
        bool destroyBackToZero;
    };
    for (const Case& c : {Case{"Crate", false}, Case{"Lamp", true}}) {
        SCOPED_TRACE(c.res);
        ResourceManager& rm = resources();
        Transform* kept = rm.GetGameObject(c.res);
        Transform* pooled = rm.GetGameObject(c.res);
        rm.ReleaseGameObject(c.res, pooled);
        rm.LoadAtlas("ui/icons", "star", [](std::shared_ptr<Sprite>) {});
        // Set if the queued request is ever served; ClearAll is expected to drop that request
        // before its callback runs.
        bool queuedServed = false;
        rm.LoadGameObject("ui/Button", [&](Transform*, bool) { queuedServed = true; });
        // Handles become false once their object is destroyed, whereas the raw pointers would
        // dangle and could not be tested.
        const Handle<Transform> pooledHandle(pooled);
        const Handle<Transform> keptHandle(kept);
        // Copied out beforehand because the dictionary entry may be gone after ClearAll, while the
        // validity of the content handle still has to be checked.
        const auto handle = entry(c.res).handle;
        if (c.destroyBackToZero) {
            rm.DestroyGameObject(c.res, kept);
            // Passing null counts down without destroying an object, which stands for the second
            // instance that is still in the pool.
            rm.DestroyGameObject(c.res, nullptr);
        }
        // Removes the lines written by the release and destroy calls, so the next check can demand
        // exactly one line.
        h.clearLog();

        rm.ClearAll();
        EXPECT_EQ(h.consoleLines(), std::vector<std::string>{"清除资源"});
        EXPECT_FALSE(pooledHandle);
        EXPECT_TRUE(rm.rootList.empty());
        // The pool's root object itself stays; only its children are destroyed, so the manager
        // needs no new Init.
        ASSERT_TRUE(rm.root);
        EXPECT_EQ(rm.root->transform().childCount(), 0);
        EXPECT_TRUE(rm.atlasDic.empty());
        EXPECT_TRUE(rm.loadTask.empty());
        if (c.destroyBackToZero) {
            EXPECT_EQ(rm.gameObjectDic.count(c.res), 0u);
            EXPECT_FALSE(handle->isValid());
        } else {
            ASSERT_EQ(rm.gameObjectDic.count(c.res), 1u);
            EXPECT_EQ(entry(c.res).state, LoadingState::Loaded);
            EXPECT_TRUE(handle->isValid());
            EXPECT_TRUE(keptHandle);
            EXPECT_NE(rm.GetGameObject(c.res), nullptr);  // still served from the cache
        }
        // Gives a request that had survived the clearing a few frames in which to show itself.
        h.step(3);
        EXPECT_FALSE(queuedServed);
    }
}

TEST_F(ResourceManagerTest, ReleasingATemplateUnloadsTheSpritesItShows) {
    ResourceManager& rm = resources();
    Transform* button = rm.GetGameObject("ui/Button");
    ASSERT_NE(button, nullptr);
    // Holding the sprite keeps it and its texture available for inspection after the template has
    // been released.
    const auto sprite = button->gameObject().getComponent<Image>()->sprite;
    ASSERT_TRUE(sprite);
    // Asking for the pixels makes sure they are loaded, so that the later unloading can be
    // observed.
    sprite->texture->pixels();
    ASSERT_TRUE(sprite->texture->pixelsLoaded());

    rm.ClearAll();  // an instance is out: nothing of the template is touched
    EXPECT_TRUE(sprite->texture->pixelsLoaded());
    // Brings the count from 1 to 0. The unloading itself happens in the following ClearAll, not
    // here.
    rm.DestroyGameObject("ui/Button", button);
    rm.ClearAll();
    EXPECT_FALSE(sprite->texture->pixelsLoaded());
}

// The text may stand anywhere in the address, is compared with case, and is taken literally. For
// example, icons matches my-icons-mid in the middle but not ui/Icons.
TEST_F(ResourceManagerTest, CleanReleasesAtlasesWhoseAddressContainsThePlainText) {
    struct Case {
        const char* text;
        std::vector<std::string> released;
    };
    const std::vector<std::string> atlases = {"icons/start", "my-icons-mid", "tail/icons",
                                              "ui/Icons", "ui/icons"};
    const std::vector<Case> cases = {
        {"icons", {"icons/start", "my-icons-mid", "tail/icons", "ui/icons"}},
        {"Icons", {"ui/Icons"}},
        {"ic.ns", {}},  // no pattern syntax
        {"ui/", {"ui/Icons", "ui/icons"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ResourceManager& rm = resources();
        // An empty sprite name and no callback load the atlas without asking for anything from it.
        for (const std::string& res : atlases) rm.LoadAtlas(res, "", nullptr);
        ASSERT_TRUE(stepUntil([&] {
            return std::all_of(atlases.begin(), atlases.end(), [&](const std::string& res) {
                return rm.atlasDic.at(res)->state == LoadingState::Loaded;
            });
        }));
        // A template and a clip are kept beside the atlases to show that Clean with a text leaves
        // them in place.
        ASSERT_NE(rm.GetGameObject("Lamp"), nullptr);
        rm.getAudio("click", nullptr);
        h.clearLog();

        rm.Clean(c.text);
        std::vector<std::string> expectedLines;
        for (const std::string& res : c.released) {
            expectedLines.push_back("清除资源" + res);
            EXPECT_EQ(rm.atlasDic.count(res), 0u) << res;
        }
        EXPECT_EQ(h.consoleLines(), expectedLines);
        // With icons four of the five atlases go, so one remains.
        EXPECT_EQ(rm.atlasDic.size(), atlases.size() - c.released.size());
        EXPECT_EQ(rm.gameObjectDic.count("Lamp"), 1u);
        EXPECT_EQ(rm.audioDic.count("click"), 1u);
        // Drops the remaining atlases so that the next case starts by loading the full set again.
        rm.ClearAll();
    }
}

TEST_F(ResourceManagerTest, AtlasSpritesAreDeliveredOnLoadAndFetchedOncePerName) {
    ResourceManager& rm = resources();
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<Sprite>> got;
    // The label is captured by value because the parameter ends with the helper call, while the
    // lists belong to the test and are captured by reference.
    auto sprite = [&](const std::string& who) {
        return [&, who](std::shared_ptr<Sprite> s) {
            calls.push_back("sprite " + who);
            got.push_back(std::move(s));
        };
    };
    auto finish = [&](const std::string& who) {
        return [&, who] { calls.push_back("finish " + who); };
    };

    rm.LoadAtlas("ui/icons", "moon", sprite("moon"), finish("first"));
    rm.LoadAtlas("ui/icons", "star", sprite("star"), finish("second"));
    rm.LoadAtlas("ui/icons", "moon", sprite("moon again"));
    rm.LoadAtlas("ui/icons", "star", nullptr);  // a name without a callback is accepted
    // Nothing is delivered during the call while the atlas is still loading, even though four
    // requests are waiting.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(consoleCount("加载图集ui/icons"), 1);
    ASSERT_TRUE(stepUntil([&] { return calls.size() == 5; }));
    // Per sprite name in first-registration order, then the finish callbacks.
    EXPECT_EQ(calls, (std::vector<std::string>{"sprite moon", "sprite moon again", "sprite star",
                                               "finish first", "finish second"}));
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0]->name, "moon");
    // Both callbacks for moon receive the same object, so the sprite was looked up once and
    // shared.
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(rm.atlasDic.at("ui/icons")->list.size(), 1u);

    // Loaded: the sprite (or none) at once, before the finish callback.
    calls.clear();
    got.clear();
    rm.LoadAtlas("ui/icons", "comet", sprite("comet"), finish("third"));
    rm.LoadAtlas("ui/icons", "star", sprite("star"));
    EXPECT_EQ(calls, (std::vector<std::string>{"sprite comet", "finish third", "sprite star"}));
    EXPECT_EQ(got[0], nullptr);
    EXPECT_EQ(got[1]->name, "star");
    // A name the atlas does not have is answered with null but leaves no cache entry.
    EXPECT_EQ(rm.atlasDic.at("ui/icons")->cacheDic.count("comet"), 0u);
}

// A failed atlas stays in the loading state, so a later request joins the waiting ones instead of
// starting another attempt. The single failure line after two rounds shows this.
TEST_F(ResourceManagerTest, AnAtlasThatFailsToLoadKeepsItsCallersWaiting) {
    ResourceManager& rm = resources();
    int calls = 0;
    rm.LoadAtlas(
        "no/such", "star", [&](std::shared_ptr<Sprite>) { ++calls; }, [&] { ++calls; });
    h.step(3);
    rm.LoadAtlas("no/such", "star", [&](std::shared_ptr<Sprite>) { ++calls; });
    h.step(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(logCount("Log : 加载no/such失败"), 1);
    EXPECT_EQ(rm.atlasDic.at("no/such")->state, LoadingState::Loading);
    // Clean also removes an entry that never finished loading, which takes it out of the stuck
    // state.
    rm.Clean("no/such");
    EXPECT_EQ(rm.atlasDic.count("no/such"), 0u);
}

TEST_F(ResourceManagerTest, ClipsAreDeliveredSynchronouslyOrOnLoadInRegistrationOrder) {
    ResourceManager& rm = resources();
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<audio::AudioClip>> clips;
    auto onClip = [&](const std::string& who) {
        return [&, who](std::shared_ptr<audio::AudioClip> clip) {
            calls.push_back(who);
            clips.push_back(std::move(clip));
        };
    };

    // getAudio loads on the spot, so its callback has run by the time it returns.
    rm.getAudio("click", onClip("get 1"));
    EXPECT_EQ(calls, std::vector<std::string>{"get 1"});
    rm.getAudio("click", onClip("get 2"));
    rm.loadAudio("click", onClip("load loaded"));  // loaded: at once, before returning
    EXPECT_EQ(calls, (std::vector<std::string>{"get 1", "get 2", "load loaded"}));
    ASSERT_TRUE(clips[0]);
    EXPECT_EQ(clips[0], clips[2]);
    // The clip is written with 4000 frames at 8000 per second, which gives 0.5 s.
    EXPECT_FLOAT_EQ(clips[0]->length(), 0.5f);

    // An asynchronous load in flight is finished by getAudio, which serves the waiting
    // callbacks first; the load's own task then finds nothing left to serve.
    calls.clear();
    rm.loadAudio("bgm", onClip("load"));
    rm.loadAudio("bgm", nullptr);  // no callback: accepted
    EXPECT_EQ(consoleCount("加载音效bgm"), 1);
    EXPECT_TRUE(calls.empty());
    rm.getAudio("bgm", onClip("get"));
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "get"}));
    // Lets the asynchronous task run to its end; the count staying at 2 shows that no callback is
    // served twice.
    h.step(3);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(rm.audioDic.at("bgm")->state, LoadingState::Loaded);
}

// The two ways of loading fail differently: the asynchronous one leaves the entry loading and its
// callers unanswered, while the synchronous one marks it loaded with no clip and answers null.
TEST_F(ResourceManagerTest, AClipThatFailsToLoad) {
    ResourceManager& rm = resources();
    // Asynchronously: the callbacks are dropped and later ones are never called.
    int asyncCalls = 0;
    rm.loadAudio("no-clip", [&](std::shared_ptr<audio::AudioClip>) { ++asyncCalls; });
    h.step(3);
    rm.loadAudio("no-clip", [&](std::shared_ptr<audio::AudioClip>) { ++asyncCalls; });
    h.step(3);
    EXPECT_EQ(asyncCalls, 0);
    EXPECT_EQ(rm.audioDic.at("no-clip")->state, LoadingState::Loading);
    EXPECT_EQ(logCount("Log : 加载no-clip失败"), 1);

    // Synchronously: none is delivered, and from then on to every request.
    std::vector<std::shared_ptr<audio::AudioClip>> got;
    auto keep = [&](std::shared_ptr<audio::AudioClip> clip) { got.push_back(std::move(clip)); };
    rm.getAudio("other-missing", keep);
    // The entry already counts as loaded, so this asynchronous request is answered at once with
    // the stored null.
    rm.loadAudio("other-missing", keep);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], nullptr);
    EXPECT_EQ(got[1], nullptr);
    EXPECT_EQ(rm.audioDic.at("other-missing")->state, LoadingState::Loaded);
}

TEST_F(ResourceManagerTest, DestroyGameObjectCountsDownToZeroAndWarnsBelow) {
    ResourceManager& rm = resources();
    Transform* lamp = rm.GetGameObject("Lamp");
    const Handle<Transform> handle(lamp);
    rm.DestroyGameObject("Lamp", lamp);
    EXPECT_FALSE(handle);
    EXPECT_EQ(consoleCount("销毁Lamp"), 1);
    EXPECT_EQ(entry("Lamp").reference, 0);
    EXPECT_EQ(logCount("Warning : please check, reference is zero already"), 0);

    // The count is already 0, so it stays there and a warning is logged instead of going negative.
    rm.DestroyGameObject("Lamp", nullptr);
    EXPECT_EQ(entry("Lamp").reference, 0);
    EXPECT_EQ(logCount("Warning : please check, reference is zero already"), 1);

    rm.DestroyGameObject("never-requested", nullptr);  // no entry: nothing at all
    EXPECT_EQ(rm.gameObjectDic.count("never-requested"), 0u);
    EXPECT_EQ(logCount("Warning : please check, reference is zero already"), 1);
}

// The queue works strictly from its head, so a template that keeps failing also blocks the valid
// request behind it. Both remain queued until they are cleared.
TEST_F(ResourceManagerTest, ATemplateThatCannotLoadHoldsTheQueueUntilClearAll) {
    ResourceManager& rm = resources();
    Served served;
    rm.LoadGameObject("Missing", served.load("missing", h.world()));
    rm.LoadGameObject("Crate", served.load("crate", h.world()));
    h.step(6);
    EXPECT_TRUE(served.calls.empty());
    // Retried with the queue held at it, one attempt per frame.
    EXPECT_GE(logCount("Log : 加载Missing失败"), 3);
    // The head of the queue logs its name when its turn comes, so the absence of this line shows
    // that Crate was never reached.
    EXPECT_EQ(logCount("Log : Crate"), 0);
    EXPECT_EQ(rm.loadTask.size(), 2u);
    EXPECT_EQ(rm.loadTask.front()->name, "Missing");

    rm.ClearAll();
    // Frames pass with an empty queue before the new request, which shows that the queue can start
    // again after being cleared.
    h.step(2);
    rm.LoadGameObject("Crate", served.load("after", h.world()));
    ASSERT_TRUE(stepUntil([&] { return served.calls.size() == 1; }));
    EXPECT_EQ(served.calls, std::vector<std::string>{"load after"});
}

// Clearing removes the entry while its load is still in flight. The running step has to notice
// this and end without calling back, and then go on to a request queued since.
TEST_F(ResourceManagerTest, ATemplateReleasedWhileLoadingEndsItsQueueStep) {
    ResourceManager& rm = resources();
    Served served;
    rm.LoadGameObject("Crate", served.load("dropped", h.world()),
                      served.finish("dropped", h.world()));
    h.step();
    ASSERT_EQ(entry("Crate").state, LoadingState::Loading);  // the queue started the load
    rm.ClearAll();
    rm.LoadGameObject("Lamp", served.load("queued since", h.world()));
    ASSERT_TRUE(stepUntil([&] { return served.calls.size() == 1; }));
    EXPECT_EQ(served.calls, std::vector<std::string>{"load queued since"});
    EXPECT_EQ(logCount("Log : Crate任务中途结束"), 1);
    EXPECT_EQ(rm.gameObjectDic.count("Crate"), 0u);
}

// An exception from one callback is reported as a log message and does not stop the queue, so the
// request behind it is still served.
TEST_F(ResourceManagerTest, AFailingCallbackIsReportedAndTheQueueGoesOn) {
    ResourceManager& rm = resources();
    Served served;
    rm.LoadGameObject("Lamp", [](Transform*, bool) { throw std::runtime_error("script broke"); });
    rm.LoadGameObject("Lamp", served.load("next", h.world()));
    ASSERT_TRUE(stepUntil([&] { return served.calls.size() == 1; }));
    const auto errors = h.messagesOf(log::Kind::Exception);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].condition.find("script broke"), std::string::npos);
    EXPECT_EQ(entry("Lamp").reference, 2);  // the failing callback still got its instance
}

// A direct request overtakes the queued one: it finishes the load and takes its own instance, for
// a count of 1. The queued request is then served with a different instance, for a count of 2.
TEST_F(ResourceManagerTest, GetGameObjectWaitsForALoadInFlightAndAnswersNoneForAMissingTemplate) {
    ResourceManager& rm = resources();
    Served served;
    rm.LoadGameObject("Crate", served.load("queued", h.world()));
    h.step();
    ASSERT_EQ(entry("Crate").state, LoadingState::Loading);
    Transform* now = rm.GetGameObject("Crate");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(entry("Crate").reference, 1);
    ASSERT_TRUE(stepUntil([&] { return served.calls.size() == 1; }));
    EXPECT_NE(served.instances[0], now);
    EXPECT_EQ(entry("Crate").reference, 2);

    EXPECT_EQ(rm.GetGameObject("Missing"), nullptr);
    // A failed direct load puts the state back to none, unlike a failed atlas or asynchronous
    // clip, which stays loading.
    EXPECT_EQ(rm.gameObjectDic.at("Missing")->state, LoadingState::None);
    EXPECT_EQ(logCount("Log : 加载Missing失败"), 1);
    // An address is listed when it is requested, even if its template turns out to be missing.
    EXPECT_EQ(ResourceManager::all, (std::vector<std::string>{"Crate", "Missing"}));
}

TEST_F(ResourceManagerTest, InitMakesAnInactivePoolThatSurvivesSceneLoadsAndFindsTheCanvas) {
    // The canvas has to exist before the manager is initialised, because Init is what looks it up.
    GameObject& canvas = h.world().createUiObject("Canvas");
    ResourceManager& rm = resources();
    EXPECT_EQ(logCount("Log : Resource Manager init"), 1);
    ASSERT_TRUE(rm.root);
    EXPECT_EQ(rm.root->name(), "pool");
    EXPECT_FALSE(rm.root->activeSelf());
    EXPECT_EQ(rm.canvas.get(), &canvas.transform());
    h.world().beginSingleLoad("Next");
    EXPECT_TRUE(rm.root);
}

}  // namespace
