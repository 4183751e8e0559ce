/*
 * Runs a Lua script against a skeleton renderer in a live world and checks what the script hears
 * and what the skeleton wears. The script sets up everything in one go: it adds a listener, queues
 * two animations and builds a skin of its own. C++ then steps the world, reads the event log back
 * out of the Lua global "heard" and looks at the attachments directly. A second script takes the
 * listener and the tracks away, and the log must stay as it was.
 */
#include "engine/skeletal/skeletal_script_api.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/script/scene_script_api.h"
#include "engine/script/vm.h"
#include "engine/skeletal/renderers.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui_script_api.h"
#include "tests/engine/skeletal/skeletal_fixture.h"

using namespace tavrin;

namespace {

// A VM with the scene, UI and skeletal classes over a fresh world.
struct ScriptHost {
    // The three APIs fill the VM's registry before any script runs, so the scripts find their
    // classes there.
    ScriptHost() {
        script::registerSceneScriptApi(vm_.registry());
        script::registerUiScriptApi(vm_.registry());
        script::registerSkeletalScriptApi(vm_.registry());
    }
    script::Vm& vm() { return vm_; }
    template <class R = void>
    R run(const std::string& code) {
        return vm_.run<R>(code);
    }
    // Declared before vm_, so the VM goes first at destruction, while the world that its script
    // values point into still exists.
    test::Harness h;

private:
    script::Vm vm_;
};

// Gives the name of what a slot shows, or "" when it shows nothing. The renderer must have been
// initialised and the slot must exist, as neither is checked.
std::string shown(skeletal::SkeletonRenderer& renderer, const char* slot) {
    const skeletal::RegionAttachment* a = renderer.skeleton()->findSlot(slot)->attachment();
    return a ? a->name : "";
}

TEST(SkeletalScriptApi, ScriptsPlaySkeletonsWearSkinsAndHearEvents) {
    ScriptHost t;
    auto& renderer = t.h.world().createObject("Dancer").addComponent<skeletal::SkeletonRenderer>();
    renderer.skeletonData = test::chainData();
    renderer.initialize();
    t.vm().setGlobal("sk", &renderer);
    // The listener is added before SetAnimation so that it hears walk's start. The skin "mine"
    // first takes over both entries of A, then its head entry is replaced by B's.
    t.run(R"(
        heard = {}
        local T = tavrin.SkeletonEventType
        local names = {[T.Start] = 'start', [T.End] = 'end', [T.Complete] = 'complete',
                       [T.Event] = 'event'}
        id = sk:AddListener(function(type, entry, event)
            heard[#heard + 1] = names[type] .. ' ' .. entry.animationName ..
                (event and (' ' .. event.name .. ' ' .. event.intValue) or '')
        end)
        sk:SetAnimation(0, 'walk', false)
        sk:AddAnimation(0, 'idle', true)
        sk.timeScale = 2
        -- A working skin: the head of skin B with the body of skin A.
        local data = sk.skeletonData
        local mine = tavrin.Skin.New('mine')
        mine:AddSkin(data:FindSkin('A'))
        local headB = data:FindSkin('B'):GetAttachment(data:FindSlot('head'), 'head')
        mine:SetAttachment(data:FindSlot('head'), 'head', headB)
        sk:SetSkin(mine)
        data:FindSkin('A'):Clear()  -- a copy: the data's own skin stays whole
    )");
    t.h.step(20, 1.0f / 40);  // 0.5 s at time scale 2: the walk ends, the idle starts
    // Both footsteps, at 0.25 and 0.75, come before the completion. The queued idle starts after
    // walk has ended.
    EXPECT_EQ(t.run<std::string>("return table.concat(heard, ', ')"),
              "start walk, event walk footstep 1, event walk footstep 2, complete walk, end walk, "
              "start idle");
    EXPECT_EQ(shown(renderer, "head"), "Head_B");
    EXPECT_EQ(shown(renderer, "body"), "Body_A");
    // The script cleared the skin it got from FindSkin('A'); the two entries still here show that
    // it was handed a copy.
    EXPECT_EQ(renderer.skeletonData->findSkin("A")->entries().size(), 2u);

    // An unknown skin name leaves the worn skin in place. Clearing the tracks while idle plays
    // adds no line to the log, as the listener was removed first.
    t.run("sk:RemoveListener(id); sk:SetSkin('nope'); sk:ClearTracks()");
    EXPECT_EQ(renderer.skeleton()->skin()->name(), "mine");
    EXPECT_FALSE(renderer.state()->current(0));
    EXPECT_EQ(t.run<std::string>("return table.concat(heard, ', ')"),
              "start walk, event walk footstep 1, event walk footstep 2, complete walk, end walk, "
              "start idle");
}

}  // namespace
