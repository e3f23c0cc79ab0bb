// Runs a group of dynamics processors (the band compressors, the band limiters) side by side: each processor's
// per-sample recurrence waits only on its own previous sample, so stepping all of them sample by sample lets the
// processor overlap them where one after the other would wait on each in turn. Every processor computes exactly
// what its own process call computes. A group that does not fit (more than kMaxGroup, a missing pair, a block
// longer than a processor's buffers) runs one process call after the other.
//
// Processor provides process, applyRequests, a Run, beginPiece(run, left, right, dryL, dryR, count) (false when
// the piece is done already), stepSample(run, i), endPiece(run) and fitsWhole(count); it befriends this function.
#pragma once

namespace DSP {

template <class Processor>
void processSideBySide(Processor* const* group, float* const* left, float* const* right, float* const* dryL,
                       float* const* dryR, int size, int count) noexcept
{
    constexpr int kMaxGroup = 8;
    bool together = size <= kMaxGroup && count > 0;
    for (int b = 0; b < size && together; ++b)
        together = left[b] != nullptr && right[b] != nullptr && group[b]->fitsWhole(count);
    if (!together) {
        for (int b = 0; b < size; ++b)
            group[b]->process(left[b], right[b], dryL[b], dryR[b], count);
        return;
    }
    typename Processor::Run runs[kMaxGroup];
    Processor* active[kMaxGroup];
    int n = 0;
    for (int b = 0; b < size; ++b) {
        Processor& p = *group[b];
        p.applyRequests();
        const bool withDry = dryL[b] != nullptr && dryR[b] != nullptr;
        if (p.beginPiece(runs[n], left[b], right[b], withDry ? dryL[b] : nullptr, withDry ? dryR[b] : nullptr,
                         count))
            active[n++] = &p;
    }
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < n; ++k)
            active[k]->stepSample(runs[k], i);
    }
    for (int k = 0; k < n; ++k)
        active[k]->endPiece(runs[k]);
}

} // namespace DSP
