/*
 * Keeps a running minimum of each band's gains; start sets the band count and resets the minima
 * before update runs between blocks.
 */
#include "host/render/CBandGainTracker.h"

#include <algorithm>

namespace Host {

void CBandGainTracker::start(IHostedEffect& effect) noexcept
{
    // The clamp keeps update within lowest_, whatever count the effect reports.
    bands_ = std::clamp(effect.bandCount(), 0, kMaxBands);
    for (BandGains& gains : lowest_)
        gains = BandGains{};
}

void CBandGainTracker::update(IHostedEffect& effect) noexcept
{
    for (int band = 0; band < bands_; ++band) {
        const BandGains now = effect.bandGains(band);
        lowest_[band].compressor = std::min(lowest_[band].compressor, now.compressor);
        lowest_[band].limiter = std::min(lowest_[band].limiter, now.limiter);
    }
}

BandGains CBandGainTracker::lowest(int band) const
{
    // An unfollowed band gives default gains.
    return band >= 0 && band < bands_ ? lowest_[band] : BandGains{};
}

} // namespace Host
