/*
 * Runs a peak detector ahead of delayed audio, so a gain computer can react to a peak before it
 * comes out. Memory comes first, from reserve and resizeBlock; start then sets one length for the
 * window and both delays, and takeRequest later changes all three together. For each piece,
 * advance fills levels_, which stay valid until the next advance or until the owner reuses them as
 * scratch.
 */
#include "engine/dynamics/CLookaheadStage.h"

#include "dsp/CDynamicsProcessor.h"
#include "dspvector/DspVector.h"
#include "framework/CStereoBuffer.h"

namespace DSP {

CLookaheadStage::~CLookaheadStage()
{
    DSP::freeBuffer(levels_);
}

bool CLookaheadStage::reserve(int samples)
{
    const bool ok = window_.reserve(samples);
    wetDelay_.setMaxLength(samples);
    dryDelay_.setMaxLength(samples);
    // The smallest of the three counts, so a length within it fits the window and both delays.
    const int capacity = std::min({window_.getCapacity(), wetDelay_.getCapacity(), dryDelay_.getCapacity()});
    capacity_.store(capacity, std::memory_order_relaxed);
    return ok && capacity >= samples;
}

bool CLookaheadStage::resizeBlock(int blockSize)
{
    if (blockSize < 1)
        return false;
    // Allocated before the old buffer is freed, so a failure leaves levels_ and blockCapacity_
    // matching.
    float* fresh = DSP::allocBuffer(blockSize);
    if (fresh == nullptr)
        return false;
    DSP::freeBuffer(levels_);
    levels_ = fresh;
    blockCapacity_ = blockSize;
    wetDelay_.setMaxBlockSize(blockSize);
    dryDelay_.setMaxBlockSize(blockSize);
    window_.clearMaximum();
    return true;
}

void CLookaheadStage::start(int n) noexcept
{
    // Stored without a post: getRequested reports n at once, with nothing left for takeRequest to
    // apply.
    requested_.store(n, std::memory_order_relaxed);
    window_.restart(n);
    wetDelay_.setLength(n);
    dryDelay_.setLength(n);
    active_ = n;
}

void CLookaheadStage::takeRequest() noexcept
{
    if (!request_.take())
        return;
    // Requests made between two takes collapse into the last value stored.
    const int n = std::min(requested_.load(std::memory_order_relaxed), window_.getCapacity());
    if (n == active_)
        return;
    window_.resize(n);
    wetDelay_.setLength(n);
    dryDelay_.setLength(n);
    active_ = n;
}

void CLookaheadStage::clear(bool bypassed) noexcept
{
    wetDelay_.clear();
    dryDelay_.clear();
    // The target must be set before settle, which ends the fade there.
    fade_.setTarget(bypassed);
    fade_.settle();
}

void CLookaheadStage::restart(bool bypassed) noexcept
{
    clear(bypassed);
    window_.clear();
}

void CLookaheadStage::advance(float* wetL, float* wetR, float* dryL, float* dryR, int count) noexcept
{
    // Must precede the wet delay, which overwrites the pair in place: the levels come from
    // undelayed input.
    window_.process(wetL, wetR, levels_, count);
    Norix::CStereoBuffer wet;
    wet.borrow(wetL, wetR, count);
    wetDelay_.process(wet, static_cast<unsigned>(count));
    // Runs after the wet delay, so the copy is already delayed.
    if (dryL != nullptr && dryFromWet_) {
        DSP::copySamples(dryL, wetL, count);
        DSP::copySamples(dryR, wetR, count);
    } else if (dryL != nullptr) {
        Norix::CStereoBuffer dry;
        dry.borrow(dryL, dryR, count);
        dryDelay_.process(dry, static_cast<unsigned>(count));
    }
}

// Needs the levels of an advance of at least count samples; the caller stores the returned
// envelope.
float CLookaheadStage::follow(float envelope, double attack, double release, int count) const noexcept
{
    for (int i = 0; i < count; ++i)
        envelope = CDynamicsProcessor::envelopeStep(envelope, levels_[i], attack, release);
    return envelope;
}

} // namespace DSP
