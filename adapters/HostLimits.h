// What the host wrappers accept of a host's set-up. Whatever a host sends, the memory the effect and the wrappers
// reserve for a sample rate or a block size stays bounded: rates outside the range are refused, and buffers are
// sized for blocks of at most kMaxBufferFrames (longer host blocks are processed in pieces of that size).
#pragma once

constexpr double kMinHostSampleRate = 8000.0;
constexpr double kMaxHostSampleRate = 768000.0;
constexpr int kMaxBufferFrames = 16384;

// [any thread] False for rates outside the range, NaN and infinities.
constexpr bool isSupportedSampleRate(double rate)
{
    return rate >= kMinHostSampleRate && rate <= kMaxHostSampleRate;
}

// [any thread] The frames buffers are sized for, for a host block size (at least 1).
constexpr int bufferFramesFor(int hostBlockFrames)
{
    return hostBlockFrames < 1 ? 1 : (hostBlockFrames > kMaxBufferFrames ? kMaxBufferFrames : hostBlockFrames);
}
