/*
 * Allocates, resizes and clears eight float lines in two sets of four. A resize turns milliseconds
 * into a sample count and hands it to rebuild, which goes line by line, swapping in a new buffer
 * and rescaling the write position. The sample rate has to be stored before a resize, because the
 * count is computed from it.
 */
#include "dsp/CFourChannelDelay.h"

#include <cmath>
#include <cstring>
#include <new>

namespace DSP {

namespace {
// Longest set in samples: lines of 2n floats stay addressable by 32-bit indices and byte counts.
constexpr int64_t kMaxSamples = int64_t{1} << 28;
} // namespace

CFourChannelDelay::CFourChannelDelay()
{
    sampleRate_.store(44100.0f, std::memory_order_relaxed);
    resizeSetA(maxTimeA_);
    resizeSetB(maxTimeB_);
}

CFourChannelDelay::~CFourChannelDelay()
{
    for (float*& l : lines_) {
        delete[] l;
        l = nullptr;
    }
}

void CFourChannelDelay::setSampleRate(float rate)
{
    if (!isValidSampleRate(rate))
        return;
    CDynamicsProcessor::setSampleRate(rate);
    // Both sets go back to their stored maximum times here, so a length given through resizeSetA
    // or resizeSetB lasts only until the next accepted rate.
    resizeSetA(maxTimeA_);
    resizeSetB(maxTimeB_);
}

void CFourChannelDelay::reset() noexcept
{
    for (int i = 0; i < kLineCount; ++i)
        if (lines_[i] != nullptr && lengths_[i] > 0)
            std::memset(lines_[i], 0, sizeof(float) * static_cast<size_t>(lengths_[i]));
}

bool CFourChannelDelay::resizeSetA(float ms)
{
    // The added 1 gives a time of 0 one sample, and the cast below truncates: 10 ms at 44100 Hz
    // makes 442 samples, hence lines of 884 floats.
    const float value = 0.001f * ms * getSampleRate() + 1.0f;
    if (!std::isfinite(value) || value > static_cast<float>(kMaxSamples))
        return false;
    rebuild(0, static_cast<int64_t>(value));
    return true;
}

bool CFourChannelDelay::resizeSetB(float ms)
{
    const double value = static_cast<double>(ms * getSampleRate()) * 0.001 + 1.0;
    if (!std::isfinite(value) || value > static_cast<double>(kMaxSamples))
        return false;
    rebuild(4, static_cast<int64_t>(value));
    return true;
}

void CFourChannelDelay::rebuild(int firstLine, int64_t n)
{
    resizing_.store(true, std::memory_order_release);
    for (int line = firstLine; line < firstLine + 4; ++line) {
        if (n < 1) {
            delete[] lines_[line];
            lines_[line] = nullptr;
            lengths_[line] = 0;
            continue;
        }
        const auto size = static_cast<int32_t>(2 * n);
        if (lengths_[line] == size && lines_[line] != nullptr)
            continue;
        float* fresh = new (std::nothrow) float[static_cast<size_t>(size)]();
        if (fresh == nullptr)
            continue; // out of memory: the line keeps its old length and content
        const float* old = lines_[line];
        const int32_t oldLength = old != nullptr ? lengths_[line] : 0;
        float ratio = 1.0f;
        if (old != nullptr && oldLength > 0) {
            // Growing from 100 to 200 floats gives 0.5, so new sample 3 reads old position 1.5,
            // halfway between old samples 1 and 2.
            ratio = static_cast<float>(oldLength) / static_cast<float>(size);
            for (int32_t k = 0; k < size; ++k) {
                const float pos = static_cast<float>(k) * ratio;
                const auto i = static_cast<int32_t>(std::floor(pos));
                const float frac = pos - static_cast<float>(i);
                const float a = i < oldLength ? old[i] : 0.0f;
                const float b = i + 1 < oldLength ? old[i + 1] : a;
                fresh[k] = (1.0f - frac) * a + frac * b;
            }
        }
        delete[] old;
        lines_[line] = fresh;
        // With a ratio of 0.5 a write position of 30 becomes 60. A line that had been removed has
        // ratio 1, and the modulo brings its leftover position inside the new length.
        writeIndex_[line] = static_cast<int32_t>(static_cast<float>(writeIndex_[line]) / ratio) % size;
        lengths_[line] = size;
        readIndex_[line] = static_cast<int32_t>((n + writeIndex_[line]) % size);
    }
    resizing_.store(false, std::memory_order_release);
}

} // namespace DSP
