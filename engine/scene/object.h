#pragma once
// Base of every engine object (scene objects and components) and the weak handle
// through which everything else refers to one.
//
// Destruction takes effect at once: `destroy()` runs the disable/destroy hooks and every
// handle to the object (and to its children and components) compares as none from that
// moment. The memory is released later, in the loop's destroy-flush phase, so a callback
// that is still running on a destroyed object never touches freed memory.
#include <cstdint>
#include <memory>
#include <string>

namespace tavrin {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique per process, never reused; negative like the engine's own ids do not matter here.
    std::int64_t instanceId() const { return instanceId_; }
    bool destroyed() const { return *alive_ == nullptr; }

protected:
    // Called by the owner when the object dies: every handle now reads none.
    void markDestroyed() { *alive_ = nullptr; }

private:
    template <class T>
    friend class Handle;
    std::int64_t instanceId_;
    std::shared_ptr<Object*> alive_;  // shared with every handle; nulled on destroy
};

// A weak reference that compares as none once its object has been destroyed.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) {
        if (object) {
            alive_ = object->alive_;
            ptr_ = object->destroyed() ? nullptr : object;
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other)
        : alive_(other.alive_), ptr_(other.ptr_) {}

    // The object, or nullptr once it has been destroyed (or when the handle is empty).
    T* get() const { return alive_ && *alive_ ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        alive_.reset();
        ptr_ = nullptr;
    }

    friend bool operator==(const Handle& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
    friend bool operator==(const Handle& a, const T* b) { return a.get() == b; }

private:
    template <class U>
    friend class Handle;
    std::shared_ptr<Object*> alive_;
    T* ptr_ = nullptr;
};

}  // namespace tavrin
