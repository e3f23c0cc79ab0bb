// Designs a cascade of second-order sections from a filter request: the analog prototype of the layout, the
// frequency transform of the filter type at pre-warped edges, the bilinear map, pairing into sections and a gain
// normalisation per section.
//
// Section i is (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2); an odd number of digital poles leaves the last
// section of first order (b2 = a2 = 0). A design fills d = (M + 1) / 2 sections, M being the order N for the
// single-edge types and 2N for the band types (0 flat, 1 lowpass, 2 highpass, 3 bandpass, 4 bandstop, 5 low
// shelf, 6 high shelf, 7 band shelf).
//
// The designer works in fixed storage: it allocates nothing, so a design may run on the audio thread. The setters
// refuse values they cannot design (and keep the previous ones): a rate or a frequency that is not a positive
// number, an order outside 1..26, a filter type above 7.
#pragma once

#include "engine/crossover/CComplex.h"
#include "engine/crossover/CPoleZeroLayout.h"

class CIIRDesigner {
public:
    static constexpr int kMaxOrder = CPoleZeroLayout::kMaxOrder;
    // Most sections one design can write (a band type of the largest order).
    static constexpr int kMaxSections = kMaxOrder;

    CIIRDesigner();
    ~CIIRDesigner();

    void setSampleRate(double fs);
    // Also recomputes the band edges around f, bandwidthOctaves wide.
    void setFrequency(double f);
    void setOrder(int n);
    void setPrototype(int p);
    void setFilterType(unsigned t);

    // Number of sections the current settings design.
    int sectionCount() const;
    // Fills the first sectionCount() entries of each array.
    void designSections(double* b0, double* b1, double* b2, double* a1, double* a2);
    // The design expanded into one transfer function: 2 * sectionCount() + 1 coefficients each, ascending
    // powers of z^-1.
    void designTransferFunction(double* numerator, double* denominator);
    // Fills M digital poles and M digital zeros (arrays of at least 2 * order entries).
    void computePolesZeros(CComplex* poles, CComplex* zeros);

    // Settings.
    double sampleRate;
    double frequency;
    double bandwidthOctaves;
    double lowerEdge;
    double upperEdge;
    double gainDb;
    unsigned filterType;
    int order;
    CPoleZeroLayout layout;

private:
    bool isBandType() const;
    int layoutFamily() const;
    int rootCount() const;
};

// Pairs neighbouring entries of m digital poles and zeros into sections (the last of first order for odd m).
void polesZerosToSections(const CComplex* poles, const CComplex* zeros, int m, double* b0, double* b1, double* b2,
                          double* a1, double* a2);
// Scales each section's numerator so that the section's magnitude is gain at the digital frequency w.
void normalizeSections(double* b0, double* b1, double* b2, const double* a1, const double* a2, double w,
                       int sections, double gain);
