/*
 * Shapes a buffer into one or two silent channels; other counts are clamped, 0 to mono and 6 to
 * stereo.
 */
#include "host/audio/AudioBuffer.h"

namespace Host {

void AudioBuffer::resize(int count, size_t frames, double rate)
{
    sampleRate = rate;
    channelCount = count < 1 ? 1 : (count > 2 ? 2 : count);
    channels[0].assign(frames, 0.0f);
    if (channelCount == 2)
        channels[1].assign(frames, 0.0f);
    else
        channels[1].clear();
}

} // namespace Host
