// The helper library's layout, transform, object, colour, sprite and text functions, called
// from Lua in both forms: Extension.F(obj, ...) and obj:F(...).
#include "lua/Extension.h"

#include <functional>
#include <memory>
#include <vector>

#include "engine/skeletal/renderers.h"
#include "engine/storage/storage.h"
#include "tests/lua/ExtensionFixture.h"

namespace extensiontest {
namespace {

// Each row runs one call and reads one property back, so calls that set a single axis also prove
// that the other axis stays put: LuaAnchoredX(-1) turns (10, 20) into (-1, 20).
TEST_F(ExtensionTest, LayoutSetsTheRectanglesOwnValues) {
    struct Case {
        const char* code;  // run on a fresh rectangle `r` at anchored (10, 20), size 100 x 50
        const char* read;  // Lua expression of the value looked at
        Vector3 expected;
    };
    // The Move calls add to the present value where the others replace it: two LuaAnchoredMoveX(5)
    // calls take x from 10 to 20. Moving one offset keeps the opposite corner still, so the size
    // changes with it. With the minimum x at -50 and the maximum still at 60, the width becomes
    // 110; with the maximum y at 55 and the minimum still at -5, the height becomes 60.
    const Case cases[] = {
        {"tavrin.Extension.LuaAnchorMin(r, 0.1, 0.2)", "r.anchorMin", {0.1f, 0.2f}},
        {"r:LuaAnchorMax(0.9, 0.8)", "r.anchorMax", {0.9f, 0.8f}},
        {"r:LuaPivot(0, 1)", "r.pivot", {0, 1}},
        {"r:LuaAnchoredPosition(-5, 7)", "r.anchoredPosition", {-5, 7}},
        {"tavrin.Extension.LuaAnchorPos(r, 3, 4)", "r.anchoredPosition", {3, 4}},
        {"r:LuaAnchoredX(-1)", "r.anchoredPosition", {-1, 20}},
        {"r:LuaAnchoredY(-2)", "r.anchoredPosition", {10, -2}},
        {"r:LuaAnchoredMoveX(5); r:LuaAnchoredMoveX(5)", "r.anchoredPosition", {20, 20}},
        {"r:LuaAnchoredMoveY(-30)", "r.anchoredPosition", {10, -10}},
        {"r:LuaAnchoredPosition3D(1, 2, 3)", "r.anchoredPosition3D", {1, 2, 3}},
        {"r:LuaSize(40, 30)", "r.sizeDelta", {40, 30}},
        {"r:LuaSizeWidth(70)", "r.sizeDelta", {70, 50}},
        {"r:LuaSizeHeight(80)", "r.sizeDelta", {100, 80}},
        // Offsets of a centred 100 x 50 rectangle at (10, 20): corners at (-40, -5) and (60, 45).
        {"r:LuaOffsetMin(-50, -5)", "r.offsetMin", {-50, -5}},
        {"r:LuaOffsetMin(-50, -5)", "r.sizeDelta", {110, 50}},
        {"r:LuaOffsetMax(60, 55)", "r.sizeDelta", {100, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Publishing a new rectangle under the same name points the scripts at it, so no row
        // depends on what an earlier row changed.
        ui("r", {10, 20}, {100, 50});
        run(c.code);
        // Two-component properties are read as a Vector3 too, which lets one comparison serve
        // anchors, sizes and the 3D position.
        expectNear(run<Vector3>(std::string("return ") + c.read), c.expected);
    }
}

// The parent is shifted and scaled so that world and local values differ. A call that mixed up the
// two spaces would give other numbers here, while under an unscaled parent at the origin it would
// pass unnoticed.
TEST_F(ExtensionTest, TransformsMoveTurnAndScaleInWorldOrLocalSpace) {
    Transform& parent = object("parent", {10, 0, 0});
    parent.setLocalScale({2, 2, 2});
    // In the parent's space t starts at ((1 - 10) / 2, 2 / 2, 3 / 2) = (-4.5, 1, 1.5). That is why
    // the local rows expect 1 and 1.5 on the axes they leave alone.
    struct Case {
        const char* code;  // on `t`, a child of `parent` (at (10, 0, 0), scale 2), at (1, 2, 3)
        const char* read;
        Vector3 expected;
    };
    // Left-out arguments matter: LuaPos and LuaLocalPos with two numbers keep the old z, and
    // LuaRotation with one number turns about x. LuaAddScale accumulates from a scale of 1, so x
    // ends at 1 + 0.5 + 0.5 = 2 and z at 1 - 1 = 0. LuaUIRotation replaces just the z angle.
    const Case cases[] = {
        {"t:LuaScale(1, 2, 3)", "t.localScale", {1, 2, 3}},
        {"t:LuaAddScale(0.5, 1, -1); t:LuaAddScale(0.5, 0, 0)", "t.localScale", {2, 2, 0}},
        {"t:LuaPos(5, 6)", "t.position", {5, 6, 3}},
        {"tavrin.Extension.LuaPos(t, 5, 6, 7)", "t.position", {5, 6, 7}},
        {"t:LuaPosY(-4)", "t.position", {1, -4, 3}},
        {"t:LuaLocalPos(7, 8)", "t.localPosition", {7, 8, 1.5f}},
        {"t:LuaLocalX(9)", "t.localPosition", {9, 1, 1.5f}},
        {"t:LuaRotation(30)", "t.eulerAngles", {30, 0, 0}},
        {"t:LuaRotation(10, 20, 30)", "t.eulerAngles", {10, 20, 30}},
        {"t:LuaRotation(10, 20, 30); t:LuaUIRotation(45)", "t.eulerAngles", {10, 20, 45}},
        {"t:LuaLocalRotation(0, 0, 90)", "t.localEulerAngles", {0, 0, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The position given here is in world space, and the parent already has its scale by now.
        // Scaling the parent after placing t would move t away from (1, 2, 3).
        object("t", {1, 2, 3}, &parent);
        run(c.code);
        expectNear(run<Vector3>(std::string("return ") + c.read), c.expected, 1e-3f);
    }
}

// The target may be a plain object, an object with a sprite, or the sprite renderer itself. In
// each case t takes x and y and keeps its own depth of 4, although the targets stand at depth 9.
TEST_F(ExtensionTest, LuaPosTakesAnotherObjectsPlaceOrItsSpritesCentre) {
    Transform& t = object("t", {0, 0, 4});
    object("plain", {3, 4, 9});
    Transform& sprite = object("sprite", {1, 1, 9});
    auto& renderer = sprite.gameObject().addComponent<SpriteRenderer>();
    // A 200 x 100 pixel sprite covers 2 x 1 world units. Its pivot lies in the corner so that the
    // centre, (1 + 1, 1 + 0.5) = (2, 1.5), differs from the object's position (1, 1); a centred
    // pivot could not tell them apart.
    renderer.sprite = std::make_shared<Sprite>(Sprite{"s", "", nullptr, {0, 0, 200, 100}, {0, 0}});
    publish("renderer", renderer);
    RectTransform& a = ui("a", {0, 0});
    ui("b", {300, -200});
    struct Case {
        const char* code;
        Vector3 expected;
    };
    const Case cases[] = {
        {"t:LuaPos(plain)", {3, 4, 4}},
        // The sprite's 2 x 1 units from its bottom-left pivot: the centre is half of that in.
        {"t:LuaPos(sprite)", {2, 1.5f, 4}},
        {"t:LuaPos(renderer)", {2, 1.5f, 4}},
    };
    // All rows move the same t. This works because every call sets x and y outright and none of
    // them touches z.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        run(c.code);
        expectNear(t.position(), c.expected);
    }
    run("a:LuaPos(b)");  // UI rectangles: the other's world x and y, its own z
    // The anchored position (300, -200) of b corresponds to world (3, -2), so a hundred UI units
    // make one world unit here.
    expectNear(a.position(), {3, -2, 0});
}

// With two numbers a plain transform keeps its local z, but a UI rectangle has it set to 0. The
// depth of 5 given first makes that difference visible.
TEST_F(ExtensionTest, LocalPosOfAUiRectangleZeroesItsDepthAndSkipsNone) {
    RectTransform& r = ui("r");
    r.setAnchoredPosition3D({0, 0, 5});
    run("r:LuaLocalPos(1, 2)");
    expectNear(r.localPosition(), {1, 2, 0});
    EXPECT_EQ(errorOf("tavrin.Extension.LuaLocalPos(nil, 1, 2)"), "");
    // The Lua global still refers to the object after it is destroyed, so this covers a stale
    // reference as well as a plain nil. Both calls must return without an error.
    Transform& gone = object("gone");
    gone.gameObject().destroy();
    EXPECT_EQ(errorOf("tavrin.Extension.LuaLocalPos(gone, 1, 2)"), "");
}

// Index -1 stands for the last place among the siblings and 0 for the first.
TEST_F(ExtensionTest, SetChildToIndexMovesAmongSiblingsAndLeavesARootAlone) {
    Transform& parent = object("parent");
    std::vector<Transform*> children;
    for (const char* name : {"c0", "c1", "c2", "c3"})
        children.push_back(&object(name, {}, &parent));
    // Reads the parent's child list afresh at each call and puts a space after every name, hence
    // the trailing space in the expected strings.
    const auto order = [&] {
        std::string names;
        for (Transform* c : parent.children()) names += c->gameObject().name() + " ";
        return names;
    };
    // Taking c0 out closes the gap before it is put back at the end, so the other three keep their
    // relative order.
    run("c0:SetChildToIndex(-1)");
    EXPECT_EQ(order(), "c1 c2 c3 c0 ");
    run("tavrin.Extension.SetChildToIndex(c3, 0)");
    EXPECT_EQ(order(), "c3 c1 c2 c0 ");
    // A root has no parent to count children of: nothing moves and nothing fails.
    EXPECT_EQ(errorOf("parent:SetChildToIndex(-1); parent:SetChildToIndex(2)"), "");
    EXPECT_EQ(parent.parent(), nullptr);
}

TEST_F(ExtensionTest, ObjectsAndComponents) {
    Transform& t = object("t");
    RectTransform& r = ui("r");
    auto& scroll = r.gameObject().addComponent<ScrollRect>();
    publish("scroll", scroll);

    run("t:SetActive(false)");
    EXPECT_FALSE(t.gameObject().activeSelf());
    run("tavrin.Extension.SetActive(t, true)");
    EXPECT_TRUE(t.gameObject().activeSelf());

    // The component type is chosen by its name as a string. The new component is returned and kept
    // in a Lua global, because a later step sets its sorting order; an unknown name raises an
    // error that quotes it.
    run("added = t:AddComponent('SpriteRenderer')");
    EXPECT_EQ(run<Component*>("return added"), t.gameObject().getComponent<SpriteRenderer>());
    EXPECT_NE(errorOf("t:AddComponent('Spaceship')").find("no component type named \"Spaceship\""),
              std::string::npos);

    run("added:LuaSetOrder(12)");
    EXPECT_EQ(t.gameObject().getComponent<SpriteRenderer>()->sortingOrder, 12);

    // The answer depends on the object passed in, not on the game object behind it: scroll sits on
    // the same game object as r, yet it is no rectangle and gives false.
    EXPECT_TRUE(run<bool>("return r:isUI()"));
    EXPECT_FALSE(run<bool>("return tavrin.Extension.isUI(t)"));
    EXPECT_FALSE(run<bool>("return tavrin.Extension.isUI(scroll)"));

    Transform& gone = object("gone");
    // A second Lua reference to the object is taken before it is destroyed. isNull must report
    // true for it even though the Lua value itself is not nil.
    run("keep = gone");
    gone.gameObject().destroy();
    EXPECT_TRUE(run<bool>("return tavrin.Extension.isNull(nil)"));
    EXPECT_TRUE(run<bool>("return tavrin.Extension.isNull(keep)"));
    EXPECT_FALSE(run<bool>("return t:isNull()"));

    // A second AddValueChange adds a listener and does not replace the first. One invoke with
    // (0.25, 0.75) therefore runs both in the order they were added, the first storing x and the
    // second y.
    run(R"(seen = {}
           scroll:AddValueChange(function(v) seen[#seen + 1] = v.x end)
           tavrin.Extension.AddValueChange(scroll, function(v) seen[#seen + 1] = v.y end))");
    scroll.onValueChanged.invoke({0.25f, 0.75f});
    EXPECT_EQ(run<std::vector<float>>("return seen"), (std::vector<float>{0.25f, 0.75f}));
    // No callback is passed, and both listeners go at once.
    run("scroll:RemoveValueChange()");
    EXPECT_EQ(scroll.onValueChanged.listenerCount(), 0u);
}

// Three objects share the name redPoint, and just the one that is both a UI rectangle and a direct
// child may be switched. The others must stay active after a call that asks for hiding.
TEST_F(ExtensionTest, RedPointIsTheDirectUiChildOfThatName) {
    RectTransform& owner = ui("owner");
    RectTransform& red = ui("redPoint", {}, {10, 10}, &owner);
    RectTransform& plainOwner = ui("plainOwner");
    Transform& plainRed = object("redPoint", {}, &plainOwner);
    RectTransform& deepOwner = ui("deepOwner");
    RectTransform& deepRed = ui("redPoint", {}, {10, 10}, &ui("middle", {}, {10, 10}, &deepOwner));

    // The two numbers after the flag can be left out, as the next call shows.
    run("owner:setRedPointVisible(false, 0, 0)");
    EXPECT_FALSE(red.gameObject().activeSelf());
    run("tavrin.Extension.setRedPointVisible(owner, true)");
    EXPECT_TRUE(red.gameObject().activeSelf());
    run("plainOwner:setRedPointVisible(false); deepOwner:setRedPointVisible(false)");
    EXPECT_TRUE(plainRed.gameObject().activeSelf()) << "a plain transform is no red point";
    EXPECT_TRUE(deepRed.gameObject().activeSelf()) << "only direct children are looked at";
}

// The same calls must work on four different component types. Alpha changes one channel and keeps
// red, green and blue, while Color replaces all four.
TEST_F(ExtensionTest, ColourKeepsOrReplacesEachChannel) {
    RectTransform& imageRect = ui("imageObject");
    auto& image = imageRect.gameObject().addComponent<Image>();
    auto& text = ui("textObject").gameObject().addComponent<Text>();
    auto& sprite = object("spriteObject").gameObject().addComponent<SpriteRenderer>();
    auto& skeleton = ui("skeletonObject").gameObject().addComponent<skeletal::UISkeletonRenderer>();
    publish("image", image);
    publish("text", text);
    publish("sprite", sprite);
    publish("skeleton", static_cast<Graphic&>(skeleton));
    struct Case {
        const char* target;
        // Reads the component's colour at the moment of the call, so one loop can check unrelated
        // types after every step.
        std::function<Color()> read;
    };
    const Case cases[] = {{"image", [&] { return image.color; }},
                          {"text", [&] { return text.color; }},
                          {"sprite", [&] { return sprite.color; }},
                          {"skeleton", [&] { return skeleton.color; }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string t = c.target;
        run(t + ":Color(0.1, 0.2, 0.3, 0.4)");
        EXPECT_EQ(c.read(), (Color{0.1f, 0.2f, 0.3f, 0.4f}));
        run("tavrin.Extension.Alpha(" + t + ", 0.9)");
        EXPECT_EQ(c.read(), (Color{0.1f, 0.2f, 0.3f, 0.9f}));
        // Alpha is set to 0 first to show that a fully transparent target keeps its white and gets
        // it back: (1, 1, 1, 0) becomes (1, 1, 1, 0.5).
        run("tavrin.Extension.Color(" + t + ", 1, 1, 1, 0)");
        run(t + ":Alpha(0.5)");
        EXPECT_EQ(c.read(), (Color{1, 1, 1, 0.5f}));
    }
    // The loop's last call on the skeleton was Alpha(0.5), so the renderer's overall alpha must
    // follow the alpha of its colour.
    EXPECT_EQ(skeleton.alpha(), 0.5f) << "the skeleton fades as a whole";
}

// True sets alpha to 0.01 and false sets it to 1. An object with its own sprite renderer is
// changed alone; without one, the call goes to its direct children and no deeper.
TEST_F(ExtensionTest, UpdateSpriteMaterialFadesTheOwnSpriteOrElseTheDirectChildrens) {
    Transform& own = object("own");
    auto& ownSprite = own.gameObject().addComponent<SpriteRenderer>();
    auto& ownChildSprite = object("child", {}, &own).gameObject().addComponent<SpriteRenderer>();
    Transform& bare = object("bare");
    Transform& child = object("child", {}, &bare);
    auto& childSprite = child.gameObject().addComponent<SpriteRenderer>();
    auto& grandchildSprite =
        object("grandchild", {}, &child).gameObject().addComponent<SpriteRenderer>();
    // Three different channel values show that fading touches alpha and nothing else.
    childSprite.color = {0.5f, 0.6f, 0.7f, 1};

    run("own:UpdateSpriteMaterial(true); bare:UpdateSpriteMaterial(true)");
    EXPECT_EQ(ownSprite.color.a, 0.01f);
    EXPECT_EQ(ownChildSprite.color.a, 1) << "the object's own sprite is enough";
    EXPECT_EQ(childSprite.color, (Color{0.5f, 0.6f, 0.7f, 0.01f}));
    EXPECT_EQ(grandchildSprite.color.a, 1) << "deeper descendants are untouched";
    run("tavrin.Extension.UpdateSpriteMaterial(bare, false)");
    EXPECT_EQ(childSprite.color, (Color{0.5f, 0.6f, 0.7f, 1}));
}

// ---- sprites by address ----

// Stands in for the resource manager: requests wait until the test delivers them.
struct FakeAtlases {
    // One recorded call to the loader. Keeping the callback lets a test decide when, in which
    // order and with what sprite the load finishes.
    struct Request {
        std::string atlas, sprite;
        Extension::SpriteDelivery deliver;
    };
    // Entries stay after delivery, so an index means the same request for the whole test and old
    // ones can still be delivered late.
    std::vector<Request> requests;
    std::shared_ptr<Sprite> star =
        std::make_shared<Sprite>(Sprite{"star", "ui/icons", nullptr, {0, 0, 32, 16}});
    std::shared_ptr<Sprite> moon =
        std::make_shared<Sprite>(Sprite{"moon", "ui/icons", nullptr, {0, 0, 8, 8}});

    // Replaces the class-level loader with one that only records. The lambda holds this, so the
    // fake must stay alive and in place for as long as scripts can request sprites.
    FakeAtlases() {
        Extension::loadSprite = [this](const std::string& atlas, const std::string& sprite,
                                       Extension::SpriteDelivery deliver) {
            requests.push_back({atlas, sprite, std::move(deliver)});
        };
    }
    // Any name other than star or moon gives null, which plays the part of a failed load.
    std::shared_ptr<Sprite> named(const std::string& name) const {
        return name == "star" ? star : name == "moon" ? moon : nullptr;
    }
    // Looks the sprite up by the name that was requested. An index with no request behind it
    // throws, so a load that never happened fails the test.
    void deliver(std::size_t index) { requests.at(index).deliver(named(requests[index].sprite)); }
};

TEST_F(ExtensionTest, SourceLoadsBySlashAddressAndShowsTheSpriteOnceItArrives) {
    FakeAtlases atlases;
    auto& image = ui("imageObject", {}, {10, 10}).gameObject().addComponent<Image>();
    auto& renderer = object("spriteObject").gameObject().addComponent<SpriteRenderer>();
    publish("image", image);
    publish("renderer", renderer);

    // The first part of the address names the atlas and the second the sprite; anything further is
    // dropped. The true flag asks for the sprite's native size, which is why the 10 x 10 image
    // ends up 32 x 16.
    run("image:Source('ui/icons/star/extra', true)");
    ASSERT_EQ(atlases.requests.size(), 1u);
    EXPECT_EQ(atlases.requests[0].atlas, "ui");
    EXPECT_EQ(atlases.requests[0].sprite, "icons") << "the address splits at its first slash";
    EXPECT_FALSE(image.enabled()) << "nothing stale shows while loading";
    // The callback is called directly, because looking up the recorded name, icons, would deliver
    // null.
    atlases.requests[0].deliver(atlases.star);
    EXPECT_TRUE(image.enabled());
    EXPECT_EQ(image.sprite, atlases.star);
    EXPECT_EQ(image.rectTransform().sizeDelta(), (Vector2{32, 16})) << "native size";

    run("tavrin.Extension.Source(renderer, 'icons/moon')");
    EXPECT_FALSE(renderer.enabled());
    atlases.deliver(1);
    EXPECT_TRUE(renderer.enabled());
    EXPECT_EQ(renderer.sprite, atlases.moon);
    EXPECT_TRUE(h.consoleLines().empty());

    run("renderer:Source('icons/comet')");
    atlases.deliver(2);
    EXPECT_TRUE(renderer.enabled()) << "a missing sprite leaves the target on and empty";
    EXPECT_EQ(renderer.sprite, nullptr);
    // The whole console is compared, so the missing sprite must be reported exactly once and by
    // its full address.
    EXPECT_EQ(h.consoleLines(), (std::vector<std::string>{"error icons/comet"}));
}

TEST_F(ExtensionTest, TheLatestSourceRequestWinsWhateverOrderTheyArriveIn) {
    FakeAtlases atlases;
    auto& image = ui("imageObject", {}, {10, 10}).gameObject().addComponent<Image>();
    publish("image", image);
    run("image:Source('icons/star', false); image:Source('icons/moon', false)");
    // The second request arrives first and is shown at once, without waiting for the one before
    // it.
    atlases.deliver(1);
    EXPECT_EQ(image.sprite, atlases.moon);
    EXPECT_TRUE(image.enabled());
    atlases.deliver(0);  // the earlier request arrives last
    EXPECT_EQ(image.sprite, atlases.moon);
    // At once (a cached atlas) after one still on its way.
    run("image:Source('icons/star', false)");
    // This loader delivers before Source has returned. The new request must already count as the
    // latest by then, or its own sprite would be turned away.
    Extension::loadSprite = [&](const std::string&, const std::string& sprite,
                                Extension::SpriteDelivery deliver) {
        deliver(atlases.named(sprite));
    };
    run("image:Source('icons/moon', false)");
    EXPECT_EQ(image.sprite, atlases.moon);
    // Request 2 is the star still held by the fake. Arriving after the moon, it must neither
    // replace the sprite nor switch the image off.
    atlases.deliver(2);
    EXPECT_EQ(image.sprite, atlases.moon);
    EXPECT_TRUE(image.enabled());
}

// The address is checked before the image is switched off or a request is made, so a bad one
// leaves no trace. A nil target is an error here, whereas LuaLocalPos ignores it.
TEST_F(ExtensionTest, SourceFailsOnAnAddressWithoutSlashAndSkipsADestroyedTarget) {
    FakeAtlases atlases;
    auto& image = ui("imageObject", {}, {10, 10}).gameObject().addComponent<Image>();
    publish("image", image);
    EXPECT_NE(errorOf("image:Source('star', false)").find("\"star\" is not an atlas address"),
              std::string::npos);
    EXPECT_TRUE(image.enabled()) << "the failed call changed nothing";
    EXPECT_TRUE(atlases.requests.empty());
    EXPECT_NE(errorOf("tavrin.Extension.Source(nil, 'icons/star', false)"), "");

    run("image:Source('icons/star', false)");
    // The target goes away between request and delivery. The late callback must notice this and do
    // nothing, without logging an error.
    image.gameObject().destroy();
    atlases.deliver(0);
    EXPECT_TRUE(h.consoleLines().empty());
}

TEST_F(ExtensionTest, SpriteBoundsAndPositions) {
    object("plain", {3, 4, 5});
    Transform& shown = object("shown", {1, 1, 2});
    // The sprite spans 4 x 1 units around its pivot, so its centre is the object's own position,
    // and LuaGetBounds reports the full size, not half of it.
    shown.gameObject().addComponent<SpriteRenderer>().sprite =
        std::make_shared<Sprite>(Sprite{"s", "", nullptr, {0, 0, 400, 100}});  // 4 x 1, centred
    EXPECT_FALSE(run<bool>("return plain:IsHasSprite()"));
    EXPECT_TRUE(run<bool>("return tavrin.Extension.IsHasSprite(shown)"));
    // Without a sprite GetSpritePos falls back to the object's own x and y and gives z as 0,
    // although plain stands at depth 5.
    expectNear(run<Vector3>("return plain:GetSpritePos()"), {3, 4});
    expectNear(run<Vector3>("return shown:GetSpritePos()"), {1, 1});
    expectNear(run<Vector3>("return shown:LuaGetBounds()"), {4, 1, 0});
    EXPECT_NE(errorOf("plain:LuaGetBounds()").find("has no sprite renderer"), std::string::npos);
    expectNear(run<Vector3>("return plain:GetPos()"), {3, 4, 5});
    // GetPos returns the plain object's position unchanged, but for an object with a sprite it
    // gives (3, -1, -100) instead of (1, 1, 2).
    expectNear(run<Vector3>("return shown:GetPos()"), {1 + 2, 1 - 2, -100});
}

// Points are multiplied by 100, so 0.5 becomes 50 and 0.25 becomes 25. A second call must leave
// them alone, or the corner at 50 would move to 5000.
TEST_F(ExtensionTest, SetImagePolygonScalesAColliderOnlyOnce) {
    auto& poly = object("poly").gameObject().addComponent<physics2d::PolygonCollider2D>();
    poly.points = {{0, 0}, {0.5f, 0}, {0, 0.25f}};
    publish("poly", poly);
    run("poly:SetImagePolygon()");
    EXPECT_EQ(poly.points, (std::vector<Vector2>{{0, 0}, {50, 0}, {0, 25}}));
    // A pooled instance comes back and its set-up runs again.
    run("tavrin.Extension.SetImagePolygon(poly)");
    EXPECT_EQ(poly.points, (std::vector<Vector2>{{0, 0}, {50, 0}, {0, 25}}));
    // Assigning new points makes the collider ready for scaling again, so (1, 1) becomes (100,
    // 100) even though this collider was scaled before.
    run("poly.points = {{x = 1, y = 1}, {x = 2, y = 1}, {x = 1, y = 2}}; poly:SetImagePolygon()");
    EXPECT_EQ(poly.points, (std::vector<Vector2>{{100, 100}, {200, 100}, {100, 200}}))
        << "points set anew are scaled";
}

// ---- text ----

TEST_F(ExtensionTest, TextFitsItsWidthThenTakesItsHeight) {
    // Fixed metrics make the sizes exact: five letters take 5 x 7 = 35 and twenty take 140. At a
    // maximum of 35 a four-letter word fits but two words need 63, so the third row breaks into
    // three lines of 16.8.
    auto metrics = std::make_shared<FixedTextMetrics>();  // 7 px a letter at size 14, 16.8 a line
    TextMetrics::setCurrent(metrics);
    auto& text = ui("textObject", {}, {500, 10}).gameObject().addComponent<Text>();
    publish("text", text);
    struct Case {
        const char* text;
        float maxWidth;
        Vector2 expected;
    };
    const Case cases[] = {
        {"short", 200, {35, 16.8f}},  // its own width, not the maximum
        {"twenty letters wide.", 200, {140, 16.8f}},
        {"aaaa bbbb cccc", 35, {35, 16.8f * 3}},  // a word a line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        text.text = c.text;
        // The call returns the new width and height as x and y, and the rectangle itself must have
        // taken the same size.
        const Vector3 size =
            run<Vector3>("return text:SetTextWidthAndHeight(" + std::to_string(c.maxWidth) + ")");
        EXPECT_NEAR(size.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(size.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(text.rectTransform().rect().width, c.expected.x, 1e-3f);
        EXPECT_NEAR(text.rectTransform().rect().height, c.expected.y, 1e-3f);
    }
    // The last row left the rectangle 35 wide, and SetTextdHeight fits the height to the present
    // width. At 500 the longer line, 77 wide, does not wrap, so the line break alone makes two
    // lines.
    text.rectTransform().setSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 500);
    text.text = "one line\nand another";
    EXPECT_NEAR(run<float>("return tavrin.Extension.SetTextdHeight(text)"), 16.8f * 2, 1e-3f);
    EXPECT_NEAR(text.rectTransform().rect().height, 16.8f * 2, 1e-3f);
    // The metrics are shared by the whole process and have to be cleared for the tests that
    // follow.
    TextMetrics::setCurrent(nullptr);
}

// The arguments have no effect: the text comes from Privacy.txt in the resource folder whatever is
// passed.
TEST_F(ExtensionTest, LoadTextGivesThePackagedPrivacyText) {
    test::TempDir app;
    storage::setResourceFolder(app.str());
    // The folder is still empty, so the call fails. The same call succeeds once the file exists,
    // which shows that the failure is not remembered.
    EXPECT_NE(errorOf("tavrin.Extension.LoadText()").find("no text \"Privacy\""),
              std::string::npos);
    test::writeFile(app.path() / "Privacy.txt", "隐私政策\n第一条");
    EXPECT_EQ(run<std::string>("return tavrin.Extension.LoadText(nil, 'anything')"),
              "隐私政策\n第一条");
}

}  // namespace
}  // namespace extensiontest
