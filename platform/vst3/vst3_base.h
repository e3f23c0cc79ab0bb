// The base of the VST 3 binary interface as Linux hosts load it (x86-64, the system's C++ ABI): basic types,
// result codes, 16-byte interface ids and the reference-counted base interface FUnknown.
//
// On Linux the interfaces are plain C++ classes with pure virtual methods and the default calling convention;
// ids are stored in the plain byte order (each 32-bit word most significant byte first), and result codes use the
// small non-COM values. Structures use natural alignment.
#pragma once

#include <cstdint>
#include <cstring>

namespace Steinberg {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using tresult = int32;
using FIDString = const char8*;
using CString = const char8*;
using TUID = char[16];

using String128 = TChar[128];

namespace Vst {
using TChar = Steinberg::TChar;
using String128 = Steinberg::String128;
} // namespace Vst

// Result codes (the non-COM set that Linux and macOS hosts use).
enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// An interface or class id: four 32-bit words, each stored most significant byte first.
struct FUID {
    TUID data;

    static constexpr FUID make(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
    {
        FUID id{};
        const uint32 words[4] = {l1, l2, l3, l4};
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 4; ++b)
                id.data[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFF);
        return id;
    }
    bool equals(const char* other) const { return other != nullptr && std::memcmp(data, other, 16) == 0; }
    void copyTo(char* out) const { std::memcpy(out, data, 16); }
};

inline bool sameId(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::memcmp(a, b, 16) == 0;
}

// The base of every interface. A fresh object holds one reference for its creator.
class FUnknown {
public:
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;

    static constexpr FUID iid = FUID::make(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

protected:
    ~FUnknown() = default;
};

// Answers obj with this interface of object when iid names it (one reference added).
#define NORIX_VST3_QUERY(iidArg, objArg, Interface, object)                                                        \
    do {                                                                                                           \
        if (::Steinberg::sameId(iidArg, Interface::iid.data)) {                                                    \
            (object)->addRef();                                                                                    \
            *(objArg) = static_cast<Interface*>(object);                                                           \
            return ::Steinberg::kResultOk;                                                                         \
        }                                                                                                          \
    } while (0)

// Copies 7-bit text into a UTF-16 field of capacity units, cut and zero-filled.
inline void copyAsciiToString16(const char* text, TChar* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return;
    int i = 0;
    for (; text != nullptr && text[i] != '\0' && i < capacity - 1; ++i)
        out[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]));
    for (; i < capacity; ++i)
        out[i] = 0;
}

// Copies a UTF-16 text into a field of capacity units, cut and zero-filled.
inline void copyString16(const TChar* text, TChar* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return;
    int i = 0;
    for (; text != nullptr && text[i] != 0 && i < capacity - 1; ++i)
        out[i] = text[i];
    for (; i < capacity; ++i)
        out[i] = 0;
}

// Copies text into a fixed char field of capacity bytes, cut and zero-filled.
inline void copyString8(const char* text, char* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return;
    int i = 0;
    for (; text != nullptr && text[i] != '\0' && i < capacity - 1; ++i)
        out[i] = text[i];
    for (; i < capacity; ++i)
        out[i] = '\0';
}

} // namespace Steinberg
