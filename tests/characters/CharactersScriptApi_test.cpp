#include "characters/CharactersScriptApi.h"

#include <gtest/gtest.h>

#include "characters/CheckRoleCollider.h"
#include "engine/physics2d/physics2d.h"
#include "tests/lua/LuaHostFixture.h"

namespace {

using luatest::framework;
using luatest::LuaHost;

TEST(CharactersScriptApi, ScriptsHearContactsAndMoveTheBody) {
    LuaHost t({{framework("index.lua"), ""}});
    tavrin::physics2d::Physics2D physics{t.h.loop()};
    tavrin::GameObject& hero = t.h.world().createObject("Hero");
    auto& body = hero.addComponent<tavrin::physics2d::Rigidbody2D>();
    body.bodyType = tavrin::physics2d::BodyType::Kinematic;
    auto& role = hero.addComponent<CheckRoleCollider>();
    t.host().Init();
    t.vm().setGlobal("hero", &hero);
    t.run(R"(
        role = hero:GetComponent('CheckRoleCollider')
        heard = {}
        role.onCollisionEnter:AddListener(function(name) heard[#heard + 1] = 'enter ' .. name end)
        role.onTriggerEnter:AddListener(function(name) heard[#heard + 1] = 'trigger ' .. name end)
        role:move(75, 0)
        role:move(0, 75)
    )");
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

}  // namespace
