#pragma once
// Patch slots: scripts replace native operations at run time.
//
// A patchable class declares one class-level slot per operation, and the operation opens
// with a one-line check (an empty slot costs one predictable branch):
//
//   class AppManager : public Component {
//       static inline script::PatchSlot kCheckNeedPrelude{"AppManager", "checkNeedPrelude"};
//   public:
//       bool checkNeedPrelude() {
//           if (auto* p = kCheckNeedPrelude.patch()) [[unlikely]] return p->call<bool>(this);
//           ...the native body...
//       }
//   };
//
// Slot names: methods and class-level functions by their own name; property accessors
// "get_<Name>" and "set_<Name>"; constructors ".ctor". Overloads may share one name: a patch
// installed under it replaces all of them.
// Arguments: an instance operation passes the object first, then its arguments; a
// class-level one just its arguments. The patch's result, converted to the operation's
// result type, is returned (a frame task may come back as a Lua function or coroutine, see
// coroutine.h). A constructor runs its slot's patch after its own initialisation, with the
// new object, instead of returning early.
//
// From Lua: tavrin.hotfix("AppManager", "checkNeedPrelude", function(self) ... end) installs,
// tavrin.hotfix("AppManager", "checkNeedPrelude", nil) removes. An unknown class or operation
// is a Lua error naming it. Closing the VM removes every patch it installed.
#include <string>
#include <type_traits>
#include <utility>

#include "engine/script/coroutine.h"
#include "engine/script/ref.h"

namespace tavrin::script {

// A Lua function installed in a patch slot. A Lua error in it throws ScriptError to the
// native caller.
class Patch {
public:
    explicit Patch(LuaFunction function) : function_(std::move(function)) {}

    template <class R = void, class... A>
    R call(A&&... args) const {
        return callOutOfLine<R, PassAs<A>...>(std::forward<A>(args)...);
    }

private:
    // Scalars by value and the call out of line and cold, so that an operation's unpatched
    // path stays a test and a branch (no argument is spilled for it). Objects and records
    // stay references: the patch sees the caller's own.
    template <class A>
    using PassAs =
        std::conditional_t<std::is_scalar_v<std::remove_cvref_t<A>>, std::remove_cvref_t<A>, A&&>;
    template <class R, class... P>
    [[gnu::noinline, gnu::cold]] R callOutOfLine(P... args) const {
        return function_.callAs<R, P...>(std::forward<P>(args)...);
    }

    LuaFunction function_;
};

class PatchSlot {
public:
    PatchSlot(const char* className, const char* operation);
    ~PatchSlot();
    PatchSlot(const PatchSlot&) = delete;
    PatchSlot& operator=(const PatchSlot&) = delete;

    // The installed patch, or null when the native body should run.
    Patch* patch() const { return patch_; }

private:
    friend struct PatchDirectory;
    Patch* patch_ = nullptr;
    const char* className_;
    const char* operation_;
};

namespace detail {
// tavrin.hotfix(className, operation, fn | nil)
int hotfix(lua_State* L);
// Empties the slots holding patches of this VM (when it closes).
void removePatches(VmState& vm);
}  // namespace detail

}  // namespace tavrin::script
