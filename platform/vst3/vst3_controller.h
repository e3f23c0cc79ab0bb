// The VST 3 edit controller and what goes with it: parameter information, the host's component and unit
// handlers, units and program lists, MIDI mapping, and the plug-in view.
#pragma once

#include "platform/vst3/vst3_component.h"

namespace Steinberg {

struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
};

// Declared ahead because the two interfaces refer to one another: the frame takes a view in
// resizeView, and the view takes a frame in setFrame.
class IPlugView;

class IPlugFrame : public FUnknown {
public:
    // The plug-in asks for a new size here. The host answers by resizing the parent window and
    // calling onSize on the view, so the view should not take the new size as granted before that.
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;

    static constexpr FUID iid = FUID::make(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
};

// The platform type of a view on Linux: the parent handed to IPlugView::attached is an X11 window id.
constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

namespace Linux {

using FileDescriptor = int;
using TimerInterval = uint64;

// Called by the host's run loop on its UI thread when a registered file descriptor can be read.
class IEventHandler : public FUnknown {
public:
    virtual void onFDIsSet(FileDescriptor fd) = 0;

    static constexpr FUID iid = FUID::make(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
};

// Called by the host's run loop on its UI thread at a registered interval.
class ITimerHandler : public FUnknown {
public:
    virtual void onTimer() = 0;

    static constexpr FUID iid = FUID::make(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
};

// The host's UI run loop, offered by the plug frame of a view on Linux.
class IRunLoop : public FUnknown {
public:
    // A registered handler can be called back until it is unregistered, so it has to be
    // unregistered before the object behind it goes away. The removal takes only the handler, not
    // the descriptor.
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;

    static constexpr FUID iid = FUID::make(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
};

} // namespace Linux

// The host drives a view through a fixed life: setFrame hands over the frame, attached gives it a
// parent window, and removed ends the use of that window. Anything the view creates inside the
// parent must be gone when removed returns.
class IPlugView : public FUnknown {
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    // Fills in the caller's rectangle. Width and height are differences, so left 10 and right 410
    // mean a width of 400.
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    // The answer is carried by the result code: kResultTrue for a view that the user may resize,
    // kResultFalse for a fixed one.
    virtual tresult canResize() = 0;
    // The rectangle is both input and output: the view changes a proposed size in place to the
    // nearest one it accepts.
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;

    static constexpr FUID iid = FUID::make(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
};

namespace Vst {

struct ParameterInfo {
    // These are single bits that combine by OR, with a gap between bit 4 and bit 15. A list
    // parameter that can be automated has 1 + 8 = 9.
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };

    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // The number of steps between values, not the number of values: 0 is continuous, 1 is a
    // switch, and 3 gives four values at normalized 0, 1/3, 2/3 and 1.
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};
// The id and three 256-byte texts take 772 bytes and stepCount brings that to 776, a multiple of
// 8, so the double follows without padding. It ends at 784, and the last two fields make 792.
static_assert(sizeof(ParameterInfo) == 792);

// Bits for restartComponent, which can report several changes in one call: new latency together
// with new parameter values is 8 + 4 = 12.
enum RestartFlags : int32 {
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5,
};

enum KnobModes : int32 { kCircularMode = 0, kRelativCircularMode, kLinearMode };

// The controller's way to tell the host about edits made by the user. One gesture is beginEdit,
// some number of performEdit calls and endEdit for the same id; a missing endEdit leaves the host
// believing that the control is still held.
class IComponentHandler : public FUnknown {
public:
    virtual tresult beginEdit(ParamID id) = 0;
    // The value is normalized to 0..1, not in the parameter's own unit; plainParamToNormalized
    // converts a plain one.
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;

    static constexpr FUID iid = FUID::make(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
};

class IEditController : public IPluginBase {
public:
    // Receives the state written by the component's getState, so that the controller shows the
    // processor's values. The controller's own state is separate and goes through setState and
    // getState below.
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // No size is passed, so the caller must supply room for 128 units and the implementation must
    // keep the terminating zero within them.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string) = 0; // String128
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    // The host sets the controller's value here. The change must not be sent back through
    // performEdit, or host and controller would echo one another.
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    // The caller receives a reference of its own and releases it when done; null means that there
    // is no view of that name.
    virtual IPlugView* createView(FIDString name) = 0;

    static constexpr FUID iid = FUID::make(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
};

class IEditController2 : public FUnknown {
public:
    virtual tresult setKnobMode(int32 mode) = 0;
    // With onlyCheck set, the call only asks whether help exists and must not open anything.
    virtual tresult openHelp(TBool onlyCheck) = 0;
    virtual tresult openAboutBox(TBool onlyCheck) = 0;

    static constexpr FUID iid = FUID::make(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
};

// Units form a tree: the root has id 0 and names kNoParentUnitId as its parent. The -1 constants
// stand apart because 0 is already a real id.
constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};
// Two ids, a 256-byte name and one more id: 8 + 256 + 4 = 268.
static_assert(sizeof(UnitInfo) == 268);

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};
static_assert(sizeof(ProgramListInfo) == 264);

class IUnitHandler : public FUnknown {
public:
    virtual tresult notifyUnitSelection(UnitID unitId) = 0;
    virtual tresult notifyProgramListChange(ProgramListID listId, int32 programIndex) = 0;

    static constexpr FUID iid = FUID::make(0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);
};

// Units and program lists are joined by id, not by position: UnitInfo::programListId matches
// ProgramListInfo::id, while the two info getters take a running index. Passing an index where a
// listId is expected works only if the two happen to be equal.
class IUnitInfo : public FUnknown {
public:
    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, TChar* name) = 0; // String128
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                   TChar* attributeValue) = 0; // String128
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                        TChar* name) = 0; // String128
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                 UnitID& unitId) = 0;
    // The first argument is a list id or a unit id. The programIndex tells which: with a negative
    // one the data belongs to a unit, otherwise to that program of a list.
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;

    static constexpr FUID iid = FUID::make(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
};

class IProgramListData : public FUnknown {
public:
    virtual tresult programDataSupported(ProgramListID listId) = 0;
    virtual tresult getProgramData(ProgramListID listId, int32 programIndex, IBStream* data) = 0;
    virtual tresult setProgramData(ProgramListID listId, int32 programIndex, IBStream* data) = 0;

    static constexpr FUID iid = FUID::make(0x8683B01F, 0x7B354F70, 0xA2651DEC, 0x353AF4FF);
};

class IMidiMapping : public FUnknown {
public:
    // Tells the host which parameter a MIDI controller on a bus and channel moves. The id is
    // meaningful only when the call succeeds; without an assignment the result is kResultFalse.
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                                ParamID& id) = 0;

    static constexpr FUID iid = FUID::make(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
};

} // namespace Vst
} // namespace Steinberg
