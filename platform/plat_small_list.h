// A list of small values that keeps its first N entries in place (on the stack, for a local) and only the rest on
// the heap: the per-call lists of the pumps (the few timers and windows a UI has) allocate nothing.
#pragma once

#include <cstddef>
#include <vector>

template <class T, size_t N>
class PlatSmallList {
public:
    void push(const T& value)
    {
        if (count_ < N)
            local_[count_] = value;
        else
            more_.push_back(value);
        ++count_;
    }
    size_t size() const { return count_; }
    const T& operator[](size_t i) const { return i < N ? local_[i] : more_[i - N]; }
    bool contains(const T& value) const
    {
        for (size_t i = 0; i < count_; ++i) {
            if ((*this)[i] == value)
                return true;
        }
        return false;
    }

private:
    T local_[N]{};
    size_t count_ = 0;
    std::vector<T> more_;
};
