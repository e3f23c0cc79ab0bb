// The VST 3 component interfaces: plug-in base, streams and the component with its busses.
#pragma once

#include "platform/vst3/vst3_base.h"

namespace Steinberg {

// The host and the plug-in are built apart and reach these methods by their slot in the virtual
// table, so the order, number and signatures of the virtual methods are a binary contract here and
// in the interfaces below. A call to initialize comes before other use of the object, and
// terminate ends that use.
class IPluginBase : public FUnknown {
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;

    static constexpr FUID iid = FUID::make(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

// A byte stream of the host (state) or of the plug-in.
class IBStream : public FUnknown {
public:
    enum IStreamSeekMode : int32 { kIBSeekSet = 0, kIBSeekCur, kIBSeekEnd };

    // A read may deliver fewer bytes than numBytes, for example at the end of the stream, so
    // callers go by numBytesRead and not by the request.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;

    static constexpr FUID iid = FUID::make(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

// The host's application interface, often handed to initialize as the context.
class IHostApplication : public FUnknown {
public:
    virtual tresult getName(TChar* name) = 0; // String128
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;

    static constexpr FUID iid = FUID::make(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

namespace Vst {

using ParamID = uint32;
using ParamValue = double;
using UnitID = int32;
using ProgramListID = int32;
using CtrlNumber = int16;
using TSamples = int64;
using TQuarterNotes = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;

// kNumMediaTypes is 2, the count of the kinds before it, and is not itself a value to pass as a
// MediaType.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1, kNumMediaTypes };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum IoModes : int32 { kSimple = 0, kAdvanced, kOfflineProcessing };

namespace SpeakerArr {
constexpr SpeakerArrangement kEmpty = 0;
// An arrangement is a bit set with one bit for a speaker, so the number of set bits is the channel
// count: one here, two in kStereo (0x3).
constexpr SpeakerArrangement kMono = uint64(1) << 19; // the centre speaker
constexpr SpeakerArrangement kStereo = 0x3;           // left and right
} // namespace SpeakerArr

struct BusInfo {
    enum BusFlags : uint32 { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };

    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};
// Three 4-byte fields, a 256-byte name (128 UTF-16 units) and two more 4-byte fields make 12 + 256
// + 8 = 276. A change of type or order would shift what the other side reads.
static_assert(sizeof(BusInfo) == 276);

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

class IComponent : public IPluginBase {
public:
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    // The index counts from 0 to getBusCount(type, dir) - 1 within one media type and direction,
    // so audio input 0 and event input 0 are different busses.
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    // Reads back what getState wrote, so both must agree on the byte layout, including that of
    // states saved earlier.
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;

    static constexpr FUID iid = FUID::make(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

} // namespace Vst
} // namespace Steinberg
