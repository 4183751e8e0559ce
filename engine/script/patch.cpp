/*
 * Keeps a process-wide directory of patch slots and lets Lua code install or remove a patch in
 * them. A slot enters itself in its constructor and leaves in its destructor. hotfix() looks the
 * slots up by class and operation and points all of them at one Patch owned by the calling VM.
 * removePatches() later clears the slots that still point at that VM's patches, so it has to run
 * before those patches are freed.
 */
#include "engine/script/patch.h"

#include <map>
#include <vector>

namespace tavrin::script {

// Every patch slot of the process by class and operation name.
struct PatchDirectory {
    using Slots = std::map<std::string, std::map<std::string, std::vector<PatchSlot*>, std::less<>>,
                           std::less<>>;
    // The first slot's constructor builds the map, so the map is complete before that static slot
    // is and outlives it at exit; the slot's destructor can still use it.
    static Slots& slots() {
        static Slots all;
        return all;
    }
    static const std::vector<PatchSlot*>* find(std::string_view className, std::string_view op) {
        auto c = slots().find(className);
        if (c == slots().end()) return nullptr;
        auto o = c->second.find(op);
        return o == c->second.end() ? nullptr : &o->second;
    }
    static void set(PatchSlot* slot, Patch* patch) { slot->patch_ = patch; }
    static Patch* get(const PatchSlot* slot) { return slot->patch_; }
};

PatchSlot::PatchSlot(const char* className, const char* operation)
    : className_(className), operation_(operation) {
    PatchDirectory::slots()[className][operation].push_back(this);
}

PatchSlot::~PatchSlot() {
    auto& classes = PatchDirectory::slots();
    auto c = classes.find(std::string_view(className_));
    if (c == classes.end()) return;
    auto o = c->second.find(std::string_view(operation_));
    if (o == c->second.end()) return;
    std::erase(o->second, this);
    // Empty entries go too, so hotfix() reports a class without slots as unknown.
    if (o->second.empty()) c->second.erase(o);
    if (c->second.empty()) classes.erase(c);
}

namespace detail {

int hotfix(lua_State* L) {
    const char* className = luaL_checkstring(L, 1);
    const char* operation = luaL_checkstring(L, 2);
    if (!lua_isnoneornil(L, 3)) luaL_checktype(L, 3, LUA_TFUNCTION);
    auto& classes = PatchDirectory::slots();
    auto c = classes.find(std::string_view(className));
    if (c == classes.end()) return luaL_error(L, "hotfix: no patchable class '%s'", className);
    const std::vector<PatchSlot*>* slots = PatchDirectory::find(className, operation);
    if (!slots)
        return luaL_error(L, "hotfix: class '%s' has no patchable operation '%s'", className,
                          operation);
    try {
        VmState& vm = stateOf(L);
        auto key = std::make_pair(std::string(className), std::string(operation));
        std::unique_ptr<Patch> patch;
        if (lua_isfunction(L, 3)) patch = std::make_unique<Patch>(LuaFunction::fromStack(L, 3));
        // With nil, patch is still null here: the slots are emptied and no new entry is stored
        // below.
        for (PatchSlot* slot : *slots) PatchDirectory::set(slot, patch.get());
        // The replaced patch may be running right now: it is freed at the next tick.
        if (auto it = vm.patches.find(key); it != vm.patches.end()) {
            vm.retiredPatches.push_back(std::move(it->second));
            vm.patches.erase(it);
        }
        if (patch) vm.patches.emplace(std::move(key), std::move(patch));
    } catch (const std::exception& e) {
        raiseNativeError(L, e);
    }
    return 0;
}

void removePatches(VmState& vm) {
    for (const auto& [key, patch] : vm.patches) {
        const std::vector<PatchSlot*>* slots = PatchDirectory::find(key.first, key.second);
        if (!slots) continue;
        // A slot that another VM has patched since holds a different pointer and keeps it.
        for (PatchSlot* slot : *slots)
            if (PatchDirectory::get(slot) == patch.get()) PatchDirectory::set(slot, nullptr);
    }
}

}  // namespace detail
}  // namespace tavrin::script
