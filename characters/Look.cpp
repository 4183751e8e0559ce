/*
 * Drives a boy role and a girl role as one character. The LookOf operations first go through
 * ensureInitialised, directly or by way of current(), and then reach either the role in use or
 * both roles.
 */
#include "characters/Look.h"

#include "engine/log/log.h"
#include "engine/scene/game_object.h"

template <class R>
void LookOf<R>::ensureInitialised() {
    if (initialised_) return;
    // Set before the work below, because setGender and Play call this method again and would
    // otherwise recurse without end.
    initialised_ = true;
    if (!boy || !girl)
        tavrin::log::message(tavrin::log::Kind::Warning,
                             gameObject().name() + ": the look lacks its boy or its girl role");
    for (R* role : {boy.get(), girl.get()})
        if (role) role->Init();
    // The caller's own operation follows these defaults: a first setGender(0) shows the girl, then
    // the boy.
    setGender(1);
    Play("idle", true);
}

template <class R>
R* LookOf<R>::current() {
    ensureInitialised();
    return current_.get();
}

template <class R>
void LookOf<R>::setGender(int g) {
    ensureInitialised();
    gender = g;
    if (R* role = boy.get()) role->use(g == 0);
    if (R* role = girl.get()) role->use(g == 1);
    // For 2 both roles are hidden, yet dressing still goes to the girl.
    current_ = g == 0 ? boy : girl;
}

template <class R>
void LookOf<R>::Play(const std::string& base, bool loop_) {
    ensureInitialised();
    // Only the name is compared, so Play("idle", false) during a looping "idle" changes nothing,
    // the loop flag included.
    if (base == animation) return;
    animation = base;
    loop = loop_;
    if (R* role = boy.get()) role->Play("PM_" + base, loop_);
    if (R* role = girl.get(); role && !programmer()) role->Play("PL_" + base, loop_);
}

template <class R>
void LookOf<R>::set(const std::vector<std::string>& names) {
    if (R* role = current()) role->set(names);
}

template <class R>
void LookOf<R>::replacePart(int part, const std::vector<std::string>& names) {
    if (R* role = current()) role->replacePart(part, names);
}

template <class R>
void LookOf<R>::setPure() {
    if (R* role = current()) role->setPure();
}

template <class R>
void LookOf<R>::speed(float scale) {
    ensureInitialised();
    for (R* role : {boy.get(), girl.get()})
        if (role) role->speed(scale);
}

template <class R>
void LookOf<R>::face(int facing) {
    ensureInitialised();
    for (R* role : {boy.get(), girl.get()})
        if (role) role->face(facing);
}

template <class R>
void LookOf<R>::disable() {
    ensureInitialised();
    for (R* role : {boy.get(), girl.get()})
        if (role) role->use(false);
}

// The template bodies are in this source file, so a look over another role type needs its own line
// here.
template class LookOf<Role>;
template class LookOf<AnimationRole>;

void AnimationLook::awake() {
    // Called for its side effect, the initialisation; the result is not needed.
    if (programmer()) current();
}

void AnimationLook::replacePart(int part, const std::vector<std::string>& names) {
    if (!programmer()) LookOf::replacePart(part, names);
}

void AnimationLook::setPure() {
    if (!programmer()) LookOf::setPure();
}
