/*
 * Copies blocks out of or into memory, each object advancing its own position, which stays within
 * the buffer's length.
 */
#include "host/audio/RenderStreams.h"

#include <algorithm>

namespace Host {

long CBufferSource::read(float* const* channels, long frames, std::string&)
{
    // A negative request counts as zero; at the end n is 0 and position_ stays put.
    const size_t n = std::min(static_cast<size_t>(std::max(frames, 0L)), audio_.frames() - position_);
    for (int c = 0; c < audio_.channelCount; ++c)
        std::copy_n(audio_.channels[c].begin() + static_cast<long>(position_), n, channels[c]);
    position_ += n;
    return static_cast<long>(n);
}

bool CBufferSink::write(const float* const* channels, long frames, std::string& error)
{
    const size_t n = static_cast<size_t>(std::max(frames, 0L));
    // Checked before copying, so a refused block leaves buffer and position unchanged.
    if (audio_.channelCount != 2 || n > audio_.frames() - position_) {
        error = "more audio than the buffer holds";
        return false;
    }
    for (int c = 0; c < 2; ++c)
        std::copy_n(channels[c], n, audio_.channels[c].begin() + static_cast<long>(position_));
    position_ += n;
    return true;
}

} // namespace Host
