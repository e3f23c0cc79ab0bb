// The VST 3 audio processor: process set-up, the per-block process data, transport, parameter changes and events.
#pragma once

#include "platform/vst3/vst3_component.h"

namespace Steinberg {
namespace Vst {

enum ProcessModes : int32 { kRealtime = 0, kPrefetch, kOffline };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};
// Three 4-byte fields end at 12, and 4 bytes of padding align the double at 16, giving 24.
static_assert(sizeof(ProcessSetup) == 24);

struct AudioBusBuffers {
    int32 numChannels;
    // One bit for a channel, with bit 0 for the first: 0x3 marks both channels of a stereo bus as
    // silent. The flag is a hint, and the buffers of a flagged channel must still hold zeros.
    uint64 silenceFlags;
    // Both members share one pointer. symbolicSampleSize tells which is meant: kSample32 selects
    // the float buffers, kSample64 the double ones.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};
static_assert(sizeof(AudioBusBuffers) == 24);

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};

struct ProcessContext {
    // The low bits describe the transport, and the bits from 8 up say which optional fields below
    // are filled. Test the matching bit before reading, such as kTempoValid before tempo, since
    // the field otherwise holds no usable value.
    enum StatesAndFlags : uint32 {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTimeSigValid = 1 << 13,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
        kContTimeValid = 1 << 17,
        kChordValid = 1 << 18,
    };

    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    // Musical positions count quarter notes whatever the time signature: a 6/8 bar is 6 * 4 / 8 =
    // 3.0 long.
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};
static_assert(sizeof(ProcessContext) == 112);

// The changes of one parameter within one block. Points are ordered by sampleOffset, counted from
// the start of the block, and a parameter that did not change needs no queue.
class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

    static constexpr FUID iid = FUID::make(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

class IParameterChanges : public FUnknown {
public:
    virtual int32 getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    // Returns the queue to which points for this parameter are added, and its position through
    // index. The queue stays the property of the list.
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;

    static constexpr FUID iid = FUID::make(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    int32 noteId;
};

struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

struct DataEvent {
    enum DataTypes : uint32 { kMidiSysEx = 0 };
    uint32 size;
    uint32 type;
    // Only the pointer travels in the event, not the bytes, so a receiver that needs them after
    // the process call must copy them.
    const uint8* bytes;
};

struct Event {
    enum EventFlags : uint16 { kIsLive = 1 << 0 };
    enum EventTypes : uint16 {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kLegacyMIDICCOutEvent = 65535,
    };

    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        // The members above take 20, 16 and 16 bytes, so this array sets the union's size to 24.
        // The event kinds that have no member here still fit.
        uint8 payload[24]; // room of the largest event kind
    };
};
// The fields before the union end at 20, and the pointer in DataEvent aligns the union at 24: 24 +
// 24 = 48.
static_assert(sizeof(Event) == 48);

class IEventList : public FUnknown {
public:
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;

    static constexpr FUID iid = FUID::make(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    // At most the maxSamplesPerBlock given to setupProcessing. It can be 0 when the host only
    // delivers parameter changes, and then there may be no audio buffers to touch.
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};
// Five 4-byte fields and 4 bytes of padding make 24, and seven 8-byte pointers bring it to 80. The
// sum holds for 64-bit builds only.
static_assert(sizeof(ProcessData) == 80);

class IAudioProcessor : public FUnknown {
public:
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    // Called while the component is inactive. The usual order is setupProcessing, setActive(true),
    // setProcessing(true), then process for the blocks, so buffers sized by maxSamplesPerBlock can
    // be allocated before audio runs.
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    // 0 means no tail, and the largest uint32 value means an endless one, so the result must not
    // be added to a position without a check.
    virtual uint32 getTailSamples() = 0;

    static constexpr FUID iid = FUID::make(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

} // namespace Vst
} // namespace Steinberg
