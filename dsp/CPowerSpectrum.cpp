/*
 * Windows a block of real samples, transforms it as complex data and writes one power value per
 * transform bin. The set-up from setSize must match the three buffers, which are public and are
 * therefore checked again before each computation.
 */
#include "dsp/CPowerSpectrum.h"

#include "dsp/FFT.h"
#include "platform/plat_fft.h"

#include <cmath>

namespace DSP {

CPowerSpectrum::~CPowerSpectrum()
{
    platFftFree(spec);
    platFftFree(work);
}

bool CPowerSpectrum::setSize(int n)
{
    // A power of two has a single bit set, so n & (n - 1) is 0: 8 & 7 is 0, while 6 & 5 is 4.
    if (n < 2 || (n & (n - 1)) != 0)
        return false;
    int order = 0;
    while ((1 << order) < n)
        ++order;
    PlatFftSpecC32* newSpec = nullptr;
    uint8_t* newWork = nullptr;
    // The new set-up is created before anything is released, so a failure here leaves the previous
    // size usable.
    createFFTSpec(&newSpec, order, kPlatFftDivFwdByN, kPlatFftHintFast, &newWork);
    if (newSpec == nullptr)
        return false;
    const auto frames = static_cast<size_t>(n);
    input.allocate(frames, 1);
    complexData.allocate(2 * frames, 1);
    power.allocate(frames, 1);
    // By now the buffers no longer match the old set-up, so a failure drops both set-ups and size
    // 0 makes computePowerSpectrum return early.
    if (input.channel(0) == nullptr || complexData.channel(0) == nullptr || power.channel(0) == nullptr) {
        platFftFree(newSpec);
        platFftFree(newWork);
        platFftFree(spec);
        platFftFree(work);
        spec = nullptr;
        work = nullptr;
        size = 0;
        return false;
    }
    platFftFree(spec);
    platFftFree(work);
    spec = newSpec;
    work = newWork;
    size = n;
    return true;
}

void computePowerSpectrum(CPowerSpectrum& record) noexcept
{
    const int n = record.size;
    if (n < 2 || record.spec == nullptr)
        return;
    if (!record.input.tryLock())
        return;
    const float* in = record.input.channel(0);
    float* z = record.complexData.channel(0);
    float* out = record.power.channel(0);
    if (in != nullptr && z != nullptr && out != nullptr && record.input.frames() >= static_cast<size_t>(n) &&
        record.complexData.frames() >= 2 * static_cast<size_t>(n) && record.power.frames() >= static_cast<size_t>(n)) {
        const float r = 1.0f / static_cast<float>(n - 1);
        for (int i = 0; i < n; ++i) {
            const auto c = static_cast<float>(std::cos(6.28318530717958647692 * i * r));
            // The Blackman window 0.42 - 0.5 cos(t) + 0.08 cos(2t), with cos(2t) written as 2c * c
            // - 1 to save a second cosine. It gives 0 at c = 1 (both ends) and 1 at c = -1.
            const float w = 0.34f + c * (0.16f * c - 0.5f);
            z[2 * i] = w * in[i];
            z[2 * i + 1] = 0.0f;
        }
        // When the transform fails, the power values of the previous run stay, although
        // complexData has already been overwritten.
        if (platFftFwdInplaceC32(z, record.spec, record.work) == kPlatFftOk)
            platPowerSpectrC32(z, out, n);
    }
    record.input.unlock();
}

} // namespace DSP
