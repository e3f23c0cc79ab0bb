// The scrolling history display of one compressor band: the most recent stretch of audio, from 10 ms to 50 s wide,
// shown either as the envelopes of two band signals (display type 0, ScopeEnvelopeHistory) or as the history of
// the band's gain reduction (display type 1, ScopeGainHistory). Any other display type draws nothing while both
// histories go on collecting. Three parameters drive it: the band's display time (the window, milliseconds), its
// display type and the shared "Scope Eco Mode" (no glow).
//
// Sample rate: the histories count samples per column at the effect's rate: the rate given with setSampleRate,
// else the rate of the effect behind the frame's editor, taken at every draw.
//
// Threads: pushSignals and pushGain run where the editor's idle pass hands the blocks to the views (the UI thread;
// a test may feed from one other thread) and only try each history's lock; a block that finds it held is not
// shown. Drawing, the parameters (applied on the UI thread by the control base), visibility, sizing and copies
// belong to the UI thread. setSampleRate may come from any thread; the next draw applies it.
#pragma once

#include "editor/scopes/ScopeEnvelopeHistory.h"
#include "editor/scopes/ScopeGainHistory.h"
#include "toolkit/controls/CControl.h"
#include "toolkit/views/VestoInfoRecords.h"

#include <atomic>

class Vesto_MultiScope : public Vesto::CControl {
public:
    enum DisplayType : int32_t { kEnvelopes = 0, kGainReduction = 1 };

    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new scope from this record, stored in result (null when it cannot be allocated).
        Vesto::CView* create() override;

        Norix::CProperty* zoomProperty = nullptr;        // the band's display time (ms)
        Norix::CProperty* displayTypeProperty = nullptr; // the band's display type (0..3)
        void* unused = nullptr;                          // not read
        Norix::CProperty* ecoModeProperty = nullptr;     // "Scope Eco Mode": glow off
        CPngBitmap* historyBitmap = nullptr;             // the gain history's column source
        CPngBitmap* secondBitmap = nullptr;              // not read
        CPngBitmap* background = nullptr;                // the control's background
    };

    // [UI thread] A control on the record's rect and background (no listener, tag 0); both histories; registers with
    // each present property (notify-now, so their values apply at once); the bitmap goes to the gain history.
    explicit Vesto_MultiScope(const CInfo& info);
    // A scope of its own: the same rect, properties (registered with, notify-now), bitmap and rate, with empty
    // histories; nothing is shared with the original.
    Vesto_MultiScope(const Vesto_MultiScope& other);
    // Leaves the three properties.
    ~Vesto_MultiScope() override;

    // [any thread, one feeder at a time] The band's two display signals; ignored when either is null. True when the
    // envelope history's picture changes (ScopeEnvelopeHistory::push).
    bool pushSignals(const float* a, const float* b, int count) noexcept;
    // [any thread, one feeder at a time] The band's gain factor per sample; ignored when null. True when the gain
    // history's picture may change (ScopeGainHistory::push).
    bool pushGain(const float* gain, int count) noexcept;
    // Whether the scope's picture changes when the envelope history's (envelopes) or the gain history's (gains)
    // does: only the shown history's counts.
    bool showsChange(bool envelopes, bool gains) const
    {
        return mode == kEnvelopes ? envelopes : mode == kGainReduction && gains;
    }
    // [any thread] The effect's sample rate for the histories (a rate that is not positive lets the effect's rate count
    // again); applied at the next draw.
    void setSampleRate(float rate) noexcept { requestedRate.store(rate, std::memory_order_relaxed); }

    void draw(CPaintContext* context) override;
    // Showing a hidden scope or hiding a shown one (as seen in the hierarchy) empties both histories; a call that
    // changes nothing does nothing.
    void setVisible(bool value) override;
    bool isTypeOf(const char* name) const override;
    // Every mode draws the opaque background (or the envelopes' kept copy of it) over the whole view first.
    bool paintsOpaque(CPaintContext* context) override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_MultiScope"; }

    int32_t getDisplayType() const { return mode; }
    ScopeEnvelopeHistory& getEnvelopeHistory() { return envelopeHistory; }
    ScopeGainHistory& getGainHistory() { return gainHistory; }

protected:
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    void registerWithProperties();
    // [UI thread] The histories take the rate in force.
    void followSampleRate();

    ScopeEnvelopeHistory envelopeHistory;
    ScopeGainHistory gainHistory;
    Norix::CProperty* windowProperty = nullptr;
    Norix::CProperty* modeProperty = nullptr;
    Norix::CProperty* glowOffProperty = nullptr;
    int32_t mode = kEnvelopes;
    std::atomic<float> requestedRate{0.0f};
};
