// Follows the effect's per-band gain readings over a render and keeps each band's lowest gain (its largest gain
// reduction), for the compressor and the limiter separately.
#pragma once

#include "host/common/IHostedEffect.h"

namespace Host {

class CBandGainTracker {
public:
    static constexpr int kMaxBands = 8;

    // [main thread] Starts over for the effect's bands (at most kMaxBands are followed).
    void start(IHostedEffect& effect) noexcept;
    // [audio thread, between blocks] Reads every band once. Allocates nothing.
    void update(IHostedEffect& effect) noexcept;

    int bandCount() const { return bands_; }
    // The lowest gains seen so far (1.0 when the band never reduced).
    BandGains lowest(int band) const;

private:
    int bands_ = 0;
    BandGains lowest_[kMaxBands];
};

} // namespace Host
