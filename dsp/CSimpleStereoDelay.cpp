#include "dsp/CSimpleStereoDelay.h"

#include "framework/CStereoBuffer.h"

namespace DSP::DELAY {

void CSimpleStereoDelay::process(const Norix::CStereoBuffer& in, Norix::CStereoBuffer& out,
                                 unsigned count) noexcept
{
    // The lines are independent, so a whole channel at a time gives the same samples as alternating ticks.
    leftDelay_.processBlock(in.left(), out.left(), static_cast<int>(count));
    rightDelay_.processBlock(in.right(), out.right(), static_cast<int>(count));
}

void CSimpleStereoDelay::processInPlace(Norix::CStereoBuffer& io, unsigned count) noexcept
{
    leftDelay_.processInPlace(io.left(), count);
    rightDelay_.processInPlace(io.right(), count);
}

void CSimpleStereoDelay::processSample(float* left, float* right) noexcept
{
    if (left != nullptr)
        *left = leftDelay_.tick(*left);
    if (right != nullptr)
        *right = rightDelay_.tick(*right);
}

} // namespace DSP::DELAY
