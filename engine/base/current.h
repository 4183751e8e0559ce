#pragma once
// The current instance of a class that has one at a time (the world, the frame loop, the
// content system): the most recently made instance that is still alive. An instance enters
// when it is made and leaves when it goes; when the current one leaves, the live one made
// before it is current again, whatever order the others left in.
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tavrin {

template <class T>
class CurrentInstance {
public:
    static void enter(T* instance) { live().push_back(instance); }
    static void leave(T* instance) {
        auto& all = live();
        if (auto it = std::find(all.rbegin(), all.rend(), instance); it != all.rend())
            all.erase(std::next(it).base());
    }
    static T* get() { return live().empty() ? nullptr : live().back(); }
    // The current instance; throws std::logic_error(`missing`) when there is none.
    static T& require(const char* missing) {
        if (T* instance = get()) return *instance;
        throw std::logic_error(missing);
    }

private:
    static std::vector<T*>& live() {
        static std::vector<T*> instances;
        return instances;
    }
};

}  // namespace tavrin
