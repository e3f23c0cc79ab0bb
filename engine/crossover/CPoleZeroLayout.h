// The analog prototype of the IIR designer: poles and zeros in the s-plane, normalised to 1 rad/s, for the
// Butterworth, Chebyshev I and Chebyshev II kinds, as a lowpass (family 1) or as a shelf that runs from gainDb at
// 0 rad/s to referenceGainDb at infinity (family 2).
//
// Storage: entries 0 .. pairCount-1 of poles and zeros hold one root of each conjugate pair (its partner is the
// conjugate and is not stored); when hasRealPole is 1, entry pairCount holds the real pole and its zero (or an
// infinite zero). The arrays hold 13 entries, so the order is at most 26; larger orders are refused.
//
// A layout is used inside one design call on one thread; it allocates nothing.
#pragma once

#include "engine/crossover/CComplex.h"

class CPoleZeroLayout {
public:
    static constexpr int kMaxEntries = 13;
    static constexpr int kMaxOrder = 2 * kMaxEntries;

    CPoleZeroLayout();
    ~CPoleZeroLayout();

    // Settings; each marks the layout dirty when it changes something.
    // Ignored when n <= 0, n > kMaxOrder or n equals the current order.
    void setOrder(int n);
    // Any value is stored; only 1 (Butterworth), 2 (Chebyshev I) and 3 (Chebyshev II) design anything.
    void setPrototype(int p);
    // Only 1 and 2 are accepted; a valid family always marks the layout dirty.
    void setFamily(int f);
    void setGainDb(double g);
    void setReferenceGainDb(double g0);

    // Redesigns when dirty, then copies the first pairCount + hasRealPole entries of both arrays out.
    void getPolesZeros(CComplex* outPoles, CComplex* outZeros);

    // The design dispatch without the copy, and its branches as routines of their own.
    void redesign();
    void designButterworth();
    void designChebyshev1();
    void designChebyshev2();
    void designButterworthShelf();
    void designChebyshev1Shelf();
    void designChebyshev2Shelf();

    // The prototype's transfer function at s (no gain constant), its magnitude at s = jw, and a bisection for
    // the frequency at which a falling magnitude reaches level.
    CComplex analogResponse(const CComplex& s) const;
    double analogMagnitude(double w) const;
    double findMagnitudeFrequency(double level, double lo, double hi) const;

    // Settings.
    int order;
    int prototype;
    int family;
    double passbandRippleDb;
    double stopbandAttenuationDb;
    double gainDb;
    double referenceGainDb;
    double chebyshev1EdgeFraction;
    double chebyshev2EdgeFraction;

    // Derived layout.
    int pairCount;
    int hasRealPole;
    int poleCount;
    int zeroCount;
    CComplex zeros[kMaxEntries];
    CComplex poles[kMaxEntries];
    bool dirty;

private:
    double pairAngle(int i) const;
    // Shelf common steps: false when the plain lowpass was designed in its place.
    bool shelfCounts();
};
