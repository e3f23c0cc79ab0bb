// Our own narrow stand-in of the AAX plug-in platform: the basic types, result codes, identifiers, stem formats
// and property ids that the library's AAX interface uses. Written for this system only; the binary interface is
// ours, so no AAX host can load a library built against it.
#pragma once

#include <cstdint>

// Results. 0 is success; the platform's own errors are small negative numbers; the module functions behind the
// library's ACF exports answer in the COM style (unsigned 32-bit codes read as int32).
using AAX_Result = int32_t;

enum : AAX_Result {
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_PARAMETER_ID = -20001, // no parameter has that id
    AAX_ERROR_NULL_OBJECT = -20004,          // an object the call needs is missing
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,  // no chunk at that index
    AAX_ERROR_INVALID_CHUNK_ID = -20007,     // no chunk with that id
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008, // a chunk size that does not fit (or no chunk to give)
    AAX_ERROR_DUPLICATE_PARAMETER = -20010,  // a parameter id that is already taken
    AAX_ERROR_INVALID_ARGUMENT = -20011,     // a null or out-of-range argument
    AAX_ERROR_CHUNK_REFUSED = -20012,        // the plug-in could not take the chunk's content
};

enum : AAX_Result {
    ACF_OK = 0,
    ACF_FALSE = 1,
    ACF_E_NOTIMPL = static_cast<AAX_Result>(0x80004001u),
    ACF_E_UNEXPECTED = static_cast<AAX_Result>(0x8000FFFFu),
    ACF_E_INVALIDARG = static_cast<AAX_Result>(0x80070057u),
    ACF_E_OUTOFMEMORY = static_cast<AAX_Result>(0x8007000Eu),
};

// Four-character type ids ('elck', 'dAUD', 'dAud'), 'a' in the most significant byte.
using AAX_CTypeID = uint32_t;
constexpr AAX_CTypeID AAX_FourCC(char a, char b, char c, char d)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

// Parameter ids are texts (for the library: its property keys).
using AAX_CParamID = const char*;

// The platform's own controls chunk and the default master-bypass parameter.
constexpr AAX_CTypeID AAX_CONTROLS_CHUNK_ID = AAX_FourCC('e', 'l', 'c', 'k');
constexpr const char* AAX_CONTROLS_CHUNK_NAME = "Complete Controls State";
constexpr const char* AAX_MASTER_BYPASS_ID = "MasterBypassID";

// Index of a field in an algorithm context. The context is an array of pointer-sized fields; field i is the i-th.
using AAX_CFieldIndex = int32_t;

// Stem formats: channel count in the low 16 bits, layout in the high 16 bits.
enum AAX_EStemFormat : int32_t {
    AAX_eStemFormat_None = 0,
    AAX_eStemFormat_Mono = 1,
    AAX_eStemFormat_Stereo = 65538, // 1 * 65536 + 2
};
constexpr int32_t AAX_StemChannelCount(int32_t stemFormat) { return stemFormat & 0xFFFF; }

// Property ids of a component's property map.
enum AAX_EProperty : int32_t {
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_CanBypass = 60,
    AAX_eProperty_SupportsSideChainInput = 116,
};

// Effect categories.
enum AAX_EPlugInCategory : uint32_t {
    AAX_ePlugInCategory_None = 0,
    AAX_ePlugInCategory_SWGenerators = 2048, // instruments
};

// Kinds of create procedure an effect registers (AddProcPtr).
enum AAX_EProcPtrID : int32_t {
    AAX_eProcPtrID_Create_EffectParameters = 0,
    AAX_eProcPtrID_Create_EffectGUI = 1,
};

// MIDI node kinds and data-port kinds of a component's fields.
enum AAX_EMIDINodeType : int32_t {
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_Transport = 3,
};
enum AAX_EDataInPortType : int32_t {
    AAX_eDataInPortType_Buffered = 0,
    AAX_eDataInPortType_Unbuffered = 1,
};
// Options of a private-data field (none are used here).
enum AAX_EPrivateDataOptions : int32_t { AAX_ePrivateDataOptions_DefaultOptions = 0 };

// Where a parameter value that the host hands to the plug-in came from.
enum AAX_EUpdateSource : int32_t {
    AAX_eUpdateSource_Unspecified = 0,
    AAX_eUpdateSource_Parameter = 1, // the host (automation, a control surface, the user)
    AAX_eUpdateSource_Chunk = 2,     // restored from a chunk
};

// Kinds of parameter.
enum AAX_EParameterType : int32_t {
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous = 1,
};

// Kinds of view container the host gives a GUI.
enum AAX_EViewContainerType : int32_t {
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_NSView = 1,
    AAX_eViewContainer_Type_UIView = 2,
    AAX_eViewContainer_Type_HWND = 3, // a native window of the platform (on Linux: an X11 window id)
};

// Sizes and rectangles of views, in pixels.
struct AAX_Point {
    float vert = 0.0f;
    float horz = 0.0f;
};
struct AAX_Rect {
    float top = 0.0f;
    float left = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// A plug-in chunk as the host hands it over: a 56-byte header and fSize bytes of data. 32-bit fields are
// little-endian (the machine's order). The host always passes the record together with the number of bytes it
// holds (header included), so that no side ever reads or writes past it.
struct AAX_SPlugInChunk {
    int32_t fSize;          // data bytes that follow the header
    int32_t fVersion;
    AAX_CTypeID fManID;     // filled by the host
    AAX_CTypeID fProdID;    // filled by the host
    AAX_CTypeID fPlugID;    // filled by the host
    AAX_CTypeID fChunkID;   // filled by the host
    char fName[32];
    char fData[1];          // fSize bytes
};
constexpr int32_t AAX_kChunkHeaderSize = 56;
static_assert(__builtin_offsetof(AAX_SPlugInChunk, fData) == AAX_kChunkHeaderSize);

// The stand-in's version, as the module reports it (major in the upper 32 bits).
constexpr uint64_t AAX_kStandInVersion = 0x0000000100000000ull;
