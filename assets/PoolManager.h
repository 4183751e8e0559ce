#pragma once
// A class-level free list of records of one type: `alloc` hands out a queued record or a new
// one, `recycle` queues one back for a later `alloc`.
#include <deque>
#include <memory>
#include <utility>

template <class T>
class PoolManager {
public:
    static std::shared_ptr<T> alloc() {
        auto& pool = free();
        if (pool.empty()) return std::make_shared<T>();
        std::shared_ptr<T> record = std::move(pool.front());
        pool.pop_front();
        return record;
    }
    static void recycle(std::shared_ptr<T> record) {
        if (record) free().push_back(std::move(record));
    }

private:
    static std::deque<std::shared_ptr<T>>& free() {
        static std::deque<std::shared_ptr<T>> pool;
        return pool;
    }
};
