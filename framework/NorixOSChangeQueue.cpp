// The tempo-quantised parameter-change queue of NorixOS.
//
// Changes come in on any thread through a bounded lock-free hand-over. The audio thread takes them over into the
// block's queue when it schedules a block, so the queue itself is only ever touched by the audio thread and
// nothing waits, locks or allocates on the way.
#include "framework/NorixOS.h"

#include "framework/CProperty.h"
#include "framework/TempoTiming.h"

namespace Norix {

namespace {

int noteTypeOfMode(int mode) noexcept
{
    switch (mode) {
    case 0: return 5; // 1/8 beat
    case 1: return 4; // 1/4 beat
    case 2: return 3; // 1/2 beat
    default: return 0; // four beats
    }
}

} // namespace

NorixOS::HandOver NorixOS::handOverParameterChange(CProperty* property, float normalized, int sampleOffset) noexcept
{
    const HandOver taken = getQuantizeMode() != kQuantizeOff ? HandOver::Quantised : HandOver::AtOffset;
    if (property == nullptr)
        return taken;
    if (!(normalized >= 0.0f)) // also NaN
        normalized = 0.0f;
    else if (normalized > 1.0f)
        normalized = 1.0f;
    if (sampleOffset < 0)
        sampleOffset = 0; // due at once
    if (!inbox_.push({property, normalized, sampleOffset}))
        return HandOver::Full; // the caller applies the change itself
    return taken;
}

bool NorixOS::queueParameterChange(CProperty* property, float normalized, int sampleOffset) noexcept
{
    return handOverParameterChange(property, normalized, sampleOffset) == HandOver::Quantised;
}

void NorixOS::takeOverHandedInChanges() noexcept
{
    // Every change taken over either replaces an entry or needs one free slot, so taking no more than the free
    // slots never drops one; the rest waits for the next block.
    int room = kQueueCapacity - queueCount_;
    CParameterChangeInbox::Change change;
    while (room > 0 && inbox_.pop(change)) {
        CProperty* property = change.property;
        const float plain = static_cast<float>(property->toPlain(change.normalized));
        CQueuedParameterChange* entry = nullptr;
        for (int i = queueCount_; i-- > 0;)
            if (queue_[i].property == property) {
                entry = &queue_[i];
                break;
            }
        if (entry == nullptr) {
            entry = &queue_[queueCount_++];
            entry->property = property;
            --room;
        }
        entry->delay = change.sampleOffset;
        entry->plainValue = plain;
        entry->normalizedValue = change.normalized;
    }
}

void NorixOS::scheduleQueuedChanges(const CTransportInfo* transport, int frames) noexcept
{
    NORIX_EXPECT_AUDIO_THREAD(blockThread_);
    if (frames <= 0)
        return; // nothing to place the changes in; they wait for the next block
    takeOverHandedInChanges();
    if (queueCount_ == 0)
        return;

    const int mode = getQuantizeMode();
    if (mode == kQuantizeOff) {
        for (int i = 0; i < queueCount_; ++i)
            if (queue_[i].delay > frames - 1)
                queue_[i].delay = frames - 1;
        return;
    }

    int d = 0;
    if (transport != nullptr && transport->playing) {
        d = samplesToNextNote(transport->samplePos, transport->tempo, getSampleRate(), noteTypeOfMode(mode));
        // A boundary at or beyond the end of the block would never be reached before the queue is cleared.
        if (d >= frames || d < 0)
            d = 0;
    }
    for (int i = 0; i < queueCount_; ++i)
        queue_[i].delay = d;
}

void NorixOS::processQueuedChanges(int* frames) noexcept
{
    NORIX_EXPECT_AUDIO_THREAD(blockThread_);
    if (frames == nullptr || queueCount_ == 0)
        return;
    for (int i = 0; i < queueCount_; ++i) {
        const CQueuedParameterChange& entry = queue_[i];
        if (entry.property != nullptr && entry.delay >= 0 && entry.delay < *frames)
            *frames = entry.delay;
    }
    if (*frames <= 0)
        *frames = 1; // a sub-block is never empty
    for (int i = queueCount_; i-- > 0;) {
        CQueuedParameterChange& entry = queue_[i];
        if (entry.property != nullptr && entry.delay <= 0) {
            CProperty* property = entry.property;
            // The host's value: what the property takes is for its value taker to decide, when it has one.
            if (!applyParameterChange(property->getHostIndex(), entry.normalizedValue, property))
                property->offerValue(nullptr, entry.plainValue);
            entry.property = nullptr;
        }
    }
    for (int i = 0; i < queueCount_; ++i)
        queue_[i].delay -= *frames;
}

void NorixOS::clearQueuedChanges() noexcept
{
    NORIX_EXPECT_AUDIO_THREAD(blockThread_);
    queueCount_ = 0;
}

const CQueuedParameterChange* NorixOS::getQueuedChange(int index) const noexcept
{
    if (index < 0 || index >= queueCount_)
        return nullptr;
    return &queue_[index];
}

} // namespace Norix
