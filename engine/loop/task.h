#pragma once
// Frame tasks: C++20 coroutines that run one step per frame, owned by a component.
//
//   Task walk() { co_await nextFrame(); co_await seconds(0.5f); co_await request; }
//   startTask(owner, walk());
//
// The first step runs at once, inside startTask. A task suspended on `nextFrame()` resumes
// in the task phase of the next frame; on `seconds(t)` in the first task phase whose frame
// time is at least t later than when it suspended (and never in the same frame); on an
// operation (anything with `bool isDone() const`) as soon as it is done — at once when it
// already is, else in the first task phase that finds it done. `co_await otherTask` runs
// that task inside this one and continues the moment it finishes.
// A task stops for good when its owner is disabled or destroyed; an error escaping a task
// ends it and is reported once through the world's error containment.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/scene/component.h"

namespace tavrin {

class TaskScheduler;
struct TaskEntry;

// What a suspended task waits for before the scheduler resumes it.
struct TaskWait {
    enum class Kind { None, NextFrame, Seconds, Until } kind = Kind::None;
    std::int64_t frame = 0;  // the frame in which it suspended
    double until = 0;        // for Seconds: the frame time to reach
    std::function<bool()> done;
};

namespace detail {
// Registers the wait on the task that is running now.
void suspendCurrent(std::coroutine_handle<> leaf, TaskWait wait);
}  // namespace detail

struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        detail::suspendCurrent(h, {TaskWait::Kind::NextFrame});
    }
    void await_resume() const noexcept {}
};
inline NextFrameAwaiter nextFrame() {
    return {};
}

struct SecondsAwaiter {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
inline SecondsAwaiter seconds(float s) {
    return {s};
}

template <class Op>
concept Pollable = requires(const Op& op) {
    { op.isDone() } -> std::convertible_to<bool>;
};

// co_await on a shared operation (HTTP request, content load): waits until it is done.
template <class T>
struct IsSharedPollable : std::false_type {};
template <Pollable Op>
struct IsSharedPollable<std::shared_ptr<Op>> : std::true_type {};
template <class T>
concept SharedPollable = IsSharedPollable<T>::value;

template <Pollable Op>
struct UntilAwaiter {
    std::shared_ptr<Op> op;
    bool await_ready() const { return !op || op->isDone(); }
    void await_suspend(std::coroutine_handle<> h) const {
        detail::suspendCurrent(h,
                               {TaskWait::Kind::Until, 0, 0, [op = op] { return op->isDone(); }});
    }
    void await_resume() const noexcept {}
};
template <Pollable Op>
UntilAwaiter<Op> until(std::shared_ptr<Op> op) {
    return {std::move(op)};
}
class Task {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        std::exception_ptr error;
        bool done = false;

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                h.promise().done = true;
                if (auto c = h.promise().continuation) return c;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        // `co_await op` on a shared operation waits until it is done (found from any
        // namespace, unlike a free operator co_await).
        template <Pollable Op>
        UntilAwaiter<Op> await_transform(std::shared_ptr<Op> op) {
            return {std::move(op)};
        }
        template <class A>
        requires(!SharedPollable<std::remove_cvref_t<A>>) A && await_transform(A&& awaitable) {
            return std::forward<A>(awaitable);
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Task() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool isDone() const { return !handle_ || handle_.promise().done; }

    // Awaiting a task runs it inside the awaiting one.
    bool await_ready() const { return isDone(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) {
        handle_.promise().continuation = awaiting;
        return handle_;
    }
    void await_resume() const {
        if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    }

private:
    friend class TaskScheduler;
    explicit Task(Handle h) : handle_(h) {}
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Waits until a condition holds, checked once per frame in the task phase.
struct PredicateAwaiter {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(std::coroutine_handle<> h) const {
        detail::suspendCurrent(h, {TaskWait::Kind::Until, 0, 0, condition});
    }
    void await_resume() const noexcept {}
};
inline PredicateAwaiter waitUntil(std::function<bool()> condition) {
    return {std::move(condition)};
}

// A started task, as its starter sees it.
class TaskHandle {
public:
    TaskHandle() = default;
    bool isDone() const;
    void stop();

private:
    friend class TaskScheduler;
    explicit TaskHandle(std::weak_ptr<TaskEntry> entry) : entry_(std::move(entry)) {}
    std::weak_ptr<TaskEntry> entry_;
};

// Starts a task owned by `owner`: its first step runs now.
TaskHandle startTask(Component& owner, Task task);
// Stops every task of the owner.
void stopTasks(Component& owner);

}  // namespace tavrin
