/*
 * Formats a finished render's figures as aligned text lines on a stream. printReport() works down
 * the report from input to written file, leaving decibel values to the small text helpers, and
 * only reads what it is given; the band section and the closing warning depend on the data.
 */
#include "host/render/Report.h"

#include "host/audio/Levels.h"
#include "host/common/HostMessages.h"

#include <cmath>
#include <cstdio>

namespace Host {

namespace {

std::string dbText(double linear, const char* unit)
{
    char text[32];
    const double db = toDb(linear);
    // Both forms fill seven columns before the unit, so the peak and RMS figures line up.
    if (db < kSilenceFloorDb)
        std::snprintf(text, sizeof text, "   -inf %s", unit);
    else
        std::snprintf(text, sizeof text, "%7.2f %s", db, unit);
    return text;
}

std::string reductionText(float gain)
{
    char text[32];
    // A gain of 0 or less has no logarithm and counts as infinite reduction; otherwise the sign is
    // turned, so a gain below 1 prints as a positive number.
    const double reduction = gain > 0.0f ? -toDb(gain) : INFINITY;
    if (std::isinf(reduction))
        std::snprintf(text, sizeof text, "  inf dB");
    else
        std::snprintf(text, sizeof text, "%5.2f dB", reduction <= 0.0 ? 0.0 : reduction);
    return text;
}

void printLevels(std::ostream& out, const char* label, const Levels& levels)
{
    out << label << "peak " << dbText(levels.peak, "dBFS") << "   RMS " << dbText(levels.rms, "dBFS")
        << (levels.peak > 1.0 ? "   (above full scale)" : "") << "\n";
}

} // namespace

void printReport(std::ostream& out, const RenderReport& report)
{
    char line[256];
    // Names go out printable (control characters escaped), and whole, however long.
    std::snprintf(line, sizeof line, " (%s, %.0f Hz, %zu frames, %.2f s) through the effect (%s)\n",
                  report.inputChannels == 1 ? "mono" : "stereo", report.sampleRate, report.frames,
                  report.frames / report.sampleRate, report.format.c_str());
    // The name goes straight to the stream, because snprintf would cut it at the size of line.
    out << "rendered " << Messages::printable(report.inputName) << line;
    if (!report.presetName.empty())
        out << "preset:     " << Messages::printable(report.presetName) << "\n";
    std::snprintf(line, sizeof line, "transport:  playing at %.2f BPM, blocks of %d frames\n", report.tempo,
                  report.blockFrames);
    out << line;

    // 256 samples at 48000 Hz print as 5.33 ms.
    std::snprintf(line, sizeof line, "latency:    %d samples (%.2f ms) reported, ", report.reportedLatency,
                  1000.0 * report.reportedLatency / report.sampleRate);
    out << line;
    if (report.measuredLatency < 0)
        out << "not measured (the impulse did not come through)\n";
    else
        out << report.measuredLatency << " measured by impulse"
            << (report.measuredLatency == report.reportedLatency ? " (match)" : " (MISMATCH)") << "\n";

    printLevels(out, "input:      ", report.input);
    printLevels(out, "output:     ", report.output);

    // A null tracker and one with no bands take the same branch.
    if (report.bandGains != nullptr && report.bandGains->bandCount() > 0) {
        out << "largest gain reduction per band:\n";
        for (int band = 0; band < report.bandGains->bandCount(); ++band) {
            // The lowest gain is the largest reduction. Bands are counted from 0 here and printed
            // from 1.
            const BandGains lowest = report.bandGains->lowest(band);
            out << "  band " << band + 1 << ":  compressor " << reductionText(lowest.compressor) << "   limiter "
                << reductionText(lowest.limiter) << "\n";
        }
    } else {
        out << "largest gain reduction per band: the effect gives no band readings\n";
    }
    out << "wrote:      " << Messages::printable(report.outputPath) << " (stereo, " << sampleFormatName(report.sampleFormat)
        << (report.sampleFormat == SampleFormat::Float32 ? "" : " with TPDF dither") << (report.rf64 ? " RF64" : " WAV")
        << ")\n";
    // Tests the effect's own peak, as the level of a fixed-point file has already been clipped.
    if (report.effectPeak > 1.0)
        out << "warning:    "
            << Messages::overFullScale(toDb(report.effectPeak), report.clippedSamples,
                                       report.masterLimiterReachable ? "" : "--format inproc ")
            << "\n";
}

} // namespace Host
