// A bounded multi-producer queue after the sequence-numbered ring design: each cell carries the position at which
// it may next be written (or read), so producers claim a cell with one compare-and-swap and publish it with a
// release store; nothing ever waits.
#include "framework/CParameterChangeInbox.h"

namespace Norix {

CParameterChangeInbox::CParameterChangeInbox(size_t capacity)
{
    size_t size = 2;
    while (size < capacity)
        size <<= 1;
    cells_ = std::make_unique<Cell[]>(size);
    for (size_t i = 0; i < size; ++i)
        cells_[i].sequence.store(i, std::memory_order_relaxed);
    mask_ = size - 1;
}

CParameterChangeInbox::~CParameterChangeInbox() = default;

bool CParameterChangeInbox::push(const Change& change) noexcept
{
    size_t pos = enqueuePos_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[pos & mask_];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        const intptr_t diff = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(pos);
        if (diff == 0) {
            if (enqueuePos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                cell.change = change;
                cell.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false; // full
        } else {
            pos = enqueuePos_.load(std::memory_order_relaxed);
        }
    }
}

bool CParameterChangeInbox::pop(Change& change) noexcept
{
    size_t pos = dequeuePos_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[pos & mask_];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        const intptr_t diff = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(pos + 1);
        if (diff == 0) {
            if (dequeuePos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                change = cell.change;
                cell.sequence.store(pos + mask_ + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false; // empty (or a producer has claimed the cell but not yet published it)
        } else {
            pos = dequeuePos_.load(std::memory_order_relaxed);
        }
    }
}

} // namespace Norix
