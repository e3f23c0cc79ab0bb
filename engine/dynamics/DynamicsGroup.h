// Runs a group of dynamics processors (the band compressors, the band limiters) side by side: each processor's
// per-sample recurrence waits only on its own previous sample, so stepping all of them sample by sample lets the
// processor overlap them where one after the other would wait on each in turn. Every processor computes exactly
// what its own process call computes. A group that does not fit (more than kMaxGroup, a missing pair, a block
// longer than a processor's buffers) runs one process call after the other.
//
// Processor provides process, applyRequests, a Run, beginPiece(run, left, right, dryL, dryR, count, offset)
// (false when the piece is done already), stepSample(run, i), stepFour(four, runs, count) (four pieces' sample
// loops in one vector kernel where their settings allow, else false), endPiece(run) and its CLookaheadStage
// stage_; it befriends both functions.
#pragma once

namespace DSP {

// One processor's process call: its requests, then the block in pieces the stage's buffers hold.
template <class Processor>
void processAlone(Processor& p, float* left, float* right, float* dryL, float* dryR, int count) noexcept
{
    if (count <= 0 || left == nullptr || right == nullptr)
        return;
    p.applyRequests();
    p.stage_.forEachPiece(left, right, dryL, dryR, count,
                          [&p](float* l, float* r, float* dl, float* dr, int n, int offset) {
                              typename Processor::Run run;
                              if (!p.beginPiece(run, l, r, dl, dr, n, offset))
                                  return;
                              for (int i = 0; i < n; ++i)
                                  p.stepSample(run, i);
                              p.endPiece(run);
                          });
}

template <class Processor>
void processSideBySide(Processor* const* group, float* const* left, float* const* right, float* const* dryL,
                       float* const* dryR, int size, int count) noexcept
{
    constexpr int kMaxGroup = 8;
    bool together = size <= kMaxGroup && count > 0;
    for (int b = 0; b < size && together; ++b)
        together = left[b] != nullptr && right[b] != nullptr && group[b]->stage_.fitsWhole(count);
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
                         count, 0))
            active[n++] = &p;
    }
    if (n != 4 || !Processor::stepFour(active, runs, count)) {
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < n; ++k)
                active[k]->stepSample(runs[k], i);
        }
    }
    for (int k = 0; k < n; ++k)
        active[k]->endPiece(runs[k]);
}

} // namespace DSP
