/*
 * Runs coroutine tasks in steps. When a coroutine awaits, suspend records the innermost handle and
 * its wait in the running entry; resumeAll later tests each wait and resumes those that are over.
 * The scheduler's list owns the entries and each entry's root owns the coroutine frames, while a
 * TaskHandle only observes weakly.
 */
#include "engine/loop/task.h"

#include <stdexcept>
#include <vector>

#include "engine/loop/loop.h"
#include "engine/loop/internal/task_scheduler.h"
#include "engine/scene/world.h"

namespace tavrin {

struct TaskEntry {
    Handle<Component> owner;
    // The owner's activation generation at the start; once it differs, the task ends even if the
    // owner is enabled again.
    std::uint64_t generation = 0;
    Task root;
    // Where to resume: the root itself, or the innermost task it is awaiting.
    std::coroutine_handle<> leaf;
    TaskWait wait;
    bool stopped = false;
    bool finished = false;
};

TaskScheduler::TaskScheduler(World& world) : world_(world) {}
TaskScheduler::~TaskScheduler() = default;

TaskHandle TaskScheduler::start(Component& owner, Task task) {
    if (!task.valid()) throw std::logic_error("startTask: empty task");
    if (!owner.isActiveAndEnabled())
        throw std::logic_error("startTask: the owner is not active and enabled");
    auto entry = std::make_shared<TaskEntry>();
    entry->owner = Handle<Component>(&owner);
    entry->generation = owner.activationGeneration();
    // Read before the move below, which empties the task's handle.
    entry->leaf = task.handle_;
    entry->root = std::move(task);
    // Listed before the first step, so stopAll can find the task even during that step.
    entries_.push_back(entry);
    step(*entry);
    return TaskHandle(entry);
}

bool TaskScheduler::ownerGone(const TaskEntry& e) {
    const Component* owner = e.owner.get();
    return !owner || owner->activationGeneration() != e.generation;
}

void TaskScheduler::step(TaskEntry& e) {
    // Steps nest when a task starts another one; the outer entry must be current again afterwards,
    // or its next suspend would have no entry to record in.
    TaskEntry* previous = running_;
    running_ = &e;
    e.wait = {};
    auto leaf = e.leaf;
    leaf.resume();
    running_ = previous;
    if (e.root.isDone()) {
        e.finished = true;
        if (auto error = e.root.handle_.promise().error) world_.reportError(error);
    }
    if (e.stopped || e.finished || ownerGone(e)) finish(e);
}

void TaskScheduler::finish(TaskEntry& e) {
    e.finished = true;
    // A task that stops itself is still executing, so its frames cannot be destroyed yet; step
    // calls finish again after the resume returns.
    if (running_ == &e) {
        e.stopped = true;  // destroyed once its current step returns
        return;
    }
    e.root = Task();  // destroys the coroutine frames of the task and its awaited tasks
}

void TaskScheduler::suspend(std::coroutine_handle<> leaf, TaskWait wait) {
    if (!running_) throw std::logic_error("a frame task suspended outside the task scheduler");
    const FrameTime& t = world_.time();
    wait.frame = t.frameCount;
    // Turns the duration into a deadline: 0.5 seconds asked for at time 2.0 becomes 2.5.
    if (wait.kind == TaskWait::Kind::Seconds) wait.until += t.exactTime;
    running_->leaf = leaf;
    running_->wait = std::move(wait);
}

bool TaskScheduler::ready(const TaskEntry& e) const {
    const FrameTime& t = world_.time();
    switch (e.wait.kind) {
        case TaskWait::Kind::None:
            return false;
        case TaskWait::Kind::NextFrame:
            return t.frameCount > e.wait.frame;
        case TaskWait::Kind::Seconds:
            // The frame test makes even seconds(0) wait for a later frame; 1e-6 absorbs rounding
            // in the summed time.
            return t.frameCount > e.wait.frame && t.exactTime + 1e-6 >= e.wait.until;
        case TaskWait::Kind::Until:
            return e.wait.done();
    }
    return false;
}

void TaskScheduler::resumeAll() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // A step may start tasks and reallocate the list, so the entry is held by its own pointer.
        // Tasks added meanwhile are visited in this same pass.
        std::shared_ptr<TaskEntry> e = entries_[i];
        if (e->finished) continue;
        if (ownerGone(*e)) {
            finish(*e);
            continue;
        }
        bool isReady = false;
        try {
            isReady = ready(*e);
        } catch (...) {
            world_.reportError(std::current_exception());
            finish(*e);
            continue;
        }
        if (isReady) step(*e);
    }
    // Erased only after the loop, so the indexes above stay valid.
    std::erase_if(entries_, [](const auto& e) {
        if (e->finished) e->root = Task();
        return e->finished;
    });
}

void TaskScheduler::stopAll(const Component& owner) {
    for (const auto& e : entries_)
        if (!e->finished && e->owner.get() == &owner) finish(*e);
}

void TaskScheduler::clear() {
    for (const auto& e : entries_) e->root = Task();
    entries_.clear();
}


bool TaskHandle::isDone() const {
    auto e = entry_.lock();
    // An expired entry, or a handle that never had one, counts as done.
    return !e || e->finished;
}

void TaskHandle::stop() {
    if (auto e = entry_.lock(); e && !e->finished)
        if (Loop* loop = Loop::currentOrNull()) loop->tasks().finish(*e);
}

namespace detail {
void suspendCurrent(std::coroutine_handle<> leaf, TaskWait wait) {
    Loop::current().tasks().suspend(leaf, std::move(wait));
}
}  // namespace detail

void SecondsAwaiter::await_suspend(std::coroutine_handle<> h) const {
    TaskWait wait{TaskWait::Kind::Seconds};
    wait.until = seconds;
    detail::suspendCurrent(h, std::move(wait));
}

TaskHandle startTask(Component& owner, Task task) {
    return Loop::current().tasks().start(owner, std::move(task));
}

void stopTasks(Component& owner) {
    // Without a loop there is nothing to stop, since its destructor clears the tasks.
    if (Loop* loop = Loop::currentOrNull()) loop->tasks().stopAll(owner);
}

}  // namespace tavrin
