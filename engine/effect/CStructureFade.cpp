/*
 * Turns scheduled silent windows into a per-sample gain for both channels. schedule inserts a
 * window by its start, and process looks only at the first one, dropping it once the stream has
 * passed its end, so stream positions must not run backwards. One fade position carries over from
 * block to block: it climbs after a window and is pulled down before the next.
 */
#include "engine/effect/CStructureFade.h"

#include "dsp/CSwitchFade.h"

#include <algorithm>

void CStructureFade::setLengths(int fadeOut, int fadeIn) noexcept
{
    fadeOut_ = std::max(fadeOut, 1);
    fadeIn_ = std::max(fadeIn, 1);
    clear();
}

void CStructureFade::schedule(int64_t from, int64_t to) noexcept
{
    to = std::max(from, to);
    if (count_ == kMaxWindows) {
        Window& last = windows_[count_ - 1];
        last.from = std::min(last.from, from);
        last.to = std::max(last.to, to);
        return;
    }
    int at = count_;
    while (at > 0 && windows_[at - 1].from > from) {
        windows_[at] = windows_[at - 1];
        --at;
    }
    windows_[at] = {from, to};
    ++count_;
}

void CStructureFade::clear() noexcept
{
    count_ = 0;
    position_ = 1.0;
}

void CStructureFade::process(float* left, float* right, int count, int64_t start) noexcept
{
    if (!isActive())
        return;
    const double rise = 1.0 / fadeIn_;
    for (int i = 0; i < count; ++i) {
        const int64_t t = start + i;
        while (count_ > 0 && windows_[0].to < t) {
            for (int k = 1; k < count_; ++k)
                windows_[k - 1] = windows_[k];
            --count_;
        }
        if (count_ > 0 && windows_[0].from <= t) {
            position_ = 0.0;
        } else {
            // Back toward full gain, but never further from silence than the fade-out to the next window allows.
            position_ = std::min(position_ + rise, 1.0);
            // With fadeOut_ 100 and the window starting at 1000, sample 950 is capped at 0.5 and
            // sample 999 at 0.01.
            if (count_ > 0)
                position_ = std::min(position_, static_cast<double>(windows_[0].from - t) / fadeOut_);
        }
        if (position_ < 1.0) {
            const float g = DSP::CSwitchFade::curve(static_cast<float>(position_));
            left[i] *= g;
            right[i] *= g;
        } else if (count_ == 0) {
            // At full gain with nothing scheduled, the rest of the block stays as it is.
            return;
        }
    }
}
