/*
 * Runs Lua snippets against live character components and checks both directions: C++ events reach
 * Lua listeners, and Lua calls and assignments change the C++ objects. Objects are handed over as
 * Lua globals after Init, and results come back as one joined string, so a single comparison
 * covers many bindings.
 */
#include "characters/CharactersScriptApi.h"

#include <gtest/gtest.h>

#include "characters/CheckRoleCollider.h"
#include "characters/Look.h"
#include "engine/physics2d/physics2d.h"
#include "tests/characters/character_fixture.h"
#include "tests/lua/LuaHostFixture.h"

namespace {

using luatest::framework;
using luatest::LuaHost;

TEST(CharactersScriptApi, ScriptsHearContactsAndMoveTheBody) {
    LuaHost t({{framework("index.lua"), ""}});
    tavrin::physics2d::Physics2D physics{t.h.loop()};
    tavrin::GameObject& hero = t.h.world().createObject("Hero");
    auto& body = hero.addComponent<tavrin::physics2d::Rigidbody2D>();
    // A kinematic body ignores gravity, so the position read at the end comes from the moves
    // alone.
    body.bodyType = tavrin::physics2d::BodyType::Kinematic;
    auto& role = hero.addComponent<CheckRoleCollider>();
    t.host().Init();
    t.vm().setGlobal("hero", &hero);
    // role and heard are left global on purpose: the later snippets read them again. Both moves
    // are made before a physics step, so they must add up, 75 interface units giving 1.6 world
    // units on either axis.
    t.run(R"(
        role = hero:GetComponent('CheckRoleCollider')
        heard = {}
        role.onCollisionEnter:AddListener(function(name) heard[#heard + 1] = 'enter ' .. name end)
        role.onTriggerEnter:AddListener(function(name) heard[#heard + 1] = 'trigger ' .. name end)
        role:move(75, 0)
        role:move(0, 75)
    )");
    // Raised by hand, since the hero has no collider to touch anything with.
    role.onCollisionEnter.invoke("Wall");
    role.onTriggerEnter.invoke("Coin");
    t.h.step(1, tavrin::Loop::kFixedDelta);
    EXPECT_EQ(t.run<std::string>(R"(
        local p = role.rigidbody.position
        return table.concat(heard, ', ') .. string.format(' at %.2f %.2f', p.x, p.y)
    )"),
              "enter Wall, trigger Coin at 1.60 1.60");
    t.run("role:clear()");
    EXPECT_EQ(role.onCollisionEnter.listenerCount() + role.onTriggerEnter.listenerCount(), 0u);
}

TEST(CharactersScriptApi, ScriptsDressALookAndReadItsRoles) {
    LuaHost t({{framework("index.lua"), ""}});
    tavrin::GameObject& guest = t.h.world().createObject("Guest");
    using tavrin::skeletal::SkeletonRenderer;
    auto& boy = tavrin::test::makeCharacter<AnimationRole, SkeletonRenderer>(t.h.world(), "Boy",
                                                                             &guest.transform());
    auto& girl = tavrin::test::makeCharacter<AnimationRole, SkeletonRenderer>(t.h.world(), "Girl",
                                                                              &guest.transform());
    auto& look = guest.addComponent<AnimationLook>();
    look.boy = &boy;
    look.girl = &girl;
    t.host().Init();
    t.vm().setGlobal("guest", &guest);
    // Choosing Man makes boy the current role, and 'walk' reaches it as PM_walk. A face of -1
    // shows as a negative x scale. Lua sees the enums as plain numbers, and the part lists count
    // from 1.
    EXPECT_EQ(t.run<std::string>(R"(
        local look = guest:GetComponent('AnimationLook')
        look:setGender(tavrin.Gender.Man)
        look:replacePart(1, {'Head_PM_2'})
        look:Play('walk', true)
        look.face = -1
        local role = look.current
        local entry = role.attachDic['Head_PM_2']
        return table.concat({role.gameObject.name, tostring(look.gender), role.animation,
            role.mypart[1][1], entry.placeholder, tostring(entry.slot),
            tostring(role.gameObject.transform.localScale.x < 0),
            tostring(tavrin.ECustomerType.Programmer)}, ' ')
    )"),
              "Boy 0 PM_walk Head_PM_2 head 2 true 2");
    // Looks at the skeleton itself, because the tables read by the script could be right while the
    // drawn part was not.
    EXPECT_EQ(tavrin::test::shown(*boy.sk, "head"), "Head_PM_2");

    t.run("guest:GetComponent('AnimationLook').current:SetSkin('PM_9')");  // a warning only
    // The rejected skin name leaves the skeleton on the skin it already had.
    EXPECT_EQ(boy.sk->skeleton()->skin(), boy.useSkin);
}

}  // namespace
