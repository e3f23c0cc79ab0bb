/*
 * Cuts one heap block into the second channel's four history arrays and clears them along with the
 * base cascade's state.
 */
#include "engine/crossover/CStereoBiquadCascade.h"

CStereoBiquadCascade::CStereoBiquadCascade(int32_t requested) : CBiquadCascade(requested)
{
    // make_unique zero-fills the array, so this channel starts from silence without a reset.
    rightStorage_ = std::make_unique<double[]>(static_cast<size_t>(capacity) * 4);
    double* p = rightStorage_.get();
    rx1 = p;
    rx2 = p + capacity;
    ry1 = p + 2 * capacity;
    ry2 = p + 3 * capacity;
}

CStereoBiquadCascade::~CStereoBiquadCascade() = default;

void CStereoBiquadCascade::reset() noexcept
{
    CBiquadCascade::reset();
    for (int32_t i = 0; i < capacity; ++i)
        rx1[i] = rx2[i] = ry1[i] = ry2[i] = 0.0;
}
