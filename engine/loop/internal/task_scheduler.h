/*
 * Keeps the started tasks of a loop: start runs the first step, resumeAll the later ones, and
 * suspend, called from inside a step, records the wait.
 */
#pragma once
// The loop's frame-task scheduler (see task.h for the timing rules).
#include <memory>
#include <vector>

#include "engine/loop/task.h"

namespace tavrin {

class World;

class TaskScheduler {
public:
    explicit TaskScheduler(World& world);
    ~TaskScheduler();

    TaskHandle start(Component& owner, Task task);
    void resumeAll();
    void stopAll(const Component& owner);
    void clear();

    void suspend(std::coroutine_handle<> leaf, TaskWait wait);
    void finish(TaskEntry& entry);

private:
    void step(TaskEntry& entry);
    bool ready(const TaskEntry& entry) const;
    static bool ownerGone(const TaskEntry& entry);

    World& world_;
    std::vector<std::shared_ptr<TaskEntry>> entries_;
    // The entry whose step is executing, null outside steps; suspend stores into it.
    TaskEntry* running_ = nullptr;
};

}  // namespace tavrin
