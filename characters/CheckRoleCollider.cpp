/*
 * Turns physics contacts into string events and moves the body on request. Each contact callback
 * passes on only the other object's name, so listeners cannot tell apart two objects that share
 * one. The body is looked up once, in awake, and move does nothing without it.
 */
#include "characters/CheckRoleCollider.h"

#include "app/GameConst.h"

namespace {

// The name of the other collider's object; empty once that collider is gone.
std::string otherName(const tavrin::physics2d::Contact2D& contact) {
    const auto* other = contact.otherCollider.get();
    return other ? other->gameObject().name() : std::string();
}

}  // namespace

void CheckRoleCollider::awake() {
    rigidbody = gameObject().getComponent<tavrin::physics2d::Rigidbody2D>();
}

void CheckRoleCollider::clear() {
    onCollisionEnter.removeAllListeners();
    onCollisionExit.removeAllListeners();
    onTriggerEnter.removeAllListeners();
}

void CheckRoleCollider::move(float x, float y) {
    auto* body = rigidbody.get();
    if (!body) return;
    // Both axes use the same width ratio, so a diagonal move keeps its direction.
    const float unit = GameConst::ViewWidth / GameConst::UIWidth / 100;
    body->moveBy({x * unit, y * unit});
}

void CheckRoleCollider::onCollisionEnter2D(const tavrin::physics2d::Contact2D& contact) {
    onCollisionEnter.invoke(otherName(contact));
}

void CheckRoleCollider::onCollisionExit2D(const tavrin::physics2d::Contact2D& contact) {
    onCollisionExit.invoke(otherName(contact));
}

void CheckRoleCollider::onTriggerEnter2D(const tavrin::physics2d::Contact2D& contact) {
    onTriggerEnter.invoke(otherName(contact));
}
