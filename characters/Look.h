#pragma once
// A character's look: a boy role and a girl role (a boy skeleton and a girl skeleton), the one
// matching the character's gender shown. Dressing goes to the role in use; animations, speed
// and facing go to both, so a gender switch shows a role that is already animating. Animation
// base names get the skeleton's prefix: "PM_" for the boy, "PL_" for the girl.
//
// Both roles are initialised once, on the look's first use of any kind: the girl is shown and
// "idle" plays looping; then the operation runs.
#include <string>
#include <vector>

#include "characters/Role.h"
#include "engine/scene/component.h"

enum class Gender : int { Man = 0, Woman = 1 };
enum class ECustomerType : int { Common = 1, Programmer = 2 };

template <class R>
class LookOf : public tavrin::Component {
public:
    using RoleType = R;

    tavrin::Handle<R> boy, girl;  // set on the template
    ECustomerType customerType = ECustomerType::Common;
    std::string animation;  // base name of the last animation played; empty for none
    bool loop = true;       // loop flag of the last animation played
    int gender = 0;         // last gender set

    // The role in use, initialising the look on first use.
    R* current();
    // Shows the boy for 0 and the girl for 1 (neither for another value); the girl is the role
    // in use for any value but 0.
    void setGender(int g);
    // Plays "PM_" + base on the boy and, unless a Programmer, "PL_" + base on the girl; the
    // base last played again does nothing.
    void Play(const std::string& base, bool loop);
    void set(const std::vector<std::string>& names);
    void replacePart(int part, const std::vector<std::string>& names);
    void setPure();
    void speed(float scale);
    void face(int facing);
    // Hides both roles.
    void disable();

protected:
    bool programmer() const { return customerType == ECustomerType::Programmer; }

private:
    void ensureInitialised();
    tavrin::Handle<R> current_;
    bool initialised_ = false;
};

extern template class LookOf<Role>;
extern template class LookOf<AnimationRole>;

// A look inside the UI.
class Look final : public LookOf<Role> {
public:
    template <class Fields>
    static void describeFields(Fields& fields);
};

// A look in a scene. A Programmer look initialises as soon as it wakes and keeps its dress:
// replacePart and setPure do nothing for it.
class AnimationLook final : public LookOf<AnimationRole> {
public:
    void awake() override;
    void replacePart(int part, const std::vector<std::string>& names);
    void setPure();

    template <class Fields>
    static void describeFields(Fields& fields);
};

namespace characters_detail {
template <class Self, class Fields>
void describeLookFields(Fields& fields) {
    fields.field("boy", own<Self>(&Self::boy))
        .field("girl", own<Self>(&Self::girl))
        .field("customerType", own<Self>(&Self::customerType));
}
}  // namespace characters_detail

// The fields templates set and scripts read and write.
template <class Fields>
void Look::describeFields(Fields& fields) {
    characters_detail::describeLookFields<Look>(fields);
}
template <class Fields>
void AnimationLook::describeFields(Fields& fields) {
    characters_detail::describeLookFields<AnimationLook>(fields);
}
