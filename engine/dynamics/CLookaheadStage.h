// What the band compressor and the peak limiter share around their gain computers: the detector window, the
// delays of the wet and the dry pair (always as long as the window), the buffer the window's output goes into,
// the lookahead requested from any thread and taken up by the audio thread, and the bypass crossfade.
//
// The owner decides how a lookahead in ms becomes samples and what a reset clears beyond the delays; the stage
// keeps the memory, the lengths and the piece loop that splits a block longer than the buffer.
#pragma once

#include "dsp/CBlockDelay.h"
#include "dsp/CSwitchFade.h"
#include "engine/dynamics/CDetectorWindow.h"
#include "framework/CRequest.h"

#include <algorithm>
#include <atomic>

namespace DSP {

class CLookaheadStage {
public:
    // Time the bypass switch takes to crossfade.
    static constexpr float kSwitchFadeMs = 10.0f;

    CLookaheadStage() = default;
    ~CLookaheadStage();
    CLookaheadStage(const CLookaheadStage&) = delete;
    CLookaheadStage& operator=(const CLookaheadStage&) = delete;

    // [main thread, processing stopped] Memory for lookaheads of up to samples in the window and both delays.
    // False when it could not all be had; the capacity then says what there is.
    bool reserve(int samples);
    // [any thread] Longest lookahead the window and both delays hold.
    int getCapacity() const noexcept { return capacity_.load(std::memory_order_relaxed); }
    // [main thread, processing stopped] Detector buffer for pieces of blockSize samples (the old one stays on
    // failure). False when blockSize < 1 or memory ran out.
    bool resizeBlock(int blockSize);
    int getBlockCapacity() const noexcept { return blockCapacity_; }
    // [main thread, processing stopped] Crossfade length for the rate.
    void setFadeRate(float fs) noexcept { fade_.setLength(static_cast<int>(kSwitchFadeMs * 0.001f * fs)); }

    // [main thread, before processing] A lookahead of n samples in place at once, over a zeroed window.
    void start(int n) noexcept;
    // [any thread] A lookahead of n samples from the next take on.
    void request(int n) noexcept
    {
        requested_.store(n, std::memory_order_relaxed);
        request_.post();
    }
    // [any thread] The lookahead requested last.
    int getRequested() const noexcept { return requested_.load(std::memory_order_relaxed); }
    // [audio thread] Takes up a requested lookahead: the delays keep their history and read it at the new
    // length, the window keeps its most recent peaks; an unchanged length changes nothing.
    void takeRequest() noexcept;
    // [audio thread] The lookahead the delays run at.
    int getActive() const noexcept { return active_; }

    // [audio thread] Clears both delays and settles the crossfade on its switch.
    void clear(bool bypassed) noexcept;
    // [audio thread] clear, and the detector window as a new one (CDetectorWindow::clear): the stage as a new one
    // with its present lengths.
    void restart(bool bypassed) noexcept;

    // [audio thread] The detector output of count samples of the wet pair into the buffer, then both pairs
    // delayed (the dry pair when given).
    void advance(float* wetL, float* wetR, float* dryL, float* dryR, int count) noexcept;
    // [main thread, processing stopped] With dry from wet, advance fills a given dry pair with the delayed wet
    // pair (what the dry delay makes of a copy of the wet input) and the dry delay does not run.
    void setDryFromWet(bool on) noexcept { dryFromWet_ = on; }
    const float* levels() const noexcept { return levels_; }
    float* levels() noexcept { return levels_; } // scratch of the piece once its levels are read
    // [audio thread] The envelope run over the levels of the last count samples (while bypassed).
    float follow(float envelope, double attack, double release, int count) const noexcept;
    // [audio thread] A block of count samples runs as one piece.
    bool fitsWhole(int count) const noexcept { return levels_ != nullptr && count <= blockCapacity_; }
    CDetectorWindow& window() noexcept { return window_; }
    CSwitchFade& fade() noexcept { return fade_; }

    // [audio thread] Runs the pieces of a block: piece(wetL, wetR, dryL, dryR, count, offset) for each run of at
    // most the block capacity. Nothing for an empty block, a missing wet channel or no buffer; a dry pair with
    // a channel missing counts as no dry pair.
    template <class Piece>
    void forEachPiece(float* wetL, float* wetR, float* dryL, float* dryR, int count, Piece&& piece) const noexcept
    {
        if (levels_ == nullptr || blockCapacity_ <= 0)
            return;
        const bool withDry = dryL != nullptr && dryR != nullptr;
        for (int done = 0; done < count; done += blockCapacity_) {
            const int n = std::min(blockCapacity_, count - done);
            piece(wetL + done, wetR + done, withDry ? dryL + done : nullptr, withDry ? dryR + done : nullptr, n,
                  done);
        }
    }

private:
    CDetectorWindow window_;
    CBlockDelay wetDelay_;
    CBlockDelay dryDelay_;
    CSwitchFade fade_;                // 0 working, 1 bypassed
    float* levels_ = nullptr;         // window output of each sample of the current piece
    int blockCapacity_ = 0;
    std::atomic<int> capacity_{0};
    std::atomic<int> requested_{0};
    Norix::CRequest request_;
    int active_ = 0;
    bool dryFromWet_ = false;
};

} // namespace DSP
