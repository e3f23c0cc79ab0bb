#include "toolkit/views/CUiHandOver.h"

namespace Vesto {

void CUiHandOver::parameterChanged(Norix::CProperty* property) noexcept
{
    if (property == nullptr)
        return;
    if (onUiThread())
        client_.applyHandedOver(property);
    else
        record(property);
}

void CUiHandOver::record(Norix::CProperty* property) noexcept
{
    // A slot that already holds the property is rewritten in place (a read-modify-write), so the UI thread's
    // taking of it is ordered after this thread's store of the value; otherwise an empty slot takes it.
    bool recorded = false;
    for (std::atomic<Norix::CProperty*>& slot : slots_) {
        Norix::CProperty* expected = property;
        if (slot.compare_exchange_strong(expected, property, std::memory_order_acq_rel)) {
            recorded = true;
            break;
        }
    }
    for (int i = 0; !recorded && i < kSlots; ++i) {
        Norix::CProperty* expected = nullptr;
        recorded = slots_[i].compare_exchange_strong(expected, property, std::memory_order_acq_rel);
    }
    if (!recorded)
        overflow_.store(true, std::memory_order_release);
    client_.handOverMarked();
}

void CUiHandOver::applyPending()
{
    NORIX_EXPECT_UI_THREAD(ui_);
    if (overflow_.exchange(false, std::memory_order_acq_rel))
        client_.applyAllHandedOver();
    for (std::atomic<Norix::CProperty*>& slot : slots_) {
        if (Norix::CProperty* p = slot.exchange(nullptr, std::memory_order_acq_rel))
            client_.applyHandedOver(p);
    }
}

bool CUiHandOver::hasPending() const noexcept
{
    if (overflow_.load(std::memory_order_acquire))
        return true;
    for (const std::atomic<Norix::CProperty*>& slot : slots_)
        if (slot.load(std::memory_order_acquire) != nullptr)
            return true;
    return false;
}

} // namespace Vesto
