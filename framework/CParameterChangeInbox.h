// A bounded, lock-free hand-over of parameter changes from any thread to the audio thread. Producers never block
// and never allocate; a full inbox refuses the change. The storage is allocated once, at construction.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Norix {

class CProperty;

class CParameterChangeInbox {
public:
    struct Change {
        CProperty* property = nullptr;
        float normalized = 0.0f;
        int32_t sampleOffset = 0;
    };

    // capacity is rounded up to a power of two (at least 2).
    explicit CParameterChangeInbox(size_t capacity);
    ~CParameterChangeInbox();
    CParameterChangeInbox(const CParameterChangeInbox&) = delete;
    CParameterChangeInbox& operator=(const CParameterChangeInbox&) = delete;

    // [any thread] False when the inbox is full (the change is not taken).
    bool push(const Change& change) noexcept;
    // [audio thread] Takes the oldest change; false when there is none.
    bool pop(Change& change) noexcept;
    size_t capacity() const noexcept { return mask_ + 1; }

private:
    struct Cell {
        std::atomic<size_t> sequence{0};
        Change change;
    };

    std::unique_ptr<Cell[]> cells_;
    size_t mask_ = 0;
    alignas(64) std::atomic<size_t> enqueuePos_{0};
    alignas(64) std::atomic<size_t> dequeuePos_{0};
};

} // namespace Norix
