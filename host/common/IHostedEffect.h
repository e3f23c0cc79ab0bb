// The effect as the command-line host sees it, whatever way it is loaded: prepared at a sample rate and block
// size, it reports its latency, exposes its parameters by key and name with plain values, loads a preset file,
// processes stereo blocks with a transport, and (when it has bands) reads each band's gain reduction.
//
// The in-process implementation drives a Norix::NorixOS directly; loaders for built plug-in libraries sit behind
// the same interface.
#pragma once

#include <string>

namespace Host {

// The transport at the first frame of a block.
struct HostTransport {
    double samplePos = 0.0; // project position in samples
    double ppqPos = 0.0;    // project position in quarter notes
    double tempo = 120.0;   // beats per minute
    bool playing = false;
};

// One parameter of the effect with plain (not normalized) values. Every format lists every parameter of the
// effect; a format whose interface does not publish a parameter to hosts lists it as not settable.
struct ParameterInfo {
    std::string key;  // the text presets store the value under
    std::string name; // display name
    int displayType = 10; // Norix::CProperty::DisplayType: the unit, and how values are shown and typed
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    float curve = 0.0f;   // skew of the normalized 0..1 scale hosts use (Norix::CProperty's)
    float value = 0.0f;   // current value; NaN when this format cannot read it
    int hostIndex = -1;   // index (VST 2.4) and id (VST 3) hosts see; -1: not published to hosts
    // min..max is a fixed span of the normalized scale, mapped in double precision (Norix::CProperty's
    // setNormalizedSpan): every value of it is taken, whatever the values of other parameters.
    bool fixedSpan = false;
    // The effect keeps it apart from other parameters (the split frequencies keep their spacing): a value that
    // breaks the spacing ends where the effect places it, and the value read back is what the effect holds.
    bool keptApart = false;
    bool settable = true; // this format reaches it
};

// A band's current gain factors (1.0: no gain reduction).
struct BandGains {
    float compressor = 1.0f;
    float limiter = 1.0f;
};

class IHostedEffect {
public:
    virtual ~IHostedEffect() = default;

    // [main thread] Sets the sample rate and the largest block, and starts the effect. False with a message
    // when the effect refuses.
    virtual bool prepare(double sampleRate, int maxBlockFrames, std::string& error) = 0;
    // [main thread] The latency the effect reports, in samples.
    virtual int latencySamples() = 0;

    // [main thread] The interface the effect is reached through, for messages: "VST 3", "VST 2.4", "in-process".
    virtual const char* interfaceName() const = 0;

    // [main thread] Parameters, index 0 to parameterCount() - 1, with plain (not normalized) values and the
    // ranges they take now (a split frequency's: the fixed span of its host values). Setting a parameter that is
    // not settable in this format answers false. A parameter hosts see is set the way a host sets it, to the
    // normalized value that lands nearest the plain value (ParameterValues.h), so that every format holds the same
    // value afterwards (a value the effect keeps apart from others: where the effect places it).
    virtual int parameterCount() = 0;
    virtual bool parameterInfo(int index, ParameterInfo& info) = 0;
    virtual bool setParameter(int index, float plainValue) = 0;

    // [main thread] Loads a preset file (.fxp). False with a message for an unreadable, foreign or corrupt file;
    // the effect's settings are then unchanged.
    virtual bool loadPreset(const std::string& path, std::string& error) = 0;

    // [main thread] Clears the effect's running state (delays, envelopes, filters), keeping its settings.
    virtual void reset() = 0;

    // [audio thread] Processes frames (at most the prepared block size) from two input channels into two output
    // channels. The effect may overwrite the inputs. Allocates nothing.
    virtual void process(float* const* inputs, float* const* outputs, int frames,
                         const HostTransport& transport) noexcept = 0;

    // [audio thread, between blocks] Bands with gain readings (0 when the effect has none) and their gains.
    virtual int bandCount() noexcept = 0;
    virtual BandGains bandGains(int band) noexcept = 0;

    // [main thread] Loads a band preset file (.fxp: one band's compressor settings or DPC pattern) into band
    // (1 to 4), the rest of the effect as it was. False with a message for an unreadable, foreign or corrupt
    // file, or an effect without band presets; the effect's settings are then unchanged.
    virtual bool loadBandPreset(const std::string& path, int band, std::string& error)
    {
        (void)band;
        error = "the effect has no bands to load the preset \"" + path + "\" into";
        return false;
    }
};

} // namespace Host
